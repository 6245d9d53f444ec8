// Reading a tool's input files: only regular files, whole, within a size.
// A FIFO is refused rather than waited on and a device rather than read
// without end, as the show's own readers do.
#pragma once

#include <cstddef>
#include <string>

// The largest input the tools read whole: 256 MiB.
constexpr size_t INPUT_FILE_MAX_BYTES = (size_t)256 << 20;

// Reads a regular file of at most max_bytes into *text: true, or false
// with the reason in *why ("not a regular file", "file of over 256 MiB",
// or the system's reason).
bool read_regular_file(const char *path, std::string *text, std::string *why,
                       size_t max_bytes = INPUT_FILE_MAX_BYTES);
// Whether the path is a regular file of at most max_bytes that can be
// opened for reading: true, or false with the reason in *why.
bool is_regular_file(const char *path, std::string *why, size_t max_bytes = INPUT_FILE_MAX_BYTES);
// Whether the path can be opened for reading, without waiting on a FIFO.
bool can_open_for_reading(const char *path);
