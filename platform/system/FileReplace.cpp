// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/system/FileReplace.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

Q_LOGGING_CATEGORY(lcTolvoFile, "tolvo.file", QtInfoMsg)

namespace FileIO {
namespace {

// Logs why a step of the file code failed, from errno, and gives false; errno is kept.
bool failed(const char* step, const QByteArray& path)
{
    const int error = errno;
    qCWarning(lcTolvoFile, "%s failed for %s: %s", step, path.constData(), std::strerror(error));
    errno = error;
    return false;
}

// The same for a failure that errno does not describe.
bool failed(const char* step, const QByteArray& path, const char* reason)
{
    qCWarning(lcTolvoFile, "%s failed for %s: %s", step, path.constData(), reason);
    return false;
}

class Fd
{
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

bool readAll(int fd, QByteArray& out)
{
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        out.append(buf, n);
    }
}

bool writeAll(int fd, const QByteArray& data)
{
    const char* p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// The path the write must replace: a symbolic link's final target.
std::optional<QByteArray> writeTarget(const QByteArray& path)
{
    struct stat st;
    if (::lstat(path.constData(), &st) != 0) {
        if (errno == ENOENT)
            return path;
        failed("lstat", path);
        return std::nullopt;
    }
    if (!S_ISLNK(st.st_mode))
        return path;
    char* real = ::realpath(path.constData(), nullptr);
    if (!real) {
        failed("realpath", path);
        return std::nullopt;
    }
    QByteArray target(real);
    std::free(real);
    return target;
}

QByteArray folderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : path.left(qMax<qsizetype>(slash, 1));
}

// Makes folder and the parents it lacks, as mkdir -p does.
bool makeFolder(const QByteArray& folder)
{
    struct stat st;
    if (::stat(folder.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return true;
        errno = ENOTDIR;
        return false;
    }
    if (errno != ENOENT)
        return false;
    const QByteArray parent = folderOf(folder);
    if (parent != folder && !makeFolder(parent))
        return false;
    if (::mkdir(folder.constData(), 0777) == 0)
        return true;
    // Another process may have made it meanwhile.
    const int error = errno;
    if (error == EEXIST && ::stat(folder.constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return true;
    errno = error;
    return false;
}

bool isTempChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// A replace's temporary file for "<folder>/<name>" is
// "<folder>/.<name>.tolvo-save-XXXXXX.tmp": beside the target, so that the rename
// is atomic, and hidden under a name that no one gives a file of their own, so that
// clearing leftovers never takes a user's file.
constexpr QByteArrayView TempInfix = ".tolvo-save-";
constexpr QByteArrayView TempSuffix = ".tmp";
constexpr qsizetype TempRandomLength = 6;

QByteArray tempPrefix(const QByteArray& target)
{
    return '.' + target.mid(target.lastIndexOf('/') + 1) + TempInfix.toByteArray();
}

// Whether name is the form of a temporary file of target, random part included.
bool isTempName(QByteArrayView name, const QByteArray& prefix)
{
    if (name.size() != prefix.size() + TempRandomLength + TempSuffix.size() ||
        !name.startsWith(prefix) || !name.endsWith(TempSuffix))
        return false;
    const QByteArrayView x = name.sliced(prefix.size(), TempRandomLength);
    return std::all_of(x.begin(), x.end(), isTempChar);
}

// Removes temporary files that a replace of target left when it was killed before
// its rename. Called with the lock held: a replace holds it for as long as its
// temporary file exists, so any such file found now belongs to no running copy.
void removeStaleTemps(const QByteArray& target)
{
    const QByteArray folder = folderOf(target);
    const QByteArray prefix = tempPrefix(target);
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return;
    std::vector<QByteArray> stale;
    while (const dirent* e = ::readdir(dir)) {
        const QByteArrayView name(e->d_name);
        if (isTempName(name, prefix))
            stale.push_back(folder + '/' + name.toByteArray());
    }
    ::closedir(dir);
    for (const QByteArray& path : stale) {
        struct stat st;
        if (::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::unlink(path.constData()) != 0)
            qCDebug(lcTolvoFile, "unlink of a leftover failed for %s: %s", path.constData(),
                    std::strerror(errno));
    }
}

// Puts the rename itself on disk: until the folder is synced, a power cut may
// bring back the old file. By now the new file has replaced the old one and
// nothing can undo that, so a folder that cannot be synced fails nothing.
void syncFolder(const QByteArray& target)
{
    const QByteArray folder = folderOf(target);
    Fd dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0 || ::fsync(dir.get()) != 0)
        qCDebug(lcTolvoFile, "fsync of the folder failed for %s: %s", folder.constData(),
                std::strerror(errno));
}

// Takes the advisory lock on fd (the file at path), waiting at most wait for
// another holder to let go: a stuck process holding it must not freeze the clock.
// flock has no timed wait, and polling would let a copy that saves over and over
// starve another, so the wait is a blocking flock in the kernel's queue, on a
// thread of its own, which this thread gives up on after wait. The thread locks a
// duplicate of fd, which shares its lock; given up on, it lets the lock go as
// soon as it has it.
bool lockWithin(int fd, const QByteArray& path, std::chrono::milliseconds wait)
{
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno == EWOULDBLOCK)
            break;
        if (errno != EINTR)
            return failed("flock", path);
    }

    struct Waiter
    {
        std::mutex mutex;
        std::condition_variable done;
        enum
        {
            Waiting,
            Had,
            Failed,
            GivenUp
        } state = Waiting;
        int error = 0;
    };
    const auto shared = std::make_shared<Waiter>();
    const int duplicate = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (duplicate < 0)
        return failed("fcntl", path);
    const auto waitForLock = [shared, duplicate] {
        int result;
        while ((result = ::flock(duplicate, LOCK_EX)) != 0 && errno == EINTR) {
        }
        const int error = errno;
        {
            const std::lock_guard<std::mutex> hold(shared->mutex);
            if (shared->state == Waiter::GivenUp) {
                if (result == 0)
                    (void)::flock(duplicate, LOCK_UN);
            } else {
                shared->state = result == 0 ? Waiter::Had : Waiter::Failed;
                shared->error = error;
            }
        }
        ::close(duplicate);
        shared->done.notify_one();
    };
    try {
        std::thread(waitForLock).detach();
    } catch (const std::system_error& e) {
        ::close(duplicate);
        return failed("thread", path, e.what());
    }

    std::unique_lock<std::mutex> hold(shared->mutex);
    if (!shared->done.wait_for(hold, wait, [&] { return shared->state != Waiter::Waiting; })) {
        shared->state = Waiter::GivenUp;
        const QByteArray reason = "still held by another process after " +
                                  QByteArray::number(qint64(wait.count())) + " ms";
        return failed("flock", path, reason.constData());
    }
    if (shared->state == Waiter::Failed) {
        errno = shared->error;
        return failed("flock", path);
    }
    return true;
}

} // namespace

std::optional<QByteArray> ReadRegularFile(const QByteArray& path)
{
    // A missing file is no failure: it reads as nothing, silently.
    const QByteArray& name = path;
    Fd fd(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno != ENOENT)
            failed("open", name);
        return std::nullopt;
    }
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) {
        failed("fstat", name);
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        failed("read", name, "not a regular file");
        return std::nullopt;
    }
    QByteArray data;
    data.reserve(qsizetype(st.st_size));
    if (!readAll(fd.get(), data)) {
        failed("read", name);
        return std::nullopt;
    }
    return data;
}

