// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/E2E.h"
#include "tests/support/TempConfig.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

using namespace E2E;

// The Options and About dialogs belong to the clock window, as the window manager
// sees them (openbox on Xvfb): each is transient for the clock, is minimized and
// restored together with it, offers no maximize, and opens centred on the screen
// rather than over the clock. The error box belongs to the window that raised it
// and stands over it.
class TestDialogOwnerE2E : public QObject
{
    Q_OBJECT
private slots:
    void dialogBelongsToTheClock_data();
    void dialogBelongsToTheClock();
    void errorBoxBelongsToItsWindow_data();
    void errorBoxBelongsToItsWindow();
};

namespace {

QString property(const Window& w, const QString& name)
{
    return run("xprop", {"-id", w.id, name});
}

// The window the window's WM_TRANSIENT_FOR names; 0 when there is none.
qint64 transientFor(const Window& w)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("# (0x[0-9a-fA-F]+)"))
                                          .match(property(w, QStringLiteral("WM_TRANSIENT_FOR")));
    return m.hasMatch() ? windowNumber(m.captured(1)) : 0;
}

// "Normal", "Iconic" or "Withdrawn", from the WM_STATE the window manager keeps.
QString wmState(const Window& w)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("window state: (\\w+)"))
                                          .match(property(w, QStringLiteral("WM_STATE")));
    return m.hasMatch() ? m.captured(1) : QString();
}

QString allowedActions(const Window& w)
{
    return property(w, QStringLiteral("_NET_WM_ALLOWED_ACTIONS"));
}

} // namespace

void TestDialogOwnerE2E::dialogBelongsToTheClock_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("title");
    QTest::newRow("Options") << 1 << "Options";
    QTest::newRow("About") << 2 << "About";
}

void TestDialogOwnerE2E::dialogBelongsToTheClock()
{
    QFETCH(int, item);
    QFETCH(QString, title);

    TempConfig config;
    // The clock in a corner, so that a dialog centred over it is told apart from
    // one centred on the screen.
    config.writeIni("[Properties]\nLeft=20\nTop=30\nWidth=321\nHeight=81\n");
    Clock clock(config.folder());
    const auto main = clock.open();
    QVERIFY(main);
    QTRY_COMPARE(wmState(*main), QStringLiteral("Normal"));
    const auto dialog = clock.openFromMenu(*main, item, title);
    QVERIFY(dialog);

    QCOMPARE(transientFor(*dialog), windowNumber(main->id));

    // Centred on the screen at the first showing, not over the clock.
    const QRect frame = geometry(dialog->id).frame;
    const QRect screen(QPoint(0, 0), grabScreen().size());
    QVERIFY(frame.left() >= 0 && frame.top() >= 0);
    QVERIFY2(qAbs(frame.center().x() - screen.center().x()) <= 2,
             qPrintable(QStringLiteral("frame %1,%2 %3x%4")
                            .arg(frame.x())
                            .arg(frame.y())
                            .arg(frame.width())
                            .arg(frame.height())));
    QVERIFY2(qAbs(frame.center().y() - screen.center().y()) <= 12,
             qPrintable(QString::number(frame.center().y())));

    // No maximize for the dialog; the clock has one, so the list is read right.
    QTRY_VERIFY(allowedActions(*main).contains(QLatin1String("_NET_WM_ACTION_MAXIMIZE_HORZ")));
    const QString actions = allowedActions(*dialog);
    QVERIFY2(actions.contains(QLatin1String("_NET_WM_ACTION_CLOSE")), qPrintable(actions));
    QVERIFY2(!actions.contains(QLatin1String("MAXIMIZE")), qPrintable(actions));

    // Minimizing the dialog takes the clock with it...
    run("xdotool", {"windowminimize", QString::number(windowNumber(dialog->id))});
    QTRY_COMPARE(wmState(*dialog), QStringLiteral("Iconic"));
    QTRY_COMPARE(wmState(*main), QStringLiteral("Iconic"));

    // ...and bringing back the clock brings back both, the dialog still in front.
    activate(main->id);
    QTRY_COMPARE(wmState(*main), QStringLiteral("Normal"));
    QTRY_COMPARE(wmState(*dialog), QStringLiteral("Normal"));
    QVERIFY(waitForActive(*dialog));

    key("Escape");
    QTRY_VERIFY(!clock.findWindow(title));
    QVERIFY(waitForActive(*main));
    key("alt+F4");
    QVERIFY(clock.waitForExit());
    QCOMPARE(clock.exitCode(), 0);
}

void TestDialogOwnerE2E::errorBoxBelongsToItsWindow_data()
{
    QTest::addColumn<QString>("raisedBy");
    QTest::newRow("Options, a typed colour") << "Options";
    QTest::newRow("the clock, a failed save on Exit") << "clock";
}

void TestDialogOwnerE2E::errorBoxBelongsToItsWindow()
{
    QFETCH(QString, raisedBy);
    TempConfig config;
    // Away from the screen's middle and its edges, so a box centred on the screen,
    // or pushed back onto it, is told apart from one over its window.
    config.writeIni("[Properties]\nLeft=760\nTop=700\nWidth=321\nHeight=81\nSaveOnExit=1\n");
    Clock clock(config.folder());
    const auto main = clock.open();
    QVERIFY(main);
    QTRY_COMPARE(geometry(main->id).frame.topLeft(), QPoint(760, 700));

    std::optional<Window> owner = main;
    if (raisedBy == "Options") {
        owner = clock.openFromMenu(*main, 1, "Options");
        QVERIFY2(owner, "no Options dialog with the keyboard");
        // Options opens centred on the screen: moved away, as a user may.
        run("xdotool", {"windowmove", QString::number(windowNumber(owner->id)), "150", "120"});
        QTRY_COMPARE(geometry(owner->id).frame.topLeft(), QPoint(150, 120));
        key("Tab");
        key("Tab");
        key("Tab");
        key("ctrl+a");
        type("B"); // names no colour
    } else {
        // The file turns into a folder: the save on Exit is refused.
        QVERIFY(QFile::remove(config.folder() + "/Tolvo.ini"));
        QVERIFY(QDir().mkdir(config.folder() + "/Tolvo.ini"));
        key("alt+F4");
    }
    std::optional<Window> box;
    QVERIFY2(QTest::qWaitFor([&] { return (box = clock.errorBox(*main)).has_value(); }, 10000),
             qPrintable("no error box from " + raisedBy));
    QCOMPARE(transientFor(*box), windowNumber(owner->id));

    // Over its window's middle; the box's title bar may lift it a little.
    const QRect over = geometry(owner->id).frame;
    QRect frame;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     frame = geometry(box->id).frame;
                     return qAbs(frame.center().x() - over.center().x()) <= 4 &&
                            qAbs(frame.center().y() - over.center().y()) <= 30;
                 },
                 5000),
             qPrintable(QStringLiteral("box at %1,%2 %3x%4, its window at %5,%6 %7x%8")
                            .arg(frame.x())
                            .arg(frame.y())
                            .arg(frame.width())
                            .arg(frame.height())
                            .arg(over.x())
                            .arg(over.y())
                            .arg(over.width())
                            .arg(over.height())));

    activate(box->id);
    QVERIFY(waitForActive(*box));
    key("Return");
    QVERIFY2(QTest::qWaitFor([&] { return !clock.errorBox(*main); }, 10000),
             "the error box did not close");
    QVERIFY(clock.isRunning());
}

QTEST_MAIN(TestDialogOwnerE2E)
#include "tst_dialogowner_e2e.moc"
