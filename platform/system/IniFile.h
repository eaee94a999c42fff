// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/values/IniText.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <optional>
#include <vector>

// A profile (INI) file opened by path for each read or write and released at once,
// or read once for all reads after TakeSnapshot. The path is the bytes the system
// calls get, whatever their encoding. Each reading or replacing of the file parses
// it once, however many keys it reads or writes.
// Text is UTF-8, or the file's own UTF-16 with its byte-order mark; a value that is
// not valid UTF-8 is read as Windows-1252. A write of the value that a read gives
// leaves its bytes as they are. A file marked as another encoding (UTF-32...)
// reads as the defaults and is never rewritten: every write of it fails.
// Reads never fail: a missing file, section, key or a file that is not a regular
// one gives the default. Each write replaces the whole file safely (FileReplace.h:
// a temporary file, flushed, renamed over the old one, under an advisory lock) and
// reports failure with false, leaving the old file whole.
class TIniFile
{
public:
    explicit TIniFile(QByteArray path) : path_(std::move(path)) {}

    const QByteArray& Path() const { return path_; }

    // Reads the file once, now: from then on every read of this object takes its
    // value from those bytes (the defaults when there was no regular file), so a
    // save by another copy between two reads is seen wholly or not at all. Writes
    // still go to the file and are not seen by these reads.
    void TakeSnapshot();

    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    int ReadInteger(const QString& section, const QString& key, int def) const;
    bool ReadBool(const QString& section, const QString& key, bool def) const;

    [[nodiscard]] bool WriteString(const QString& section, const QString& key,
                                   const QString& value);
    [[nodiscard]] bool WriteInteger(const QString& section, const QString& key, int value);
    [[nodiscard]] bool WriteBool(const QString& section, const QString& key, bool value);

    // From BeginUpdate on, writes are kept (a value with a line break is still
    // refused at once) and UpdateFile makes them all as one replacement of the
    // file: a crash, a kill or a second copy saving at the same moment sees the
    // file as it was before all of them or after all of them. Reads meanwhile
    // see the file, not the kept writes. UpdateFile without BeginUpdate does nothing.
    void BeginUpdate();
    [[nodiscard]] bool UpdateFile();
    // The same, waiting for the file no longer than within in all (FileIO::ReplaceFileWithin).
    [[nodiscard]] bool UpdateFile(std::chrono::milliseconds within);

    // Longest text a read returns, in characters.
    static constexpr int MaxValueLength = 1023;

private:
    bool updateFile(std::optional<std::chrono::milliseconds> within);
    std::optional<QByteArray> readRaw(const QString& section, const QString& key) const;

    struct KeptWrite
    {
        QByteArray section, key;
        QString value;
    };
    static QByteArray withWrites(const QByteArray& old, const std::vector<KeptWrite>& writes);

    // The file the reads use once TakeSnapshot has run: nothing inside when
    // there was no regular file to read.
    struct Snapshot
    {
        std::optional<IniText::TDocument> file;
    };

    QByteArray path_;
    std::optional<Snapshot> snapshot_;
    std::optional<std::vector<KeptWrite>> kept_;
};
