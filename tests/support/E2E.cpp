// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/E2E.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>
#include <QStyleHints>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <map>
#include <memory>

#include <xcb/xcb.h>

namespace E2E {

// Drives the clock program from outside, by running command-line X tools and parsing what they
// print, and by grabbing the screen through Qt. Except in setScreenDpi(), the tools go through
// run(), which blocks until they end, so a result is a snapshot that may soon be stale; the
// waiting functions poll such snapshots until a condition holds or time runs out. Clock owns the
// process and finds its windows by pid. A menu command chains these steps: activate, wait for
// focus, right-click, wait for the menu, step with keys, wait for the dialog.
QString run(const QString& program, const QStringList& args, int* exitCode)
{
    QProcess p;
    p.start(program, args);
    // Blocks for at most 10 s; a tool still running after that is killed when p is destroyed.
    p.waitForFinished(10000);
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

namespace {

// The test's own display, as it started: a case may point DISPLAY at another for a
// while.
const QByteArray TestDisplay = qgetenv("DISPLAY");

} // namespace

QRect screenRect()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            return screen->geometry();
    // A test without a screen of Qt's own asks the X server.
    const QString info = run("xdpyinfo", {"-display", QString::fromLocal8Bit(TestDisplay)});
    const auto m =
        QRegularExpression(QStringLiteral("dimensions:\\s*(\\d+)x(\\d+) pixels")).match(info);
    return QRect(0, 0, m.captured(1).toInt(), m.captured(2).toInt());
}

QRect centred(QSize frame)
{
    const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                ? QGuiApplication::primaryScreen()
                                : nullptr;
    const QRect area = screen ? screen->availableGeometry() : screenRect();
    return QRect(area.x() + std::max(0, (area.width() - frame.width()) / 2),
                 area.y() + std::max(0, (area.height() - frame.height()) / 2), frame.width(),
                 frame.height());
}

namespace {

// The display numbers TOLVO_TEST_DISPLAYS allows ("150-159"), in an order of this
// process's own so that programs side by side do not all try the same first; none
// when it is not set.
QList<int> allowedDisplays()
{
    const QString range = qEnvironmentVariable("TOLVO_TEST_DISPLAYS");
    if (range.isEmpty())
        return {};
    const QRegularExpression form(QStringLiteral("^(\\d+)-(\\d+)$"));
    const auto m = form.match(range);
    const int first = m.captured(1).toInt(), last = m.captured(2).toInt();
    if (!m.hasMatch() || first > last)
        qFatal("TOLVO_TEST_DISPLAYS is '%s', not a range such as 150-159", qPrintable(range));
    QList<int> numbers;
    const int count = last - first + 1;
    for (int i = 0; i < count; ++i)
        numbers << first + int((QCoreApplication::applicationPid() + i) % count);
    return numbers;
}

// Xvfb writes its display's number on -displayfd once it serves; one that cannot
// have its display ends at once.
QString waitForDisplay(QProcess& xvfb, QDeadlineTimer deadline)
{
    while (!xvfb.canReadLine() && xvfb.state() != QProcess::NotRunning && !deadline.hasExpired())
        xvfb.waitForReadyRead(100);
    if (!xvfb.canReadLine())
        return {};
    return QStringLiteral(":") + QString::fromLatin1(xvfb.readLine().trimmed());
}

} // namespace

QString startXvfb(QProcess& xvfb, const QStringList& arguments, int timeoutMs)
{
    const QStringList own = {"-displayfd", "1", "-nolisten", "tcp", "-noreset"};
    const QDeadlineTimer deadline(timeoutMs);
    const QList<int> numbers = allowedDisplays();
    if (numbers.isEmpty()) {
        xvfb.start("Xvfb", own + arguments);
        return waitForDisplay(xvfb, deadline);
    }
    // Other tests may hold the whole range for a while.
    while (!deadline.hasExpired()) {
        for (int n : numbers) {
            if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
                continue;
            xvfb.start("Xvfb", QStringList{QStringLiteral(":%1").arg(n)} + own + arguments);
            const QString display = waitForDisplay(xvfb, deadline);
            if (!display.isEmpty())
                return display;
            xvfb.kill();
            xvfb.waitForFinished(3000);
        }
        QThread::msleep(200);
    }
    return {};
}

QString waitForWindowManager(int timeoutMs)
{
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> own(
        xcb_connect(nullptr, nullptr), xcb_disconnect);
    xcb_connection_t* c = own.get();
    if (xcb_connection_has_error(c))
        return QStringLiteral("no connection to the X server");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const auto atom = [c](const char* name) {
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(qstrlen(name)), name), nullptr),
            std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    };
    const xcb_atom_t clientList = atom("_NET_CLIENT_LIST");
    const xcb_atom_t nudge = atom("_TOLVO_TEST_NUDGE");

    const xcb_window_t probe = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_map_window(c, probe);
    uint32_t round = 0;
    const auto listed = [&] {
        // A root property changed each round: an event that wakes a window manager
        // holding, unread in its queue, a map it took in before its loop began.
        ++round;
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, nudge, XCB_ATOM_CARDINAL, 32, 1,
                            &round);
        const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(
                c, xcb_get_property(c, 0, root, clientList, XCB_ATOM_WINDOW, 0, 4096), nullptr),
            std::free);
        if (!reply || reply->format != 32)
            return false;
        const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
        const int count = xcb_get_property_value_length(reply.get()) / 4;
        return std::find(ids, ids + count, probe) != ids + count;
    };
    QString fault;
    if (!lastSeen(
            listed, [](bool v) { return v; }, timeoutMs))
        fault = QStringLiteral("the window manager did not manage a new window within %1 ms")
                    .arg(timeoutMs);
    xcb_destroy_window(c, probe);
    if (fault.isEmpty() && lastSeen(
                               listed, [](bool v) { return !v; }, timeoutMs))
        fault = QStringLiteral("a window destroyed stayed in the window manager's list for %1 ms")
                    .arg(timeoutMs);
    xcb_delete_property(c, root, nudge);
    const std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> synced(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr), std::free);
    return fault;
}

