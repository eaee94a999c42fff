// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "dialogs/About.h"
#include "dialogs/Options.h"
#include "platform/widgets/Application.h"

#include <QFontInfo>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

// The dialogs' font is 13 pixels on a screen of 120 pixels per inch and follows
// the screen: about 10 at 96. Each row runs this program again on an offscreen
// screen of that density, which reports how tall the dialogs' text is drawn, in
// the screen's own pixels.
class TestDialogFont : public QObject
{
    Q_OBJECT
private slots:
    void followsTheScreen_data();
    void followsTheScreen();
};

namespace {

const char* const ProbeVariable = "TOLVO_DIALOG_FONT_PROBE";
const QString Sample = QStringLiteral("Hg");

// The height of the ink of Sample drawn in font, in the image's device pixels.
int inkHeight(const QFont& font, qreal devicePixelRatio)
{
    QImage image(QSize(200, 200) * devicePixelRatio, QImage::Format_RGB32);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QPointF(20, 100), Sample);
    }
    int top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                top = qMin(top, y);
                bottom = qMax(bottom, y);
            }
    return bottom < top ? 0 : bottom - top + 1;
}

// In the program run again: each dialog's face and drawn text height.
int probe(int argc, char** argv)
{
    TApplication app(argc, argv);
    SubstituteDialogFonts();
    TfrmOptions options;
    TfrmAbout about;
    const qreal dpr = QGuiApplication::primaryScreen()->devicePixelRatio();
    for (TDialogForm* dialog :
         {static_cast<TDialogForm*>(&options), static_cast<TDialogForm*>(&about)}) {
        dialog->EnsureControls();
        std::printf("%s %d %s\n", qPrintable(dialog->objectName()), inkHeight(dialog->font(), dpr),
                    qPrintable(QFontInfo(dialog->font()).family()));
    }
    return 0;
}

} // namespace

void TestDialogFont::followsTheScreen_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("pixels"); // the font's size in the screen's pixels

    QTest::newRow("96 dpi") << 96 << 10;
    QTest::newRow("120 dpi") << 120 << 13;
    QTest::newRow("192 dpi") << 192 << 21;
}

void TestDialogFont::followsTheScreen()
{
    QFETCH(int, dpi);
    QFETCH(int, pixels);

    QTemporaryDir dir;
    const QString screen = dir.filePath(QStringLiteral("screen.json"));
    QFile json(screen);
    QVERIFY(json.open(QIODevice::WriteOnly));
    json.write(
        QStringLiteral("{\"screens\": [{\"name\": \"S\", \"x\": 0, \"y\": 0, \"width\": 1280, "
                       "\"height\": 1024, \"logicalDpi\": %1, \"logicalBaseDpi\": 96, "
                       "\"dpr\": 1}]}")
            .arg(dpi)
            .toLatin1());
    json.close();

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(ProbeVariable), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + screen);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    const QStringList lines =
        QString::fromLocal8Bit(child.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);

    // What a face of that many pixels draws, here on a plain screen.
    QFont reference(QStringLiteral("Liberation Sans"));
    reference.setPixelSize(pixels);
    const int expected = inkHeight(reference, 1);
    QStringList seen;
    for (const QString& line : lines) {
        const QStringList f = line.split(u' ');
        QCOMPARE(f.size(), 4); // name, height, "Liberation", "Sans"
        QCOMPARE(f.mid(2).join(u' '), QStringLiteral("Liberation Sans"));
        QVERIFY2(qAbs(f[1].toInt() - expected) <= 1,
                 qPrintable(QStringLiteral("%1: %2 pixels of ink, a %3-pixel face draws %4")
                                .arg(f[0], f[1])
                                .arg(pixels)
                                .arg(expected)));
        seen << f[0];
    }
    QCOMPARE(seen, QStringList({"frmOptions", "frmAbout"}));
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet(ProbeVariable))
        return probe(argc, argv);
    QApplication app(argc, argv);
    TestDialogFont test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_dialogfont.moc"
