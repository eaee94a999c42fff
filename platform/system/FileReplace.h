// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>

// The POSIX file code under the settings file: reading a file that may be no
// regular file at all, and replacing one whole, safely, under an advisory lock.
// Why the file code failed, one warning per failure with the step, the path and
// the system's reason; nothing is logged when all goes well.
Q_DECLARE_LOGGING_CATEGORY(lcTolvoFile)

namespace FileIO {

// The longest a replace waits for the lock that another process holds.
inline constexpr std::chrono::milliseconds LockWait{2000};

// The largest file read or replaced, far above any real settings file: a larger
// one is neither read into memory nor rewritten.
inline constexpr qint64 MaxFileSize = 64 * 1024 * 1024;

// Paths are the bytes the system calls get, not text: a folder's name need not be
// UTF-8.

// The bytes of a regular file; nothing when it is missing, not regular, unreadable,
// larger than MaxFileSize or more than memory holds. Never blocks, not even on a FIFO.
std::optional<QByteArray> ReadRegularFile(const QByteArray& path);

// Thrown by a replace's change to refuse the file it was given, with the reason
// that the replace logs: the file stays as it was.
class Refused : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Replaces the file at path (following a symbolic link to its target, which may
// not exist yet) with change(old contents), holding an advisory lock on
// "<name>.lock" in path's own folder meanwhile. The new contents go to a hidden
// temporary file beside the target first, ".<name>.tolvo-save-XXXXXX.tmp", synced
// and renamed over the target with the old file's mode, owner and group (those the
// process may set); then the target's folder is synced, so that the rename survives
// a power cut. The temporary file is locked (flock) until its rename, and one found
// unlocked, left by a copy killed midway, is removed by the next replace. Creates
// path's folder when needed.
// The disk work runs on a thread of its own; the calling thread waits for it in its
// event loop (without user input) when it is the application's, so that the window
// keeps drawing and its timers keep firing.
// False, with the old file untouched and no temporary file left, when anything
// fails: the target is no regular file, larger than MaxFileSize, read-only (no write
// bit at all, even for root) or not writable by the effective user; the lock is not
// had within LockWait; change throws (Refused gives its reason to the log); the new
// contents are larger than MaxFileSize; memory runs out.
bool ReplaceFile(const QByteArray& path,
                 const std::function<QByteArray(const QByteArray&)>& change);

// The same, waiting no longer than within in all (the lock's wait included). A
// replace not finished by then is given up and false returned; it leaves the old
// file whole unless its rename had already begun.
bool ReplaceFileWithin(const QByteArray& path,
                       const std::function<QByteArray(const QByteArray&)>& change,
                       std::chrono::milliseconds within);

} // namespace FileIO
