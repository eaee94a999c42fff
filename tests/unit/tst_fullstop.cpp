// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/widgets/Application.h"

#include <QtTest>

// Checks when AddFullStop puts a stop after a message. The expected texts follow the order of
// character codes and not grammar: a last character that sorts after the stop, code 46, gets one,
// and any other leaves the message as it is.
class TestFullStop : public QObject
{
    Q_OBJECT
private slots:
    void addFullStop_data();
    void addFullStop();
};

void TestFullStop::addFullStop_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << "Unable to write to Tolvo.ini"
                            << "Unable to write to Tolvo.ini.";
    QTest::newRow("quote") << "'clB' is not a valid integer value"
                           << "'clB' is not a valid integer value.";
    QTest::newRow("digit") << "code 5"
                           << "code 5.";
    // The colon has code 58, so it gets a stop although it is punctuation; so do the question
    // mark, 63, and the bracket, 93.
    QTest::newRow("colon sorts after the stop") << "a:"
                                                << "a:.";
    QTest::newRow("question mark") << "why?"
                                   << "why?.";
    QTest::newRow("bracket") << "[x]"
                             << "[x].";
    QTest::newRow("stop") << "done."
                          << "done.";
    // Code 33 sorts before the stop, as do the closing parenthesis, the hyphen and the space.
    QTest::newRow("exclamation") << "done!"
                                 << "done!";
    QTest::newRow("parenthesis") << "(x)"
                                 << "(x)";
    QTest::newRow("hyphen") << "x-"
                            << "x-";
    QTest::newRow("space") << "x "
                           << "x ";
    // There is no last character to look at, and no stop is added.
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("non-Latin letter") << u"ошибка"_qs << u"ошибка."_qs;
}

void TestFullStop::addFullStop()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(AddFullStop(message), shown);
}

QTEST_APPLESS_MAIN(TestFullStop)
#include "tst_fullstop.moc"
