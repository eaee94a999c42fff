// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "dialogs/Options.h"
#include "platform/values/Colors.h"
#include "platform/values/Error.h"

#include <QPalette>
#include <QtTest>

// The colour identifiers and the conversions between names, values and the
// colours the desktop draws.
class TestColors : public QObject
{
    Q_OBJECT
private slots:
    // QtTest pairs slots by name: it calls the one ending in _data first, then runs the slot
    // without that ending once for each row. A slot with no such partner, like
    // resolveFollowsThePalette, runs once.
    void nameToColor_data();
    void nameToColor();
    void nameToColorFails_data();
    void nameToColorFails();
    void colorToName_data();
    void colorToName();
    void colorBoxText_data();
    void colorBoxText();
    void resolve_data();
    void resolve();
    void resolveFollowsThePalette();
    void toQColor();
};

namespace {

struct Ident
{
    const char* name;
    // Unsigned, because the system colours have the top bit set and would not fit a signed 32-bit
    // value in a braced list. Each use casts to int, where 0x8000000F becomes -2147483633.
    quint32 value;
};

// Written out here, not taken from the program, so a wrong row there shows.
const Ident Idents[] = {
    {"clBlack", 0x000000},
    {"clMaroon", 0x000080},
    {"clGreen", 0x008000},
    {"clOlive", 0x008080},
    {"clNavy", 0x800000},
    {"clPurple", 0x800080},
    {"clTeal", 0x808000},
    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},
    {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},
    {"clScrollBar", 0x80000000},
    {"clBackground", 0x80000001},
    {"clActiveCaption", 0x80000002},
    {"clInactiveCaption", 0x80000003},
    {"clMenu", 0x80000004},
    {"clWindow", 0x80000005},
    {"clWindowFrame", 0x80000006},
    {"clMenuText", 0x80000007},
    {"clWindowText", 0x80000008},
    {"clCaptionText", 0x80000009},
    {"clActiveBorder", 0x8000000A},
    {"clInactiveBorder", 0x8000000B},
    {"clAppWorkSpace", 0x8000000C},
    {"clHighlight", 0x8000000D},
    {"clHighlightText", 0x8000000E},
    {"clBtnFace", 0x8000000F},
    {"clBtnShadow", 0x80000010},
    {"clGrayText", 0x80000011},
    {"clBtnText", 0x80000012},
    {"clInactiveCaptionText", 0x80000013},
    {"clBtnHighlight", 0x80000014},
    {"cl3DDkShadow", 0x80000015},
    {"cl3DLight", 0x80000016},
    {"clInfoText", 0x80000017},
    {"clInfoBk", 0x80000018},
    {"clNone", 0x1FFFFFFF},
};

// Every other letter flipped: "cLbLuE".
QString mixedCase(const char* name)
{
    QString s = QString::fromLatin1(name);
    // Starts at the second character, so the "c" stays lower case and each "cl" becomes "cL".
    for (qsizetype i = 1; i < s.size(); i += 2)
        s[i] = s[i].isUpper() ? s[i].toLower() : s[i].toUpper();
    return s;
}

} // namespace

void TestColors::nameToColor_data()
{
    // The type of each column must match both the value streamed into it and the QFETCH that reads
    // it, hence the int casts below.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");

    // A name added to or dropped from the program's table stops this file from compiling until
    // Idents is changed to match.
    static_assert(std::size(Idents) == ColorIdentCount);
    // Three spellings for each name, all with the same value: matching must not depend on the case
    // of ASCII letters.
    for (const Ident& ident : Idents) {
        QTest::addRow("%s", ident.name) << QString::fromLatin1(ident.name) << int(ident.value);
        QTest::addRow("%s mixed case", ident.name) << mixedCase(ident.name) << int(ident.value);
        QTest::addRow("%s upper case", ident.name)
            << QString::fromLatin1(ident.name).toUpper() << int(ident.value);
    }
    QTest::newRow("decimal") << "12345" << 12345;
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("plus sign") << "+255" << 255;
    QTest::newRow("minus sign") << "-1" << -1;
    QTest::newRow("largest") << "2147483647" << 2147483647;
    // Written as a cast because 2147483648 does not fit an int; its negation would have a wider
    // type than the column.
    QTest::newRow("smallest") << "-2147483648" << int(0x80000000u);
    QTest::newRow("hex") << "$FF" << 255;
    QTest::newRow("hex lower case") << "$00ff00" << 65280;
    // Eight hex digits fill all 32 bits, so the top one becomes the sign. The same number in
    // decimal, 4294967295, would be out of range.
    QTest::newRow("hex eight digits is a bit pattern") << "$FFFFFFFF" << -1;
    QTest::newRow("hex system colour") << "$8000000F" << int(0x8000000Fu);
}