// Base 16 accepts the "0x" prefix: "0x01a00003" gives 27262979, the decimal form xdotool prints.
// Text that is no number gives 0.
qint64 windowNumber(const QString& hexId)
{
    return hexId.toLongLong(nullptr, 16);
}

QList<Window> windows()
{
    QList<Window> list;
    // A window that goes while wmctrl reads the list (a dialog just closed) ends it
    // half-way with an X error: such a list is read again.
    QString text;
    for (int attempt = 0; attempt < 5; ++attempt) {
        int exitCode = 0;
        text = run("wmctrl", {"-l", "-p"}, &exitCode);
        if (exitCode == 0)
            break;
    }
    const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        // id desktop pid host title...
        const QStringList f = line.split(u' ', Qt::SkipEmptyParts);
        if (f.size() < 4)
            continue;
        Window w;
        w.id = f[0];
        w.pid = f[2].toLongLong();
        w.title = f.mid(4).join(u' ');
        list.append(w);
    }
    return list;
}

Geometry geometry(const QString& windowId)
{
    Geometry g;
    const QString info = run("xwininfo", {"-id", windowId});
    // Takes the number after a label, which may be negative for a window partly off the screen. A
    // missing label gives 0, so a window that is gone yields an empty client area.
    auto field = [&](const char* name) {
        const QRegularExpression re(QStringLiteral("%1:\\s*(-?\\d+)").arg(QLatin1String(name)));
        return re.match(info).captured(1).toInt();
    };
    g.client = QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
                     field("Height"));
    const QString extents = run("xprop", {"-id", windowId, "_NET_FRAME_EXTENTS"});
    const QRegularExpression re(QStringLiteral("=\\s*(\\d+),\\s*(\\d+),\\s*(\\d+),\\s*(\\d+)"));
    const auto m = re.match(extents);
    // The property lists left, right, top, bottom, while adjusted() takes left, top, right,
    // bottom. Extents 1, 1, 20, 5 around a 300x200 client at (100, 100) give a 302x225 frame at
    // (99, 80). Without the property all four are 0 and the frame equals the client area.
    const int left = m.captured(1).toInt(), right = m.captured(2).toInt(),
              top = m.captured(3).toInt(), bottom = m.captured(4).toInt();
    g.frame = g.client.adjusted(-left, -top, right, bottom);
    return g;
}

