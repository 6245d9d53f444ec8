// Input files opened without blocking and checked with fstat before a byte
// is read.
#include "input_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool read_regular_file(const char *path, std::string *text, std::string *why, size_t max_bytes)
{
    text->clear();
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *why = strerror(errno);
        return false;
    }
    struct stat st;
    bool ok = false;
    if (fstat(fd, &st) != 0) {
        *why = strerror(errno);
    } else if (S_ISDIR(st.st_mode)) {
        *why = strerror(EISDIR);
    } else if (!S_ISREG(st.st_mode)) {
        *why = "not a regular file";
    } else if ((size_t)st.st_size > max_bytes) {
        *why = "file of over " + std::to_string(max_bytes >> 20) + " MiB";
    } else {
        text->resize((size_t)st.st_size);
        size_t done = 0;
        ok = true;
        while (ok && done < text->size()) {
            ssize_t n = read(fd, text->data() + done, text->size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                *why = strerror(errno);
            else if (n == 0)
                *why = "the file grew shorter while it was read";
            ok = n > 0;
            done += n > 0 ? (size_t)n : 0;
        }
        if (!ok)
            text->clear();
    }
    close(fd);
    return ok;
}

bool can_open_for_reading(const char *path)
{
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}
