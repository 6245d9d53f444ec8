// Reading a file whole.
#include "files/file_read.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

int file_read_whole(const char *path, size_t limit, std::string *bytes)
{
    bytes->clear();
    // Opened without blocking, so that a FIFO is refused rather than waited on.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return FILE_CANNOT_OPEN;
    struct stat status;
    int result = FILE_READ_OK, error = 0;
    if (fstat(fd, &status) != 0) {
        result = FILE_CANNOT_OPEN;
        error = errno;
    } else if (!S_ISREG(status.st_mode)) {
        result = FILE_NOT_REGULAR;
        error = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    } else if ((unsigned long long)status.st_size > limit) {
        result = FILE_TOO_LARGE;
        error = EFBIG;
    } else {
        // The size read from the status is a hint; the file may change while
        // it is read, and what it holds then is read up to the limit.
        try {
            bytes->reserve((size_t)status.st_size);
        } catch (const std::bad_alloc &) {
            result = FILE_CANNOT_READ;
            error = ENOMEM;
        }
        char chunk[65536];
        while (result == FILE_READ_OK) {
            ssize_t got = read(fd, chunk, sizeof chunk);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                result = FILE_CANNOT_READ;
                error = errno;
                break;
            }
            if (got == 0)
                break;
            if (bytes->size() + (size_t)got > limit) {
                result = FILE_TOO_LARGE;
                error = EFBIG;
                break;
            }
            try {
                bytes->append(chunk, (size_t)got);
            } catch (const std::bad_alloc &) {
                result = FILE_CANNOT_READ;
                error = ENOMEM;
            }
        }
    }
    close(fd);
    if (result != FILE_READ_OK) {
        bytes->clear();
        bytes->shrink_to_fit();
        errno = error;
    }
    return result;
}

long long file_nul_offset(std::string_view bytes)
{
    size_t at = bytes.find('\0');
    return at == std::string_view::npos ? -1 : (long long)at;
}
