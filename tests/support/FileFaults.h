// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QStringList>

// Ways to make a configuration folder refuse writes, for the tests that check
// what a refused save leaves behind. They need root.
namespace FileFaults {

// Sets or clears the immutable flag (chattr +i) on a file or folder.
bool SetImmutable(const QString& path, bool on);

// Fills the file system holding folder (with "filler") until a write fails for want of space.
bool FillDisk(const QString& folder);

// Every name in the folder, hidden ones too, sorted.
QStringList Entries(const QString& folder);

// Moves this process into a mount namespace of its own, so its mounts are seen by
// nothing else on the machine. Prints why and returns false when it cannot.
bool EnterPrivateMountNamespace();

} // namespace FileFaults
