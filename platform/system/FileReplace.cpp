// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/system/FileReplace.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <pthread.h>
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

// Reads a regular file of about size bytes to its end, failing (errno EFBIG) past
// MaxFileSize: the file may grow while it is read. A read that returns less than
// it asked for ends it when the file holds no more than has been read, so a file
// read whole takes one read and a slow disk is waited for once; a short read in
// the middle (a network or FUSE file system, a signal) reads on.
bool readAll(int fd, QByteArray& out, qint64 size)
{
    qsizetype ask = qsizetype(qBound<qint64>(4096, size + 1, MaxFileSize + 1));
    for (;;) {
        const qsizetype at = out.size();
        ask = qMin<qsizetype>(ask, qsizetype(MaxFileSize + 1) - at);
        out.resize(at + ask);
        const ssize_t n = ::read(fd, out.data() + at, size_t(ask));
        out.resize(at + qMax<ssize_t>(n, 0));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (out.size() > MaxFileSize) {
            errno = EFBIG;
            return false;
        }
        if (n == 0)
            return true;
        if (n < ask) {
            struct stat st;
            if (::fstat(fd, &st) == 0 && out.size() >= st.st_size)
                return true;
        }
        ask = 65536;
    }
}

// A write refused for the file-size limit also raises SIGXFSZ at the thread
// that wrote (blocked on the file thread): take it, so that it is not left pending.
void takeFileSizeSignal()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGXFSZ);
    const timespec now{0, 0};
    while (::sigtimedwait(&set, nullptr, &now) == SIGXFSZ) {
    }
}

// Writes all of data. A write that takes nothing (a FUSE file system may answer
// so) fails with EIO rather than being tried for ever.
bool writeAll(int fd, const QByteArray& data)
{
    const char* p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EFBIG) {
                takeFileSizeSignal();
                errno = EFBIG;
            }
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

QByteArray nameOf(const QByteArray& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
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
// its rename. A running replace holds a lock on its temporary file until the rename
// is done (the kernel lets go of it when the writer dies), so a file found locked is
// another copy's save under way: one that took another lock file (the lock file was
// removed meanwhile, or it reached the target through a link) or another folder's.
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
        const Fd fd(::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st, now;
        if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (::flock(fd.get(), LOCK_SH | LOCK_NB) != 0)
            continue;
        // Still the file that was found unlocked, not one renamed there since.
        if (::lstat(path.constData(), &now) != 0 || now.st_ino != st.st_ino ||
            now.st_dev != st.st_dev)
            continue;
        if (::unlink(path.constData()) != 0)
            qCDebug(lcTolvoFile, "unlink of a leftover failed for %s: %s", path.constData(),
                    std::strerror(errno));
    }
}