QRect panelInside(const Window& main)
{
    return geometry(main.id).client.adjusted(4, 4, -4, -4);
}

QImage grabScreen()
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

QColor pixel(const QImage& screen, QPoint at)
{
    return screen.pixelColor(at);
}

QColor dominantColor(const QRect& area)
{
    const QImage shot = grabScreen().copy(area);
    QHash<QRgb, int> counts;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            ++counts[shot.pixel(x, y) | 0xFF000000u];
    QRgb best = 0;
    int most = -1;
    // The hash has no fixed order, so colours with equal counts may win in either order.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most)
            best = it.key(), most = it.value();
    return QColor::fromRgb(best);
}

void click(QPoint at, int button)
{
    // A second press of a button within the double-click interval is a double-click,
    // which closes the menu the first press opened: such a click waits until the
    // interval has passed. Each button keeps its own time, since a click of another
    // button on the window manager's frame never reaches the clock.
    static std::map<int, QElapsedTimer> since;
    // The first click of a button creates an invalid timer here, so it does not wait.
    QElapsedTimer& last = since[button];
    if (last.isValid()) {
        // With an interval of 400 ms the limit is 450 ms: a click 120 ms after the last one waits
        // 330 ms more.
        const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50;
        if (last.elapsed() < interval)
            QTest::qWait(int(interval - last.elapsed()));
    }
    run("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y()), "click",
                    QString::number(button)});
    // Restarted only after xdotool has ended, so the time counts from a press already sent.
    last.start();
}

void key(const QString& keys)
{
    // Modifiers held down at the moment are lifted for the key, so they cannot turn it into
    // another shortcut.
    run("xdotool", {"key", "--clearmodifiers", keys});
}

void type(const QString& text)
{
    run("xdotool", {"type", "--delay", "20", text});
}

void closeByWindowManager(const QString& windowId)
{
    // With -i wmctrl takes the argument as a window id; otherwise it would match it against
    // titles.
    run("wmctrl", {"-i", "-c", windowId});
}

void clickCloseButton(const QString& windowId)
{
    const Geometry g = geometry(windowId);
    // openbox puts the close button last on the title bar, at its right end.
    const int titleHeight = g.client.top() - g.frame.top();
    // Takes the button to be as wide as the title bar is high and aims at its middle. With the
    // frame's right edge at 400, its top at 80 and the client's top at 100, the click lands at
    // (389, 90).
    click(QPoint(g.frame.right() - titleHeight / 2 - 1, g.frame.top() + titleHeight / 2));
}

void activate(const QString& windowId)
{
    run("wmctrl", {"-i", "-a", windowId});
}

qint64 activeWindow()
{
    // The number is printed in decimal, unlike wmctrl's ids; no output gives 0, which matches no
    // real window.
    return run("xdotool", {"getactivewindow"}).trimmed().toLongLong();
}

qint64 focusWindow()
{
    return run("xdotool", {"getwindowfocus"}).trimmed().toLongLong();
}

bool isActiveWindow(const Window& w)
{
    return activeWindow() == windowNumber(w.id);
}

bool waitForActive(const Window& w, int timeoutMs)
{
    const qint64 id = windowNumber(w.id);
    return QTest::qWaitFor([&] { return activeWindow() == id && focusWindow() == id; }, timeoutMs);
}

bool pressInMenu(const QRect& menu, const QString& keys, int timeoutMs)
{
    // Taken before the key is sent, or the change waited for could already be in it.
    const QImage before = grabScreen().copy(menu);
    key(keys);
    return QTest::qWaitFor([&] { return grabScreen().copy(menu) != before; }, timeoutMs);
}

void setScreenDpi(int dpi)
{
    QProcess xrdb;
    xrdb.start("xrdb", {"-merge"});
    xrdb.waitForStarted();
    xrdb.write(QByteArray("Xft.dpi: ") + QByteArray::number(dpi) + "\n");
    // xrdb reads its input to the end, so it would not finish while this channel stayed open.
    xrdb.closeWriteChannel();
    xrdb.waitForFinished();
}

