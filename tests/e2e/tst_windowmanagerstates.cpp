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
    // Held in 64 bits so that the -1 for "none" stays apart from desktop 0xFFFFFFFF; in 32 bits
    // the two would be the same value.
    QTest::addColumn<qint64>("desktop"); // -1: no _NET_WM_DESKTOP
    QTest::addColumn<bool>("above");
    QTest::addColumn<bool>("everyDesktop");

    using States = QList<QByteArray>;
    QTest::newRow("nothing set") << States{} << qint64(-1) << false << false;
    QTest::newRow("above among others")
        << States{"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_HIDDEN"}
        << qint64(2) << true << false;
    // Desktop 0 is an ordinary desktop, so the expected true can come from the sticky atom alone;
    // the next row has the desktop number alone.
    QTest::newRow("sticky") << States{"_NET_WM_STATE_STICKY"} << qint64(0) << false << true;
    QTest::newRow("desktop 0xFFFFFFFF") << States{} << qint64(0xFFFFFFFF) << false << true;
    QTest::newRow("desktop 3") << States{"_NET_WM_STATE_BELOW"} << qint64(3) << false << false;
}

void TestWindowManagerStates::read()
{
    QFETCH(QList<QByteArray>, states);
    QFETCH(qint64, desktop);
    QWindow w;
    // Makes the native window without showing it; the properties below are written to its id.
    w.create();
    QList<uint32_t> atoms;
    for (const QByteArray& s : states)
        atoms.append(atom(s.constData()));
    // With no atoms the property is left unwritten, so "nothing set" reads a window that lacks it,
    // not one with an empty list.
    if (!atoms.isEmpty())
        setStates(w, atoms);
    if (desktop >= 0)
        X11Window::Write32(X11Window::NativeId(&w), atom("_NET_WM_DESKTOP"),
                           X11Window::CardinalType, {uint32_t(desktop)});
    QFETCH(bool, above);
    QFETCH(bool, everyDesktop);
    // Compared as optionals: an empty result fails even where false is expected, so a missing
    // property must still read as a plain false.
    QCOMPARE(WindowManagerStates::Above(&w), std::optional(above));
    QCOMPARE(WindowManagerStates::OnEveryDesktop(&w), std::optional(everyDesktop));
}

void TestWindowManagerStates::askingKeepsTheStatesAlreadyAsked()
{
    QWindow w;
    w.create();
    const QList<uint32_t> asked = {atom("_NET_WM_STATE_MAXIMIZED_HORZ"),
                                   atom("_NET_WM_STATE_SKIP_PAGER")};
    setStates(w, asked);
    WindowManagerStates::AskAbove(&w);
    WindowManagerStates::AskAbove(&w); // twice is once
    WindowManagerStates::AskOnEveryDesktop(&w);
    const auto now =
        X11Window::Read32(X11Window::NativeId(&w), atom("_NET_WM_STATE"), X11Window::AtomType);
    QVERIFY(now);
    // The comparison is by order and length: the two earlier atoms come first, then ABOVE once. A
    // sticky atom added by AskOnEveryDesktop would fail here too.
    QCOMPARE(*now, asked + QList<uint32_t>{atom("_NET_WM_STATE_ABOVE")});
    QCOMPARE(WindowManagerStates::Above(&w), std::optional(true));
    QCOMPARE(WindowManagerStates::OnEveryDesktop(&w), std::optional(true));
}

QTEST_MAIN(TestWindowManagerStates)
#include "tst_windowmanagerstates.moc"