// Makes the temporary file for target (temp holds its name's pattern and gets its
// name) and takes its lock, which it keeps until the descriptor is closed. Another
// copy's cleanup may find the new file between its making and its lock, and remove
// it; then a fresh one is made, never waiting on that copy.
int makeTemp(QByteArray& temp)
{
    const QByteArray pattern = temp;
    const auto removeAndFail = [&] {
        const int error = errno;
        ::unlink(temp.constData());
        errno = error;
        return -1;
    };
    for (int tries = 0;; ++tries) {
        temp = pattern;
        Fd fd(::mkostemps(temp.data(), int(TempSuffix.size()), O_CLOEXEC));
        if (fd.get() < 0)
            return -1;
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
            struct stat st;
            if (::fstat(fd.get(), &st) != 0)
                return removeAndFail();
            if (st.st_nlink > 0)
                return fd.release();
            // Removed by the cleanup before the lock was had.
        } else if (errno == EWOULDBLOCK) {
            // The cleanup looks at it at this moment.
            ::unlink(temp.constData());
        } else {
            return removeAndFail();
        }
        if (tries == 8) {
            errno = EAGAIN;
            return -1;
        }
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

QByteArray joinPath(const QByteArray& folder, const QByteArray& name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

// The final target of the symbolic link at path, which need not exist yet: a link
// into a dotfiles folder before the first save. Its folder must exist, so that
// nothing is made anywhere but in a folder the user chose.
std::optional<QByteArray> linkTarget(const QByteArray& path)
{
    if (char* real = ::realpath(path.constData(), nullptr)) {
        QByteArray target(real);
        std::free(real);
        return target;
    }
    if (errno != ENOENT) {
        failed("realpath", path);
        return std::nullopt;
    }
    // A dangling link: followed one link at a time, as the kernel follows them.
    QByteArray at = path;
    for (int hops = 0; hops < 40; ++hops) {
        char buf[PATH_MAX];
        const ssize_t n = ::readlink(at.constData(), buf, sizeof buf);
        if (n < 0 || n == ssize_t(sizeof buf)) {
            if (n >= 0)
                errno = ENAMETOOLONG;
            failed("readlink", at);
            return std::nullopt;
        }
        QByteArray next(buf, n);
        if (!next.startsWith('/'))
            next = joinPath(folderOf(at), next);
        struct stat st;
        if (::lstat(next.constData(), &st) == 0) {
            if (S_ISLNK(st.st_mode)) {
                at = next;
                continue;
            }
            // Made meanwhile by someone else.
            return linkTarget(next);
        }
        if (errno != ENOENT) {
            failed("lstat", next);
            return std::nullopt;
        }
        const QByteArray name = nameOf(next);
        if (name.isEmpty() || name == "." || name == "..") {
            errno = ENOENT;
            failed("realpath", path);
            return std::nullopt;
        }
        const QByteArray folder = folderOf(next);
        char* real = ::realpath(folder.constData(), nullptr);
        if (!real) {
            failed("realpath", path + " (" + folder + ")");
            return std::nullopt;
        }
        const QByteArray target = joinPath(QByteArray(real), name);
        std::free(real);
        return target;
    }
    errno = ELOOP;
    failed("realpath", path);
    return std::nullopt;
}

// The path a replace of path writes: path itself or a symbolic link's final
// target. Nothing, before anything is made, when that is there and no regular
// file: a folder, a FIFO, a socket, a device (a link to /dev/null).
std::optional<QByteArray> writeTarget(const QByteArray& path)
{
    QByteArray target = path;
    struct stat st;
    if (::lstat(path.constData(), &st) != 0) {
        if (errno == ENOENT)
            return path;
        failed("lstat", path);
        return std::nullopt;
    }
    if (S_ISLNK(st.st_mode)) {
        const std::optional<QByteArray> linked = linkTarget(path);
        if (!linked)
            return std::nullopt;
        target = *linked;
        if (::lstat(target.constData(), &st) != 0) {
            if (errno == ENOENT)
                return target;
            failed("lstat", target);
            return std::nullopt;
        }
    }
    if (!S_ISREG(st.st_mode)) {
        failed("write", target, "not a regular file");
        return std::nullopt;
    }
    return target;
}

// The lock file of a replace of path: "<name>.lock" in path's own folder, never
// beside a link's target elsewhere, and never followed through a link of its own.
QByteArray lockPathOf(const QByteArray& path)
{
    return joinPath(folderOf(path), nameOf(path) + ".lock");
}

// Opens the lock file, making it when missing. Read-only, which is all flock needs,
// and made under the umask (so 0644 as a rule): a lock file that root made, run
// with this user's HOME, stays one this user may open and lock. One that an older
// copy run as root left unreadable (0600) would refuse each of this user's saves
// for good; the folder is this user's (a replace needs to write into it anyway),
// so such a file is replaced by one of the user's own.
int openLock(const QByteArray& lockPath)
{
    for (bool retried = false;; retried = true) {
        Fd fd(::open(lockPath.constData(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                     0666));
        if (fd.get() < 0) {
            const int error = errno;
            if (error == EACCES && !retried && ::unlink(lockPath.constData()) == 0)
                continue;
            errno = error;
            if (error == ELOOP)
                failed("open", lockPath, "the lock file is a symbolic link");
            else
                failed("open", lockPath);
            return -1;
        }
        struct stat st;
        if (::fstat(fd.get(), &st) != 0) {
            failed("fstat", lockPath);
            return -1;
        }
        if (!S_ISREG(st.st_mode)) {
            failed("open", lockPath, "the lock file is not a regular file");
            return -1;
        }
        return fd.release();
    }
}

// The process's umask, read without changing it: umask() itself would change it
// for a moment under the window's thread, which may be making a file of its own.
mode_t currentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask);
            }
        }
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// The new file keeps the old one's owner and group where the process may set
// them: root saving a user's file leaves it the user's; a user may keep the
// group when they belong to it.
void keepOwner(int fd, const QByteArray& path, uid_t uid, gid_t gid)
{
    struct stat st;
    if (::fstat(fd, &st) != 0 || (st.st_uid == uid && st.st_gid == gid))
        return;
    if (::fchown(fd, uid, gid) == 0)
        return;
    if (st.st_gid != gid && ::fchown(fd, uid_t(-1), gid) == 0)
        return;
    qCDebug(lcTolvoFile, "fchown failed for %s: %s", path.constData(), std::strerror(errno));
}