Clock::Clock(QString configFolder)
    : config_(std::move(configFolder)), env_(QProcessEnvironment::systemEnvironment())
{}

Clock::~Clock()
{
    if (isRunning()) {
        process_.kill();
        process_.waitForFinished(3000);
    }
}

namespace {

// What every case takes for granted of the test's display, checked once: without
// it the cases would fail one by one for reasons of the display's.
void checkDisplay()
{
    static bool checked = false;
    if (checked)
        return;
    checked = true;
    const QSize size = screenRect().size();
    if (size.width() < MinScreen.width() || size.height() < MinScreen.height())
        qFatal("the test's display %s is %dx%d; the e2e tests need one of at least %dx%d "
               "(tests/README.md)",
               TestDisplay.constData(), size.width(), size.height(), MinScreen.width(),
               MinScreen.height());
    QProcess wmctrl;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", QString::fromLocal8Bit(TestDisplay));
    wmctrl.setProcessEnvironment(env);
    wmctrl.start("wmctrl", {"-m"});
    if (!wmctrl.waitForFinished(10000) || wmctrl.exitStatus() != QProcess::NormalExit ||
        wmctrl.exitCode() != 0)
        qFatal("no EWMH window manager on the test's display %s (wmctrl -m): the e2e tests "
               "need one (tests/README.md)",
               TestDisplay.constData());
}

} // namespace

bool Clock::start()
{
    // Without it every case would fail on a window that never came.
    const QString binary = qEnvironmentVariable("TOLVO_BINARY");
    if (binary.isEmpty())
        qFatal("TOLVO_BINARY is not set: run the test through ctest, or set it to the program "
               "to drive (TOLVO_BINARY=$PWD/build/tolvo); tests/README.md says how");
    checkDisplay();
    env_.insert("XDG_CONFIG_HOME", config_);
    env_.insert("QT_QPA_PLATFORM", "xcb");
    process_.setProcessEnvironment(env_);
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    if (childSetup_)
        process_.setChildProcessModifier(childSetup_);
    process_.start(binary, arguments_);
    return process_.waitForStarted(5000);
}

std::optional<Window> Clock::open(int timeoutMs)
{
    if (!start())
        return std::nullopt;
    return waitForWindow(QStringLiteral("Tolvo Clock"), timeoutMs);
}

std::optional<Window> Clock::findWindow(const QString& title) const
{
    for (const Window& w : windows())
        if (w.pid == pid() && w.title == title)
            return w;
    return std::nullopt;
}

std::optional<Window> Clock::waitForWindow(const QString& title, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    // Looks at least once, even with a timeout of 0.
    do {
        if (auto w = findWindow(title))
            return w;
        QThread::msleep(50);
    } while (!deadline.hasExpired() && isRunning());
    // A last look, for a window that came during the final pause.
    return findWindow(title);
}

namespace {

// The clock's mapped override-redirect windows: its popup menu when one is open.
std::optional<QRect> menuOf(qint64 pid)
{
    // The window manager does not manage override-redirect windows, so windows() cannot list the
    // menu and X itself is searched.
    const QStringList ids =
        run("xdotool", {"search", "--all", "--onlyvisible", "--pid", QString::number(pid)})
            .split(u'\n', Qt::SkipEmptyParts);
    for (const QString& id : ids) {
        const QString info = run("xwininfo", {"-id", id});
        if (info.contains(QLatin1String("Override Redirect State: yes")))
            return geometry(id).client;
    }
    return std::nullopt;
}

} // namespace

std::optional<QRect> Clock::waitForMenu(int timeoutMs) const
{
    std::optional<QRect> menu;
    const auto keyboardAtClock = [&] {
        const qint64 focus = focusWindow();
        for (const Window& w : windows())
            if (w.pid == pid() && windowNumber(w.id) == focus)
                return true;
        return false;
    };
    // The condition assigns menu at each try, so the last try's result serves both the warning and
    // the return value. The focus is asked for only once a menu is found.
    if (!QTest::qWaitFor([&] { return (menu = menuOf(pid())) && keyboardAtClock(); }, timeoutMs)) {
        qWarning("no menu with the keyboard: menu %s, focus on window %llx",
                 menu ? "mapped" : "not mapped", focusWindow());
        return std::nullopt;
    }
    return menu;
}

