// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

// The POSIX file code under the settings file: reading a file that may be no
// regular file at all, and replacing one whole, safely, under an advisory lock.
// Why the file code failed, one warning per failure with the step, the path and
// the system's reason; nothing is logged when all goes well.
Q_DECLARE_LOGGING_CATEGORY(lcTolvoFile)

namespace FileIO {

// The longest a replace waits for the lock that another process holds.
inline constexpr std::chrono::milliseconds LockWait{2000};

// Paths are the bytes the system calls get, not text: a folder's name need not be
// UTF-8.

// The bytes of a regular file; nothing when it is missing, not regular or unreadable.
// Never blocks, not even on a FIFO.
std::optional<QByteArray> ReadRegularFile(const QByteArray& path);

// Replaces the file at path (following a symbolic link to its target) with
// change(old contents), holding an advisory lock on "<target>.lock" meanwhile.
// The new contents go to a hidden temporary file beside the target first,
// ".<name>.tolvo-save-XXXXXX.tmp", synced and renamed over the target; then the
// target's folder is synced, so that the rename survives a power cut. A temporary
// file left by a copy killed midway is removed by the next replace. Creates the
// folder when needed.
// False, with the old file untouched and no temporary file left, when anything
// fails, and when the lock is not had within LockWait.
bool ReplaceFile(const QByteArray& path,
                 const std::function<QByteArray(const QByteArray&)>& change);

} // namespace FileIO
