// SPDX-FileCopyrightText: 2026 The Tolvo Clock developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Preloaded into a process (LD_PRELOAD) to make the file system refuse writes in
// one folder the way the kernel does, where the test may not mount, flag or fill
// anything itself. Every other path and descriptor passes straight through.
//
// TOLVO_FAULTS names a control file, read afresh at each call that names a path;
// each of its lines is "<fault> <absolute path>":
//   full PATH              writes to files opened under PATH fail with ENOSPC
//   read-only PATH         anything that would change PATH or below fails with EROFS
//   immutable-folder PATH  entries of PATH cannot be added, removed or renamed (EPERM)
//   immutable-file PATH    PATH cannot be opened for writing, replaced or removed (EPERM)
//   write-zero PATH        writes to files opened under PATH take nothing and return 0
//                          (as a FUSE file system may); a writer still trying after 3 s
//                          is stopped with a message, so that a test of it ends
//   stall-fsync PATH       fsync of a file opened under PATH waits until the rule is
//                          gone from the control file (at most 20 s), as a slow disk does
//   short-read PATH        reads of files opened under PATH give at most 7 bytes a
//                          call, as a network or FUSE file system may, not at the end
//   short-write PATH       writes to files opened under PATH take at most 5 bytes a
//                          call, as a network or FUSE file system may
//   eintr-write PATH       the first write to each file opened under PATH fails with
//                          EINTR, as if a signal had come before it took anything
// A missing or empty control file refuses nothing.

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

