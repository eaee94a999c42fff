// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/Main.h"
#include "platform/widgets/Panel.h"
#include "tests/support/FakeTimeSource.h"
#include "tests/support/TempConfig.h"
#include "tests/support/TestMain.h"
#include "tests/support/XScreen.h"

#include <QGuiApplication>
#include <QProcess>
#include <QSysInfo>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>

// What the X server holds in the clock's window, read back from the server, is
// what a whole repaint of the window draws: after each tick, an expose of every
// window, a cover lifted, a minimize undone and a resize, at the density the
// run gives (the test runs at 1x and at QT_SCALE_FACTOR=2).
class TestOnScreen : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void serverHoldsAWholeRepaint();
    void ticksArePutToTheWindow();
};

using XScreen::connection;
using XScreen::Cover;
using XScreen::fromServer;

namespace {

QDateTime at(int h, int m, int s, int ms = 0)
{
    return QDateTime(QDate(2026, 6, 1), QTime(h, m, s, ms), Qt::UTC);
}

// Empty when the server's pixels are those of a whole repaint, else how they differ.
QString differenceFromRepaint(QWidget& window)
{
    const QImage server = fromServer(window);
    const QImage repaint = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (server.isNull())
        return QStringLiteral("the window could not be read");
    if (server.size() != repaint.size())
        return QStringLiteral("sizes differ: %1x%2 against %3x%4")
            .arg(server.width())
            .arg(server.height())
            .arg(repaint.width())
            .arg(repaint.height());
    int count = 0;
    QPoint first;
    for (int y = 0; y < server.height(); ++y)
        for (int x = 0; x < server.width(); ++x)
            if ((server.pixel(x, y) | 0xff000000u) != (repaint.pixel(x, y) | 0xff000000u) &&
                count++ == 0)
                first = QPoint(x, y);
    return count ? QStringLiteral("%1 pixels differ, first at (%2, %3)")
                       .arg(count)
                       .arg(first.x())
                       .arg(first.y())
                 : QString();
}

// The server's pixels come to be a whole repaint's within a few seconds (X
// works asynchronously, a window manager's answer among it) and are still so
// after another turn of the event loop; else the last difference seen.
QString settlesToRepaint(QWidget& window)
{
    QString difference;
    int held = 0;
    if (QTest::qWaitFor(
            [&] {
                difference = differenceFromRepaint(window);
                held = difference.isEmpty() ? held + 1 : 0;
                return held == 2;
            },
            5000))
        return {};
    return difference.isEmpty() ? QStringLiteral("alike, then not") : difference;
}

} // namespace

#define COMPARE_WITH_REPAINT(clock, what)                                                          \
    do {                                                                                           \
        const QString difference = settlesToRepaint(clock);                                        \
        QVERIFY2(difference.isEmpty(),                                                             \
                 qPrintable(QStringLiteral("%1, \"%2\": %3")                                       \
                                .arg(QLatin1String(what), clock.Panel1->Caption(), difference)));  \
    } while (false)

void TestOnScreen::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !connection())
        QSKIP("needs an X display");
}

void TestOnScreen::serverHoldsAWholeRepaint()
{
    TempConfig config;
    FakeTimeSource time(at(12, 59, 55, 500));
    TfrmMain clock;
    clock.show();
    QVERIFY(QTest::qWaitForWindowExposed(&clock));
    COMPARE_WITH_REPAINT(clock, "first shown");

    // Through a change of the hour's width too.
    for (int i = 0; i < 6; ++i) {
        time.advance(1000);
        COMPARE_WITH_REPAINT(clock, "a tick");
    }

    time.advance(1000);
    QProcess::execute(QStringLiteral("xrefresh"), {});
    COMPARE_WITH_REPAINT(clock, "every window exposed");

    {
        Cover cover;
        QTRY_VERIFY_WITH_TIMEOUT(
            (time.advance(1000), !clock.findChild<TSecondTimer*>("Timer1")->isActive()), 10000);
        time.advance(2300);
    }
    COMPARE_WITH_REPAINT(clock, "uncovered");
    time.advance(700);
    COMPARE_WITH_REPAINT(clock, "a tick after the cover");

    clock.showMinimized();
    QTRY_VERIFY(!clock.windowHandle()->isExposed());
    time.advance(3000);
    clock.showNormal();
    QVERIFY(QTest::qWaitForWindowExposed(&clock));
    COMPARE_WITH_REPAINT(clock, "restored");
    time.advance(1000);
    COMPARE_WITH_REPAINT(clock, "a tick after the restore");

    const QSize size = clock.size();
    clock.resize(size + QSize(80, 30));
    QTRY_COMPARE(clock.size(), size + QSize(80, 30));
    COMPARE_WITH_REPAINT(clock, "resized");
    time.advance(1000);
    COMPARE_WITH_REPAINT(clock, "a tick after the resize");
    clock.resize(size);
    QTRY_COMPARE(clock.size(), size);
    COMPARE_WITH_REPAINT(clock, "back to its size");
    time.advance(1000);
    COMPARE_WITH_REPAINT(clock, "a tick at its size again");
}

void TestOnScreen::ticksArePutToTheWindow()
{
    // An ordinary Xvfb keeps 24-bit true-colour windows in this machine's byte
    // order, as the backing store's image has them: a tick's part goes to the
    // window in one request of its own, not through Qt's flush.
    const xcb_setup_t* setup = xcb_get_setup(connection());
    const bool lsbFirst = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    if (setup->image_byte_order !=
        (lsbFirst ? XCB_IMAGE_ORDER_LSB_FIRST : XCB_IMAGE_ORDER_MSB_FIRST))
        QSKIP("the X server's byte order is not this machine's: Qt's flush converts");
    if (xcb_setup_roots_iterator(setup).data->root_depth != 24)
        QSKIP("the screen is not 24 bits deep");
    TempConfig config;
    // Seconds whose change leaves the line in place (no kerned "11"), a part small
    // enough to keep.
    FakeTimeSource time(at(14, 5, 22, 500));
    TfrmMain clock;
    clock.show();
    QVERIFY(QTest::qWaitForWindowExposed(&clock));
    COMPARE_WITH_REPAINT(clock, "first shown");
    for (int i = 0; i < 6; ++i) {
        time.advance(1000);
        const TPanel::Drawn drawn = clock.Panel1->LastDrawn();
        QVERIFY2(
            drawn == TPanel::Drawn::NewPicture || drawn == TPanel::Drawn::KeptPicture,
            qPrintable(
                QStringLiteral("\"%1\" drawn as %2").arg(clock.Panel1->Caption()).arg(int(drawn))));
        QVERIFY2(
            clock.Panel1->LastPut(),
            qPrintable(
                QStringLiteral("\"%1\" went through Qt's flush").arg(clock.Panel1->Caption())));
        COMPARE_WITH_REPAINT(clock, "a tick put");
    }
}

TOLVO_TEST_MAIN(TestOnScreen)
#include "tst_onscreen.moc"
