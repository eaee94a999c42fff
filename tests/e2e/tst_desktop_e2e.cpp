// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/E2E.h"
#include "tests/support/FileFaults.h"
#include "tests/support/TempConfig.h"

#include <QtTest>

using namespace E2E;

// The clock on an X screen with a window manager: the keyboard's ways to the
// menu and out of the program, and where a stored place opens.
class TestDesktopE2E : public QObject
{
    Q_OBJECT
private slots:
    void keyboardOpensMenuAtPanelCentre_data();
    void keyboardOpensMenuAtPanelCentre();
    void altF4ClosesLikeExit_data();
    void altF4ClosesLikeExit();
    void failingSaveOnCloseKeepsClock_data();
    void failingSaveOnCloseKeepsClock();
    void storedPlace_data();
    void storedPlace();
    void clockFollowsScreenDensity_data();
    void clockFollowsScreenDensity();
};

namespace {

const QColor Blue(0, 0, 255);

void movePointer(QPoint to)
{
    run("xdotool", {"mousemove", QString::number(to.x()), QString::number(to.y())});
}

// Started, shown, active and painted blue.
std::optional<Window> startClock(Clock& clock)
{
    auto w = clock.open();
    if (!w)
        return std::nullopt;
    activate(w->id);
    if (!waitForActive(*w))
        return std::nullopt;
    if (!QTest::qWaitFor([&] { return dominantColor(panelInside(*w)) == Blue; }, 10000))
        return std::nullopt;
    return w;
}

struct ClockLook
{
    QSize frame;        // the window manager's frame stays as thick as it was
    int textHeight = 0; // rows from the top of the digits to the foot of the "p"
};

// The default clock as it stands on the screen, in device pixels.
ClockLook lookAtClock()
{
    TempConfig config;
    config.writeIni("[Properties]\nLeft=20\nTop=20\n");
    Clock clock(config.folder());
    const auto w = startClock(clock);
    if (!w)
        return {};
    // The same look twice in a row: the window manager and the clock have settled.
    const auto look = [&] {
        const Geometry g = geometry(w->id);
        const QImage shot = grabScreen().copy(g.client.adjusted(6, 6, -6, -6));
        int top = shot.height(), bottom = -1;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (shot.pixelColor(x, y) == QColor(255, 255, 255)) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        return ClockLook{g.frame.size(), bottom - top + 1};
    };
    ClockLook seen = look(), last;
    const bool settled = QTest::qWaitFor(
        [&] {
            last = seen;
            seen = look();
            return seen.textHeight > 0 && seen.frame == last.frame &&
                   seen.textHeight == last.textHeight;
        },
        10000);
    if (!settled)
        return {};
    return seen;
}

} // namespace

void TestDesktopE2E::keyboardOpensMenuAtPanelCentre_data()
{
    QTest::addColumn<QString>("keys");
    QTest::newRow("Menu key") << "Menu";
    QTest::newRow("Shift+F10") << "shift+F10";
}

void TestDesktopE2E::keyboardOpensMenuAtPanelCentre()
{
    QFETCH(QString, keys);
    TempConfig config;
    config.writeIni("[Properties]\nLeft=100\nTop=100\nWidth=500\nHeight=200\n");
    Clock clock(config.folder());
    const auto w = startClock(clock);
    QVERIFY(w);
    const QRect client = geometry(w->id).client;
    // The pointer rests well away, so a menu at the pointer would show elsewhere.
    const QRect screen = screenRect();
    const QPoint away(screen.right() - 279, screen.bottom() - 123);
    movePointer(away);
    const QRect belowRightOfCentre(client.center() + QPoint(10, 5), QSize(30, 10));
    const QRect aboveLeftOfCentre(client.center() + QPoint(-40, -15), QSize(30, 10));
    QCOMPARE(dominantColor(belowRightOfCentre), Blue);

    key(keys);
    E2E_TRY_VERIFY(dominantColor(belowRightOfCentre), v != Blue);
    QVERIFY(clock.waitForMenu());
    // Its top-left corner is at the centre: above and left of it the panel shows.
    QCOMPARE(dominantColor(aboveLeftOfCentre), Blue);
    QCOMPARE(dominantColor(QRect(away + QPoint(10, 5), QSize(30, 10))),
             dominantColor(QRect(screen.right() - 79, screen.bottom() - 23, 30, 10)));

    key("Escape");
    E2E_TRY_COMPARE(dominantColor(belowRightOfCentre), Blue);
    QVERIFY(clock.isRunning());
}

