// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/DisplayPlatform.h"
#include "app/OnScreenPlace.h"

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
    // Qt tries the platforms in such a list from left to right, so the second is a fallback for
    // when the first cannot start.
    QTest::newRow("X display: X11 first")
        << QByteArray() << QByteArray(":0") << QByteArray("xcb;wayland");
    QTest::newRow("no X display: Wayland first")
        << QByteArray() << QByteArray() << QByteArray("wayland;xcb");
    // A request is passed on alone, without a fallback, even though an X display is there.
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
    QTest::addColumn<QPoint>("topLeft");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("place");
    // Two screens side by side, the primary on the left with a panel along its top.
    const QPoint centred((1280 - 321) / 2, 30 + (994 - 81) / 2);
    // The place (1, 1) lies under the panel and still stands: being on a screen is enough. For
    // this size, centred works out as (479, 486).
    QTest::newRow("on the primary") << QPoint(1, 1) << QSize(321, 81) << QPoint(1, 1);
    QTest::newRow("on the second") << QPoint(1500, 200) << QSize(321, 81) << QPoint(1500, 200);
    QTest::newRow("across both") << QPoint(1200, 200) << QSize(321, 81) << QPoint(1200, 200);
    // The second screen covers columns 1280 to 2879, so only the window's first column shows, and
    // that suffices.
    QTest::newRow("one pixel on the right edge")
        << QPoint(2879, 0) << QSize(321, 81) << QPoint(2879, 0);
    QTest::newRow("one pixel on the bottom edge")
        << QPoint(500, 1023) << QSize(321, 81) << QPoint(500, 1023);
    QTest::newRow("just past the right edge") << QPoint(2880, 0) << QSize(321, 81) << centred;
    // Covers rows -81 to -1, ending just short of row 0.
    QTest::newRow("just above the top") << QPoint(0, -81) << QSize(321, 81) << centred;
    QTest::newRow("left of everything") << QPoint(-400, 100) << QSize(321, 81) << centred;
    // Inside the rectangle that encloses both screens but on neither: the second ends at row 899
    // and the first at column 1279.
    QTest::newRow("below the shorter second screen")
        << QPoint(2000, 900) << QSize(321, 81) << centred;
    // The right and bottom edges would pass INT_MAX, so adding the size in plain int would
    // overflow.
    QTest::newRow("at the 32-bit limit")
        << QPoint(INT_MAX - 10, INT_MAX - 10) << QSize(321, 81) << centred;
    QTest::newRow("at the negative limit") << QPoint(INT_MIN, INT_MIN) << QSize(321, 81) << centred;
    // A size below one counts as one pixel each way, which gives (639, 526).
    QTest::newRow("a size below nothing, off")
        << QPoint(INT_MIN, INT_MIN) << QSize(INT_MIN, INT_MIN)
        << QPoint((1280 - 1) / 2, 30 + (994 - 1) / 2);
    // Plain centring would give (-860, -473); the place is held at the area's top left corner
    // instead, so that corner stays in view.
    QTest::newRow("larger than the primary, off")
        << QPoint(5000, 5000) << QSize(3000, 2000) << QPoint(0, 30);
}

void TestDesktop::onScreenPlace()
{
    QFETCH(QPoint, topLeft);
    QFETCH(QSize, size);
    QFETCH(QPoint, place);
    // The full screens decide whether a place is visible; the primary's area without its 30-pixel
    // panel is used only for centring.
    const QList<QRect> screens{QRect(0, 0, 1280, 1024), QRect(1280, 0, 1600, 900)};
    const QRect primaryArea(0, 30, 1280, 994);
    QCOMPARE(OnScreenPlace(topLeft, size, screens, primaryArea), place);
}

// No application object is made, since both functions get what they need as arguments.
QTEST_APPLESS_MAIN(TestDesktop)
#include "tst_desktop.moc"
