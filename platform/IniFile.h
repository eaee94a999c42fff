// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

// A profile (INI) file opened by path for each read or write and released at once,
// or read once for all reads after TakeSnapshot.
// Reads never fail: a missing file, section, key or a file that is not a regular
// one gives the default. Each write replaces the whole file safely (temporary file,
// flushed, renamed over the old one, under an advisory lock) and reports failure
// with false, leaving the old file whole.
class TIniFile
{
public:
    explicit TIniFile(QString path) : path_(std::move(path)) {}

    const QString& path() const { return path_; }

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

    // Longest text a read returns, in characters.
    static constexpr int MaxValueLength = 1023;

private:
    std::optional<QByteArray> readRaw(const QString& section, const QString& key) const;

    struct KeptWrite
    {
        QByteArray section, key, value;
    };

    // The bytes the reads use once TakeSnapshot has run: nothing inside when
    // there was no regular file to read.
    struct Snapshot
    {
        std::optional<QByteArray> file;
    };

    QString path_;
    std::optional<Snapshot> snapshot_;
    std::optional<std::vector<KeptWrite>> kept_;
};

namespace FileIO {

// The longest a replace waits for the lock that another process holds.
inline constexpr std::chrono::milliseconds LockWait{2000};

// The bytes of a regular file; nothing when it is missing, not regular or unreadable.
// Never blocks, not even on a FIFO.
std::optional<QByteArray> readRegularFile(const QString& path);

// Replaces the file at path (following a symbolic link to its target) with
// change(old contents), holding an advisory lock on "<target>.lock" meanwhile.
// The new contents go to a hidden temporary file beside the target first,
// ".<name>.tolvo-save-XXXXXX.tmp", synced and renamed over the target; then the
// target's folder is synced, so that the rename survives a power cut. A temporary
// file left by a copy killed midway is removed by the next replace. Creates the
// folder when needed.
// False, with the old file untouched and no temporary file left, when anything
// fails, and when the lock is not had within LockWait.
bool replaceFile(const QString& path, const std::function<QByteArray(const QByteArray&)>& change);

} // namespace FileIO
