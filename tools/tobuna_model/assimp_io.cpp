// The files the Open Asset Import Library opens, through an I/O system of
// our own: the model and every buffer, texture or library it names must be
// a regular file within the size the tools read, opened without waiting (a
// FIFO is refused, not waited on) and only for reading. The library's
// interface is a pair of abstract classes; these are their only
// implementations.
#include "input_file.h"
#include "model_prepare.h"

#include <assimp/IOStream.hpp>
#include <assimp/IOSystem.hpp>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One file open for reading.
class GuardedStream : public Assimp::IOStream {
public:
    GuardedStream(FILE *file, size_t size) : file_(file), size_(size)
    {
    }
    ~GuardedStream() override
    {
        fclose(file_);
    }
    GuardedStream(const GuardedStream &) = delete;
    GuardedStream &operator=(const GuardedStream &) = delete;
    size_t Read(void *buffer, size_t size, size_t count) override
    {
        return fread(buffer, size, count, file_);
    }
    size_t Write(const void *, size_t, size_t) override
    {
        return 0;
    }
    aiReturn Seek(size_t offset, aiOrigin origin) override
    {
        int whence = origin == aiOrigin_SET   ? SEEK_SET
                     : origin == aiOrigin_CUR ? SEEK_CUR
                                              : SEEK_END;
        return fseeko(file_, (off_t)offset, whence) == 0 ? aiReturn_SUCCESS : aiReturn_FAILURE;
    }
    size_t Tell() const override
    {
        off_t at = ftello(file_);
        return at < 0 ? 0 : (size_t)at;
    }
    size_t FileSize() const override
    {
        return size_;
    }
    void Flush() override
    {
    }

private:
    FILE *file_;
    size_t size_;
};

// The files of one import.
class GuardedSystem : public Assimp::IOSystem {
public:
    explicit GuardedSystem(ImportFiles *files) : files_(files)
    {
    }
    bool Exists(const char *path) const override
    {
        struct stat st;
        return stat(path, &st) == 0;
    }
    char getOsSeparator() const override
    {
        return '/';
    }
    Assimp::IOStream *Open(const char *path, const char *mode) override
    {
        if (strchr(mode, 'w') || strchr(mode, 'a') || strchr(mode, '+'))
            return refuse(path, "the importer asked to write it");
        int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return refuse(path, strerror(errno));
        struct stat st;
        const char *why = fstat(fd, &st) != 0                         ? strerror(errno)
                          : S_ISDIR(st.st_mode)                       ? strerror(EISDIR)
                          : !S_ISREG(st.st_mode)                      ? "not a regular file"
                          : (size_t)st.st_size > INPUT_FILE_MAX_BYTES ? "file of over 256 MiB"
                                                                      : nullptr;
        // Reads block as they would on any regular file.
        FILE *file = why ? nullptr : fdopen(fd, "rb");
        if (!file) {
            close(fd);
            return refuse(path, why ? why : strerror(errno));
        }
        files_->opened.emplace_back(path);
        return new GuardedStream(file, (size_t)st.st_size);
    }
    void Close(Assimp::IOStream *stream) override
    {
        delete stream;
    }

private:
    Assimp::IOStream *refuse(const char *path, const char *why)
    {
        if (files_->refused.empty())
            files_->refused = std::string(path) + ": " + why;
        return nullptr;
    }
    ImportFiles *files_;
};

}  // namespace

Assimp::IOSystem *guarded_io_system(ImportFiles *files)
{
    return new GuardedSystem(files);
}
