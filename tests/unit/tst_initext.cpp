// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/values/IniText.h"
#include "tests/support/RawFiles.h"

#include <QStringEncoder>
#include <QtTest>

// The profile-file format on bytes: what a read finds and what a write leaves.
class TestIniText : public QObject
{
    Q_OBJECT
private slots:
    void read_data();
    void read();
    void write_data();
    void write();
    void writeTwiceIsWriteOnce();
    void manyWritesOnOneParse_data();
    void manyWritesOnOneParse();
    void utf16Files_data();
    void utf16Files();
    void foreignEncodings_data();
    void foreignEncodings();
    void decodeValue_data();
    void decodeValue();
};

void TestIniText::read_data()
{
    // found is a column of its own because an empty value and a missing key are different results.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QByteArray>("value");

    QTest::newRow("plain") << QByteArray("[Properties]\nTop=5\n") << QByteArray("Properties")
                           << QByteArray("Top") << true << QByteArray("5");
    QTest::newRow("case of section and key")
        << QByteArray("[pROPERTIES]\nTOP=5\n") << QByteArray("Properties") << QByteArray("top")
        << true << QByteArray("5");
    // White space goes at the ends of the header name, the key and the value, but the space inside
    // "7 8" stays.
    QTest::newRow("spaces trimmed everywhere")
        << QByteArray("  [ Properties ]  \n  Top  =  7 8  \n") << QByteArray("Properties")
        << QByteArray("Top") << true << QByteArray("7 8");
    QTest::newRow("tab before the value")
        << QByteArray("[Properties]\nTop=\t5\n") << QByteArray("Properties") << QByteArray("Top")
        << true << QByteArray("5");
    QTest::newRow("tabs around the key")
        << QByteArray("[Properties]\n\tTop\t=5\n") << QByteArray("Properties") << QByteArray("Top")
        << true << QByteArray("5");
    // Vertical tab and form feed count as white space, not as line ends: only the \n after the
    // header starts the line with Top.
    QTest::newRow("every white space trimmed")
        << QByteArray("\t\v\f [\tProperties\f]\v\n\f\vTop \t=\v\f 5\t\v\f\n")
        << QByteArray("Properties") << QByteArray("Top") << true << QByteArray("5");
    // [p] is the same section as [P], so it is a duplicate and is ignored. B appears only there
    // and is therefore not found; sections of one name are not merged.
    QTest::newRow("first section wins")
        << QByteArray("[P]\nA=1\n[Q]\nA=2\n[p]\nA=3\nB=4\n") << QByteArray("P") << QByteArray("B")
        << false << QByteArray();
    QTest::newRow("first key wins") << QByteArray("[P]\nA=1\na=2\n") << QByteArray("P")
                                    << QByteArray("A") << true << QByteArray("1");
    QTest::newRow("key of another section is not seen")
        << QByteArray("[P]\nA=1\n[Q]\nB=2\n") << QByteArray("P") << QByteArray("B") << false
        << QByteArray();
    QTest::newRow("key before any section is not seen")
        << QByteArray("A=1\n[P]\n") << QByteArray("P") << QByteArray("A") << false << QByteArray();
    QTest::newRow("comment is not a key") << QByteArray("[P]\n;A=1\nA=2\n") << QByteArray("P")
                                          << QByteArray("A") << true << QByteArray("2");
    // A semicolon starts a comment only at the beginning of a line, so everything after the equals
    // sign belongs to the value.
    QTest::newRow("semicolon inside a value stays")
        << QByteArray("[P]\nA=x ; y\n") << QByteArray("P") << QByteArray("A") << true
        << QByteArray("x ; y");
    QTest::newRow("split at the first equals sign") << QByteArray("[P]\nA=b=c\n") << QByteArray("P")
                                                    << QByteArray("A") << true << QByteArray("b=c");
    // Trimming comes before the quotes are removed, so quoting is the way to keep spaces at the
    // ends of a value.
    QTest::newRow("double quotes removed") << QByteArray("[P]\nA=\" x \"\n") << QByteArray("P")
                                           << QByteArray("A") << true << QByteArray(" x ");
    QTest::newRow("single quotes removed") << QByteArray("[P]\nA='x'\n") << QByteArray("P")
                                           << QByteArray("A") << true << QByteArray("x");
    QTest::newRow("unmatched quotes kept") << QByteArray("[P]\nA='x\"\n") << QByteArray("P")
                                           << QByteArray("A") << true << QByteArray("'x\"");
    // A single quote character is both the first and the last of the value. Removing a pair needs
    // at least two characters, so it stays.
    QTest::newRow("one quote alone kept") << QByteArray("[P]\nA=\"\n") << QByteArray("P")
                                          << QByteArray("A") << true << QByteArray("\"");
    QTest::newRow("empty value") << QByteArray("[P]\nA=\n") << QByteArray("P") << QByteArray("A")
                                 << true << QByteArray("");
    QTest::newRow("CRLF") << QByteArray("[P]\r\nA=1\r\nB=2\r\n") << QByteArray("P")
                          << QByteArray("B") << true << QByteArray("2");
    // The mark has to be skipped, or the first line would not begin with a bracket and the section
    // would be missed. The last line also has no line end.
    QTest::newRow("CR only with byte-order mark")
        << QByteArray("\xEF\xBB\xBF[P]\rA=1\rB=2") << QByteArray("P") << QByteArray("B") << true
        << QByteArray("2");
    QTest::newRow("name runs to the last bracket")
        << QByteArray("[a]b]\nK=1\n") << QByteArray("a]b") << QByteArray("K") << true
        << QByteArray("1");
    // "[Q" does not end the section before it, so K still belongs to P.
    QTest::newRow("bracket without close is no header")
        << QByteArray("[P]\n[Q\nK=1\n") << QByteArray("P") << QByteArray("K") << true
        << QByteArray("1");
    QTest::newRow("empty file") << QByteArray() << QByteArray("P") << QByteArray("K") << false
                                << QByteArray();
    // FF FE is a UTF-16 mark only at the start of a file; here other bytes come first. The row
    // asks for a quiet "not found" from input that has no section at all.
    QTest::newRow("garbage") << QByteArray("\x01\x02\xff\xfe=[]]\n\n") << QByteArray("P")
                             << QByteArray("K") << false << QByteArray();
}

