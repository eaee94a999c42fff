// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

// Ways to make a configuration folder refuse writes, for the tests that check
// what a refused save leaves behind. Each fault is made by the kernel where this
// process may do so (a small tmpfs or a read-only bind mount in a mount namespace
// of its own, the immutable flag), else by a preloaded library that fails the same
// system calls with the same error (FaultShim.cpp); it needs no privilege.
namespace FileFaults {

enum class Fault
{
    FullDisk,
    ImmutableFile,
    ImmutableFolder,
    ReadOnly
};

// Sets or clears the immutable flag (chattr +i) on a file or folder.
bool setImmutable(const QString& path, bool on);

// Fills the file system holding folder (with "filler") until a write fails for want of space.
bool fillDisk(const QString& folder);

// Every name in the folder, hidden ones too, sorted.
QStringList entries(const QString& folder);

// Moves this process into a mount namespace of its own, so its mounts are seen by
// nothing else on the machine: as root a plain one, as another user one inside a
// user namespace of its own (where the kernel allows that). Must run before any
// thread starts. Prints why and returns false when there is none to be had; the
// process then mounts nothing.
bool enterPrivateMountNamespace();
// Whether the call above succeeded.
bool canMount();

// Mounts a file system of type on target for the scope, or binds source there.
class Mount
{
public:
    Mount(const QString& target, const char* type, const char* options, unsigned long flags = 0,
          const QString& source = {});
    ~Mount();
    Mount(const Mount&) = delete;
    Mount& operator=(const Mount&) = delete;
    bool ok() const { return ok_; }
    bool remountReadOnly();
    bool unmount();

private:
    QByteArray target_;
    bool ok_ = false;
};

// The rules that the preloaded library reads: a control file of its own.
class Injector
{
public:
    Injector();
    ~Injector();
    // The library, and whether this process has it loaded.
    static QString library();
    static bool inThisProcess();
    // Runs this program again with the library preloaded, unless it is already;
    // call first thing in main().
    static void preloadIntoThisProcess(char** argv);
    // What a child process needs in its environment to have the library.
    void addTo(QProcessEnvironment& env) const;
    bool refuse(const QString& rule, const QString& path);
    bool clear();

private:
    QTemporaryDir dir_;
    QString control_;
};

// One fault on a folder that holds Tolvo.ini, made by the first means that works
// here, for the scope. ownFileSystem says that the folder is a small tmpfs of the
// test's own, which may be filled. An injected fault reaches this process when it
// has the library, and a child started with the injector's environment, before or
// after the fault is made: the library reads its rules at each call.
class Refusal
{
public:
    Refusal(Fault fault, const QString& folder, bool ownFileSystem, Injector& injector);
    ~Refusal();
    Refusal(const Refusal&) = delete;
    Refusal& operator=(const Refusal&) = delete;
    // Whether the fault will be injected rather than made by the kernel.
    static bool needsInjector(Fault fault, const QString& folder, bool ownFileSystem);
    bool ok() const { return ok_; }
    QString means() const { return means_; }
    bool lift();

private:
    Fault fault_;
    QString folder_;
    Injector& injector_;
    bool injected_ = false;
    bool ok_ = false;
    bool lifted_ = false;
    QString means_;
    std::optional<Mount> readOnly_;
};

} // namespace FileFaults
