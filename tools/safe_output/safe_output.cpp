// Outputs written under a temporary name and renamed over their target, or
// written through when the target is not a regular file. The writes go
// through a stdio stream of our own (fopencookie) so that the first failed
// write's errno is kept for the message, whatever stdio does afterwards.
#include "safe_output.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <stdio_ext.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Links followed before giving up: the kernel's own bound.
constexpr int MOST_LINKS = 40;
// Tries at a temporary name before giving up.
constexpr int TEMP_TRIES = 100;
// A new file's mode before the umask.
constexpr mode_t NEW_FILE_MODE = 0666;
// What a temporary name adds to its target's: the mark and six hexadecimal
// digits.
constexpr std::string_view TEMP_MARK = ".partial-";
constexpr size_t TEMP_DIGITS = 6;

// Where a chain of symbolic links ends: the path itself when it is no link.
// A link to a name that does not exist yet ends at that name.
std::string follow_links(const std::string &path)
{
    std::string p = path;
    for (int hops = 0; hops < MOST_LINKS; hops++) {
        struct stat st;
        if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return p;
        char link[PATH_MAX];
        ssize_t n = readlink(p.c_str(), link, sizeof link - 1);
        if (n <= 0)
            return p;
        std::string next(link, (size_t)n);
        size_t slash = p.rfind('/');
        if (next[0] != '/' && slash != std::string::npos)
            next.insert(0, p, 0, slash + 1);
        p = next;
    }
    return p;
}

// The path with its folder made absolute and free of links, for comparing
// names of files that do not exist yet.
std::string canonical_place(const std::string &path)
{
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    char resolved[PATH_MAX];
    if (!realpath(folder.c_str(), resolved))
        return path;
    return std::string(resolved) + "/" + name;
}

ssize_t stream_write(void *cookie, const char *bytes, size_t size)
{
    auto *out = static_cast<SafeOutput *>(cookie);
    size_t done = 0;
    while (done < size) {
        ssize_t n = write(out->fd, bytes + done, size - done);
        if (n < 0) {
            if (out->write_errno == 0)
                out->write_errno = errno;
            return done > 0 ? (ssize_t)done : -1;
        }
        done += (size_t)n;
    }
    return (ssize_t)done;
}

int stream_seek(void *cookie, off64_t *offset, int whence)
{
    auto *out = static_cast<SafeOutput *>(cookie);
    off_t at = lseek(out->fd, *offset, whence);
    if (at < 0) {
        if (out->write_errno == 0)
            out->write_errno = errno;
        return -1;
    }
    *offset = at;
    return 0;
}

int stream_close(void *cookie)
{
    auto *out = static_cast<SafeOutput *>(cookie);
    int status = close(out->fd);
    if (status != 0 && out->write_errno == 0)
        out->write_errno = errno;
    out->fd = -1;
    return status;
}

// Whether the descriptor is still the file of that name: a run sweeping
// stale temporary files may have removed the name in the moment between
// its making and its locking.
bool still_named(int fd, const std::string &name)
{
    struct stat by_fd, by_name;
    return fstat(fd, &by_fd) == 0 && stat(name.c_str(), &by_name) == 0 &&
           by_fd.st_dev == by_name.st_dev && by_fd.st_ino == by_name.st_ino;
}

// A new file beside the target, opened for writing with the mode the umask
// gives and locked while it is written: its descriptor, or -1 with errno set.
int make_temp(SafeOutput *out)
{
    static unsigned counter = 0;
    unsigned seed = (unsigned)getpid() * 2654435761u ^ (unsigned)time(nullptr) ^ counter++;
    std::string base = out->target + std::string(TEMP_MARK);
    for (int attempt = 0; attempt < TEMP_TRIES; attempt++) {
        char suffix[8];
        seed = seed * 1103515245u + 12345u;
        snprintf(suffix, sizeof suffix, "%06x", (seed >> 8) & 0xffffffu);
        out->temp = base + suffix;
        int fd = open(out->temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, NEW_FILE_MODE);
        if (fd >= 0) {
            if (flock(fd, LOCK_EX | LOCK_NB) == 0 && still_named(fd, out->temp))
                return fd;
            close(fd);
            continue;
        }
        if (errno == ENAMETOOLONG) {
            // A name near the longest a folder holds: a short one beside it.
            size_t slash = out->target.rfind('/');
            base = (slash == std::string::npos ? std::string() : out->target.substr(0, slash + 1)) +
                   std::string(TEMP_MARK);
            continue;
        }
        if (errno != EEXIST)
            break;
    }
    out->temp.clear();
    return -1;
}