void TestIniText::read()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(bool, found);
    QFETCH(QByteArray, value);
    const std::optional<QByteArray> got = IniText::Read(file, section, key);
    // Checked first, because a failed comparison ends the test before an empty optional could be
    // dereferenced below.
    QCOMPARE(got.has_value(), found);
    if (found)
        QCOMPARE(*got, value);
}

void TestIniText::write_data()
{
    // before and after are complete files, so a stray change anywhere outside the written line
    // fails the row.
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("new file") << QByteArray() << QByteArray("P") << QByteArray("K")
                              << QByteArray("v") << QByteArray("[P]\nK=v\n");
    // Indentation, the key's own spelling and the spaces around the equals sign survive. "; x"
    // goes, as it was part of the old value and not a comment.
    QTest::newRow("replaced in place, foreign lines kept")
        << QByteArray("; mine\n[p]\n  k = old ; x\nOther=1\n\n[Q]\nK=q\n") << QByteArray("P")
        << QByteArray("K") << QByteArray("v")
        << QByteArray("; mine\n[p]\n  k = v\nOther=1\n\n[Q]\nK=q\n");
    QTest::newRow("the key keeps its spelling")
        << QByteArray("[Properties]\nMAINCOLOR=255\n") << QByteArray("Properties")
        << QByteArray("MainColor") << QByteArray("65280")
        << QByteArray("[Properties]\nMAINCOLOR=65280\n");
    // The replaced stretch runs from the start of the value to the line end: the tab before the
    // equals sign and the space after it stay, the quotes and trailing blanks go, the CRLF is
    // kept.
    QTest::newRow("quotes and trailing white space of the old value go")
        << QByteArray("[P]\r\nK\t= \"old\" \t\r\n") << QByteArray("P") << QByteArray("K")
        << QByteArray("v") << QByteArray("[P]\r\nK\t= v\r\n");
    // The white space in the new value takes the place of the old gap. Keeping both would give two
    // spaces and a file that grows with each write.
    QTest::newRow("a value that starts with white space brings its own")
        << QByteArray("[P]\nK = old\n") << QByteArray("P") << QByteArray("K") << QByteArray(" v")
        << QByteArray("[P]\nK = v\n");
    // With no old value there is no gap to preserve, so the blanks after the equals sign go as
    // well.
    QTest::newRow("an empty value with white space after the equals sign")
        << QByteArray("[P]\nK=  \n") << QByteArray("P") << QByteArray("K") << QByteArray("v")
        << QByteArray("[P]\nK=v\n");
    // The blank lines that set off the next section stay below the new key. A comment counts as a
    // non-blank line, so the key goes after the note.
    QTest::newRow("new key after the last non-blank line")
        << QByteArray("[P]\nA=1\n; note\n\n\n[Q]\n") << QByteArray("P") << QByteArray("K")
        << QByteArray("v") << QByteArray("[P]\nA=1\n; note\nK=v\n\n\n[Q]\n");
    QTest::newRow("new key in a section with no keys")
        << QByteArray("[P]\n\n[Q]\n") << QByteArray("P") << QByteArray("K") << QByteArray("v")
        << QByteArray("[P]\nK=v\n\n[Q]\n");
    // The old last line must be given a line end first, or the two keys would run together as
    // "A=1K=v".
    QTest::newRow("new key at an unterminated end")
        << QByteArray("[P]\nA=1") << QByteArray("P") << QByteArray("K") << QByteArray("v")
        << QByteArray("[P]\nA=1\nK=v\n");
    // The blank line at the end stays where it is, and no other is added before the new header.
    QTest::newRow("new section at the end")
        << QByteArray("[Q]\nA=1\n\n") << QByteArray("P") << QByteArray("K") << QByteArray("v")
        << QByteArray("[Q]\nA=1\n\n[P]\nK=v\n");
    QTest::newRow("new section after an unterminated line")
        << QByteArray("[Q]\nA=1") << QByteArray("P") << QByteArray("K") << QByteArray("v")
        << QByteArray("[Q]\nA=1\n[P]\nK=v\n");
    // Added lines take the line end already used in the file, so a CRLF file does not become
    // mixed.
    QTest::newRow("CRLF kept for new lines")
        << QByteArray("[Q]\r\nA=1\r\n") << QByteArray("Q") << QByteArray("K") << QByteArray("v")
        << QByteArray("[Q]\r\nA=1\r\nK=v\r\n");
    QTest::newRow("CRLF kept on a replaced line")
        << QByteArray("[Q]\r\nK=1\r\nZ=2\r\n") << QByteArray("Q") << QByteArray("K")
        << QByteArray("22") << QByteArray("[Q]\r\nK=22\r\nZ=2\r\n");
    QTest::newRow("CR-only file with byte-order mark")
        << QByteArray("\xEF\xBB\xBF[Q]\rA=1\r") << QByteArray("P") << QByteArray("K")
        << QByteArray("v") << QByteArray("\xEF\xBB\xBF[Q]\rA=1\r[P]\rK=v\r");
    // The mark must remain at the very start, with the new header right after it. With no line end
    // to copy, \n is used.
    QTest::newRow("only a byte-order mark")
        << QByteArray("\xEF\xBB\xBF") << QByteArray("P") << QByteArray("K") << QByteArray("v")
        << QByteArray("\xEF\xBB\xBF[P]\nK=v\n");
    QTest::newRow("duplicate section: the first is written, the later left alone")
        << QByteArray("[P]\nK=1\n[P]\nK=2\n") << QByteArray("P") << QByteArray("K")
        << QByteArray("9") << QByteArray("[P]\nK=9\n[P]\nK=2\n");
    // The bytes in [X] are not valid UTF-8. They are copied as they are, since decoding and
    // encoding the whole file would alter them.
    QTest::newRow("foreign bytes kept") << QByteArray("[X]\nname=caf\xe9 \xff\xfe\n[P]\nK=1\n")
                                        << QByteArray("P") << QByteArray("K") << QByteArray("2")
                                        << QByteArray("[X]\nname=caf\xe9 \xff\xfe\n[P]\nK=2\n");
    QTest::newRow("a commented key is not replaced")
        << QByteArray("[P]\n;K=1\n") << QByteArray("P") << QByteArray("K") << QByteArray("2")
        << QByteArray("[P]\n;K=1\nK=2\n");
}

