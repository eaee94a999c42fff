#include "app/Desktop.h"

#include <QtTest>

#include <climits>

// Which display platform the clock asks for, and where a stored place opens.
class TestDesktop : public QObject
{
    Q_OBJECT
private slots:
    void preferredPlatform_data();
    void preferredPlatform();
    void onScreenPlace_data();
    void onScreenPlace();
};

void TestDesktop::preferredPlatform_data()
{
    QTest::addColumn<QByteArray>("requested");
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("platform");
    QTest::newRow("X display: X11 first")
        << QByteArray() << QByteArray(":0") << QByteArray("xcb;wayland");
    QTest::newRow("no X display: Wayland first")
        << QByteArray() << QByteArray() << QByteArray("wayland;xcb");
    QTest::newRow("explicit choice stands")
        << QByteArray("wayland") << QByteArray(":0") << QByteArray("wayland");
    QTest::newRow("explicit offscreen")
        << QByteArray("offscreen") << QByteArray() << QByteArray("offscreen");
}

void TestDesktop::preferredPlatform()
{
    QFETCH(QByteArray, requested);
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, platform);
    QCOMPARE(PreferredPlatform(requested, display), platform);
}

void TestDesktop::onScreenPlace_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QPoint>("place");
    // Two screens side by side, the primary on the left with a panel along its top.
    const QPoint centred((1280 - 321) / 2, 30 + (994 - 81) / 2);
    QTest::newRow("on the primary") << QRect(1, 1, 321, 81) << QPoint(1, 1);
    QTest::newRow("on the second") << QRect(1500, 200, 321, 81) << QPoint(1500, 200);
    QTest::newRow("across both") << QRect(1200, 200, 321, 81) << QPoint(1200, 200);
    QTest::newRow("one pixel on the right edge") << QRect(2879, 0, 321, 81) << QPoint(2879, 0);
    QTest::newRow("one pixel on the bottom edge") << QRect(500, 1023, 321, 81) << QPoint(500, 1023);
    QTest::newRow("just past the right edge") << QRect(2880, 0, 321, 81) << centred;
    QTest::newRow("just above the top") << QRect(0, -81, 321, 81) << centred;
    QTest::newRow("left of everything") << QRect(-400, 100, 321, 81) << centred;
    QTest::newRow("below the shorter second screen") << QRect(2000, 900, 321, 81) << centred;
    QTest::newRow("at the 32-bit limit") << QRect(INT_MAX - 10, INT_MAX - 10, 321, 81) << centred;
    QTest::newRow("at the negative limit") << QRect(INT_MIN, INT_MIN, 321, 81) << centred;
    QTest::newRow("larger than the primary, off") << QRect(5000, 5000, 3000, 2000) << QPoint(0, 30);
}

void TestDesktop::onScreenPlace()
{
    QFETCH(QRect, frame);
    QFETCH(QPoint, place);
    const QList<QRect> screens{QRect(0, 0, 1280, 1024), QRect(1280, 0, 1600, 900)};
    const QRect primaryArea(0, 30, 1280, 994);
    QCOMPARE(OnScreenPlace(frame, screens, primaryArea), place);
}

QTEST_APPLESS_MAIN(TestDesktop)
#include "tst_desktop.moc"