void TestColors::nameToColor()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    // A refused name fails its row and the rows after it still run.
    try {
        QCOMPARE(StringToColor(text), expected);
    } catch (const EError& e) {
        QFAIL(qPrintable("refused: " + e.Message()));
    }
}

void TestColors::nameToColorFails_data()
{
    QTest::addColumn<QString>("text");

    // Begins several names, clBlack and clBlue among them, but a name has to match whole.
    QTest::newRow("prefix of a name") << "clB";
    QTest::newRow("name without cl") << "Blue";
    QTest::newRow("name with more") << "clBluee";
    // Spaces are not trimmed, neither after a name here nor before a number in the "leading space"
    // row.
    QTest::newRow("name with a space") << "clBlue ";
    QTest::newRow("empty") << "";
    QTest::newRow("cl alone") << "cl";
    QTest::newRow("sign alone") << "-";
    QTest::newRow("dollar alone") << "$";
    // Nine digits need more than 32 bits, so this must fail and not be cut down to the low eight.
    QTest::newRow("nine hex digits") << "$123456789";
    QTest::newRow("hex with a sign") << "$-1";
    QTest::newRow("C hex form") << "0x10";
    // One above the largest int; the next row is one below the smallest. Both neighbours in range
    // are accepted in nameToColor_data.
    QTest::newRow("too large") << "2147483648";
    QTest::newRow("too small") << "-2147483649";
    QTest::newRow("fraction") << "1.5";
    QTest::newRow("leading space") << " 1";
    QTest::newRow("Kelvin sign for k") << QString::fromUtf8("clBlac\u212A");
    QTest::newRow("non-ASCII dotted I") << QString::fromUtf8("cl\u0130nfoBk");
    // Unicode classes these as decimal digits, so a parser that asks only whether a character is a
    // digit would read 12.
    QTest::newRow("full-width digits") << QString::fromUtf8("\uFF11\uFF12");
}

void TestColors::nameToColorFails()
{
    QFETCH(QString, text);
    try {
        // Reaching the next line means that nothing was thrown; the value that came back is then
        // put in the failure message.
        const TColor c = StringToColor(text);
        QFAIL(qPrintable(QStringLiteral("no error; got %1").arg(c)));
    } catch (const EError& e) {
        // The message has to quote the input exactly as given, with its spaces, and as '' when it
        // is empty.
        QCOMPARE(e.Message(), QStringLiteral("'%1' is not a valid integer value").arg(text));
    }
}

void TestColors::colorToName_data()
{
    QTest::addColumn<int>("color");
    QTest::addColumn<QString>("expected");

    // The way back gives the one spelling listed in Idents, whatever case a user may have typed.
    for (const Ident& ident : Idents)
        QTest::addRow("%s", ident.name) << int(ident.value) << QString::fromLatin1(ident.name);
    // A value without a name becomes a dollar and eight upper-case hex digits, padded with zeros,
    // which StringToColor can read again.
    QTest::newRow("no name") << 0x00123456 << "$00123456";
    QTest::newRow("hex digits upper case") << 0x00ABCDEF << "$00ABCDEF";
    QTest::newRow("one below white") << 0x00FFFFFE << "$00FFFFFE";
    // One past clInfoBk, the last of the system colours, so the top bit alone does not earn a
    // name.
    QTest::newRow("system colour without a name") << int(0x80000019u) << "$80000019";
    // Shown as its 32-bit pattern, not as "-1".
    QTest::newRow("minus one") << -1 << "$FFFFFFFF";
    QTest::newRow("one below none") << 0x1FFFFFFE << "$1FFFFFFE";
}

