// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/Main.h"
#include "app/NormalBounds.h"
#include "platform/widgets/Panel.h"
#include "tests/support/FakeTimeSource.h"
#include "tests/support/TempConfig.h"
#include "tests/support/TestMain.h"
#include "tests/support/XScreen.h"

#include <QBackingStore>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The clock window on a real X server with a window manager: its first paint
// already shows the time, a clock covered by another window draws nothing
// until it is uncovered, then shows the current time at once, and after a
// resize and back each second looks on the screen as a whole repaint does.
class TestClockOnX11 : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void firstPaintShowsTheTime();
    void coveredClockCatchesUpWhenUncovered();
    void ticksAfterAResizeLookAsAWholeRepaint_data();
    void ticksAfterAResizeLookAsAWholeRepaint();
    void moveAheadOfAnAskStands();
};

using XScreen::connection;
using XScreen::Cover;

namespace {

QDateTime at(int h, int m, int s, int ms = 0)
{
    return QDateTime(QDate(2026, 6, 1), QTime(h, m, s, ms), Qt::UTC);
}

// Calls back on each paint of the object it filters.
class PaintSpy : public QObject
{
public:
    explicit PaintSpy(std::function<void()> painted) : painted_(std::move(painted)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted_();
        return false;
    }

private:
    std::function<void()> painted_;
};

// Another program on a connection of its own, watching one window as any client
// may: it sees the window manager's notices of where the window stands.
class OtherProgram
{
public:
    explicit OtherProgram(xcb_window_t window)
        : connection_(xcb_connect(nullptr, nullptr)), window_(window)
    {
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, window_, XCB_CW_EVENT_MASK, &mask);
        roundTrip();
    }
    ~OtherProgram() { xcb_disconnect(connection_); }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    bool connected() const { return !xcb_connection_has_error(connection_); }

    void move(QPoint to)
    {
        const uint32_t values[] = {uint32_t(to.x()), uint32_t(to.y())};
        xcb_configure_window(connection_, window_, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y,
                             values);
        xcb_flush(connection_);
    }

    // The next place the window manager tells of (on the screen, the window's
    // inside) that is not `old`, within the time given; waits on the connection,
    // without turning the clock's event loop.
    std::optional<QPoint> nextPlaceOtherThan(QPoint old, int timeoutMs)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event,
                                                                                       std::free);
                // Only the window manager's own notices tell the place on the screen.
                if (event->response_type != (XCB_CONFIGURE_NOTIFY | 0x80))
                    continue;
                const auto* notice = reinterpret_cast<xcb_configure_notify_event_t*>(event);
                const QPoint at(notice->x, notice->y);
                if (notice->window == window_ && at != old)
                    return at;
            }
            pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
            ::poll(&fd, 1, int(std::max<qint64>(1, deadline.remainingTime())));
        }
        return std::nullopt;
    }

    // Where the window's inside stands on the screen now, as the server has it.
    std::optional<QPoint> placeOnServer()
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> reply(
            xcb_translate_coordinates_reply(
                connection_, xcb_translate_coordinates(connection_, window_, root, 0, 0), nullptr),
            std::free);
        if (!reply)
            return std::nullopt;
        return QPoint(reply->dst_x, reply->dst_y);
    }

private:
    void roundTrip()
    {
        std::free(
            xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

    xcb_connection_t* connection_;
    xcb_window_t window_;
};

} // namespace

void TestClockOnX11::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !connection())
        QSKIP("needs an X display");
}

void TestClockOnX11::firstPaintShowsTheTime()
{
    TempConfig config;
    FakeTimeSource time(at(14, 5, 8, 500));
    TfrmMain clock;
    QStringList paintedCaptions;
    PaintSpy spy([&] { paintedCaptions << clock.Panel1->Caption(); });
    clock.Panel1->installEventFilter(&spy);
    clock.show();
    QTRY_VERIFY(!paintedCaptions.isEmpty());
    QCOMPARE(paintedCaptions.first(), QStringLiteral("2:05:08 pm"));
}

void TestClockOnX11::coveredClockCatchesUpWhenUncovered()
{
    TempConfig config;
    FakeTimeSource time(at(14, 5, 8, 500));
    TfrmMain clock;
    clock.show();
    QVERIFY(QTest::qWaitForWindowExposed(&clock));
    time.advance(500);
    QCOMPARE(clock.Panel1->Caption(), QStringLiteral("2:05:09 pm"));

    Cover cover;
    // Once X has told the clock it is covered, ticks leave the text alone.
    QString shown;
    QTRY_VERIFY_WITH_TIMEOUT(
        (shown = clock.Panel1->Caption(), time.advance(1000), clock.Panel1->Caption() == shown),
        10000);
    time.advance(3000);
    QCOMPARE(clock.Panel1->Caption(), shown);

    time.advance(300);
    const QString now = clock.TimeText();
    QVERIFY(now != shown);
    cover.lift();
    QTRY_COMPARE(clock.Panel1->Caption(), now);
}