bool ReplaceFile(const QByteArray& path, const std::function<QByteArray(const QByteArray&)>& change)
{
    const QByteArray folder = folderOf(path);
    if (!makeFolder(folder))
        return failed("mkdir", folder);
    const std::optional<QByteArray> target = writeTarget(path);
    if (!target)
        return false;

    const QByteArray lockPath = *target + ".lock";
    Fd lock(::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (lock.get() < 0)
        return failed("open", lockPath);
    if (!lockWithin(lock.get(), lockPath, LockWait))
        return false;

    removeStaleTemps(*target);

    QByteArray old;
    mode_t mode = 0666;
    {
        Fd in(::open(target->constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        if (in.get() >= 0) {
            struct stat st;
            if (::fstat(in.get(), &st) != 0)
                return failed("fstat", *target);
            if (!S_ISREG(st.st_mode))
                return failed("read", *target, "not a regular file");
            if (!readAll(in.get(), old))
                return failed("read", *target);
            mode = st.st_mode & 07777;
        } else if (errno != ENOENT) {
            return failed("open", *target);
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode &= ~mask;
        }
    }
    const QByteArray contents = change(old);

    QByteArray temp = folderOf(*target) + '/' + tempPrefix(*target) +
                      QByteArray(TempRandomLength, 'X') + TempSuffix.toByteArray();
    Fd out(::mkostemps(temp.data(), int(TempSuffix.size()), O_CLOEXEC));
    if (out.get() < 0)
        return failed("create", temp);
    // A failure from here on takes the temporary file away again.
    const auto abandon = [&](const char* step, const QByteArray& what) {
        failed(step, what);
        if (::unlink(temp.constData()) != 0)
            failed("unlink", temp);
        return false;
    };
    if (!writeAll(out.get(), contents))
        return abandon("write", temp);
    if (::fchmod(out.get(), mode) != 0)
        return abandon("fchmod", temp);
    if (::fsync(out.get()) != 0)
        return abandon("fsync", temp);
    if (::close(out.release()) != 0)
        return abandon("close", temp);
    if (::rename(temp.constData(), target->constData()) != 0)
        return abandon("rename", temp + " to " + *target);
    syncFolder(*target);
    return true;
}

} // namespace FileIO