void TestIniText::write()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, after);
    const QByteArray written = IniText::Write(before, section, key, value);
    QCOMPARE(written, after);
    // The comparison is with the trimmed value because the row that writes " v" reads back as "v".
    // The fallback text makes a missing key show as a plain mismatch.
    QCOMPARE(IniText::Read(written, section, key).value_or("<missing>"), value.trimmed());
    // Writing the same value again must change nothing, for every row of the table.
    QCOMPARE(IniText::Write(written, section, key, value), written);
}

void TestIniText::writeTwiceIsWriteOnce()
{
    // [B] has no keys and closes the file, so the first write adds a key to an existing section
    // and the later one to C adds a whole section.
    const QByteArray file("; c\r\n[A]\r\nX=1\r\n\r\n[B]\r\n");
    const QByteArray once = IniText::Write(file, "B", "Y", "2");
    QCOMPARE(IniText::Write(once, "B", "Y", "2"), once);
    const QByteArray other = IniText::Write(once, "C", "Z", "3");
    QCOMPARE(IniText::Write(other, "C", "Z", "3"), other);
}

// Several writes on one parsed file: each sees the ones before it, as if each had
// read and written the file in turn.
void TestIniText::manyWritesOnOneParse_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QList<QByteArrayList>>("writes"); // section, key, value
    QTest::addColumn<QByteArray>("after");

    // The second write finds the key that the first one added, although its case differs, and K
    // keeps the spelling it was created with.
    QTest::newRow("a key added, then written again")
        << QByteArray("[P]\nA=1\n") << QList<QByteArrayList>{{"P", "K", "1"}, {"p", "k", "2"}}
        << QByteArray("[P]\nA=1\nK=2\n");
    // Starts from an empty file. The third write goes back to a key that now has another behind
    // it, so positions must still be right after lines were added.
    QTest::newRow("a new section gets a second key")
        << QByteArray() << QList<QByteArrayList>{{"P", "K", "1"}, {"P", "L", "2"}, {"P", "K", "3"}}
        << QByteArray("[P]\nK=3\nL=2\n");
    // The writes jump between sections out of file order. W must land after X but before the blank
    // line, and the second write to Z must reuse the new section [C] instead of adding another.
    QTest::newRow("two sections, one new, in any order")
        << QByteArray("[A]\r\nX=1\r\n\r\n[B]\r\n")
        << QList<QByteArrayList>{{"B", "Y", "2"},
                                 {"A", "X", "3"},
                                 {"C", "Z", "4"},
                                 {"A", "W", "5"},
                                 {"C", "Z", "6"}}
        << QByteArray("[A]\r\nX=3\r\nW=5\r\n\r\n[B]\r\nY=2\r\n[C]\r\nZ=6\r\n");
    // The value grows from 1 to 22 and shrinks to 3, with the space before it kept. L=1 still has
    // no line end, as changing another line gives no reason to add one.
    QTest::newRow("a key written twice in place")
        << QByteArray("[P]\nK = 1\nL=1") << QList<QByteArrayList>{{"P", "K", "22"}, {"P", "K", "3"}}
        << QByteArray("[P]\nK = 3\nL=1");
    // Replacing A leaves the last line unterminated; only adding B gives it a line end, and [Q]
    // then follows B.
    QTest::newRow("new keys after an unterminated last line")
        << QByteArray("[P]\nA=1")
        << QList<QByteArrayList>{{"P", "A", "2"}, {"P", "B", "3"}, {"Q", "C", "4"}}
        << QByteArray("[P]\nA=2\nB=3\n[Q]\nC=4\n");
    QTest::newRow("the later duplicate section is never written")
        << QByteArray("[P]\nK=1\n[Q]\n[P]\nK=2\n")
        << QList<QByteArrayList>{{"P", "K", "7"}, {"P", "N", "8"}}
        << QByteArray("[P]\nK=7\nN=8\n[Q]\n[P]\nK=2\n");
}

