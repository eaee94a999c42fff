// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTest>

#include <initializer_list>
#include <utility>

// The key lines a save writes, as it writes them from the default record with the
// window in its normal state at the default bounds, in its order: taken from the
// settings' one table of keys, so a new key reaches every expected file at once.
// A test sets the values it expects in place of the defaults and picks the line
// end.
class SavedKeys
{
public:
    explicit SavedKeys(QByteArray eol = "\n");

    // This value in place of the key's default (the key named as the table names it).
    SavedKeys& set(const char* key, const QByteArray& value);
    // The same keys with another line end.
    SavedKeys withEol(const QByteArray& eol) const;

    // "Key=value" and the line end.
    QByteArray line(const char* key) const;
    // The section's key lines in order, leaving out the keys named: those a file
    // already held, which a save rewrites where they stand.
    QByteArray lines(const char* section, std::initializer_list<const char*> except = {}) const;
    // The key's line and the lines after it in its section, but for those named.
    QByteArray linesFrom(const char* key, std::initializer_list<const char*> except = {}) const;
    // The section's key lines as a save writes them into a section that held these
    // keys in this order and nothing else: those where they stood, then the others.
    QByteArray linesInto(const char* section, std::initializer_list<const char*> held) const;
    // The section's header line, then its key lines.
    QByteArray block(const char* section) const;
    // What one save writes into a file it makes: every section's block.
    QByteArray file() const;

private:
    struct Key
    {
        QString section, name;
        QByteArray value;
    };
    const Key& find(const char* name) const;

    QByteArray eol_;
    QList<Key> keys_;
};

// Where a saved file first differs from the file expected: the line's number and
// both lines, their line ends and any byte that does not print escaped, or the
// end of the file that ends first. Empty when the two are equal.
QByteArray FirstDifference(const QByteArray& actual, const QByteArray& expected);

// A saved file compared with the one expected, failing with the first line that
// differs rather than the start of both files cut short.
#define TOLVO_COMPARE_SAVED_FILE(actual, expected)                                                 \
    do {                                                                                           \
        const QByteArray difference_ = FirstDifference((actual), (expected));                      \
        if (!difference_.isEmpty())                                                                \
            QFAIL(difference_.constData());                                                        \
    } while (false)
