// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/FileFaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace FileFaults {

namespace {

// Makes a folder refuse writes and later undoes it, by kernel means or by rules written for a
// preloaded library. A Refusal asks needsInjector which way applies, then fills the disk, binds
// the folder read-only or sets the immutable flag, or else hands a rule to the Injector. The flag
// below is set by enterPrivateMountNamespace, and until then a read-only Refusal goes to the
// Injector. lift, which the destructor also runs, undoes whichever means was taken.
bool privateMounts = false;

bool writeProcFile(const char* path, const QByteArray& text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The kernel takes an ID map in a single write, so a short write counts as failure instead of
    // being continued.
    const bool ok = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    ::close(fd);
    return ok;
}

// Whether the immutable flag can be set on this path here: root with the
// capability, on a file system that has the flag.
bool immutableWorks(const QString& path)
{
    // Tries it for real by setting the flag and clearing it again, so path ends without the flag
    // even if it had it before.
    if (!setImmutable(path, true))
        return false;
    return setImmutable(path, false);
}

} // namespace

bool setImmutable(const QString& path, bool on)
{
    // Read-only is enough for the flag calls, and an immutable file could not be opened for
    // writing to clear it. O_NONBLOCK keeps a FIFO from holding up the open.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    // Changes one bit and keeps the others as read. If the read failed, ok stops the made-up value
    // from being written.
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
}

bool fillDisk(const QString& folder)
{
    QFile f(folder + "/filler");
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray block(4096, 'x');
    // QFile buffers, so each block is flushed to meet the kernel's refusal here. Nothing but a
    // failure ends the loop, hence only a small file system should be filled.
    while (f.write(block) == block.size() && f.flush()) {
    }
    return f.error() != QFileDevice::NoError;
}

QStringList entries(const QString& folder)
{
    // System brings in sockets, FIFOs and broken links, which QDir would otherwise leave out.
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                               QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

bool enterPrivateMountNamespace()
{
    // Read before unshare: in a new user namespace with no mapping yet, both calls would give the
    // overflow ID.
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (uid == 0) {
        if (::unshare(CLONE_NEWNS) != 0) {
            std::fprintf(stderr, "no mount namespace of its own: %s\n", std::strerror(errno));
            return false;
        }
    } else {
        // Root inside a user namespace of its own, mapped to this user outside.
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            std::fprintf(stderr, "no user and mount namespace of its own: %s\n",
                         std::strerror(errno));
            return false;
        }
        // The order matters: an unprivileged process may write gid_map only after setgroups is
        // denied. Each map covers one ID, so user 1000 writes "0 1000 1", and 0 inside is 1000
        // outside.
        if (!writeProcFile("/proc/self/setgroups", "deny") ||
            !writeProcFile("/proc/self/uid_map", "0 " + QByteArray::number(uid) + " 1") ||
            !writeProcFile("/proc/self/gid_map", "0 " + QByteArray::number(gid) + " 1")) {
            std::fprintf(stderr, "no user namespace mapping: %s\n", std::strerror(errno));
            return false;
        }
    }
    // Where "/" is no mount point (a chroot), it cannot be made private, and a
    // mount made here would show on the rest of the machine: mount nothing then.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        std::fprintf(stderr, "mounts not private to this test (\"/\": %s)\n", std::strerror(errno));
        return false;
    }
    // Set only after every step has worked, so canMount stays false after each early return.
    privateMounts = true;
    return true;
}

bool canMount()
{
    return privateMounts;
}

Mount::Mount(const QString& target, const char* type, const char* options, unsigned long flags,
             const QString& source)
    : target_(QFile::encodeName(target))
{
    // A mount without a source, such as a tmpfs, uses its type as the source name. A bind mount
    // passes a null type and so has to name its source.
    const QByteArray src = source.isEmpty() ? QByteArray(type) : QFile::encodeName(source);
    ok_ = ::mount(src.constData(), target_.constData(), type, flags, options) == 0;
    if (!ok_)
        qWarning("mount %s: %s", target_.constData(), std::strerror(errno));
}

Mount::~Mount()
{
    unmount();
}

bool Mount::remountReadOnly()
{
    // The kernel ignores MS_RDONLY in the call that makes a bind mount, so it takes this second
    // one. MS_BIND limits the change to this mount, leaving the file system under it writable
    // elsewhere.
    return ok_ && ::mount(nullptr, target_.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                          nullptr) == 0;
}

bool Mount::unmount()
{
    if (!ok_)
        return true;
    // Cleared before the attempt, so the destructor does not unmount again after an explicit call.
    ok_ = false;
    // MNT_DETACH takes the mount out of the tree even while files on it are open.
    return ::umount2(target_.constData(), MNT_DETACH) == 0;
}

QString Injector::library()
{
    return QStringLiteral(TOLVO_FAULTSHIM);
}

bool Injector::inThisProcess()
{
    QFile maps("/proc/self/maps");
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    // Looks at what is really mapped, since LD_PRELOAD being set does not prove that the library
    // was loaded.
    return maps.readAll().contains(QFile::encodeName(library()));
}

namespace {

QByteArray withPreload(const QByteArray& old)
{
    const QByteArray lib = QFile::encodeName(Injector::library());
    return old.isEmpty() ? lib : lib + ' ' + old;
}

// The sanitizer's runtime would otherwise insist on being loaded first.
QByteArray withAsanOrder(const QByteArray& old)
{
    return old.isEmpty() ? QByteArray("verify_asan_link_order=0")
                         : old + ":verify_asan_link_order=0";
}

} // namespace

