// The tools' output helper on every kind of target: a regular file, a new
// name, links, a device, a FIFO, a pipe behind a /proc link, a full disk or
// a file-size limit, and the modes the files get. A device is only ever
// written through: a test stops before the commit if the helper would
// replace one.
#include "safe_output.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

std::string read_all(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_all(const std::string &path, const std::string &text)
{
    // The temporary stream is flushed and closed at the end of this statement, so the text is on
    // disk before the caller opens or reads the file.
    std::ofstream(path, std::ios::binary) << text;
}

mode_t mode_of(const std::string &path)
{
    struct stat st {};
    // lstat, not stat, so a symbolic link reports its own S_IFLNK type; if the call fails, the
    // zeroed struct gives a mode of 0.
    lstat(path.c_str(), &st);
    return st.st_mode;
}

bool write_text(SafeOutput *out, const std::string &text)
{
    // A short count from fwrite means failure, but the stream may buffer the data, so some errors
    // show up only when output_commit flushes it.
    return fwrite(text.data(), 1, text.size(), out->file) == text.size();
}

class SafeOutputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets a fresh folder, so partial_files() counts only the names that test made.
        char name[] = "/tmp/safe_output_test_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
        // A fixed umask keeps the modes of new files predictable; the old one is saved so TearDown
        // can put it back.
        saved_umask = umask(022);
    }
    void TearDown() override
    {
        // The umask is restored before removal because ANewFileGetsTheModeTheUmaskGives changes it
        // on each round.
        umask(saved_umask);
        std::error_code ignored;
        // The error_code overload keeps TearDown from throwing, even when a test has already
        // removed part of the folder.
        std::filesystem::remove_all(dir, ignored);
    }
    std::string path(const char *name) const
    {
        return dir + "/" + name;
    }
    // The names in the folder that hold ".partial-": none once an output is
    // committed or abandoned.
    int partial_files() const
    {
        int n = 0;
        for (const auto &entry : std::filesystem::directory_iterator(dir))
            n += entry.path().filename().string().find(".partial-") != std::string::npos;
        return n;
    }
    std::string dir;
    mode_t saved_umask = 022;
};

TEST_F(SafeOutputTest, ARegularFileIsReplacedWholeAndKeepsItsMode)
{
    std::string target = path("out.txt");
    write_all(target, "old");
    chmod(target.c_str(), 0640);
    SafeOutput out;
    ASSERT_TRUE(output_open(&out, target.c_str())) << out.error;
    EXPECT_FALSE(out.temp.empty());
    EXPECT_TRUE(out.seekable);
    ASSERT_TRUE(write_text(&out, "new text"));
    EXPECT_EQ(read_all(target), "old") << "the old file stays until the commit";
    // While the output is being written, exactly one temporary name sits beside the target in the
    // same folder.
    EXPECT_EQ(partial_files(), 1);
    ASSERT_TRUE(output_commit(&out)) << out.error;
    EXPECT_EQ(read_all(target), "new text");
    // The mode comes from the replaced file (0640), not from the umask, which would have given
    // 0644.
    EXPECT_EQ(mode_of(target) & 0777, 0640u);
    EXPECT_EQ(partial_files(), 0);
}