void TestClockOnX11::ticksAfterAResizeLookAsAWholeRepaint_data()
{
    QTest::addColumn<QByteArray>("ini"); // the look, beside the place
    QTest::addColumn<QSize>("size");     // the panel's, as stored less the frame
    QTest::addColumn<QSize>("resized");
    QTest::addColumn<QByteArray>("lang"); // empty: the tests' own
    QTest::addColumn<QTime>("start");
    QTest::addColumn<int>("seconds"); // ticks after the return
    const QByteArray serif = "MainFont=DejaVu Serif\nMainFontSize=24\n";
    const QTime late(22, 8, 57, 500);
    QTest::newRow("DejaVu Serif 24 pt, larger")
        << serif << QSize(258, 45) << QSize(358, 95) << QByteArray() << late << 5;
    QTest::newRow("DejaVu Serif 24 pt, an odd size between")
        << serif << QSize(258, 45) << QSize(297, 58) << QByteArray() << late << 5;
    // Stored as 258x45 with openbox's frame, the panel inside is 256x20; then a
    // height of the other parity, so the caption's centre moves by half a pixel.
    QTest::newRow("DejaVu Serif 24 pt, inside the frame")
        << serif << QSize(256, 20) << QSize(356, 70) << QByteArray() << late << 5;
    QTest::newRow("DejaVu Serif 24 pt, inside the frame, the other parity")
        << serif << QSize(256, 20) << QSize(358, 95) << QByteArray() << late << 5;
    QTest::newRow("default clock, smaller")
        << QByteArray() << QSize(319, 56) << QSize(200, 33) << QByteArray() << late << 5;
    QTest::newRow("Liberation Sans 30 pt")
        << QByteArray("MainFont=Liberation Sans\nMainFontSize=30\n") << QSize(400, 90)
        << QSize(517, 133) << QByteArray() << late << 5;
    QTest::newRow("DejaVu Sans Mono 16 pt, a pixel")
        << QByteArray("MainFont=DejaVu Sans Mono\nMainFontSize=16\n") << QSize(250, 50)
        << QSize(251, 51) << QByteArray() << late << 5;
    QTest::newRow("C059 36 pt") << QByteArray("MainFont=C059\nMainFontSize=36\n") << QSize(420, 100)
                                << QSize(603, 211) << QByteArray() << late << 5;
    // Blue on white in American English, a caption that nearly fills its height:
    // the digits drawn first after the return stand before ':' and " AM", and the
    // run goes on across a change of minute.
    const QByteArray blueOnWhite = serif + "MainColor=16777215\nMainFontColor=16711680\n";
    QTest::newRow("DejaVu Serif 24 pt, blue on white, American, across a minute")
        << blueOnWhite << QSize(258, 45) << QSize(358, 95) << QByteArray("en_US.UTF-8")
        << QTime(11, 49, 20, 500) << 40;
    QTest::newRow("DejaVu Serif 24 pt, blue on white, American, lower than the caption")
        << blueOnWhite << QSize(256, 20) << QSize(356, 70) << QByteArray("en_US.UTF-8")
        << QTime(11, 49, 20, 500) << 40;
}

namespace {

// LANG for the scope, when given.
class ScopedLang
{
public:
    explicit ScopedLang(const QByteArray& lang) : old_(qgetenv("LANG")), set_(!lang.isEmpty())
    {
        if (set_)
            qputenv("LANG", lang);
    }
    ~ScopedLang()
    {
        if (set_)
            qputenv("LANG", old_);
    }
    ScopedLang(const ScopedLang&) = delete;
    ScopedLang& operator=(const ScopedLang&) = delete;

private:
    QByteArray old_;
    bool set_;
};

// What one look at the clock found: the sizes the X server and Qt give the
// window, the panel's, and how many of the panel's pixels on the server differ
// from the panel painted afresh (-1: the server's window is not Qt's size).
struct Seen
{
    QSize server;
    QSize window;
    QSize panel;
    QRect frame;
    int differ = -1;
    QString text() const
    {
        return QStringLiteral("server %1x%2, Qt %3x%4, panel %5x%6, frame %7,%8 %9x%10, "
                              "%11 pixels differ")
            .arg(server.width())
            .arg(server.height())
            .arg(window.width())
            .arg(window.height())
            .arg(panel.width())
            .arg(panel.height())
            .arg(frame.x())
            .arg(frame.y())
            .arg(frame.width())
            .arg(frame.height())
            .arg(differ);
    }
};

int differingPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return -1;
    int differ = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            differ += (a.pixel(x, y) | 0xff000000u) != (b.pixel(x, y) | 0xff000000u);
    return differ;
}

} // namespace