// Removes the temporary files of the target that a run killed outright (a
// SIGKILL, a power cut) left: those of its name no process holds locked
// any more. A run that is writing one holds its lock until it closes it.
void sweep_stale_temps(const std::string &target)
{
    size_t slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    std::string prefix =
        (slash == std::string::npos ? target : target.substr(slash + 1)) + std::string(TEMP_MARK);
    std::unique_ptr<DIR, int (*)(DIR *)> dir(opendir(folder.c_str()), closedir);
    if (!dir)
        return;
    while (const dirent *entry = readdir(dir.get())) {
        std::string_view name = entry->d_name;
        if (name.size() != prefix.size() + TEMP_DIGITS || name.substr(0, prefix.size()) != prefix ||
            name.substr(prefix.size()).find_first_not_of("0123456789abcdef") !=
                std::string_view::npos)
            continue;
        std::string path = (slash == std::string::npos ? "" : folder) + std::string(name);
        int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st;
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            still_named(fd, path))
            unlink(path.c_str());
        close(fd);
    }
}

bool fail(SafeOutput *out, int error)
{
    out->error = strerror(error);
    return false;
}

}  // namespace

SafeOutput::~SafeOutput()
{
    output_abandon(this);
}

bool output_open(SafeOutput *out, const char *path)
{
    output_abandon(out);
    out->path = path;
    out->target = path;
    out->temp.clear();
    out->error.clear();
    out->write_errno = 0;
    if (!*path)
        return fail(out, ENOENT);
    struct stat st;
    bool exists = stat(path, &st) == 0;
    if (!exists && errno != ENOENT)
        return fail(out, errno);
    if (exists && S_ISDIR(st.st_mode))
        return fail(out, EISDIR);
    bool through = exists && !S_ISREG(st.st_mode);
    if (!through) {
        out->target = follow_links(path);
        // A name that leads to the file only through the process's own
        // descriptors (standard output redirected to a file since removed,
        // say) is written as it is.
        struct stat end;
        if (exists && (stat(out->target.c_str(), &end) != 0 || end.st_dev != st.st_dev ||
                       end.st_ino != st.st_ino)) {
            through = true;
            out->target = path;
        }
    }
    if (through) {
        out->fd = open(path, O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (out->fd < 0)
            return fail(out, errno);
        out->seekable = lseek(out->fd, 0, SEEK_CUR) >= 0;
    } else {
        sweep_stale_temps(out->target);
        out->fd = make_temp(out);
        if (out->fd < 0)
            return fail(out, errno);
        if (exists) {
            // The replacement keeps the old file's mode, and its owner where
            // that may be given.
            fchmod(out->fd, st.st_mode & 0777);
            if (st.st_uid != geteuid() || st.st_gid != getegid())
                (void)!fchown(out->fd, st.st_uid, st.st_gid);
        }
        out->seekable = true;
    }
    cookie_io_functions_t io{};
    io.write = stream_write;
    io.seek = stream_seek;
    io.close = stream_close;
    out->file = fopencookie(out, "w", io);
    if (!out->file) {
        int error = errno;
        close(out->fd);
        out->fd = -1;
        if (!out->temp.empty())
            unlink(out->temp.c_str());
        out->temp.clear();
        return fail(out, error);
    }
    return true;
}

bool output_finish(SafeOutput *out)
{
    if (!out->file)
        return fail(out, EBADF);
    bool ok = fflush(out->file) == 0 && !ferror(out->file);
    ok = fclose(out->file) == 0 && ok;
    out->file = nullptr;
    out->fd = -1;
    if (!ok) {
        out->error = output_write_error(out);
        if (!out->temp.empty())
            unlink(out->temp.c_str());
        out->temp.clear();
        return false;
    }
    return true;
}

bool output_commit(SafeOutput *out)
{
    if (out->file && !output_finish(out))
        return false;
    if (!out->temp.empty() && rename(out->temp.c_str(), out->target.c_str()) != 0) {
        int error = errno;
        unlink(out->temp.c_str());
        out->temp.clear();
        return fail(out, error);
    }
    out->temp.clear();
    return true;
}

void output_abandon(SafeOutput *out)
{
    if (out->file) {
        __fpurge(out->file);  // nothing more reaches a file written through
        fclose(out->file);
        out->file = nullptr;
        out->fd = -1;
    }
    if (!out->temp.empty())
        unlink(out->temp.c_str());
    out->temp.clear();
}

std::string output_write_error(const SafeOutput *out)
{
    return strerror(out->write_errno ? out->write_errno : errno ? errno : EIO);
}

bool same_file(const char *a, const char *b)
{
    struct stat sa, sb;
    bool has_a = stat(a, &sa) == 0, has_b = stat(b, &sb) == 0;
    if (has_a && has_b)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    if (has_a || has_b)
        return false;
    return canonical_place(follow_links(a)) == canonical_place(follow_links(b));
}

bool is_file(const char *path, dev_t device, ino_t inode)
{
    struct stat st;
    return stat(path, &st) == 0 && st.st_dev == device && st.st_ino == inode;
}