void TestIniText::manyWritesOnOneParse()
{
    QFETCH(QByteArray, before);
    QFETCH(QList<QByteArrayList>, writes);
    QFETCH(QByteArray, after);
    // doc is parsed once and takes every write, while inTurn is parsed anew for each. Both must
    // end as the same bytes.
    IniText::TDocument doc(before);
    QByteArray inTurn = before;
    for (const QByteArrayList& w : writes) {
        doc.Write(w[0], w[1], w[2]);
        inTurn = IniText::Write(inTurn, w[0], w[1], w[2]);
        // Read in the middle of the sequence, so a write has to be visible at once and not only in
        // the final text. No value in the rows has outer white space, so no trimming is needed.
        QCOMPARE(doc.Read(w[0], w[1]).value_or("<missing>"), w[2]);
    }
    QCOMPARE(doc.Text(), after);
    QCOMPARE(inTurn, after);
}

// A UTF-16 file's text is worked on as UTF-8, and the file comes back byte for
// byte, whatever it holds.
void TestIniText::utf16Files_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("text");

    // The same text twice: as a QString to be turned into UTF-16, and below as the UTF-8 bytes
    // expected from it.
    const QString plain =
        QString::fromUtf8("[Properties]\r\nMainFont=Caf\xC3\xA9 \xE2\x82\xAC\r\n");
    const QByteArray plainText("[Properties]\r\nMainFont=Caf\xC3\xA9 \xE2\x82\xAC\r\n");
    QTest::newRow("little-endian") << RawFiles::utf16WithMark(plain, true) << plainText;
    QTest::newRow("big-endian") << RawFiles::utf16WithMark(plain, false) << plainText;
    // The text is empty, yet the two bytes must come back, so the encoding has to be remembered
    // apart from the text.
    QTest::newRow("only the mark") << QByteArray("\xFF\xFE") << QByteArray();
    QTest::newRow("a character beyond the basic plane")
        << RawFiles::utf16WithMark(QString::fromUtf8("K=\xF0\x9F\x95\x90"), true)
        << QByteArray("K=\xF0\x9F\x95\x90");
    // U+D83D without its partner becomes the three bytes ED A0 BD. Strict UTF-8 forbids them, but
    // a replacement character would lose the code and the file could not be restored.
    QTest::newRow("a lone surrogate keeps its code")
        << RawFiles::utf16WithMark(QStringLiteral("K=") + QChar(0xD83D) + QLatin1String("x"), true)
        << QByteArray("K=\xED\xA0\xBDx");
    QTest::newRow("a lone low surrogate at the end")
        << RawFiles::utf16WithMark(QStringLiteral("K=") + QChar(0xDC00), false)
        << QByteArray("K=\xED\xB0\x80");
    // The explicit length is needed because the data holds zero bytes. The final x is half a unit:
    // it does not appear in the text but must still be there when the file is put back.
    QTest::newRow("an odd last byte") << QByteArray("\xFF\xFEK\0=\0x", 7) << QByteArray("K=");
    // In big-endian order the four bytes after the mark are U+0000 and K, so the text is two bytes
    // long and does not end at the NUL.
    QTest::newRow("NUL characters") << QByteArray("\xFE\xFF\0\0\0K", 6) << QByteArray("\0K", 2);
    // Without a UTF-16 mark nothing is converted: the UTF-8 mark, the lone 0xE9 and the NUL all
    // appear in the text as they are in the file.
    QTest::newRow("an 8-bit file is its bytes") << QByteArray("\xEF\xBB\xBF[P]\rK=caf\xE9\0x", 14)
                                                << QByteArray("\xEF\xBB\xBF[P]\rK=caf\xE9\0x", 14);
}

