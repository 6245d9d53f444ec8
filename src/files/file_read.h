// Reading a file whole, as every reader of the show and its tools does:
// regular files only, within a size, and never waiting on a FIFO or a
// device that has nothing to say.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// How reading a file whole ended.
enum FileReadStatus : int {
    FILE_READ_OK = 0,
    FILE_CANNOT_OPEN = 1,  // errno says why
    FILE_NOT_REGULAR = 2,  // a directory (errno EISDIR) or another kind of file (EINVAL)
    FILE_TOO_LARGE = 3,    // over the limit (errno EFBIG)
    FILE_CANNOT_READ = 4,  // errno says why
};

// Reads the regular file at path whole into bytes, when it holds at most
// limit bytes: FILE_READ_OK, or why not with errno set and bytes empty
// (FILE_CANNOT_READ with ENOMEM when memory runs out).
int file_read_whole(const char *path, size_t limit, std::string *bytes);
// The offset of the first NUL byte in the bytes, or -1 when there is none.
long long file_nul_offset(std::string_view bytes);