void TestClockOnX11::ticksAfterAResizeLookAsAWholeRepaint()
{
    QFETCH(QByteArray, ini);
    QFETCH(QSize, size);
    QFETCH(QSize, resized);
    QFETCH(QByteArray, lang);
    QFETCH(QTime, start);
    QFETCH(int, seconds);
    TempConfig config;
    config.writeIni("[Properties]\nTop=100\nLeft=100\n" + ini);
    const ScopedLang scopedLang(lang);
    FakeTimeSource time(QDateTime(QDate(2026, 6, 1), start, Qt::UTC));
    TfrmMain clock;
    clock.show();
    QVERIFY(QTest::qWaitForWindowExposed(&clock));
    TPanel& panel = *clock.Panel1;
    // The panel's pixels as the X server holds them, against the panel painted
    // afresh; -1 while the server's window is not the size Qt gives it.
    auto differing = [&] {
        const QImage server = XScreen::fromServer(clock);
        if (server.size() != clock.size())
            return -1;
        return differingPixels(server.copy(panel.geometry()),
                               panel.grab().toImage().convertToFormat(QImage::Format_RGB32));
    };
    auto look = [&] {
        return Seen{XScreen::sizeOnServer(clock), clock.size(), panel.size(), clock.frameGeometry(),
                    differing()};
    };
    // Once the window manager has answered, the server's window, Qt's and the
    // panel are one size and the server shows the panel painted whole, and still
    // do after another turn of the event loop: a match seen before the window
    // manager applies the resize (Qt's picture flushed into the window at its old
    // size) is gone at the next look.
    auto settlesAt = [&](const std::function<bool(const Seen&)>& wanted, const char* what) {
        Seen last;
        int held = 0;
        const bool settled = QTest::qWaitFor(
            [&] {
                last = look();
                held = wanted(last) && last.differ == 0 ? held + 1 : 0;
                return held == 2;
            },
            10000);
        QVERIFY2(settled, qPrintable(QStringLiteral("%1: not settled within 10 s; last seen: %2")
                                         .arg(QLatin1String(what), last.text())));
    };
    const QRect stored(QPoint(100, 100), QSize(321, 81));
    // The clock at its stored bounds first, so that keeping to them is over
    // before the test resizes it.
    settlesAt(
        [&](const Seen& seen) {
            return seen.frame == stored && seen.server == seen.window && seen.panel == seen.window;
        },
        "at the stored bounds");
    if (QTest::currentTestFailed())
        return;
    auto resizeTo = [&](QSize inner) {
        clock.resize(inner);
        settlesAt(
            [&](const Seen& seen) {
                return seen.server == inner && seen.window == inner && seen.panel == inner;
            },
            qPrintable(QStringLiteral("resized to %1x%2").arg(inner.width()).arg(inner.height())));
    };
    // How many pixels of one second as the tick drew it differ from the same second
    // after a whole repaint that force brings, both read back from X.
    auto differingAfter = [&](const std::function<void()>& force) {
        auto shown = [&] { return XScreen::fromServer(clock).copy(panel.geometry()); };
        const QImage ticked = shown();
        force();
        panel.repaint();
        return differingPixels(ticked, shown());
    };
    // Another colour and back: the panel paints its caption as placed.
    auto recoloured = [&] {
        const TColor colour = clock.PanelColor();
        clock.SetPanelColor(colour == clRed ? clBlue : clRed);
        clock.SetPanelColor(colour);
    };
    // Another size and back: the caption is shaped and placed afresh.
    auto relaidOut = [&] {
        const int size = clock.PanelFontSize();
        clock.SetPanelFontSize(size + 1);
        clock.SetPanelFontSize(size);
    };
    // A tick draws and puts its pixels on the screen at once, on the connection
    // the read goes through after it.
    auto compare = [&] {
        const Seen seen = look();
        QVERIFY2(seen.differ == 0 && seen.server == seen.window,
                 qPrintable(QStringLiteral("\"%1\": %2").arg(panel.Caption(), seen.text())));
    };
    resizeTo(size);
    if (QTest::currentTestFailed())
        return;
    time.advance(1000);
    compare();
    resizeTo(resized);
    if (QTest::currentTestFailed())
        return;
    time.advance(1000);
    compare();
    resizeTo(size);
    if (QTest::currentTestFailed())
        return;
    bool straight = false;
    for (int second = 0; second < seconds && !QTest::currentTestFailed(); ++second) {
        time.advance(1000);
        straight |= panel.LastDrawn() != TPanel::Drawn::Repainted;
        compare();
        // The caption placed afresh only at the end: until then each tick follows
        // the placement made on the return. A new colour also drops the pictures
        // of the parts kept so far, so a long run keeps them after its first
        // seconds.
        std::vector<std::pair<std::function<void()>, const char*>> forced;
        if (second < 5)
            forced.push_back({recoloured, "a colour"});
        if (second == seconds - 1)
            forced.push_back({relaidOut, "a font size"});
        for (const auto& [force, how] : forced) {
            const int differ = differingAfter(force);
            QVERIFY2(differ == 0,
                     qPrintable(QStringLiteral("\"%1\" at %2x%3: %4 pixels differ "
                                               "from a whole repaint after %5 and back")
                                    .arg(panel.Caption())
                                    .arg(panel.width())
                                    .arg(panel.height())
                                    .arg(differ)
                                    .arg(QLatin1String(how))));
        }
    }
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(straight, "no tick drew the changed digits itself");
    // The run crossed a change of minute.
    QVERIFY(time.NowMSecs() / 60000 >
            QDateTime(QDate(2026, 6, 1), start, Qt::UTC).toMSecsSinceEpoch() / 60000);
}