void TestIniText::utf16Files()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, text);
    const IniText::TFileText t = IniText::FromFile(file);
    QCOMPARE(t.Text, text);
    // The way back is checked from the result of FromFile itself, so whatever the text cannot hold
    // must be carried in the other parts of TFileText.
    QCOMPARE(IniText::ToFile(t), file);
}

// A file whose mark names an encoding that the clock cannot write back has no
// text (its keys read as absent) and says so; a start that only looks alike does not.
void TestIniText::foreignEncodings_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("name"); // the encoding, or empty for a file the clock writes

    const QString text = QStringLiteral("[Properties]\r\nMainColor=255\r\n");
    QStringEncoder le(QStringConverter::Utf32LE, QStringConverter::Flag::WriteBom);
    QStringEncoder be(QStringConverter::Utf32BE, QStringConverter::Flag::WriteBom);
    QTest::newRow("UTF-32 little-endian") << QByteArray(le(text)) << QByteArray("UTF-32 LE");
    QTest::newRow("UTF-32 big-endian") << QByteArray(be(text)) << QByteArray("UTF-32 BE");
    QTest::newRow("UTF-32 little-endian, only the mark")
        << QByteArray("\xFF\xFE\0\0", 4) << QByteArray("UTF-32 LE");
    QTest::newRow("UTF-7") << QByteArray("+/v8-[Properties]\r\n") << QByteArray("UTF-7");
    QTest::newRow("GB18030") << QByteArray("\x84\x31\x95\x33[Properties]\r\n")
                             << QByteArray("GB18030");
    QTest::newRow("UTF-EBCDIC") << QByteArray("\xDD\x73\x66\x73\xBA") << QByteArray("UTF-EBCDIC");
    QTest::newRow("UTF-16 little-endian, an odd byte after the mark")
        << QByteArray("\xFF\xFE\0", 3) << QByteArray();
    QTest::newRow("UTF-16 big-endian, a NUL character first")
        << QByteArray("\xFE\xFF\0\0\0K", 6) << QByteArray();
    QTest::newRow("an 8-bit file that starts +/v") << QByteArray("+/vx\n[P]\n") << QByteArray();
}

