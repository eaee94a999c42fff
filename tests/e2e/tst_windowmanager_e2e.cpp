// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/E2E.h"
#include "tests/support/SavedKeys.h"
#include "tests/support/TempConfig.h"

#include <QtTest>

using namespace E2E;

// What the window manager does with the clock on the user's word from its window
// menu, keeping it on top and showing it on every desktop: saved with the other
// settings, whatever the window's state, and asked for again at the next start.
class TestWindowManagerE2E : public QObject
{
    Q_OBJECT
private slots:
    void statesSavedAndAskedAgain_data();
    void statesSavedAndAskedAgain();
    void askedWithTheStatesQtAsksFor();
    void opensAtItsStoredBoundsWhenAsking();
};

namespace {

// The window's _NET_WM_STATE atoms, as xprop lists them.
QStringList states(const Window& w)
{
    const QString line = run("xprop", {"-id", w.id, "_NET_WM_STATE"});
    const qsizetype at = line.indexOf(u'=');
    if (at < 0)
        return {};
    QStringList atoms = line.mid(at + 1).split(u',', Qt::SkipEmptyParts);
    for (QString& a : atoms)
        a = a.trimmed();
    return atoms;
}

bool onTop(const Window& w)
{
    return states(w).contains("_NET_WM_STATE_ABOVE");
}

// Openbox has no sticky state: every desktop is desktop 0xFFFFFFFF.
bool onEveryDesktop(const Window& w)
{
    return run("xprop", {"-id", w.id, "_NET_WM_DESKTOP"}).contains("= 4294967295");
}

QByteArray keyLine(const char* key, bool on)
{
    return SavedKeys().set(key, on ? "1" : "0").line(key);
}

} // namespace

void TestWindowManagerE2E::statesSavedAndAskedAgain_data()
{
    QTest::addColumn<QByteArray>("before"); // the file's keys at the first start
    QTest::addColumn<bool>("above");        // as the user leaves it before the clock closes
    QTest::addColumn<bool>("everyDesktop");
    QTest::addColumn<bool>("minimized");

    QTest::newRow("on top") << QByteArray() << true << false << false;
    QTest::newRow("on every desktop") << QByteArray() << false << true << false;
    QTest::newRow("both, closed while minimized") << QByteArray() << true << true << true;
    QTest::newRow("both taken off again")
        << QByteArray("OnTop=1\nOnAllDesktops=1\n") << false << false << false;
}

void TestWindowManagerE2E::statesSavedAndAskedAgain()
{
    QFETCH(QByteArray, before);
    QFETCH(bool, above);
    QFETCH(bool, everyDesktop);
    QFETCH(bool, minimized);
    TempConfig config;
    config.writeIni("[Properties]\nSaveOnExit=1\n" + before);
    {
        Clock clock(config.folder());
        const auto w = clock.open();
        QVERIFY(w);
        const bool wasOn = !before.isEmpty();
        E2E_TRY_COMPARE(onTop(*w), wasOn);
        QCOMPARE(onEveryDesktop(*w), wasOn);

        run("wmctrl", {"-i", "-r", w->id, "-b", QString(above ? "add" : "remove") + ",above"});
        run("xdotool", {"set_desktop_for_window", QString::number(windowNumber(w->id)),
                        everyDesktop ? "-1" : "0"});
        E2E_TRY_COMPARE(onTop(*w), above);
        E2E_TRY_COMPARE(onEveryDesktop(*w), everyDesktop);
        if (minimized) {
            run("xdotool", {"windowminimize", QString::number(windowNumber(w->id))});
            E2E_TRY_VERIFY(states(*w), v.contains("_NET_WM_STATE_HIDDEN"));
        }
        closeByWindowManager(w->id);
        QVERIFY(clock.waitForExit());
        QCOMPARE(clock.exitCode(), 0);
    }
    const QByteArray saved = config.readIni();
    QVERIFY2(saved.contains("\n" + keyLine("OnTop", above)), saved.constData());
    QVERIFY2(saved.contains("\n" + keyLine("OnAllDesktops", everyDesktop)), saved.constData());

    Clock again(config.folder());
    const auto w = again.open();
    QVERIFY(w);
    E2E_TRY_COMPARE(onTop(*w), above);
    QCOMPARE(onEveryDesktop(*w), everyDesktop);
    // Asked before the window appeared: the window manager did not have to move it.
    const QStringList now = states(*w);
    QVERIFY2(!now.contains("_NET_WM_STATE_HIDDEN"), qPrintable(now.join(u' ')));
}

void TestWindowManagerE2E::askedWithTheStatesQtAsksFor()
{
    TempConfig config;
    config.writeIni("[Properties]\nMaximized=1\nOnTop=1\nOnAllDesktops=1\n");
    Clock clock(config.folder());
    const auto w = clock.open();
    QVERIFY(w);
    // Judged on one list that holds them all: marco empties the list for a moment
    // while it maps a window that asked to be maximized.
    E2E_TRY_VERIFY(states(*w), v.contains("_NET_WM_STATE_ABOVE") &&
                                   v.contains("_NET_WM_STATE_MAXIMIZED_VERT") &&
                                   v.contains("_NET_WM_STATE_MAXIMIZED_HORZ"));
    QVERIFY(onEveryDesktop(*w));
}

// The native window made early for the asking is placed as the clock always is.
void TestWindowManagerE2E::opensAtItsStoredBoundsWhenAsking()
{
    TempConfig config;
    config.writeIni("[Properties]\nLeft=70\nTop=60\nWidth=400\nHeight=100\nOnTop=1\n"
                    "OnAllDesktops=1\n");
    Clock clock(config.folder());
    const auto w = clock.open();
    QVERIFY(w);
    E2E_TRY_VERIFY(states(*w), v.contains("_NET_WM_STATE_ABOVE"));
    QVERIFY(onEveryDesktop(*w));
    E2E_TRY_COMPARE(geometry(w->id).frame, QRect(70, 60, 400, 100));
}

QTEST_MAIN(TestWindowManagerE2E)
#include "tst_windowmanager_e2e.moc"