void TestDesktopE2E::altF4ClosesLikeExit_data()
{
    QTest::addColumn<bool>("saveOnExit");
    QTest::newRow("saving") << true;
    QTest::newRow("not saving") << false;
}

void TestDesktopE2E::altF4ClosesLikeExit()
{
    QFETCH(bool, saveOnExit);
    TempConfig config;
    const QByteArray before = QByteArray("[Properties]\nLeft=70\nTop=60\nWidth=400\nHeight=100\n") +
                              (saveOnExit ? "SaveOnExit=1\n" : "SaveOnExit=0\n");
    config.writeIni(before);
    Clock clock(config.folder());
    const auto w = startClock(clock);
    QVERIFY(w);
    E2E_TRY_COMPARE(geometry(w->id).frame, QRect(70, 60, 400, 100));
    key("alt+F4");
    QVERIFY(clock.waitForExit(5000));
    QCOMPARE(clock.exitCode(), 0);
    const QByteArray after = config.readIni();
    if (!saveOnExit) {
        QCOMPARE(after, before);
        return;
    }
    for (const char* line : {"\nLeft=70\n", "\nTop=60\n", "\nWidth=400\n", "\nHeight=100\n",
                             "\nMaximized=0\n", "\n[Application]\nProgramName=Tolvo.exe\n"})
        QVERIFY2(after.contains(line), line);
}

void TestDesktopE2E::failingSaveOnCloseKeepsClock_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Alt+F4") << "Alt+F4";
    QTest::newRow("menu Exit") << "menu Exit";
}

// Alt+F4 or "Exit": a save that fails is reported, and the clock stays open and
// ticking until the file can be written.
void TestDesktopE2E::failingSaveOnCloseKeepsClock()
{
    QFETCH(QString, how);
    using FileFaults::Fault;
    TempConfig config;
    config.writeIni("[Properties]\nSaveOnExit=1\n");
    Clock clock(config.folder());
    // An immutable folder takes no temporary file, even from root.
    FileFaults::Injector injector;
    if (FileFaults::Refusal::needsInjector(Fault::ImmutableFolder, config.folder(), false))
        injector.addTo(clock.environment());
    const auto w = startClock(clock);
    QVERIFY(w);
    FileFaults::Refusal refusal(Fault::ImmutableFolder, config.folder(), false, injector);
    if (refusal.means().isEmpty())
        QSKIP("no means to make the folder immutable here");
    qInfo("made by %s", qPrintable(refusal.means()));
    QVERIFY(refusal.ok());
    const QRect client = geometry(w->id).client;
    if (how == "Alt+F4") {
        key("alt+F4");
    } else {
        const auto menu = clock.openMenu(*w);
        QVERIFY(menu);
        QVERIFY(pressInMenu(*menu, "Up")); // from no selection, Up selects the last item
        key("Return");
    }
    std::optional<Window> box;
    E2E_TRY_VERIFY_WITH_TIMEOUT((box = clock.errorBox(*w)).has_value(), v, 10000);
    QVERIFY(clock.isRunning());
    QVERIFY(waitForActive(*box));
    key("Return");
    E2E_TRY_VERIFY_WITH_TIMEOUT(clock.errorBox(*w).has_value(), !v, 10000);
    QVERIFY(refusal.lift());
    QVERIFY(clock.isRunning());
    // Still ticking: the time drawn changes within two seconds.
    const QImage before = grabScreen().copy(client);
    E2E_TRY_VERIFY_WITH_TIMEOUT(grabScreen().copy(client), v != before, 3000);
    activate(w->id);
    QVERIFY(waitForActive(*w));
    key("alt+F4");
    QVERIFY(clock.waitForExit(5000));
    QCOMPARE(clock.exitCode(), 0);
    QVERIFY(config.readIni().contains("\nLeft=1\n"));
}