void TestIniText::foreignEncodings()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, name);
    const IniText::TFileText t = IniText::FromFile(file);
    if (name.isEmpty()) {
        QVERIFY(t.Form != IniText::TFileText::Encoding::Foreign);
        QCOMPARE(IniText::ToFile(t), file);
        return;
    }
    QCOMPARE(int(t.Form), int(IniText::TFileText::Encoding::Foreign));
    QCOMPARE(QByteArray(t.Name), name);
    QCOMPARE(t.Text, QByteArray());
}

void TestIniText::decodeValue_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("ASCII") << QByteArray("Arial") << QString("Arial");
    QTest::newRow("UTF-8") << QByteArray("Caf\xC3\xA9 Sans")
                           << QString::fromUtf8("Caf\xC3\xA9 Sans");
    // 0xE9 would open a three-byte sequence in UTF-8, but a space follows. The value is not valid
    // UTF-8 and is read one byte per character.
    QTest::newRow("Latin-1") << QByteArray("Caf\xE9 Sans") << QString::fromUtf8("Caf\xC3\xA9 Sans");
    QTest::newRow("Windows-1252 quotes and euro")
        << QByteArray("\x93Q\x94 \x80\x9F")
        << QString::fromUtf8("\xE2\x80\x9CQ\xE2\x80\x9D \xE2\x82\xAC\xC5\xB8");
    // Windows-1252 assigns no character to these five bytes. Each becomes the code point of the
    // same number, so they stay distinct.
    QTest::newRow("unused Windows-1252 bytes")
        << QByteArray("\x81\x8D\x8F\x90\x9D")
        << QString::fromUtf16(u"\u0081\u008D\u008F\u0090\u009D");
    // The choice is made for the whole value: the stray E9 at the end makes C3 A9 read as two
    // characters as well, giving three in all.
    QTest::newRow("valid UTF-8 beside a stray byte is all Windows-1252")
        << QByteArray("\xC3\xA9\xE9") << QString::fromUtf8("\xC3\x83\xC2\xA9\xC3\xA9");
    // A value lies inside the file, so EF BB BF is an ordinary character here and not a mark to be
    // removed.
    QTest::newRow("a byte-order mark inside is kept")
        << QByteArray("\xEF\xBB\xBFx") << QChar(0xFEFF) + QStringLiteral("x");
    // These are the bytes that FromFile gives for a lone surrogate. As a value they fail the UTF-8
    // check and become three single-byte characters.
    QTest::newRow("an encoded surrogate is no UTF-8")
        << QByteArray("\xED\xA0\xBD") << QString::fromUtf8("\xC3\xAD\xC2\xA0\xC2\xBD");
    // Both lengths are given so that the text after the NUL is part of the comparison.
    QTest::newRow("NUL") << QByteArray("a\0b", 3) << QString::fromUtf8("a\0b", 3);
}

void TestIniText::decodeValue()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(IniText::DecodeValue(bytes), text);
}

// As these tests work on byte arrays in memory, they need no application object.
QTEST_APPLESS_MAIN(TestIniText)
#include "tst_initext.moc"
