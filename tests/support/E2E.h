// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QColor>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QtTest>

#include <functional>
#include <optional>
#include <type_traits>

// Driving the real program on the test's X display (Xvfb with openbox) the way a
// person does: through the window manager, the pointer and the keyboard, and
// reading what is on the screen.
namespace E2E {

// Runs a helper program (xdotool, wmctrl, xprop...) and returns its standard output.
QString run(const QString& program, const QStringList& args, int* exitCode = nullptr);

// Asks probe() once a round, events processed between, until done() holds for its
// answer or timeoutMs of wall time have passed (and one more answer), and returns
// the last answer: a wait over something dear to ask (a helper program, a round
// trip to the X server) that ends within its time and can say what it saw, where
// QTRY_* counts its rounds, not their cost, and asks again on failure.
template <typename Probe, typename Done>
std::invoke_result_t<Probe> lastSeen(Probe probe, Done done, int timeoutMs)
{
    std::invoke_result_t<Probe> last = probe();
    [[maybe_unused]] const bool met =
        QTest::qWaitFor([&] { return done(last) || done(last = probe()); }, timeoutMs);
    return last;
}

// What a wait over X gives on a busy machine before it fails.
constexpr int WaitMs = 10000;

// QTRY_COMPARE and QTRY_VERIFY2 for a costly expression, through lastSeen: each compares
// the last answer and prints it on failure.
#define E2E_TRY_COMPARE_WITH_TIMEOUT(expr, expected, timeoutMs)                                    \
    do {                                                                                           \
        const auto e2eWanted = (expected);                                                         \
        const auto e2eLast = E2E::lastSeen(                                                        \
            [&] { return (expr); }, [&](const auto& v) { return v == e2eWanted; }, (timeoutMs));   \
        if (!QTest::qCompare(e2eLast, e2eWanted, #expr, #expected, __FILE__, __LINE__))            \
            return;                                                                                \
    } while (false)
#define E2E_TRY_COMPARE(expr, expected) E2E_TRY_COMPARE_WITH_TIMEOUT(expr, expected, E2E::WaitMs)
// `value` is asked once a round, `cond` is a condition on `v`, its answer; the
// failure names the condition and shows the last answer.
#define E2E_TRY_VERIFY_WITH_TIMEOUT(value, cond, timeoutMs)                                        \
    do {                                                                                           \
        const auto e2eHolds = [&](const auto& v) { return bool(cond); };                           \
        const auto e2eLast = E2E::lastSeen([&] { return (value); }, e2eHolds, (timeoutMs));        \
        if (!QTest::qVerify(e2eHolds(e2eLast), #cond,                                              \
                            qPrintable(QStringLiteral("%1 was %2")                                 \
                                           .arg(QLatin1String(#value), E2E::describe(e2eLast))),   \
                            __FILE__, __LINE__))                                                   \
            return;                                                                                \
    } while (false)
#define E2E_TRY_VERIFY(value, cond) E2E_TRY_VERIFY_WITH_TIMEOUT(value, cond, E2E::WaitMs)

// A value as a failure message shows it.
template <typename T> QString describe(const T& value)
{
    if constexpr (std::is_same_v<T, bool>)
        return value ? QStringLiteral("true") : QStringLiteral("false");
    else if constexpr (std::is_convertible_v<T, QString>)
        return QString(value);
    else if constexpr (std::is_same_v<T, QStringList>)
        return QLatin1Char('[') + value.join(QLatin1String(", ")) + QLatin1Char(']');
    else if constexpr (std::is_same_v<T, QImage>)
        return QStringLiteral("a picture of %1x%2").arg(value.width()).arg(value.height());
    else if constexpr (std::is_same_v<T, QRect>)
        return QStringLiteral("%1,%2 %3x%4")
            .arg(value.x())
            .arg(value.y())
            .arg(value.width())
            .arg(value.height());
    else {
        char* text = QTest::toString(value);
        const QString s = text ? QString::fromUtf8(text) : QStringLiteral("(a value)");
        delete[] text;
        return s;
    }
}

// The test's X screen: its size, where a case places the clock from. The first
// clock a test starts checks that it is no smaller than this and that an EWMH
// window manager runs there, and ends the test with a message otherwise.
constexpr QSize MinScreen(1024, 600);
QRect screenRect();
// Where the clock puts a frame of this size whose stored place is off every
// screen: the middle of the screen's area that the window manager leaves free.
QRect centred(QSize frame);

// Starts an Xvfb of the test's own with these arguments on a display of the range
// that TOLVO_TEST_DISPLAYS gives (such as 150-159), else on any free one. Its
// display name (":151"), or empty when none started within timeoutMs.
QString startXvfb(QProcess& xvfb, const QStringList& arguments, int timeoutMs = 30000);

// Waits until the window manager just started on the display manages a new
// window: one of the test's own is mapped, seen in _NET_CLIENT_LIST, destroyed and
// seen gone from it. That wmctrl -m answers is not enough: openbox names itself
// before its event loop runs, and a window mapped in between can wait unmanaged
// for whatever event comes next. Empty when ready within timeoutMs for each of
// the two steps, else what was seen.
QString waitForWindowManager(int timeoutMs = WaitMs);

struct Window
{
    QString id; // hex, as wmctrl prints it
    qint64 pid = 0;
    QString title;
};

// A window id as wmctrl prints it ("0x01a00003"), as the number X and xdotool use.
qint64 windowNumber(const QString& hexId);

// The window manager's list of managed windows.
QList<Window> windows();

// A window's client area and its frame, in screen pixels.
struct Geometry
{
    QRect client;
    QRect frame;
};
Geometry geometry(const QString& windowId);
// The clock panel's inside, clear of its bevels: where only its colour and the
// time are drawn.
QRect panelInside(const Window& main);

QImage grabScreen();
QColor pixel(const QImage& screen, QPoint at);
// The colour found at most places of the rectangle.
QColor dominantColor(const QRect& area);

void click(QPoint at, int button = 1);
void key(const QString& keys); // xdotool key names, such as "alt+F4" or "Return"
void type(const QString& text);
// Closes a window through the window manager, as its frame's close button does.
void closeByWindowManager(const QString& windowId);
// Clicks the close button on a window's frame.
void clickCloseButton(const QString& windowId);
void activate(const QString& windowId);
// The window manager's active window and the X input focus, as window numbers.
qint64 activeWindow();
qint64 focusWindow();
bool isActiveWindow(const Window& w);
// Waits until the window manager has made the window active and X gives it the
// keyboard: keys sent before that may go elsewhere.
bool waitForActive(const Window& w, int timeoutMs = 10000);
// Presses a key in an open menu and waits until the menu's picture changes (the
// highlight moved): the sign that the menu has the keyboard and took the key.
bool pressInMenu(const QRect& menu, const QString& keys, int timeoutMs = 10000);

// Sets the X resources' Xft.dpi, which Qt takes as the screen's logical DPI for
// the programs started from then on.
void setScreenDpi(int dpi);
// Xft.dpi at a value for the guard's lifetime, then back at 96.
class ScreenDpi
{
public:
    explicit ScreenDpi(int dpi) { setScreenDpi(dpi); }
    ~ScreenDpi() { setScreenDpi(96); }
    ScreenDpi(const ScreenDpi&) = delete;
    ScreenDpi& operator=(const ScreenDpi&) = delete;
};

// The clock program in a configuration folder of the test's choosing.
class Clock
{
public:
    explicit Clock(QString configFolder);
    ~Clock(); // kills it if still running

    // Its environment: the test's own unless changed before start().
    QProcessEnvironment& environment() { return env_; }
    // Its command line after the program's name: none unless set before start().
    void setArguments(const QStringList& arguments) { arguments_ = arguments; }
    // Runs in the started child just before the program, as a launcher would
    // arrange it (nohup's ignored hangup, another standard error); before start().
    void setChildSetup(std::function<void()> setup) { childSetup_ = std::move(setup); }
    bool start();
    // Starts it and waits for the clock window to be mapped.
    std::optional<Window> open(int timeoutMs = 20000);
    qint64 pid() const { return process_.processId(); }
    bool isRunning() const { return process_.state() != QProcess::NotRunning; }
    // The first of its windows with this title; waits up to timeoutMs.
    std::optional<Window> waitForWindow(const QString& title, int timeoutMs = 20000) const;
    std::optional<Window> findWindow(const QString& title) const;
    // Its popup menu, once mapped: an override-redirect window of its own, with the
    // keyboard at the clock. Empty if none comes within timeoutMs.
    std::optional<QRect> waitForMenu(int timeoutMs = 10000) const;
    // Opens the menu with the right mouse button at a point of the main window, once
    // that window is active, and waits for it.
    std::optional<QRect> openMenu(const Window& main, QPoint at, int timeoutMs = 10000) const;
    // The same at the point where openFromMenu opens it, left of the window's middle.
    std::optional<QRect> openMenu(const Window& main) const;
    // Picks the menu's command (counted from its top) with the keyboard and waits
    // for its dialog to be active with the keyboard.
    std::optional<Window> openFromMenu(const Window& main, int item, const QString& title) const;
    // Its error box, if one is open: its other window with the clock's own title.
    std::optional<Window> errorBox(const Window& main) const;
    // Watches the panel of its window on the X screen for `seconds` seconds: its
    // picture must change within each second, as the time does. What the screen
    // shows, not what the clock says it shows: a face that stopped redrawing still
    // tells a screen reader the right time. Empty when it did, else what was seen.
    [[nodiscard]] QString expectPictureChangesEachSecond(const Window& main, int seconds) const;
    bool waitForExit(int timeoutMs = 20000);
    int exitCode() const { return process_.exitCode(); }
    bool crashed() const { return process_.exitStatus() == QProcess::CrashExit; }
    void signal(int sig);
    QByteArray errors(); // what it printed on standard error

private:
    QString config_;
    QProcessEnvironment env_;
    QStringList arguments_;
    std::function<void()> childSetup_;
    QProcess process_;
    QByteArray stderr_;
};

} // namespace E2E
