// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/Main.h"
#include "dialogs/About.h"
#include "dialogs/Options.h"
#include "platform/values/Colors.h"
#include "platform/widgets/Panel.h"
#include "settings/Settings.h"
#include "tests/support/FakeTimeSource.h"
#include "tests/support/TempConfig.h"
#include "tests/support/TestMain.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>

// What the eye sees of the clock's panel and About's panels, read from the
// picture on the screen: the bevels in the palette's light and dark, the caption
// in the middle of the panel whatever its size, and system colours that follow
// the palette.
class TestClockLook : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void bevelEdges_data();
    void bevelEdges();
    void captionCentredAfterResize_data();
    void captionCentredAfterResize();
    void systemColourFollowsThePalette_data();
    void systemColourFollowsThePalette();
    void systemTextColourFollowsThePalette();
    void newColourOnTheScreenAtOnce_data();
    void newColourOnTheScreenAtOnce();
};

namespace {

const QDateTime At140509(QDate(2026, 12, 20), QTime(14, 5, 9), Qt::UTC);

enum class Shown
{
    ClockPanel,
    AboutVersion,
    AboutDate,
    AboutNotes,
    ClockTypedInOptions
};

// The application's palette for the test's lifetime, the one before it restored.
class AppPalette
{
public:
    AppPalette() : before_(QApplication::palette()) {}
    ~AppPalette() { QApplication::setPalette(before_); }
    void set(QPalette::ColorRole role, const QColor& colour)
    {
        QPalette p = QApplication::palette();
        p.setColor(role, colour);
        QApplication::setPalette(p);
    }

private:
    QPalette before_;
};

void showAndActivate(QWidget& w)
{
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
}

void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// What stands on the screen where w is.
QImage onScreen(const QWidget* w)
{
    const QWidget* top = w->window();
    const QImage all = top->screen()->grabWindow(top->winId()).toImage();
    return all.copy(QRect(w->mapTo(top, QPoint(0, 0)), w->size()))
        .convertToFormat(QImage::Format_RGB32);
}

// The first pixel of the ring inset pixels in from the edge of picture, corners
// left out, that is not expected on that side; empty when all are.
QString ringMismatch(const QImage& picture, int inset, const QColor& topLeft,
                     const QColor& bottomRight)
{
    const int right = picture.width() - 1 - inset;
    const int bottom = picture.height() - 1 - inset;
    auto check = [&](int x, int y, const QColor& want, const char* side) -> QString {
        const QColor got = picture.pixelColor(x, y);
        if (got == want)
            return {};
        return QStringLiteral("%1 edge at %2,%3 is %4, not %5")
            .arg(QLatin1String(side))
            .arg(x)
            .arg(y)
            .arg(got.name(), want.name());
    };
    for (int x = inset + 1; x < right; ++x) {
        if (QString m = check(x, inset, topLeft, "top"); !m.isEmpty())
            return m;
        if (QString m = check(x, bottom, bottomRight, "bottom"); !m.isEmpty())
            return m;
    }
    for (int y = inset + 1; y < bottom; ++y) {
        if (QString m = check(inset, y, topLeft, "left"); !m.isEmpty())
            return m;
        if (QString m = check(right, y, bottomRight, "right"); !m.isEmpty())
            return m;
    }
    return {};
}

// Where the pixels that are not the background stand, inside the bevels.
QRect inkOf(const QImage& picture, const QColor& background, int bevels)
{
    QRect ink;
    for (int y = bevels; y < picture.height() - bevels; ++y)
        for (int x = bevels; x < picture.width() - bevels; ++x)
            if (picture.pixelColor(x, y) != background)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

// The ink's middle less the picture's, in pixels.
QPointF offCentre(const QRect& ink, const QSize& picture)
{
    return QPointF((ink.left() + ink.right()) / 2.0 - (picture.width() - 1) / 2.0,
                   (ink.top() + ink.bottom()) / 2.0 - (picture.height() - 1) / 2.0);
}

} // namespace

void TestClockLook::initTestCase()
{
    SubstituteDialogFonts();
}

void TestClockLook::init()
{
    FirstActivationDone = false;
    Settings = TSettings{};
    // Typing a colour name letter by letter reports each prefix that names none.
    Application()->SetErrorReporter([](const QString&, const QString&) {});
}

void TestClockLook::cleanup()
{
    Application()->SetErrorReporter(nullptr);
}

void TestClockLook::bevelEdges_data()
{
    QTest::addColumn<Shown>("shown");
    QTest::addColumn<int>("inset");    // pixels in from the panel's edge
    QTest::addColumn<QString>("ring"); // raised, lowered or none (the panel's colour)

    QTest::newRow("clock panel: outer bevel raised") << Shown::ClockPanel << 0 << "raised";
    QTest::newRow("clock panel: inner bevel lowered") << Shown::ClockPanel << 1 << "lowered";
    QTest::newRow("clock panel: no third ring") << Shown::ClockPanel << 2 << "none";
    QTest::newRow("About's version panel: sunken") << Shown::AboutVersion << 0 << "lowered";
    QTest::newRow("About's version panel: one ring only") << Shown::AboutVersion << 1 << "none";
    QTest::newRow("About's date panel: sunken") << Shown::AboutDate << 0 << "lowered";
    QTest::newRow("About's date panel: one ring only") << Shown::AboutDate << 1 << "none";
}

void TestClockLook::bevelEdges()
{
    QFETCH(Shown, shown);
    QFETCH(int, inset);
    QFETCH(QString, ring);

    // Light and dark that no default draws with, so the bevels must take them
    // from the palette.
    AppPalette palette;
    palette.set(QPalette::Light, QColor(255, 236, 0));
    palette.set(QPalette::Dark, QColor(120, 0, 60));

    TempConfig config;
    FakeTimeSource time(At140509);
    TfrmMain clock;
    TfrmAbout about;
    TPanel* panel = nullptr;
    if (shown == Shown::ClockPanel) {
        showAndActivate(clock);
        panel = clock.findChild<TPanel*>("Panel1");
    } else {
        showAndActivate(about);
        panel = about.findChild<TPanel*>(shown == Shown::AboutVersion ? "Panel1" : "Panel2");
    }
    QVERIFY(panel);
    QVERIFY(!panel->Caption().isEmpty());
    settle();

    const QColor light = panel->palette().color(QPalette::Light);
    const QColor dark = panel->palette().color(QPalette::Dark);
    QCOMPARE(light, QColor(255, 236, 0));
    const QColor face = ToQColor(panel->Color());
    const QImage picture = onScreen(panel);
    QString mismatch;
    if (ring == QLatin1String("raised"))
        mismatch = ringMismatch(picture, inset, light, dark);
    else if (ring == QLatin1String("lowered"))
        mismatch = ringMismatch(picture, inset, dark, light);
    else
        mismatch = ringMismatch(picture, inset, face, face);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

void TestClockLook::captionCentredAfterResize_data()
{
    QTest::addColumn<QSize>("size");   // empty: maximized
    QTest::addColumn<bool>("restore"); // then back to the normal state

    QTest::newRow("wider") << QSize(560, 81) << false;
    QTest::newRow("taller") << QSize(321, 240) << false;
    QTest::newRow("smaller") << QSize(220, 60) << false;
    QTest::newRow("maximized") << QSize() << false;
    QTest::newRow("maximized, then restored") << QSize() << true;
}

void TestClockLook::captionCentredAfterResize()
{
    QFETCH(QSize, size);
    QFETCH(bool, restore);

    TempConfig config;
    // The clock stands still: nothing but the change of size may move the caption.
    FakeTimeSource time(At140509);
    TfrmMain clock;
    showAndActivate(clock);
    auto* panel = clock.findChild<TPanel*>("Panel1");
    QVERIFY(panel);
    const QString caption = panel->Caption();
    QCOMPARE(caption, QStringLiteral("2:05:09 pm"));
    settle();
    const QColor blue = ToQColor(clBlue);
    const QImage first = onScreen(panel);
    const QRect firstInk = inkOf(first, blue, 2);
    QVERIFY(!firstInk.isEmpty());
    const QPointF firstOff = offCentre(firstInk, first.size());

    const QSize before = panel->size();
    if (size.isEmpty()) {
        clock.showMaximized();
        QTRY_VERIFY(panel->width() > before.width() && panel->height() > before.height());
        if (restore) {
            settle();
            clock.showNormal();
            QTRY_COMPARE(panel->size(), before);
        }
    } else {
        clock.resize(size);
        QTRY_COMPARE(panel->size(), size);
    }
    settle();
    QCOMPARE(panel->Caption(), caption);

    const QImage now = onScreen(panel);
    const QRect ink = inkOf(now, blue, 2);
    QCOMPARE(ink.size(), firstInk.size()); // the same text, whole
    const QPointF off = offCentre(ink, now.size());
    QVERIFY2(qAbs(off.x() - firstOff.x()) <= 1 && qAbs(off.y() - firstOff.y()) <= 1,
             qPrintable(QStringLiteral("caption at %1,%2 in a %3x%4 panel, off its middle by "
                                       "%5,%6; at first by %7,%8")
                            .arg(ink.x())
                            .arg(ink.y())
                            .arg(now.width())
                            .arg(now.height())
                            .arg(off.x())
                            .arg(off.y())
                            .arg(firstOff.x())
                            .arg(firstOff.y())));
}

void TestClockLook::systemColourFollowsThePalette_data()
{
    QTest::addColumn<Shown>("shown");

    QTest::newRow("clock stored as MainColor=-2147483633") << Shown::ClockPanel;
    QTest::newRow("clock typed btnface in Options") << Shown::ClockTypedInOptions;
    QTest::newRow("About's version panel") << Shown::AboutVersion;
    QTest::newRow("About's notes") << Shown::AboutNotes;
}

void TestClockLook::systemColourFollowsThePalette()
{
    QFETCH(Shown, shown);

    AppPalette palette;
    TempConfig config;
    config.writeIni(shown == Shown::ClockPanel ? "[Properties]\nMainColor=-2147483633\n" : "");
    FakeTimeSource time(At140509);
    TfrmMain clock;
    TfrmOptions options;
    TfrmAbout about;
    QWidget* target = nullptr;
    QPoint at;
    switch (shown) {
    case Shown::ClockPanel:
    case Shown::ClockTypedInOptions:
        showAndActivate(clock);
        target = clock.findChild<TPanel*>("Panel1");
        QVERIFY(target);
        at = QPoint(target->width() / 2, 3); // above the caption
        if (shown == Shown::ClockTypedInOptions) {
            showAndActivate(options);
            auto* box = options.findChild<QComboBox*>("ComboBox1");
            QVERIFY(box);
            box->setFocus();
            box->lineEdit()->clear();
            QTest::keyClicks(box, QStringLiteral("btnface"));
            QCOMPARE(Settings.MainColor, ColorToRGB(clBtnFace));
            options.close();
        }
        break;
    case Shown::AboutVersion:
    case Shown::AboutDate:
        showAndActivate(about);
        target = about.findChild<TPanel*>(shown == Shown::AboutVersion ? "Panel1" : "Panel2");
        QVERIFY(target);
        at = QPoint(3, target->height() / 2); // left of the caption
        break;
    case Shown::AboutNotes: {
        showAndActivate(about);
        auto* notes = about.findChild<QPlainTextEdit*>("Memo2");
        QVERIFY(notes);
        target = notes->viewport();
        at = QPoint(target->width() - 3, 2); // right of the first line
        break;
    }
    }
    settle();
    QCOMPARE(onScreen(target).pixelColor(at), ToQColor(clBtnFace));

    const QColor face(12, 180, 90);
    palette.set(QPalette::Button, face);
    QTRY_COMPARE(onScreen(target).pixelColor(at), face);
}

// Text in a system colour (a hand-edited file) is drawn as the same text in that
// colour's new value.
void TestClockLook::systemTextColourFollowsThePalette()
{
    AppPalette palette;
    TempConfig config;
    config.writeIni("[Properties]\nMainFontColor=-2147483633\n");
    FakeTimeSource time(At140509);
    TfrmMain clock;
    showAndActivate(clock);
    auto* panel = clock.findChild<TPanel*>("Panel1");
    QVERIFY(panel);
    settle();
    const QImage before = onScreen(panel);

    const QColor face(250, 40, 40);
    palette.set(QPalette::Button, face);
    settle();
    const QImage followed = onScreen(panel);
    QVERIFY(followed != before);
    clock.SetPanelFontColor(FromQColor(face));
    settle();
    QCOMPARE(onScreen(panel), followed);
}

void TestClockLook::newColourOnTheScreenAtOnce_data()
{
    QTest::addColumn<bool>("text"); // the text's colour, else the background's

    // As Options sets them: a pick in the colour box, a choice in the font chooser.
    QTest::newRow("background") << false;
    QTest::newRow("text colour") << true;
}

// A new colour stands on the screen at once, all of the panel in it, though the
// caption stays the same: not only the cells the next second redraws.
void TestClockLook::newColourOnTheScreenAtOnce()
{
    QFETCH(bool, text);
    TempConfig config;
    FakeTimeSource time(At140509);
    TfrmMain clock;
    showAndActivate(clock);
    auto* panel = clock.findChild<TPanel*>("Panel1");
    QVERIFY(panel);
    settle();
    const QImage before = onScreen(panel);

    if (text)
        clock.SetPanelFontColor(clYellow);
    else
        clock.SetPanelColor(clRed);
    settle();
    const QImage now = onScreen(panel);
    QVERIFY(now != before);
    // The panel drawn afresh, in full.
    QCOMPARE(now, panel->grab().toImage().convertToFormat(QImage::Format_RGB32));
}

TOLVO_TEST_MAIN(TestClockLook)
#include "tst_clocklook.moc"