// Another program moves the clock just as the clock asks for a place of its own,
// and the window manager takes the move first: the clock hears of the move only
// after sending its ask, and then of the answer right behind it. The move stands,
// at the stored size.
void TestClockOnX11::moveAheadOfAnAskStands()
{
    TempConfig config;
    config.writeIni("[Properties]\nLeft=200\nTop=150\nWidth=400\nHeight=120\n");
    FakeTimeSource time(at(14, 5, 8));
    TfrmMain clock;
    auto* bounds = clock.findChild<TNormalBounds*>(QStringLiteral("NormalBounds"));
    auto* recheck = clock.findChild<QTimer*>(QStringLiteral("BoundsRecheck"));
    QVERIFY(bounds && recheck);
    clock.show();
    QVERIFY(QTest::qWaitForWindowExposed(&clock));
    // Framed at its stored bounds and no longer keeping to them.
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     return clock.frameGeometry() == QRect(200, 150, 400, 120) &&
                            !recheck->isActive();
                 },
                 10000),
             "the clock never stood framed at its stored bounds");
    OtherProgram other(xcb_window_t(clock.winId()));
    QVERIFY(other.connected());
    const std::optional<QPoint> before = other.placeOnServer();
    QVERIFY(before);

    // From here until both notices are in the clock's queue, its event loop stands
    // still: it cannot hear of the move before it asks.
    other.move(QPoint(600, 500));
    const std::optional<QPoint> moved = other.nextPlaceOtherThan(*before, 10000);
    QVERIFY2(moved, "the window manager never told of the move");
    bounds->SetPlace(QPoint(230, 170));
    xcb_flush(XScreen::connection());
    const std::optional<QPoint> asked = other.nextPlaceOtherThan(*moved, 10000);
    QVERIFY2(asked, "the window manager never answered the clock's ask");
    // Everything the server sent the clock until now is read from its connection.
    std::free(xcb_get_input_focus_reply(XScreen::connection(),
                                        xcb_get_input_focus(XScreen::connection()), nullptr));

    // The clock keeps to the place it was moved to; one look a round, the last told.
    std::optional<QPoint> now;
    const bool stands = QTest::qWaitFor(
        [&] {
            now = other.placeOnServer();
            return now == moved && !recheck->isActive();
        },
        10000);
    const auto text = [](const std::optional<QPoint>& p) {
        return p ? QStringLiteral("%1,%2").arg(p->x()).arg(p->y()) : QStringLiteral("unknown");
    };
    QVERIFY2(stands, qPrintable(QStringLiteral("moved to %1, the clock asked for %2, now at %3")
                                    .arg(text(moved), text(asked), text(now))));
    QCOMPARE(clock.frameGeometry().size(), QSize(400, 120));
}

TOLVO_TEST_MAIN(TestClockOnX11)
#include "tst_clockonx11.moc"