// One replace, shared by the thread that asked for it and the file thread.
struct Job
{
    enum State
    {
        Queued,    // behind another replace on the file thread
        Preparing, // the folder, the target, the lock file
        Locking,   // waiting for another holder of the lock to let go
        Writing,   // the lock had: reading, changing, writing the temporary file
        Renaming,  // past the point of giving up
        Done
    };

    QByteArray path;
    const std::function<QByteArray(const QByteArray&)>* change = nullptr;

    std::mutex mutex;
    std::condition_variable changed;
    State state = Queued;
    std::chrono::steady_clock::time_point lockSince;
    bool givenUp = false;  // the caller has stopped waiting: do nothing more
    bool changing = false; // change runs; it is the caller's, so the caller waits for it
    bool ok = false;
    QEventLoop* loop = nullptr; // the caller's wait, woken at each step

    // Tells the caller; with mutex held.
    void wake()
    {
        changed.notify_all();
        if (loop)
            QMetaObject::invokeMethod(loop, &QEventLoop::quit, Qt::QueuedConnection);
    }
    // Moves on to state unless the caller has given up.
    bool enter(State next)
    {
        const std::lock_guard<std::mutex> hold(mutex);
        if (givenUp)
            return false;
        state = next;
        if (next == Locking)
            lockSince = std::chrono::steady_clock::now();
        wake();
        return true;
    }
};