void TestColors::colorToName()
{
    QFETCH(int, color);
    QFETCH(QString, expected);
    QCOMPARE(ColorToString(color), expected);
}

void TestColors::colorBoxText_data()
{
    QTest::addColumn<int>("color");
    QTest::addColumn<QString>("expected");

    // The expected texts are those of ColorToString without the first two characters, cut to
    // twelve. For a name that removes "cl".
    QTest::newRow("named") << int(clBlue) << "Blue";
    QTest::newRow("system") << int(clBtnFace) << "BtnFace";
    // "clHighlightText" leaves "HighlightText", thirteen characters, so the last "t" goes.
    QTest::newRow("twelve characters") << int(0x8000000Eu) << "HighlightTex";
    QTest::newRow("cut at twelve") << int(0x80000013u) << "InactiveCapt";
    QTest::newRow("none") << int(clNone) << "None";
    // The same two characters go from a number: "$00123456" becomes "0123456".
    QTest::newRow("hex loses the dollar and a digit") << 0x00123456 << "0123456";
    QTest::newRow("negative hex") << int(0xFFFFFFFEu) << "FFFFFFE";
}

void TestColors::colorBoxText()
{
    QFETCH(int, color);
    QFETCH(QString, expected);
    QCOMPARE(ColorBoxText(color), expected);
}

namespace {

// A palette in which every role and group has its own colour.
QPalette distinctPalette()
{
    QPalette p;
    // Red tells the role and green the group, so a lookup in the wrong role or group gives a
    // different number. Active Button, role 1 in group 0, is QColor(10, 2, 7).
    for (int g = 0; g < QPalette::NColorGroups; ++g)
        for (int r = 0; r < QPalette::NColorRoles; ++r)
            p.setColor(QPalette::ColorGroup(g), QPalette::ColorRole(r),
                       QColor(r * 9 + 1, g * 40 + 2, 7));
    return p;
}

// Packs the expected colour with its own shifts instead of calling FromQColor, so an error in that
// function cannot hide here. Active Button gives 0x07020A.
TColor rgbOf(QPalette::ColorGroup g, QPalette::ColorRole r)
{
    const QColor c = distinctPalette().color(g, r);
    return TColor(c.red() | (c.green() << 8) | (c.blue() << 16));
}

} // namespace

