// Writing a tool's output without harming what is there. A regular file, or
// a name that does not exist yet, is written under a temporary name beside it
// and renamed over it only when complete, so that a failure leaves the old
// file whole. A device, a FIFO or any other file that is not regular is
// written through, never replaced. A symbolic link's target is what gets
// written. A new file gets the mode the umask gives; a replaced file keeps
// its own mode.
#pragma once

#include <cstdio>
#include <string>
#include <sys/types.h>

// One output being written.
struct SafeOutput {
    std::string path;       // as the user named it, for messages
    std::string target;     // the file that is written: path, or where its links lead
    std::string temp;       // the temporary name beside target; empty when written through
    int fd = -1;            // open for writing until committed or abandoned
    FILE *file = nullptr;   // buffered writes to fd
    bool seekable = false;  // the file can be rewound (a WAV header, an MP4 index)
    int write_errno = 0;    // errno of the first write or seek that failed
    std::string error;      // why the last open or commit failed
    SafeOutput() = default;
    // An output neither committed nor abandoned is abandoned.
    ~SafeOutput();
    SafeOutput(const SafeOutput &) = delete;
    SafeOutput &operator=(const SafeOutput &) = delete;
};

// Opens the output: true, or false with the reason in out->error.
bool output_open(SafeOutput *out, const char *path);
// Flushes and closes the file, a temporary one keeping its temporary name,
// so that several outputs can be finished before any takes its name: true,
// or false with the reason in out->error and the temporary file removed.
bool output_finish(SafeOutput *out);
// Finishes the file if it is open and gives a temporary file its name:
// true, or false with the reason in out->error, the temporary file removed
// and the old file as it was.
bool output_commit(SafeOutput *out);
// Closes the file and removes the temporary one; what was written through
// stays where it went.
void output_abandon(SafeOutput *out);
// The reason the writes failed: the first failed write's error, or errno's.
std::string output_write_error(const SafeOutput *out);

// Whether two paths name one file: the same device and inode when both
// exist, otherwise the same place once their links are followed.
bool same_file(const char *a, const char *b);
// Whether a path names the file of that device and inode.
bool is_file(const char *path, dev_t device, ino_t inode);
