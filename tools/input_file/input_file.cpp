// Input files opened without blocking and checked with fstat before a byte
// is read; read whole through the library's reader.
#include "input_file.h"

#include "files/file_read.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens the path for reading without waiting and checks it is a regular
// file within the size: its descriptor and size, or -1 with the reason.
int open_regular(const char *path, size_t max_bytes, size_t *size, std::string *why)
{
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *why = strerror(errno);
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0)
        *why = strerror(errno);
    else if (S_ISDIR(st.st_mode))
        *why = strerror(EISDIR);
    else if (!S_ISREG(st.st_mode))
        *why = "not a regular file";
    else if ((size_t)st.st_size > max_bytes)
        *why = "file of over " + std::to_string(max_bytes >> 20) + " MiB";
    else {
        *size = (size_t)st.st_size;
        return fd;
    }
    close(fd);
    return -1;
}

}  // namespace

bool read_regular_file(const char *path, std::string *text, std::string *why, size_t max_bytes)
{
    switch (file_read_whole(path, max_bytes, text)) {
    case FILE_READ_OK:
        return true;
    case FILE_NOT_REGULAR:
        *why = errno == EISDIR ? strerror(EISDIR) : "not a regular file";
        return false;
    case FILE_TOO_LARGE:
        *why = "file of over " + std::to_string(max_bytes >> 20) + " MiB";
        return false;
    default:
        *why = strerror(errno);
        return false;
    }
}

bool is_regular_file(const char *path, std::string *why, size_t max_bytes)
{
    size_t size = 0;
    int fd = open_regular(path, max_bytes, &size, why);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

bool can_open_for_reading(const char *path)
{
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}
