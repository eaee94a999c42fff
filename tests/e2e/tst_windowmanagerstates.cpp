// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/system/WindowManagerStates.h"
#include "platform/system/X11Window.h"

#include <QGuiApplication>
#include <QWindow>
#include <QtTest>

// The window-manager states read from and asked for on a real X server, on a
// window that is never mapped, so no window manager changes them meanwhile.
class TestWindowManagerStates : public QObject
{
    Q_OBJECT
private slots:
    void read_data();
    void read();
    void askingKeepsTheStatesAlreadyAsked_data();
    void askingKeepsTheStatesAlreadyAsked();
};

namespace {

uint32_t atom(const char* name)
{
    return X11Window::Atom(name);
}

// Writes the atoms straight into the window's _NET_WM_STATE, so a test can set up a state without
// going through WindowManagerStates.
void setStates(QWindow& w, const QList<uint32_t>& atoms)
{
    X11Window::Write32(X11Window::NativeId(&w), atom("_NET_WM_STATE"), X11Window::AtomType, atoms);
}

} // namespace

void TestWindowManagerStates::read_data()
{
    QTest::addColumn<QList<QByteArray>>("states");
    QTest::addColumn<qint64>("desktop"); // -1: no _NET_WM_DESKTOP
    QTest::addColumn<bool>("above");
    QTest::addColumn<bool>("everyDesktop");
    QTest::addColumn<bool>("sized"); // maximized or full screen

    using States = QList<QByteArray>;
    QTest::newRow("nothing set") << States{} << qint64(-1) << false << false << false;
    // Maximized one way only is not maximized.
    QTest::newRow("above among others")
        << States{"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_HIDDEN"}
        << qint64(2) << true << false << false;
    QTest::newRow("sticky") << States{"_NET_WM_STATE_STICKY"} << qint64(0) << false << true
                            << false;
    QTest::newRow("desktop 0xFFFFFFFF") << States{} << qint64(0xFFFFFFFF) << false << true << false;
    QTest::newRow("desktop 3") << States{"_NET_WM_STATE_BELOW"} << qint64(3) << false << false
                               << false;
    QTest::newRow("maximized") << States{"_NET_WM_STATE_MAXIMIZED_HORZ",
                                         "_NET_WM_STATE_MAXIMIZED_VERT"}
                               << qint64(0) << false << false << true;
    QTest::newRow("full screen") << States{"_NET_WM_STATE_FULLSCREEN"} << qint64(0) << false
                                 << false << true;
}

void TestWindowManagerStates::read()
{
    QFETCH(QList<QByteArray>, states);
    QFETCH(qint64, desktop);
    QWindow w;
    w.create();
    QList<uint32_t> atoms;
    for (const QByteArray& s : states)
        atoms.append(atom(s.constData()));
    if (!atoms.isEmpty())
        setStates(w, atoms);
    if (desktop >= 0)
        X11Window::Write32(X11Window::NativeId(&w), atom("_NET_WM_DESKTOP"),
                           X11Window::CardinalType, {uint32_t(desktop)});
    QFETCH(bool, above);
    QFETCH(bool, everyDesktop);
    QCOMPARE(WindowManagerStates::Above(&w), std::optional(above));
    QCOMPARE(WindowManagerStates::OnEveryDesktop(&w), std::optional(everyDesktop));
    QFETCH(bool, sized);
    QCOMPARE(WindowManagerStates::SizedByWindowManager(&w), std::optional(sized));
}

void TestWindowManagerStates::askingKeepsTheStatesAlreadyAsked_data()
{
    QTest::addColumn<bool>("above");
    QTest::addColumn<bool>("everyDesktop");
    QTest::addColumn<QList<QByteArray>>("added"); // to the states already asked for
    QTest::addColumn<qint64>("desktop");          // -1: no _NET_WM_DESKTOP

    using States = QList<QByteArray>;
    QTest::newRow("on top") << true << false << States{"_NET_WM_STATE_ABOVE"} << qint64(-1);
    // The desktop number for openbox, the sticky state for xfwm4.
    QTest::newRow("on every desktop")
        << false << true << States{"_NET_WM_STATE_STICKY"} << qint64(0xFFFFFFFF);
    QTest::newRow("both") << true << true << States{"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STICKY"}
                          << qint64(0xFFFFFFFF);
}

void TestWindowManagerStates::askingKeepsTheStatesAlreadyAsked()
{
    QFETCH(bool, above);
    QFETCH(bool, everyDesktop);
    QFETCH(QList<QByteArray>, added);
    QFETCH(qint64, desktop);
    QWindow w;
    w.create();
    const QList<uint32_t> asked = {atom("_NET_WM_STATE_MAXIMIZED_HORZ"),
                                   atom("_NET_WM_STATE_SKIP_PAGER")};
    setStates(w, asked);
    // Twice is once.
    for (int i = 0; i < 2; ++i) {
        if (above)
            WindowManagerStates::AskAbove(&w);
        if (everyDesktop)
            WindowManagerStates::AskOnEveryDesktop(&w);
    }
    const uint32_t id = X11Window::NativeId(&w);
    const auto now = X11Window::Read32(id, atom("_NET_WM_STATE"), X11Window::AtomType);
    QVERIFY(now);
    QList<uint32_t> expected = asked;
    for (const QByteArray& s : added)
        expected.append(atom(s.constData()));
    QCOMPARE(*now, expected);
    const auto desktopNow = X11Window::Read32(id, atom("_NET_WM_DESKTOP"), X11Window::CardinalType);
    QCOMPARE(desktopNow.value_or(QList<uint32_t>{}),
             desktop < 0 ? QList<uint32_t>{} : QList<uint32_t>{uint32_t(desktop)});
    QCOMPARE(WindowManagerStates::Above(&w), std::optional(above));
    QCOMPARE(WindowManagerStates::OnEveryDesktop(&w), std::optional(everyDesktop));
}

QTEST_MAIN(TestWindowManagerStates)
#include "tst_windowmanagerstates.moc"