void TestDesktopE2E::storedPlace_data()
{
    // Placed from the screen the test is given.
    QTest::addColumn<QRect>("stored");
    QTest::addColumn<QRect>("opens");
    const QRect screen = screenRect();
    QTest::newRow("wholly off, right and below")
        << QRect(screen.right() + 4000, screen.bottom() + 4000, 321, 81) << centred(QSize(321, 81));
    QTest::newRow("wholly off, left") << QRect(-1000, 300, 400, 120) << centred(QSize(400, 120));
    const QRect bottomRight(screen.right() - 79, screen.bottom() - 123, 321, 81);
    QTest::newRow("partly on, bottom right") << bottomRight << bottomRight;
    QTest::newRow("partly on, left") << QRect(-200, 300, 321, 81) << QRect(-200, 300, 321, 81);
}

void TestDesktopE2E::storedPlace()
{
    QFETCH(QRect, stored);
    QFETCH(QRect, opens);
    TempConfig config;
    const QByteArray ini = QStringLiteral("[Properties]\nLeft=%1\nTop=%2\nWidth=%3\nHeight=%4\n")
                               .arg(stored.left())
                               .arg(stored.top())
                               .arg(stored.width())
                               .arg(stored.height())
                               .toLatin1();
    config.writeIni(ini);
    Clock clock(config.folder());
    const auto w = clock.open();
    QVERIFY(w);
    E2E_TRY_COMPARE(geometry(w->id).frame, opens);
    QCOMPARE(config.readIni(), ini);
}

void TestDesktopE2E::clockFollowsScreenDensity_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QByteArray>("scaleFactor");
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("windowScale");
    // Up to one and a half times the density the stored size is in device pixels.
    QTest::newRow("144 dpi") << 144 << QByteArray() << 1.5 << 1.0;
    QTest::newRow("192 dpi") << 192 << QByteArray() << 2.0 << 2.0;
    QTest::newRow("QT_SCALE_FACTOR=2") << 96 << QByteArray("2") << 2.0 << 2.0;
}

// The 20-point clock text grows with the screen's density, the window with Qt's scale.
void TestDesktopE2E::clockFollowsScreenDensity()
{
    QFETCH(int, dpi);
    QFETCH(QByteArray, scaleFactor);
    QFETCH(double, scale);
    QFETCH(double, windowScale);
    const ClockLook plain = lookAtClock();
    QVERIFY(plain.textHeight > 10);
    ClockLook scaled;
    {
        const ScreenDpi density(dpi);
        if (!scaleFactor.isEmpty())
            qputenv("QT_SCALE_FACTOR", scaleFactor);
        scaled = lookAtClock();
        qunsetenv("QT_SCALE_FACTOR");
    }
    qInfo() << "96 dpi:" << plain.frame << plain.textHeight << "scaled:" << scaled.frame
            << scaled.textHeight;
    QVERIFY2(qAbs(scaled.textHeight - scale * plain.textHeight) <= 0.1 * scale * plain.textHeight,
             qPrintable(QString::number(scaled.textHeight)));
    // The stored size is in Qt's pixels: on a screen scaled by a whole factor the
    // whole window grows with it.
    QVERIFY(qAbs(scaled.frame.width() - windowScale * plain.frame.width()) <= 3 * windowScale);
    QVERIFY(qAbs(scaled.frame.height() - windowScale * plain.frame.height()) <= 3 * windowScale);
}

QTEST_MAIN(TestDesktopE2E)
#include "tst_desktop_e2e.moc"