// Takes the lock on fd, waiting as long as another holder keeps it: the caller
// bounds its own wait and gives the job up (Job::givenUp) when it is too long.
// The wait is a blocking flock in the kernel's queue, so that a copy that saves
// over and over cannot starve another as polling would let it.
bool takeLock(Job& job, int fd, const QByteArray& lockPath)
{
    for (bool waiting = false;;) {
        if (::flock(fd, waiting ? LOCK_EX : LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno == EWOULDBLOCK && !waiting) {
            if (!job.enter(Job::Locking))
                return false;
            waiting = true;
        } else if (errno != EINTR) {
            return failed("flock", lockPath);
        }
    }
}

bool replaceNow(Job& job)
{
    if (!job.enter(Job::Preparing))
        return false;
    const QByteArray& path = job.path;
    const QByteArray folder = folderOf(path);
    if (!makeFolder(folder))
        return failed("mkdir", folder);
    const std::optional<QByteArray> target = writeTarget(path);
    if (!target)
        return false;

    const QByteArray lockPath = lockPathOf(path);
    const Fd lock(openLock(lockPath));
    if (lock.get() < 0 || !takeLock(job, lock.get(), lockPath))
        return false;
    // Given up while waiting: the lock goes again with its descriptor.
    if (!job.enter(Job::Writing))
        return false;

    removeStaleTemps(*target);

    QByteArray old;
    mode_t mode = 0666;
    std::optional<std::pair<uid_t, gid_t>> owner;
    {
        // The target again, now under the lock, and not through a link made meanwhile.
        Fd in(::open(target->constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
        if (in.get() >= 0) {
            struct stat st;
            if (::fstat(in.get(), &st) != 0)
                return failed("fstat", *target);
            if (!S_ISREG(st.st_mode))
                return failed("write", *target, "not a regular file");
            // A file without any write bit is how a set-up is locked: refused for root too.
            if ((st.st_mode & 0222) == 0)
                return failed("write", *target, "the file is read-only");
            // The rename needs only the folder: the file's own permission is asked here.
            if (::faccessat(AT_FDCWD, target->constData(), W_OK, AT_EACCESS) != 0)
                return failed("write", *target);
            if (st.st_size > MaxFileSize)
                return failed("read", *target, "larger than the largest settings file read");
            try {
                if (!readAll(in.get(), old, st.st_size))
                    return failed("read", *target);
            } catch (const std::bad_alloc&) {
                return failed("read", *target, "out of memory");
            }
            mode = st.st_mode & 07777;
            owner.emplace(st.st_uid, st.st_gid);
        } else if (errno != ENOENT) {
            return failed("open", *target);
        } else {
            mode &= ~currentUmask();
        }
    }

    {
        const std::lock_guard<std::mutex> hold(job.mutex);
        if (job.givenUp)
            return false;
        job.changing = true;
    }
    QByteArray contents;
    QByteArray refusal;
    const char* changeFailure = nullptr;
    try {
        contents = (*job.change)(old);
    } catch (const std::bad_alloc&) {
        changeFailure = "out of memory";
    } catch (const Refused& e) {
        refusal = e.what();
        changeFailure = refusal.constData();
    } catch (const std::exception&) {
        changeFailure = "the new contents could not be made";
    }
    {
        const std::lock_guard<std::mutex> hold(job.mutex);
        job.changing = false;
        job.wake();
    }
    if (changeFailure)
        return failed("write", *target, changeFailure);
    old = QByteArray();

    // A save that would make a file too large to be read again would leave the
    // defaults at every start and refuse every later save.
    if (contents.size() > MaxFileSize)
        return failed("write", *target,
                      "the new file would be larger than the largest settings file read");

    QByteArray temp = joinPath(folderOf(*target), tempPrefix(*target)) +
                      QByteArray(TempRandomLength, 'X') + TempSuffix.toByteArray();
    Fd out(makeTemp(temp));
    if (out.get() < 0)
        return failed("create", temp);
    // The temporary file's lock, kept past the close below until the rename is done.
    const Fd held(::dup(out.get()));
    if (held.get() < 0) {
        failed("dup", temp);
        ::unlink(temp.constData());
        return false;
    }
    // A failure from here on takes the temporary file away again.
    const auto removeTemp = [&] {
        if (::unlink(temp.constData()) != 0)
            failed("unlink", temp);
        return false;
    };
    const auto abandon = [&](const char* step, const QByteArray& what) {
        failed(step, what);
        return removeTemp();
    };
    if (!writeAll(out.get(), contents))
        return abandon("write", temp);
    if (owner)
        keepOwner(out.get(), temp, owner->first, owner->second);
    if (::fchmod(out.get(), mode) != 0)
        return abandon("fchmod", temp);
    if (::fsync(out.get()) != 0)
        return abandon("fsync", temp);
    if (::close(out.release()) != 0)
        return abandon("close", temp);
    if (!job.enter(Job::Renaming))
        return removeTemp();
    if (::rename(temp.constData(), target->constData()) != 0)
        return abandon("rename", temp + " to " + *target);
    syncFolder(*target);
    return true;
}

// The one thread that does the replaces' disk work, in turn, started at the first.
// One thread: a lock held by another process for long keeps at most this one
// thread waiting in flock, however many saves are refused meanwhile.
class FileThread
{
public:
    bool post(const std::shared_ptr<Job>& job)
    {
        const std::lock_guard<std::mutex> hold(mutex_);
        if (!started_) {
            // Signals are for the window's thread; SIGXFSZ, raised by a write past the
            // file-size limit, must not end the program: blocked, the write fails with EFBIG.
            sigset_t all, old;
            sigfillset(&all);
            for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS})
                sigdelset(&all, fault);
            pthread_sigmask(SIG_SETMASK, &all, &old);
            try {
                std::thread([this] { run(); }).detach();
                started_ = true;
            } catch (const std::system_error& e) {
                qCWarning(lcTolvoFile, "thread failed: %s", e.what());
            }
            pthread_sigmask(SIG_SETMASK, &old, nullptr);
            if (!started_)
                return false;
        }
        jobs_.push_back(job);
        queued_.notify_one();
        return true;
    }

    // Where the replace now on this thread stands (Done when there is none): what
    // keeps a queued one waiting.
    Job::State runningState()
    {
        std::shared_ptr<Job> job;
        {
            const std::lock_guard<std::mutex> hold(mutex_);
            job = running_;
        }
        if (!job)
            return Job::Done;
        const std::lock_guard<std::mutex> hold(job->mutex);
        return job->state;
    }

private:
    void run()
    {
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock<std::mutex> hold(mutex_);
                queued_.wait(hold, [&] { return !jobs_.empty(); });
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            {
                const std::lock_guard<std::mutex> hold(mutex_);
                running_ = job;
            }
            const bool ok = replaceNow(*job);
            {
                const std::lock_guard<std::mutex> hold(mutex_);
                running_.reset();
            }
            const std::lock_guard<std::mutex> hold(job->mutex);
            job->ok = ok && !job->givenUp;
            job->state = Job::Done;
            job->wake();
        }
    }

    std::mutex mutex_;
    std::condition_variable queued_;
    std::deque<std::shared_ptr<Job>> jobs_;
    std::shared_ptr<Job> running_;
    bool started_ = false;
};

FileThread& fileThread()
{
    // Never destroyed: the thread may still wait in flock when the program ends.
    static FileThread* const thread = new FileThread;
    return *thread;
}

qint64 msOf(std::chrono::steady_clock::duration d)
{
    return std::chrono::ceil<std::chrono::milliseconds>(d).count();
}

