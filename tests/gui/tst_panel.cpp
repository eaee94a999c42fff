// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/Panel.h"
#include "tests/support/TestMain.h"

#include <QPaintEvent>
#include <QScreen>

// The clock panel's repaints: none for an unchanged caption, and for a changed one
// only the part that changed, leaving a picture the same as a full repaint.
class TestPanel : public QObject
{
    Q_OBJECT
private slots:
    void unchangedCaptionPaintsNothing();
    void nextSecondRepaintsOnlyTheChangedDigits();
    void shiftedTextRepaintsOldAndNew();
    void partialRepaintLeavesTheSamePicture_data();
    void partialRepaintLeavesTheSamePicture();
};

namespace {

class CountingPanel : public TPanel
{
public:
    CountingPanel()
    {
        SetBevels(Bevel::Raised, Bevel::Lowered);
        SetColor(clBlue);
        SetFontColor(clWhite);
        QFont f(QStringLiteral("Liberation Serif"));
        f.setPixelSize(40);
        setFont(f);
        resize(321, 81);
    }
    int paints = 0;
    QRegion painted;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        ++paints;
        painted += event->region();
        TPanel::paintEvent(event);
    }
};

// Shows the panel with caption and waits until it has been painted; then forgets
// what was painted.
void showWith(CountingPanel& panel, const QString& caption)
{
    panel.SetCaption(caption);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QTRY_VERIFY(panel.paints > 0);
    panel.paints = 0;
    panel.painted = {};
}

// Delivers the pending repaints.
void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

} // namespace

void TestPanel::unchangedCaptionPaintsNothing()
{
    CountingPanel panel;
    showWith(panel, QStringLiteral("12:00:00 pm"));
    panel.SetCaption(QStringLiteral("12:00:00 pm"));
    settle();
    QCOMPARE(panel.paints, 0);
}

void TestPanel::nextSecondRepaintsOnlyTheChangedDigits()
{
    CountingPanel panel;
    showWith(panel, QStringLiteral("12:00:00 pm"));
    const QRect caption = panel.CaptionRect();
    panel.SetCaption(QStringLiteral("12:00:01 pm"));
    QTRY_VERIFY(panel.paints > 0);
    const QRect painted = panel.painted.boundingRect();
    QVERIFY2(caption.contains(painted), "painted outside the text");
    QVERIFY2(painted.width() < caption.width() / 3, "painted more than the last digit");
    // The last digit stands right of the middle, before " pm".
    QVERIFY(painted.left() > caption.center().x());
    QVERIFY(painted.right() < caption.right() - caption.width() / 8);
}

void TestPanel::shiftedTextRepaintsOldAndNew()
{
    CountingPanel panel;
    showWith(panel, QStringLiteral("9:59:59 am"));
    const QRect before = panel.CaptionRect();
    panel.SetCaption(QStringLiteral("10:00:00 am"));
    QTRY_VERIFY(panel.paints > 0);
    QVERIFY(panel.painted.boundingRect().contains(before));
    QVERIFY(panel.painted.boundingRect().contains(panel.CaptionRect()));
}

void TestPanel::partialRepaintLeavesTheSamePicture_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::newRow("next second") << QStringLiteral("1:23:08 pm") << QStringLiteral("1:23:09 pm");
    QTest::newRow("next hour, longer")
        << QStringLiteral("9:59:59 am") << QStringLiteral("10:00:00 am");
    QTest::newRow("shorter") << QStringLiteral("12:59:59 pm") << QStringLiteral("1:00:00 pm");
    QTest::newRow("emptied") << QStringLiteral("1:00:00 pm") << QString();
}

void TestPanel::partialRepaintLeavesTheSamePicture()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    CountingPanel panel;
    showWith(panel, before);
    panel.SetCaption(after);
    QTRY_VERIFY(panel.paints > 0);
    settle();
    // What stands on the screen now against the panel drawn afresh.
    const QImage onScreen = panel.screen()->grabWindow(panel.winId()).toImage();
    const QImage fresh = panel.grab().toImage();
    QCOMPARE(onScreen.convertToFormat(QImage::Format_RGB32),
             fresh.convertToFormat(QImage::Format_RGB32));
}

TOLVO_TEST_MAIN(TestPanel)
#include "tst_panel.moc"