namespace {

enum Kind
{
    Full,
    ReadOnly,
    ImmutableFolder,
    ImmutableFile,
    WriteZero,
    StallFsync,
    ShortRead,
    ShortWrite,
    EintrWrite
};

struct Rule
{
    Kind kind;
    std::string path;
};

// Descriptors opened for writing under a full folder, a write-zero or a stall-fsync one.
constexpr int MaxFd = 1 << 16;
std::atomic<bool> fullFd[MaxFd];
std::atomic<bool> zeroFd[MaxFd];
std::atomic<bool> stallFd[MaxFd];
// Descriptors opened under a short-read folder, for reading or writing.
std::atomic<bool> shortFd[MaxFd];
// Descriptors opened for writing under a short-write folder, and those under an
// eintr-write folder that have not yet had their one interrupted write.
std::atomic<bool> shortWriteFd[MaxFd];
std::atomic<bool> eintrFd[MaxFd];
// When a write-zero descriptor first took nothing (CLOCK_MONOTONIC ns), or 0.
std::atomic<long long> zeroSince[MaxFd];

template <typename F> F real(F, const char* name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

#define REAL(name) static const auto real_##name = real(&::name, #name)

// The control file, read with raw system calls so that no call of ours comes back here.
std::vector<Rule> rules()
{
    std::vector<Rule> out;
    const char* control = std::getenv("TOLVO_FAULTS");
    if (!control || !*control)
        return out;
    const int fd = int(::syscall(SYS_openat, AT_FDCWD, control, O_RDONLY | O_CLOEXEC));
    if (fd < 0)
        return out;
    std::string text;
    char buf[4096];
    for (;;) {
        const long n = ::syscall(SYS_read, fd, buf, sizeof buf);
        if (n <= 0)
            break;
        text.append(buf, size_t(n));
    }
    ::syscall(SYS_close, fd);
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        const size_t space = line.find(' ');
        if (space == std::string::npos)
            continue;
        const std::string kind = line.substr(0, space);
        Rule r{Full, line.substr(space + 1)};
        if (kind == "full")
            r.kind = Full;
        else if (kind == "read-only")
            r.kind = ReadOnly;
        else if (kind == "immutable-folder")
            r.kind = ImmutableFolder;
        else if (kind == "immutable-file")
            r.kind = ImmutableFile;
        else if (kind == "write-zero")
            r.kind = WriteZero;
        else if (kind == "stall-fsync")
            r.kind = StallFsync;
        else if (kind == "short-read")
            r.kind = ShortRead;
        else if (kind == "short-write")
            r.kind = ShortWrite;
        else if (kind == "eintr-write")
            r.kind = EintrWrite;
        else
            continue;
        out.push_back(r);
    }
    return out;
}

std::string folderOf(int dirfd)
{
    char buf[PATH_MAX];
    if (dirfd == AT_FDCWD)
        return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
    const std::string link = "/proc/self/fd/" + std::to_string(dirfd);
    const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

// The absolute path a call names, its folder resolved through symbolic links.
std::string resolve(int dirfd, const char* path)
{
    if (!path)
        return {};
    std::string p = path;
    if (p.empty())
        return {};
    if (p[0] != '/')
        p = folderOf(dirfd) + "/" + p;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    const size_t slash = p.rfind('/');
    std::string folder = slash == 0 ? std::string("/") : p.substr(0, slash);
    const std::string name = p.substr(slash + 1);
    if (char* r = ::realpath(folder.c_str(), nullptr)) {
        folder = r;
        std::free(r);
    }
    if (name == "." || name == "..") {
        if (char* r = ::realpath(p.c_str(), nullptr)) {
            p = r;
            std::free(r);
            return p;
        }
    }
    return folder == "/" ? "/" + name : folder + "/" + name;
}

bool under(const std::string& p, const std::string& folder)
{
    return p == folder || (p.size() > folder.size() && p.compare(0, folder.size(), folder) == 0 &&
                           p[folder.size()] == '/');
}

std::string parentOf(const std::string& p)
{
    const size_t slash = p.rfind('/');
    return slash == 0 ? std::string("/") : p.substr(0, slash);
}

bool exists(const std::string& p)
{
    struct stat st;
    return ::syscall(SYS_newfstatat, AT_FDCWD, p.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

enum class Change
{
    Create,  // a new entry: a file, folder or link
    Remove,  // an entry goes: unlink, rmdir, the source of a rename
    Replace, // the target of a rename
    Write,   // the file's contents or attributes
};

// The error a change to the path meets, or 0.
int refusal(const std::vector<Rule>& rules, const std::string& p, Change change)
{
    if (p.empty())
        return 0;
    for (const Rule& r : rules) {
        switch (r.kind) {
        case Full:
        case WriteZero:
        case StallFsync:
        case ShortRead:
        case ShortWrite:
        case EintrWrite:
            break;
        case ReadOnly:
            if (under(p, r.path))
                return EROFS;
            break;
        case ImmutableFolder:
            // Its entries stay as they are; the files in it may still be written.
            if (parentOf(p) == r.path && change != Change::Write)
                return EPERM;
            if (p == r.path && change != Change::Create)
                return EPERM;
            break;
        case ImmutableFile:
            if (p == r.path)
                return EPERM;
            break;
        }
    }
    return 0;
}

int refusal(int dirfd, const char* path, Change change)
{
    const std::vector<Rule> r = rules();
    return r.empty() ? 0 : refusal(r, resolve(dirfd, path), change);
}

bool writes(int flags)
{
    return (flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC));
}

bool covered(const std::vector<Rule>& rules, Kind kind, const std::string& p)
{
    for (const Rule& r : rules)
        if (r.kind == kind && under(p, r.path))
            return true;
    return false;
}

long long monotonicNs()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

// An open the rules let through marks its descriptor when it writes into a folder
// of a fault that acts on descriptors.
class Open
{
public:
    Open(int dirfd, const char* path, int flags) : flags_(flags)
    {
        rules_ = rules();
        if (rules_.empty())
            return;
        // An open for reading only meets a short-read rule.
        const bool reads = !writes(flags);
        if (reads && std::none_of(rules_.begin(), rules_.end(),
                                  [](const Rule& r) { return r.kind == ShortRead; }))
            return;
        path_ = resolve(dirfd, path);
        if (reads)
            return;
        const bool creates = (flags & O_CREAT) && !exists(path_);
        error_ = refusal(rules_, path_, creates ? Change::Create : Change::Write);
    }
    bool refused() const
    {
        if (error_)
            errno = error_;
        return error_ != 0;
    }
    int opened(int fd) const
    {
        if (fd < 0 || fd >= MaxFd)
            return fd;
        fullFd[fd] = writes(flags_) && covered(rules_, Full, path_);
        zeroFd[fd] = writes(flags_) && covered(rules_, WriteZero, path_);
        stallFd[fd] = writes(flags_) && covered(rules_, StallFsync, path_);
        shortFd[fd] = covered(rules_, ShortRead, path_);
        shortWriteFd[fd] = writes(flags_) && covered(rules_, ShortWrite, path_);
        eintrFd[fd] = writes(flags_) && covered(rules_, EintrWrite, path_);
        zeroSince[fd] = 0;
        return fd;
    }

private:
    int flags_;
    std::vector<Rule> rules_;
    std::string path_;
    int error_ = 0;
};

bool full(int fd)
{
    if (fd >= 0 && fd < MaxFd && fullFd[fd]) {
        errno = ENOSPC;
        return true;
    }
    return false;
}

int fail(int e)
{
    errno = e;
    return -1;
}

int modeArg(int flags, va_list ap)
{
    // As the C library's own test: a mode comes with O_CREAT or a whole O_TMPFILE.
    return ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) ? va_arg(ap, int) : 0;
}

} // namespace

extern "C" {

int open(const char* path, int flags, ...)
{
    REAL(open);
    va_list ap;
    va_start(ap, flags);
    const int mode = modeArg(flags, ap);
    va_end(ap);
    const Open o(AT_FDCWD, path, flags);
    if (o.refused())
        return -1;
    return o.opened(real_open(path, flags, mode));
}

int open64(const char* path, int flags, ...)
{
    REAL(open64);
    va_list ap;
    va_start(ap, flags);
    const int mode = modeArg(flags, ap);
    va_end(ap);
    const Open o(AT_FDCWD, path, flags);
    if (o.refused())
        return -1;
    return o.opened(real_open64(path, flags, mode));
}

int openat(int dirfd, const char* path, int flags, ...)
{
    REAL(openat);
    va_list ap;
    va_start(ap, flags);
    const int mode = modeArg(flags, ap);
    va_end(ap);
    const Open o(dirfd, path, flags);
    if (o.refused())
        return -1;
    return o.opened(real_openat(dirfd, path, flags, mode));
}

int openat64(int dirfd, const char* path, int flags, ...)
{
    REAL(openat64);
    va_list ap;
    va_start(ap, flags);
    const int mode = modeArg(flags, ap);
    va_end(ap);
    const Open o(dirfd, path, flags);
    if (o.refused())
        return -1;
    return o.opened(real_openat64(dirfd, path, flags, mode));
}

int creat(const char* path, mode_t mode)
{
    return open(path, O_CREAT | O_WRONLY | O_TRUNC, mode);
}

int creat64(const char* path, mode_t mode)
{
    return open64(path, O_CREAT | O_WRONLY | O_TRUNC, mode);
}

// The fortified entry points that _FORTIFY_SOURCE builds call.
int __open_2(const char* path, int flags)
{
    return open(path, flags);
}

int __open64_2(const char* path, int flags)
{
    return open64(path, flags);
}

int __openat_2(int dirfd, const char* path, int flags)
{
    return openat(dirfd, path, flags);
}

int __openat64_2(int dirfd, const char* path, int flags)
{
    return openat64(dirfd, path, flags);
}

// The C library opens these files itself, past the calls above.
int mkostemps(char* tmpl, int suffixlen, int flags)
{
    REAL(mkostemps);
    const Open o(AT_FDCWD, tmpl, O_RDWR | O_CREAT);
    if (o.refused())
        return -1;
    return o.opened(real_mkostemps(tmpl, suffixlen, flags));
}

int mkostemps64(char* tmpl, int suffixlen, int flags)
{
    return mkostemps(tmpl, suffixlen, flags);
}

int mkstemps(char* tmpl, int suffixlen)
{
    return mkostemps(tmpl, suffixlen, 0);
}

int mkstemps64(char* tmpl, int suffixlen)
{
    return mkostemps(tmpl, suffixlen, 0);
}

int mkostemp(char* tmpl, int flags)
{
    return mkostemps(tmpl, 0, flags);
}

int mkostemp64(char* tmpl, int flags)
{
    return mkostemps(tmpl, 0, flags);
}

int mkstemp(char* tmpl)
{
    return mkostemps(tmpl, 0, 0);
}

int mkstemp64(char* tmpl)
{
    return mkostemps(tmpl, 0, 0);
}

int close(int fd)
{
    REAL(close);
    if (fd >= 0 && fd < MaxFd)
        fullFd[fd] = zeroFd[fd] = stallFd[fd] = shortFd[fd] = shortWriteFd[fd] = eintrFd[fd] =
            false;
    return real_close(fd);
}

// A write-zero descriptor's write: nothing taken. Gives whether it was one.
bool tookNothing(int fd)
{
    if (fd < 0 || fd >= MaxFd || !zeroFd[fd])
        return false;
    const long long now = monotonicNs();
    long long since = zeroSince[fd];
    if (since == 0)
        zeroSince[fd] = since = now;
    if (now - since > 3000000000LL) {
        static const char message[] = "FaultShim: a write that took nothing was tried again and "
                                      "again for 3 s\n";
        ::syscall(SYS_write, 2, message, sizeof message - 1);
        std::abort();
    }
    return true;
}

// A write interrupted before it took anything, once for an eintr-write descriptor.
bool interrupted(int fd)
{
    if (fd < 0 || fd >= MaxFd || !eintrFd[fd].exchange(false))
        return false;
    errno = EINTR;
    return true;
}

// What a short-write descriptor takes of n bytes.
size_t shortened(int fd, size_t n)
{
    return fd >= 0 && fd < MaxFd && shortWriteFd[fd] && n > 5 ? 5 : n;
}

ssize_t write(int fd, const void* buf, size_t n)
{
    REAL(write);
    if (n > 0 && full(fd))
        return -1;
    if (n > 0 && tookNothing(fd))
        return 0;
    if (n > 0 && interrupted(fd))
        return -1;
    return real_write(fd, buf, shortened(fd, n));
}

ssize_t read(int fd, void* buf, size_t n)
{
    REAL(read);
    if (fd >= 0 && fd < MaxFd && shortFd[fd] && n > 7)
        n = 7;
    return real_read(fd, buf, n);
}

int fsync(int fd)
{
    REAL(fsync);
    if (fd >= 0 && fd < MaxFd && stallFd[fd]) {
        const std::string p = folderOf(fd);
        const long long start = monotonicNs();
        while (covered(rules(), StallFsync, p) && monotonicNs() - start < 20000000000LL) {
            const timespec pause{0, 10000000};
            ::nanosleep(&pause, nullptr);
        }
    }
    return real_fsync(fd);
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t offset)
{
    REAL(pwrite);
    if (n > 0 && full(fd))
        return -1;
    if (n > 0 && tookNothing(fd))
        return 0;
    if (n > 0 && interrupted(fd))
        return -1;
    return real_pwrite(fd, buf, shortened(fd, n), offset);
}

ssize_t pwrite64(int fd, const void* buf, size_t n, off64_t offset)
{
    REAL(pwrite64);
    if (n > 0 && full(fd))
        return -1;
    return real_pwrite64(fd, buf, n, offset);
}

ssize_t writev(int fd, const struct iovec* iov, int count)
{
    REAL(writev);
    if (count > 0 && full(fd))
        return -1;
    if (count > 0 && tookNothing(fd))
        return 0;
    return real_writev(fd, iov, count);
}

int fallocate(int fd, int mode, off_t offset, off_t len)
{
    REAL(fallocate);
    if (full(fd))
        return -1;
    return real_fallocate(fd, mode, offset, len);
}

int posix_fallocate(int fd, off_t offset, off_t len)
{
    REAL(posix_fallocate);
    if (fd >= 0 && fd < MaxFd && fullFd[fd])
        return ENOSPC;
    return real_posix_fallocate(fd, offset, len);
}

int ftruncate(int fd, off_t length)
{
    REAL(ftruncate);
    struct stat st;
    if (full(fd) && ::fstat(fd, &st) == 0 && length > st.st_size)
        return -1;
    return real_ftruncate(fd, length);
}

int renameat2(int olddirfd, const char* oldpath, int newdirfd, const char* newpath,
              unsigned int flags)
{
    REAL(renameat2);
    const std::vector<Rule> r = rules();
    if (!r.empty()) {
        const std::string from = resolve(olddirfd, oldpath), to = resolve(newdirfd, newpath);
        if (const int e = refusal(r, from, Change::Remove))
            return fail(e);
        if (const int e = refusal(r, to, exists(to) ? Change::Replace : Change::Create))
            return fail(e);
    }
    return real_renameat2(olddirfd, oldpath, newdirfd, newpath, flags);
}

int renameat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath)
{
    return renameat2(olddirfd, oldpath, newdirfd, newpath, 0);
}

int rename(const char* oldpath, const char* newpath)
{
    return renameat2(AT_FDCWD, oldpath, AT_FDCWD, newpath, 0);
}

int unlinkat(int dirfd, const char* path, int flags)
{
    REAL(unlinkat);
    if (const int e = refusal(dirfd, path, Change::Remove))
        return fail(e);
    return real_unlinkat(dirfd, path, flags);
}

int unlink(const char* path)
{
    return unlinkat(AT_FDCWD, path, 0);
}

int rmdir(const char* path)
{
    return unlinkat(AT_FDCWD, path, AT_REMOVEDIR);
}

int remove(const char* path)
{
    struct stat st;
    if (::lstat(path, &st) == 0 && S_ISDIR(st.st_mode))
        return rmdir(path);
    return unlink(path);
}

int mkdirat(int dirfd, const char* path, mode_t mode)
{
    REAL(mkdirat);
    const std::vector<Rule> r = rules();
    if (!r.empty()) {
        const std::string p = resolve(dirfd, path);
        if (!exists(p))
            if (const int e = refusal(r, p, Change::Create))
                return fail(e);
    }
    return real_mkdirat(dirfd, path, mode);
}

int mkdir(const char* path, mode_t mode)
{
    return mkdirat(AT_FDCWD, path, mode);
}

int linkat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath, int flags)
{
    REAL(linkat);
    if (const int e = refusal(newdirfd, newpath, Change::Create))
        return fail(e);
    return real_linkat(olddirfd, oldpath, newdirfd, newpath, flags);
}

int link(const char* oldpath, const char* newpath)
{
    return linkat(AT_FDCWD, oldpath, AT_FDCWD, newpath, 0);
}

int symlinkat(const char* target, int dirfd, const char* path)
{
    REAL(symlinkat);
    if (const int e = refusal(dirfd, path, Change::Create))
        return fail(e);
    return real_symlinkat(target, dirfd, path);
}

int symlink(const char* target, const char* path)
{
    return symlinkat(target, AT_FDCWD, path);
}

int fchmodat(int dirfd, const char* path, mode_t mode, int flags)
{
    REAL(fchmodat);
    if (const int e = refusal(dirfd, path, Change::Write))
        return fail(e);
    return real_fchmodat(dirfd, path, mode, flags);
}

int chmod(const char* path, mode_t mode)
{
    return fchmodat(AT_FDCWD, path, mode, 0);
}

int truncate(const char* path, off_t length)
{
    REAL(truncate);
    if (const int e = refusal(AT_FDCWD, path, Change::Write))
        return fail(e);
    return real_truncate(path, length);
}

} // extern "C"
