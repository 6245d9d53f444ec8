// Reading a file whole: regular files within the limit, and every other
// kind of path refused without waiting.
#include "files/file_read.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class FileReadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp gives each test a fresh directory, which TearDown removes whole.
        char name[] = "/tmp/tobuna-file-read-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
        // The length argument keeps the NUL at offset 3, so the file holds all 7 bytes.
        std::ofstream(dir / "text") << std::string("abc\0def", 7);
        fs::create_directory(dir / "folder");
        fs::create_symlink(dir / "text", dir / "link");
        fs::create_symlink("/dev/zero", dir / "zero");
        ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    }
    void TearDown() override
    {
        fs::remove_all(dir);
    }
    fs::path dir;
};

TEST_F(FileReadTest, RegularFilesAndLinksToThemAreReadWhole)
{
    for (const char *name : {"text", "link"}) {
        std::string bytes = "left over";
        // A limit of 7 equals the file size and is accepted. The "left over" text is replaced, not
        // appended to.
        EXPECT_EQ(file_read_whole((dir / name).c_str(), 7, &bytes), FILE_READ_OK) << name;
        EXPECT_EQ(bytes, std::string("abc\0def", 7)) << name;
        EXPECT_EQ(file_nul_offset(bytes), 3) << name;
    }
    EXPECT_EQ(file_nul_offset("no nul here"), -1);
}

// Limit 6 is one byte under the 7-byte file. Every refusal must also leave the output empty.
TEST_F(FileReadTest, EverythingElseIsRefusedWithItsReason)
{
    struct {
        std::string path;
        size_t limit;
        int status;
        int error;
    } cases[] = {
        {(dir / "text").string(), 6, FILE_TOO_LARGE, EFBIG},
        {(dir / "folder").string(), 1000, FILE_NOT_REGULAR, EISDIR},
        {(dir / "fifo").string(), 1000, FILE_NOT_REGULAR, EINVAL},  // not waited on
        {(dir / "zero").string(), 1000, FILE_NOT_REGULAR, EINVAL},  // not read without end
        {"/dev/null", 1000, FILE_NOT_REGULAR, EINVAL},
        {(dir / "missing").string(), 1000, FILE_CANNOT_OPEN, ENOENT},
    };
    for (const auto &c : cases) {
        std::string bytes = "left over";
        // errno is cleared first so that a value left by an earlier call cannot match by chance.
        errno = 0;
        EXPECT_EQ(file_read_whole(c.path.c_str(), c.limit, &bytes), c.status) << c.path;
        EXPECT_EQ(errno, c.error) << c.path;
        EXPECT_TRUE(bytes.empty()) << c.path;
    }
}

}  // namespace