// A run killed outright leaves its temporary file; the next output of that
// name removes it, unless a run still writing it holds it locked. Files of
// other names stay.
TEST_F(SafeOutputTest, ATemporaryFileLeftByAKilledRunGoesWithTheNextOutputOfItsName)
{
    std::string target = path("out.mp4");
    // The held name stands for a run still writing; the stale name stands for a run that was
    // killed.
    const std::string stale = target + ".partial-0a1b2c", held = target + ".partial-ffffff";
    // These names differ from the stale name only by another base name, a shorter suffix,
    // upper-case letters or an extra ending, and all of them must survive.
    const std::string others[] = {path("other.mp4.partial-0a1b2c"), target + ".partial-0a1b2",
                                  target + ".partial-0A1B2C", target + ".partial-0a1b2c.keep"};
    for (const std::string &name : {stale, held})
        write_all(name, "left");
    for (const std::string &name : others)
        write_all(name, "not ours");
    int holder = open(held.c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    // flock locks belong to an open file description, so a lock the helper takes through its own
    // open conflicts with this one, even inside the same process.
    ASSERT_EQ(flock(holder, LOCK_EX), 0);

    SafeOutput out;
    ASSERT_TRUE(output_open(&out, target.c_str())) << out.error;
    EXPECT_NE(access(stale.c_str(), F_OK), 0) << "the killed run's file";
    EXPECT_EQ(read_all(held), "left") << "a file another run holds";
    for (const std::string &name : others)
        EXPECT_EQ(read_all(name), "not ours") << name;
    // While it is written, this output's own file is held against others.
    SafeOutput second;
    // A second output of the same name must not delete the first output's temporary file while the
    // first one still holds it.
    ASSERT_TRUE(output_open(&second, target.c_str())) << second.error;
    EXPECT_EQ(access(out.temp.c_str(), F_OK), 0);
    ASSERT_TRUE(write_text(&out, "whole"));
    ASSERT_TRUE(output_commit(&out)) << out.error;
    // Abandoning the second output after the first has committed leaves the committed target
    // untouched.
    output_abandon(&second);
    // Closing the descriptor releases the lock taken on the held file.
    close(holder);
    EXPECT_EQ(read_all(target), "whole");
}

TEST_F(SafeOutputTest, ANewFileGetsTheModeTheUmaskGives)
{
    const struct {
        mode_t mask, mode;
    } cases[] = {{022, 0644}, {077, 0600}, {002, 0664}, {0, 0666}};
    for (const auto &c : cases) {
        umask(c.mask);
        std::string target = path("new.txt");
        // The old file is removed first, because an existing regular file would keep its own mode
        // instead of taking the umask's.
        unlink(target.c_str());
        SafeOutput out;
        ASSERT_TRUE(output_open(&out, target.c_str())) << out.error;
        ASSERT_TRUE(write_text(&out, "x"));
        ASSERT_TRUE(output_commit(&out)) << out.error;
        EXPECT_EQ(mode_of(target) & 0777, c.mode) << "umask " << c.mask;
    }
}

TEST_F(SafeOutputTest, ALinksTargetIsWrittenAndTheLinkStays)
{
    mkdir(path("sub").c_str(), 0755);
    write_all(path("sub/real.txt"), "old");
    // A relative link target resolves against the folder holding the link, so it points at
    // dir/sub/real.txt.
    ASSERT_EQ(symlink("sub/real.txt", path("link.txt").c_str()), 0);
    // This makes a chain of two links, which must be followed to the end.
    ASSERT_EQ(symlink("link.txt", path("link2.txt").c_str()), 0);
    // A link to a name that does not exist yet makes that file.
    ASSERT_EQ(symlink("sub/later.txt", path("dangling.txt").c_str()), 0);
    const struct {
        const char *written, *target, *text;
    } cases[] = {{"link.txt", "sub/real.txt", "one"},
                 {"link2.txt", "sub/real.txt", "two"},
                 {"dangling.txt", "sub/later.txt", "three"}};
    for (const auto &c : cases) {
        SafeOutput out;
        ASSERT_TRUE(output_open(&out, path(c.written).c_str())) << out.error;
        ASSERT_TRUE(write_text(&out, c.text));
        ASSERT_TRUE(output_commit(&out)) << out.error;
        // lstat on the written name still sees a link, so only the file at the end of the chain
        // was replaced.
        EXPECT_TRUE(S_ISLNK(mode_of(path(c.written)))) << c.written;
        EXPECT_EQ(read_all(path(c.target)), c.text) << c.written;
    }
    // Only the test folder itself is counted here, not sub.
    EXPECT_EQ(partial_files(), 0);
}

TEST_F(SafeOutputTest, ADeviceIsWrittenThroughNeverReplaced)
{
    std::string link = path("null-link");
    ASSERT_EQ(symlink("/dev/null", link.c_str()), 0);
    for (const std::string &device : {std::string("/dev/null"), link}) {
        SafeOutput out;
        ASSERT_TRUE(output_open(&out, device.c_str())) << out.error;
        // A temporary name means the commit would rename over the device, so the output is
        // abandoned and the test fails before any commit.
        if (!out.temp.empty()) {
            output_abandon(&out);
            FAIL() << device << " would be replaced";
        }
        // The helper keeps the name as given and does not swap in the resolved /dev/null.
        EXPECT_EQ(out.target, device);
        ASSERT_TRUE(write_text(&out, "gone"));
        EXPECT_TRUE(output_commit(&out)) << out.error;
        EXPECT_TRUE(S_ISCHR(mode_of("/dev/null")));
    }
}

TEST_F(SafeOutputTest, AFullDeviceFailsWithTheReason)
{
    SafeOutput out;
    ASSERT_TRUE(output_open(&out, "/dev/full")) << out.error;
    if (!out.temp.empty()) {
        output_abandon(&out);
        FAIL() << "/dev/full would be replaced";
    }
    // The result is ignored because stdio may hold the data in its buffer; the ENOSPC is expected
    // to surface at output_commit.
    write_text(&out, std::string(100000, 'x'));
    EXPECT_FALSE(output_commit(&out));
    // The error is the strerror text for the errno, not the bare number.
    EXPECT_EQ(out.error, strerror(ENOSPC));
    EXPECT_TRUE(S_ISCHR(mode_of("/dev/full")));
}

TEST_F(SafeOutputTest, AFifoIsWrittenThroughToItsReader)
{
    std::string fifo = path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    // Opening a FIFO for reading blocks until a writer opens it, so the reader has to run on its
    // own thread.
    std::thread reader([&] { received = read_all(fifo); });
    {
        SafeOutput out;
        if (!output_open(&out, fifo.c_str())) {
            // If the helper never opened the FIFO, the reader is still blocked in open; opening
            // and closing a write end releases it with end of file so join can return.
            close(open(fifo.c_str(), O_WRONLY));  // lets the reader go
            reader.join();
            FAIL() << out.error;
        }
        EXPECT_TRUE(out.temp.empty());
        EXPECT_FALSE(out.seekable);
        // 200000 bytes is more than a pipe holds at once, so the writes get through only because
        // the reader drains them at the same time.
        EXPECT_TRUE(write_text(&out, std::string(200000, 'f')));
        EXPECT_TRUE(output_commit(&out)) << out.error;
    }
    reader.join();
    EXPECT_EQ(received, std::string(200000, 'f'));
    EXPECT_TRUE(S_ISFIFO(mode_of(fifo)));
}

TEST_F(SafeOutputTest, ADescriptorLinkGoesWhereTheDescriptorDoes)
{
    // /dev/stdout is such a link: to a pipe it is written through, to a
    // regular file that file is replaced.
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // This name is a /proc link to the pipe's write end.
    std::string through_pipe = "/proc/self/fd/" + std::to_string(ends[1]);
    {
        SafeOutput out;
        ASSERT_TRUE(output_open(&out, through_pipe.c_str())) << out.error;
        EXPECT_TRUE(out.temp.empty());
        ASSERT_TRUE(write_text(&out, "piped"));
        ASSERT_TRUE(output_commit(&out)) << out.error;
    }
    // The write end is closed only after the commit, and got is zero-filled, so the 5 bytes read
    // form a terminated string.
    close(ends[1]);
    char got[16] = {};
    EXPECT_EQ(read(ends[0], got, sizeof got), 5);
    EXPECT_STREQ(got, "piped");
    close(ends[0]);

    std::string file = path("stdout.txt");
    write_all(file, "old");
    // fd stays open during the replace, so the final check reads by name and sees the new file,
    // not the descriptor's old inode.
    int fd = open(file.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    std::string through_file = "/proc/self/fd/" + std::to_string(fd);
    SafeOutput out;
    ASSERT_TRUE(output_open(&out, through_file.c_str())) << out.error;
    ASSERT_TRUE(write_text(&out, "filed"));
    ASSERT_TRUE(output_commit(&out)) << out.error;
    close(fd);
    EXPECT_EQ(read_all(file), "filed");
    EXPECT_EQ(partial_files(), 0);
}

TEST_F(SafeOutputTest, AFailedOrAbandonedOutputLeavesTheOldFile)
{
    std::string target = path("keep.txt");
    write_all(target, "old");
    {
        SafeOutput out;
        ASSERT_TRUE(output_open(&out, target.c_str())) << out.error;
        ASSERT_TRUE(write_text(&out, "half"));
    }  // neither committed nor abandoned: abandoned
    EXPECT_EQ(read_all(target), "old");
    EXPECT_EQ(partial_files(), 0);

    // A file-size limit fails the writes as a full disk does.
    struct sigaction ignore {
    }, saved{};
    ignore.sa_handler = SIG_IGN;
    // If SIGXFSZ is ignored, a write past RLIMIT_FSIZE fails with EFBIG instead of killing the
    // process.
    sigaction(SIGXFSZ, &ignore, &saved);
    rlimit limit{}, before{};
    getrlimit(RLIMIT_FSIZE, &before);
    limit = before;
    // Only the soft limit is lowered, so the process can raise it back without privilege.
    limit.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    SafeOutput out;
    bool opened = output_open(&out, target.c_str());
    std::string big(100000, 'b');
    if (opened)
        write_text(&out, big);
    bool committed = opened && output_commit(&out);
    // The limit and the handler are restored before any ASSERT, because a failing assertion
    // returns early and would otherwise leave the rest of the run limited.
    setrlimit(RLIMIT_FSIZE, &before);
    sigaction(SIGXFSZ, &saved, nullptr);
    ASSERT_TRUE(opened) << out.error;
    EXPECT_FALSE(committed);
    EXPECT_EQ(out.error, strerror(EFBIG));
    EXPECT_EQ(read_all(target), "old");
    EXPECT_EQ(partial_files(), 0);
}

TEST_F(SafeOutputTest, WhatCannotBeWrittenIsRefusedWithTheReason)
{
    const struct {
        std::string path;
        int error;
    } cases[] = {{dir, EISDIR}, {path("no/such/folder/x"), ENOENT}, {"", ENOENT}};
    for (const auto &c : cases) {
        SafeOutput out;
        EXPECT_FALSE(output_open(&out, c.path.c_str())) << c.path;
        EXPECT_EQ(out.error, strerror(c.error)) << c.path;
    }
}

TEST_F(SafeOutputTest, SameFileByInodeOrByPlace)
{
    write_all(path("a"), "a");
    write_all(path("b"), "b");
    // A hard link shares the inode, so the two names count as the same file.
    ASSERT_EQ(link(path("a").c_str(), path("hard").c_str()), 0);
    ASSERT_EQ(symlink("a", path("soft").c_str()), 0);
    // This link dangles, so its name can only be matched by the place it points to.
    ASSERT_EQ(symlink("new", path("to-new").c_str()), 0);
    const struct {
        std::string one, other;
        bool same;
    } cases[] = {
        {path("a"), path("a"), true},
        {path("a"), dir + "/./a", true},
        {path("a"), path("hard"), true},
        {path("a"), path("soft"), true},
        {path("a"), path("b"), false},
        {path("new"), dir + "/../" + std::filesystem::path(dir).filename().string() + "/new", true},
        {path("new"), path("to-new"), true},
        {path("new"), path("other-new"), false},
        {path("a"), path("new"), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(same_file(c.one.c_str(), c.other.c_str()), c.same) << c.one << " " << c.other;
}

}  // namespace