std::optional<QRect> Clock::openMenu(const Window& main, QPoint at, int timeoutMs) const
{
    // Just after a dialog closes, the window manager may not yet have given the
    // clock back its focus.
    if (!isActiveWindow(main))
        activate(main.id);
    // Needed even after activate(), which only asks the window manager and does not wait for the
    // result.
    if (!waitForActive(main))
        return std::nullopt;
    click(at, 3);
    return waitForMenu(timeoutMs);
}

std::optional<QRect> Clock::openMenu(const Window& main) const
{
    return openMenu(main, geometry(main.id).client.center() + QPoint(-80, 0));
}

std::optional<Window> Clock::openFromMenu(const Window& main, int item, const QString& title) const
{
    const auto menu = openMenu(main);
    if (!menu)
        return std::nullopt;
    // Item 1 takes one Down, item 3 takes three. Each must show in the menu before the next is
    // sent, so that no lost key shifts the choice.
    for (int i = 0; i < item; ++i)
        if (!pressInMenu(*menu, "Down"))
            return std::nullopt;
    key("Return");
    auto dialog = waitForWindow(title, 10000);
    if (dialog && !waitForActive(*dialog))
        return std::nullopt;
    return dialog;
}

std::optional<Window> Clock::errorBox(const Window& main) const
{
    // Both ids come from wmctrl in the same form, so comparing them as text is enough.
    for (const Window& w : windows())
        if (w.pid == pid() && w.title == QLatin1String("Tolvo Clock") && w.id != main.id)
            return w;
    return std::nullopt;
}

QString Clock::expectPictureChangesEachSecond(const Window& main, int seconds) const
{
    const QRect area = panelInside(main);
    if (area.isEmpty())
        return QStringLiteral("the clock window has no inside on the screen");
    QScreen* screen = QGuiApplication::primaryScreen();
    // Straight from the X server, the window's part of the screen alone.
    const auto picture = [&] {
        return screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    };
    // A second, and what a grab and a redraw on a busy machine may add to it.
    constexpr qint64 Allowed = 1400;
    QElapsedTimer watch;
    watch.start();
    QImage shown = picture();
    QList<qint64> changes;
    const auto seen = [&] {
        QStringList at;
        for (qint64 ms : changes)
            at << QString::number(ms);
        return QStringLiteral("changes at %1 ms of %2 s watched")
            .arg(at.isEmpty() ? QStringLiteral("no") : at.join(u' '))
            .arg(seconds);
    };
    while (watch.elapsed() < qint64(seconds) * 1000) {
        QThread::msleep(40);
        if (!isRunning())
            return QStringLiteral("the clock exited while watched; ") + seen();
        const QImage now = picture();
        // Read after the grab, so the time the grab took counts towards the gap.
        const qint64 t = watch.elapsed();
        if (now != shown) {
            changes << t;
            shown = now;
        }
        // Before the first change the gap counts from the start of the watch. With changes at 300
        // and 1310 ms and none after, the first look later than 2710 ms reports a standstill from
        // 1310 ms.
        const qint64 since = changes.isEmpty() ? 0 : changes.last();
        if (t - since > Allowed)
            return QStringLiteral("the picture stood still from %1 ms to %2 ms; ")
                       .arg(since)
                       .arg(t) +
                   seen();
    }
    return {};
}

bool Clock::waitForExit(int timeoutMs)
{
    // waitForFinished() returns false for a process that has already ended, so the state is
    // checked first.
    return process_.state() == QProcess::NotRunning || process_.waitForFinished(timeoutMs);
}

void Clock::signal(int sig)
{
    ::kill(pid_t(pid()), sig);
}

QByteArray Clock::errors()
{
    // Reading empties the process's buffer, so the text is gathered here and each call returns all
    // of it since the start.
    stderr_ += process_.readAllStandardError();
    return stderr_;
}

} // namespace E2E