void TestColors::resolve_data()
{
    QTest::addColumn<int>("color");
    QTest::addColumn<int>("expected");

    using R = QPalette::ColorRole;
    const QPalette::ColorGroup a = QPalette::Active;
    // Values with the top bit set are looked up by their low byte, which is why 0xFF00000F gives
    // the same as clBtnFace. Values with it clear, clNone included, come back unchanged.
    // clBackground has a constant colour that owes nothing to the palette, and clGrayText is the
    // one row taken from the Disabled group.
    const struct
    {
        const char* name;
        quint32 color;
        TColor expected;
    } rows[] = {
        {"clScrollBar", 0x80000000, rgbOf(a, R::Window)},
        {"clBackground is fixed", 0x80000001, TColor(58 | (110 << 8) | (165 << 16))},
        {"clActiveCaption", 0x80000002, rgbOf(a, R::Highlight)},
        {"clInactiveCaption", 0x80000003, rgbOf(a, R::Dark)},
        {"clMenu", 0x80000004, rgbOf(a, R::Window)},
        {"clWindow", 0x80000005, rgbOf(a, R::Base)},
        {"clWindowFrame", 0x80000006, rgbOf(a, R::Shadow)},
        {"clMenuText", 0x80000007, rgbOf(a, R::WindowText)},
        {"clWindowText", 0x80000008, rgbOf(a, R::Text)},
        {"clCaptionText", 0x80000009, rgbOf(a, R::HighlightedText)},
        {"clActiveBorder", 0x8000000A, rgbOf(a, R::Button)},
        {"clInactiveBorder", 0x8000000B, rgbOf(a, R::Button)},
        {"clAppWorkSpace", 0x8000000C, rgbOf(a, R::Dark)},
        {"clHighlight", 0x8000000D, rgbOf(a, R::Highlight)},
        {"clHighlightText", 0x8000000E, rgbOf(a, R::HighlightedText)},
        {"clBtnFace", 0x8000000F, rgbOf(a, R::Button)},
        {"clBtnShadow", 0x80000010, rgbOf(a, R::Dark)},
        {"clGrayText is disabled text", 0x80000011, rgbOf(QPalette::Disabled, R::Text)},
        {"clBtnText", 0x80000012, rgbOf(a, R::ButtonText)},
        {"clInactiveCaptionText", 0x80000013, rgbOf(a, R::Midlight)},
        {"clBtnHighlight", 0x80000014, rgbOf(a, R::Light)},
        {"cl3DDkShadow", 0x80000015, rgbOf(a, R::Shadow)},
        {"cl3DLight", 0x80000016, rgbOf(a, R::Midlight)},
        {"clInfoText", 0x80000017, rgbOf(a, R::ToolTipText)},
        {"clInfoBk", 0x80000018, rgbOf(a, R::ToolTipBase)},
        {"number in the low byte only", 0xFF00000F, rgbOf(a, R::Button)},
        {"blue unchanged", 0x00FF0000, clBlue},
        {"black unchanged", 0, clBlack},
        {"none unchanged", 0x1FFFFFFF, clNone},
    };
    for (const auto& row : rows)
        QTest::newRow(row.name) << int(row.color) << int(row.expected);
}

void TestColors::resolve()
{
    QFETCH(int, color);
    QFETCH(int, expected);
    // The palette is passed in, so the desktop's own colours have no influence on this test.
    QCOMPARE(ColorToRGB(color, distinctPalette()), expected);
}

void TestColors::resolveFollowsThePalette()
{
    // The application's palette is shared by the whole process, so it is kept here to be put back.
    const QPalette before = QGuiApplication::palette();
    QPalette p = before;
    p.setColor(QPalette::Active, QPalette::Button, QColor(0xC0, 0xC0, 0xC0));
    QGuiApplication::setPalette(p);
    const TColor silver = ColorToRGB(clBtnFace);
    p.setColor(QPalette::Active, QPalette::Button, QColor(1, 2, 3));
    QGuiApplication::setPalette(p);
    // The same identifier is resolved again after the change; a result remembered from the first
    // call would still be silver.
    const TColor other = ColorToRGB(clBtnFace);
    // Restored before the comparisons, because a failing QCOMPARE returns at once and would leave
    // the changed palette to later tests.
    QGuiApplication::setPalette(before);
    QCOMPARE(silver, clSilver);
    QCOMPARE(other, 0x030201);
}

void TestColors::toQColor()
{
    // 0x00BBGGRR: red in the lowest byte.
    QCOMPARE(ToQColor(clRed), QColor(255, 0, 0));
    QCOMPARE(ToQColor(clBlue), QColor(0, 0, 255));
    // Three different bytes show a swap of any two: blue 0x12, green 0x34, red 0x56.
    QCOMPARE(ToQColor(0x00123456), QColor(0x56, 0x34, 0x12));
    QCOMPARE(FromQColor(QColor(0x56, 0x34, 0x12)), 0x00123456);
    // Hue 240 at full saturation and value is pure blue. The colour is stored as HSV, so it has to
    // be converted to RGB before its parts are packed.
    QCOMPARE(FromQColor(QColor::fromHsv(240, 255, 255)), clBlue);
}

// QTEST_MAIN creates the application object before the tests run; resolveFollowsThePalette needs
// it to set a palette.
QTEST_MAIN(TestColors)
#include "tst_colors.moc"