void Injector::preloadIntoThisProcess(char** argv)
{
    // This also ends the cycle: the program started by execv finds the library mapped and returns
    // here.
    if (inThisProcess() || !QFile::exists(library()))
        return;
    ::setenv("LD_PRELOAD", withPreload(qgetenv("LD_PRELOAD")).constData(), 1);
    ::setenv("ASAN_OPTIONS", withAsanOrder(qgetenv("ASAN_OPTIONS")).constData(), 1);
    ::execv("/proc/self/exe", argv);
    // Reached only when execv failed; the program then goes on without the library.
    std::perror("running again with the fault library");
}

// The control file does not exist until the first refuse, and dir_ removes its folder at the end.
Injector::Injector() : control_(dir_.path() + "/faults")
{
    if (inThisProcess())
        qputenv("TOLVO_FAULTS", QFile::encodeName(control_));
}

Injector::~Injector()
{
    clear();
    if (inThisProcess())
        qunsetenv("TOLVO_FAULTS");
}

void Injector::addTo(QProcessEnvironment& env) const
{
    env.insert("LD_PRELOAD", withPreload(env.value("LD_PRELOAD").toLocal8Bit()));
    env.insert("ASAN_OPTIONS", withAsanOrder(env.value("ASAN_OPTIONS").toLocal8Bit()));
    env.insert("TOLVO_FAULTS", control_);
}

bool Injector::refuse(const QString& rule, const QString& path)
{
    QFile old(control_);
    QByteArray rules = old.open(QIODevice::ReadOnly) ? old.readAll() : QByteArray();
    old.close();
    // Rules add up, one to a line, after those read back above. canonicalFilePath resolves links
    // and is empty for a missing path, so path must exist by now.
    rules += QFile::encodeName(rule + ' ' + QFileInfo(path).canonicalFilePath()) + '\n';
    // Replaced whole, so that a process reading it never sees half a line.
    QSaveFile f(control_);
    return f.open(QIODevice::WriteOnly) && f.write(rules) == rules.size() && f.flush() &&
           f.commit();
}

bool Injector::clear()
{
    // Drops every rule at once; having no control file counts as success.
    return !QFile::exists(control_) || QFile::remove(control_);
}

bool Refusal::needsInjector(Fault fault, const QString& folder, bool ownFileSystem)
{
    switch (fault) {
    case Fault::FullDisk:
        return !ownFileSystem;
    case Fault::ReadOnly:
        return !canMount();
    case Fault::ImmutableFile:
    case Fault::ImmutableFolder:
        // Both immutable faults are probed on the folder, which stands in for the file inside it.
        return !immutableWorks(folder);
    }
    return true;
}

Refusal::Refusal(Fault fault, const QString& folder, bool ownFileSystem, Injector& injector)
    : fault_(fault), folder_(folder), injector_(injector)
{
    const QString ini = folder + "/Tolvo.ini";
    if (!needsInjector(fault, folder, ownFileSystem)) {
        switch (fault) {
        case Fault::FullDisk:
            means_ = "its own small tmpfs, filled";
            ok_ = fillDisk(folder);
            break;
        case Fault::ReadOnly:
            means_ = "a read-only bind mount";
            // Binds the folder onto itself, giving it a mount of its own to turn read-only. If the
            // second step fails, ok_ is false and lift does nothing, but destroying readOnly_
            // still unmounts.
            readOnly_.emplace(folder, nullptr, nullptr, MS_BIND, folder);
            ok_ = readOnly_->remountReadOnly();
            break;
        case Fault::ImmutableFile:
            means_ = "the immutable flag on the file";
            ok_ = setImmutable(ini, true);
            break;
        case Fault::ImmutableFolder:
            means_ = "the immutable flag on the folder";
            ok_ = setImmutable(folder, true);
            break;
        }
        return;
    }
    if (!QFile::exists(Injector::library()))
        return; // no means at all: means() stays empty
    injected_ = true;
    switch (fault) {
    case Fault::FullDisk:
        means_ = "injected: writes fail with ENOSPC";
        ok_ = injector.refuse("full", folder);
        break;
    case Fault::ReadOnly:
        means_ = "injected: changes fail with EROFS";
        ok_ = injector.refuse("read-only", folder);
        break;
    case Fault::ImmutableFile:
        means_ = "injected: the file's changes fail with EPERM";
        ok_ = injector.refuse("immutable-file", ini);
        break;
    case Fault::ImmutableFolder:
        means_ = "injected: the folder's changes fail with EPERM";
        ok_ = injector.refuse("immutable-folder", folder);
        break;
    }
}

Refusal::~Refusal()
{
    lift();
}

bool Refusal::lift()
{
    // A fault that was never made, or is already lifted, leaves nothing to undo and counts as
    // success.
    if (lifted_ || !ok_)
        return true;
    lifted_ = true;
    // This clears the whole control file, so refusals sharing an injector end together. The
    // injector must outlive them.
    if (injected_)
        return injector_.clear();
    switch (fault_) {
    case Fault::FullDisk:
        return QFile::remove(folder_ + "/filler");
    case Fault::ReadOnly:
        return readOnly_->unmount();
    case Fault::ImmutableFile:
        return setImmutable(folder_ + "/Tolvo.ini", false);
    case Fault::ImmutableFolder:
        return setImmutable(folder_, false);
    }
    return false;
}

} // namespace FileFaults