// Waits for job, in the event loop when this is the application's thread, so that
// the window draws and its timers fire meanwhile; the user's input waits until the
// save is over. The lock is waited for at most LockWait, the rest as long as the
// disk takes, all of it at most within when given.
bool waitFor(Job& job, const QByteArray& lockPath, std::optional<std::chrono::milliseconds> within)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    std::optional<QEventLoop> loop;
    if (const QCoreApplication* app = QCoreApplication::instance();
        app && QThread::currentThread() == app->thread())
        loop.emplace();

    std::unique_lock<std::mutex> hold(job.mutex);
    job.loop = loop ? &*loop : nullptr;
    // The application ends meanwhile (the session's end saves from inside this wait
    // and then calls exit()): nothing waits on this save any more.
    bool ending = false;
    for (;;) {
        if (job.state == Job::Done) {
            job.loop = nullptr;
            return job.ok;
        }
        const bool forLock = job.state == Job::Queued || job.state == Job::Locking;
        std::optional<Clock::time_point> until;
        if (within)
            until = start + *within;
        if (forLock) {
            const Clock::time_point lockEnd =
                (job.state == Job::Queued ? start : job.lockSince) + LockWait;
            until = until ? std::min(*until, lockEnd) : lockEnd;
        }
        if (ending)
            until = start;
        const Clock::time_point now = Clock::now();
        if (until && now >= *until && !job.changing) {
            job.givenUp = true;
            job.loop = nullptr;
            const Job::State state = job.state;
            hold.unlock();
            if (ending)
                return failed("replace", job.path, "given up: the program is ending");
            if (forLock) {
                const QByteArray waited = QByteArray::number(msOf(now - start)) + " ms";
                QByteArray reason = "still held by another process after " + waited;
                // Queued, this save never reached the lock: this clock's own earlier
                // save keeps the file thread, past the lock or still waiting for it.
                if (state == Job::Queued) {
                    const Job::State earlier = fileThread().runningState();
                    if (earlier == Job::Queued || earlier == Job::Locking)
                        reason += ", for which this clock's own earlier save still waits";
                    else
                        reason = "still held by this clock's own earlier save after " + waited;
                }
                return failed("flock", lockPath, reason.constData());
            }
            const QByteArray reason = "not done within " + QByteArray::number(msOf(now - start)) +
                                      " ms" +
                                      (state == Job::Renaming ? ", the rename under way" : "");
            return failed("replace", job.path, reason.constData());
        }
        const bool timed = until && !job.changing;
        if (loop) {
            hold.unlock();
            if (timed)
                QTimer::singleShot(std::chrono::milliseconds(msOf(*until - now)), &*loop,
                                   &QEventLoop::quit);
            const int ran = loop->exec(QEventLoop::ExcludeUserInputEvents);
            hold.lock();
            if (ran < 0) {
                // Every event loop of this thread returns at once from now on: the
                // rest is waited for without one, and only while the change runs.
                job.loop = nullptr;
                loop.reset();
                ending = true;
            }
        } else if (timed) {
            job.changed.wait_until(hold, *until);
        } else {
            job.changed.wait(hold);
        }
    }
}

bool replace(const QByteArray& path, const std::function<QByteArray(const QByteArray&)>& change,
             std::optional<std::chrono::milliseconds> within)
{
    const auto job = std::make_shared<Job>();
    job->path = path;
    job->change = &change;
    if (!fileThread().post(job))
        return failed("replace", job->path, "no thread for the file work");
    return waitFor(*job, lockPathOf(job->path), within);
}

} // namespace

std::optional<QByteArray> ReadRegularFile(const QByteArray& path)
{
    // A missing file is no failure: it reads as nothing, silently.
    Fd fd(::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno != ENOENT)
            failed("open", path);
        return std::nullopt;
    }
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) {
        failed("fstat", path);
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        failed("read", path, "not a regular file");
        return std::nullopt;
    }
    if (st.st_size > MaxFileSize) {
        failed("read", path, "larger than the largest settings file read");
        return std::nullopt;
    }
    try {
        QByteArray data;
        if (!readAll(fd.get(), data, st.st_size)) {
            failed("read", path);
            return std::nullopt;
        }
        return data;
    } catch (const std::bad_alloc&) {
        failed("read", path, "out of memory");
        return std::nullopt;
    }
}

bool ReplaceFile(const QByteArray& path, const std::function<QByteArray(const QByteArray&)>& change)
{
    return replace(path, change, std::nullopt);
}

bool ReplaceFileWithin(const QByteArray& path,
                       const std::function<QByteArray(const QByteArray&)>& change,
                       std::chrono::milliseconds within)
{
    return replace(path, change, within);
}

} // namespace FileIO
