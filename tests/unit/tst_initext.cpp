// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/values/IniText.h"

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
};

void TestIniText::read_data()
{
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
    QTest::newRow("spaces trimmed everywhere")
        << QByteArray("  [ Properties ]  \n  Top  =  7 8  \n") << QByteArray("Properties")
        << QByteArray("Top") << true << QByteArray("7 8");
    QTest::newRow("tab before the value")
        << QByteArray("[Properties]\nTop=\t5\n") << QByteArray("Properties") << QByteArray("Top")
        << true << QByteArray("5");
    QTest::newRow("tabs around the key")
        << QByteArray("[Properties]\n\tTop\t=5\n") << QByteArray("Properties") << QByteArray("Top")
        << true << QByteArray("5");
    QTest::newRow("every white space trimmed")
        << QByteArray("\t\v\f [\tProperties\f]\v\n\f\vTop \t=\v\f 5\t\v\f\n")
        << QByteArray("Properties") << QByteArray("Top") << true << QByteArray("5");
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
    QTest::newRow("semicolon inside a value stays")
        << QByteArray("[P]\nA=x ; y\n") << QByteArray("P") << QByteArray("A") << true
        << QByteArray("x ; y");
    QTest::newRow("split at the first equals sign") << QByteArray("[P]\nA=b=c\n") << QByteArray("P")
                                                    << QByteArray("A") << true << QByteArray("b=c");
    QTest::newRow("double quotes removed") << QByteArray("[P]\nA=\" x \"\n") << QByteArray("P")
                                           << QByteArray("A") << true << QByteArray(" x ");
    QTest::newRow("single quotes removed") << QByteArray("[P]\nA='x'\n") << QByteArray("P")
                                           << QByteArray("A") << true << QByteArray("x");
    QTest::newRow("unmatched quotes kept") << QByteArray("[P]\nA='x\"\n") << QByteArray("P")
                                           << QByteArray("A") << true << QByteArray("'x\"");
    QTest::newRow("one quote alone kept") << QByteArray("[P]\nA=\"\n") << QByteArray("P")
                                          << QByteArray("A") << true << QByteArray("\"");
    QTest::newRow("empty value") << QByteArray("[P]\nA=\n") << QByteArray("P") << QByteArray("A")
                                 << true << QByteArray("");
    QTest::newRow("CRLF") << QByteArray("[P]\r\nA=1\r\nB=2\r\n") << QByteArray("P")
                          << QByteArray("B") << true << QByteArray("2");
    QTest::newRow("CR only with byte-order mark")
        << QByteArray("\xEF\xBB\xBF[P]\rA=1\rB=2") << QByteArray("P") << QByteArray("B") << true
        << QByteArray("2");
    QTest::newRow("name runs to the last bracket")
        << QByteArray("[a]b]\nK=1\n") << QByteArray("a]b") << QByteArray("K") << true
        << QByteArray("1");
    QTest::newRow("bracket without close is no header")
        << QByteArray("[P]\n[Q\nK=1\n") << QByteArray("P") << QByteArray("K") << true
        << QByteArray("1");
    QTest::newRow("empty file") << QByteArray() << QByteArray("P") << QByteArray("K") << false
                                << QByteArray();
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
    QCOMPARE(got.has_value(), found);
    if (found)
        QCOMPARE(*got, value);
}

void TestIniText::write_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("new file") << QByteArray() << QByteArray("P") << QByteArray("K")
                              << QByteArray("v") << QByteArray("[P]\nK=v\n");
    QTest::newRow("replaced in place, foreign lines kept")
        << QByteArray("; mine\n[p]\n  k = old ; x\nOther=1\n\n[Q]\nK=q\n") << QByteArray("P")
        << QByteArray("K") << QByteArray("v")
        << QByteArray("; mine\n[p]\nK=v\nOther=1\n\n[Q]\nK=q\n");
    QTest::newRow("new key after the last non-blank line")
        << QByteArray("[P]\nA=1\n; note\n\n\n[Q]\n") << QByteArray("P") << QByteArray("K")
        << QByteArray("v") << QByteArray("[P]\nA=1\n; note\nK=v\n\n\n[Q]\n");
    QTest::newRow("new key in a section with no keys")
        << QByteArray("[P]\n\n[Q]\n") << QByteArray("P") << QByteArray("K") << QByteArray("v")
        << QByteArray("[P]\nK=v\n\n[Q]\n");
    QTest::newRow("new key at an unterminated end")
        << QByteArray("[P]\nA=1") << QByteArray("P") << QByteArray("K") << QByteArray("v")
        << QByteArray("[P]\nA=1\nK=v\n");
    QTest::newRow("new section at the end")
        << QByteArray("[Q]\nA=1\n\n") << QByteArray("P") << QByteArray("K") << QByteArray("v")
        << QByteArray("[Q]\nA=1\n\n[P]\nK=v\n");
    QTest::newRow("new section after an unterminated line")
        << QByteArray("[Q]\nA=1") << QByteArray("P") << QByteArray("K") << QByteArray("v")
        << QByteArray("[Q]\nA=1\n[P]\nK=v\n");
    QTest::newRow("CRLF kept for new lines")
        << QByteArray("[Q]\r\nA=1\r\n") << QByteArray("Q") << QByteArray("K") << QByteArray("v")
        << QByteArray("[Q]\r\nA=1\r\nK=v\r\n");
    QTest::newRow("CRLF kept on a replaced line")
        << QByteArray("[Q]\r\nK=1\r\nZ=2\r\n") << QByteArray("Q") << QByteArray("K")
        << QByteArray("22") << QByteArray("[Q]\r\nK=22\r\nZ=2\r\n");
    QTest::newRow("CR-only file with byte-order mark")
        << QByteArray("\xEF\xBB\xBF[Q]\rA=1\r") << QByteArray("P") << QByteArray("K")
        << QByteArray("v") << QByteArray("\xEF\xBB\xBF[Q]\rA=1\r[P]\rK=v\r");
    QTest::newRow("only a byte-order mark")
        << QByteArray("\xEF\xBB\xBF") << QByteArray("P") << QByteArray("K") << QByteArray("v")
        << QByteArray("\xEF\xBB\xBF[P]\nK=v\n");
    QTest::newRow("duplicate section: the first is written, the later left alone")
        << QByteArray("[P]\nK=1\n[P]\nK=2\n") << QByteArray("P") << QByteArray("K")
        << QByteArray("9") << QByteArray("[P]\nK=9\n[P]\nK=2\n");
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
    QCOMPARE(IniText::Read(written, section, key).value_or("<missing>"), value);
}

void TestIniText::writeTwiceIsWriteOnce()
{
    const QByteArray file("; c\r\n[A]\r\nX=1\r\n\r\n[B]\r\n");
    const QByteArray once = IniText::Write(file, "B", "Y", "2");
    QCOMPARE(IniText::Write(once, "B", "Y", "2"), once);
    const QByteArray other = IniText::Write(once, "C", "Z", "3");
    QCOMPARE(IniText::Write(other, "C", "Z", "3"), other);
}

QTEST_APPLESS_MAIN(TestIniText)
#include "tst_initext.moc"
