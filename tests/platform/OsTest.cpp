// SPDX-License-Identifier: MIT
// What the core relies on of the system's files, on every system: UTF-8
// names, long paths, reads at offsets, the rename that replaces, the job
// locks and the identity. The Windows build runs the same cases under Wine.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/FileLock.h"
#include "platform/Os.h"
#include "support/WavBuilder.h"

namespace kadrune::test {
namespace {

std::string Dir(const TempDir& dir)
{
    return dir.path().string();
}

std::string Utf8Of(const std::filesystem::path& p)
{
    const std::u8string u = p.u8string();
    return std::string(reinterpret_cast<const char*>(u.data()), u.size());
}

std::string Join(const std::string& dir, const std::string& name)
{
    return dir + "/" + name;
}

// Creates path with bytes; the descriptor is closed.
void Put(const std::string& path, const std::string& bytes)
{
    const int fd = os::Open(path, os::kWrite | os::kCreate | os::kTruncate);
    ASSERT_GE(fd, 0) << path << ": " << std::strerror(errno);
    ASSERT_EQ(os::ssize_t(bytes.size()), os::Write(fd, bytes.data(), bytes.size()));
    ASSERT_EQ(0, os::Close(fd));
}

std::string Get(const std::string& path)
{
    const int fd = os::Open(path, os::kRead);
    if (fd < 0)
        return "<" + std::string(std::strerror(errno)) + ">";
    std::string out(4096, '\0');
    const os::ssize_t n = os::ReadFullAt(fd, out.data(), out.size(), 0);
    os::Close(fd);
    out.resize(n > 0 ? size_t(n) : 0);
    return out;
}

TEST(Os, Utf8NamesAreTheNamesOnDisk)
{
    TempDir dir;
    // Japanese, an accent and a character outside the BMP (UTF-16 pairs).
    const std::string name = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E-caf\xC3\xA9-\xF0\x9F\x8E\xB5.wav";
    Put(Join(Dir(dir), name), "RIFF");
    bool listed = false;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        listed = listed || Utf8Of(e.path().filename()) == name;
    EXPECT_TRUE(listed);
    os::FileStat st;
    ASSERT_EQ(0, os::Stat(Join(Dir(dir), name), st));
    EXPECT_TRUE(os::IsRegular(st));
    EXPECT_EQ(4, st.st_size);
    EXPECT_EQ("RIFF", Get(Join(Dir(dir), name)));
}

TEST(Os, PathsPastTheOldLimitOf260)
{
    TempDir dir;
    std::string path = Dir(dir);
    while (path.size() < 400) {
        path = Join(path, std::string(60, 'd'));
        ASSERT_EQ(0, os::MakeFolder(path)) << std::strerror(errno);
    }
    const std::string file = Join(path, std::string(100, 'f') + ".wav");
    Put(file, "long");
    EXPECT_EQ("long", Get(file));
    ASSERT_EQ(0, os::Rename(file, file + ".2", true));
    EXPECT_EQ("long", Get(file + ".2"));
    EXPECT_EQ(0, os::Unlink(file + ".2"));
}

TEST(Os, ExclusiveCreateRefusesATakenName)
{
    TempDir dir;
    const std::string p = Join(Dir(dir), "a");
    Put(p, "old");
    errno = 0;
    EXPECT_EQ(-1, os::Open(p, os::kWrite | os::kCreate | os::kExclusive));
    EXPECT_EQ(EEXIST, errno);
    EXPECT_EQ("old", Get(p));
}

TEST(Os, ReadsAtOffsets)
{
    TempDir dir;
    std::string bytes(300, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    const std::string p = Join(Dir(dir), "r");
    Put(p, bytes);
    const int fd = os::Open(p, os::kRead);
    ASSERT_GE(fd, 0);
    const struct {
        uint64_t offset;
        size_t want;
        size_t got;
    } cases[] = {{0, 10, 10}, {123, 50, 50}, {290, 50, 10}, {300, 5, 0}, {5000, 5, 0}};
    for (const auto& c : cases) {
        std::string buf(c.want, '\x55');
        const os::ssize_t n = os::ReadFullAt(fd, buf.data(), buf.size(), c.offset);
        ASSERT_EQ(os::ssize_t(c.got), n) << "at " << c.offset;
        EXPECT_EQ(bytes.substr(size_t(std::min<uint64_t>(c.offset, 300)), c.got), buf.substr(0, c.got));
    }
    os::Close(fd);
}

TEST(Os, RenameReplacesAFileAndRefusesWhereAHandleIsInTheWay)
{
    TempDir dir;
    const std::string target = Join(Dir(dir), "t.wav"), temp = Join(Dir(dir), "t.wav.$$$");
    Put(target, "old");
    Put(temp, "new");
    os::FileStat before, written;
    ASSERT_EQ(0, os::Stat(target, before));
    ASSERT_EQ(0, os::Stat(temp, written));
    EXPECT_NE(before.st_ino, written.st_ino);
    // Another program (or job) holds the target open.
    const int held = os::Open(target, os::kRead);
    ASSERT_GE(held, 0);
    // The job holds its temporary file open through the rename.
    const int tempFd = os::Open(temp, os::kRead);
    ASSERT_GE(tempFd, 0);
    const int rc = os::Rename(temp, target, true);
    if (!os::kReplacesOpenFiles) {
        // Windows: refused, and nothing changed.
        EXPECT_EQ(-1, rc);
        EXPECT_EQ(EACCES, errno);
        EXPECT_EQ("old", Get(target));
        EXPECT_EQ("new", Get(temp));
        os::Close(held);
        ASSERT_EQ(0, os::Rename(temp, target, true)) << std::strerror(errno);
    } else {
        ASSERT_EQ(0, rc) << std::strerror(errno);
        // The old content stays readable through the descriptor held.
        char old[3] = {};
        EXPECT_EQ(3, os::ReadFullAt(held, old, 3, 0));
        EXPECT_EQ("old", std::string(old, 3));
        os::Close(held);
    }
    os::FileStat after;
    ASSERT_EQ(0, os::Stat(target, after));
    EXPECT_EQ(written.st_dev, after.st_dev);
    EXPECT_EQ(written.st_ino, after.st_ino);
    EXPECT_EQ("new", Get(target));
    errno = 0;
    EXPECT_NE(0, os::Stat(temp, after));
    EXPECT_EQ(ENOENT, errno);
    os::Close(tempFd);
}

TEST(Os, RenameWithoutReplaceLeavesBothFiles)
{
    TempDir dir;
    const std::string a = Join(Dir(dir), "a"), b = Join(Dir(dir), "b");
    Put(a, "A");
    Put(b, "B");
    errno = 0;
    EXPECT_EQ(-1, os::Rename(a, b, false));
    EXPECT_EQ(EEXIST, errno);
    EXPECT_EQ("A", Get(a));
    EXPECT_EQ("B", Get(b));
    EXPECT_EQ(0, os::Rename(a, Join(Dir(dir), "c"), false));
    EXPECT_EQ("A", Get(Join(Dir(dir), "c")));
}

TEST(Os, IdentityNamesTheFileNotTheDescriptor)
{
    TempDir dir;
    const std::string a = Join(Dir(dir), "a"), b = Join(Dir(dir), "b");
    Put(a, "12345");
    Put(b, "12345");
    const int fa1 = os::Open(a, os::kRead), fa2 = os::Open(a, os::kRead), fb = os::Open(b, os::kRead);
    ASSERT_GE(fa1, 0);
    ASSERT_GE(fa2, 0);
    ASSERT_GE(fb, 0);
    const int dup = os::Dup(fa1);
    ASSERT_GE(dup, 0);
    os::FileStat s1, s2, s3, sd, named;
    ASSERT_EQ(0, os::Fstat(fa1, s1));
    ASSERT_EQ(0, os::Fstat(fa2, s2));
    ASSERT_EQ(0, os::Fstat(fb, s3));
    ASSERT_EQ(0, os::Fstat(dup, sd));
    ASSERT_EQ(0, os::Stat(a, named));
    for (const os::FileStat* same : {&s2, &sd, &named}) {
        EXPECT_EQ(s1.st_dev, same->st_dev);
        EXPECT_EQ(s1.st_ino, same->st_ino);
        EXPECT_EQ(os::MtimeNs(s1), os::MtimeNs(*same));
    }
    EXPECT_EQ(s1.st_dev, s3.st_dev);
    EXPECT_NE(s1.st_ino, s3.st_ino);
    EXPECT_EQ(5, s1.st_size);
    EXPECT_EQ(1u, unsigned(s1.st_nlink));
    for (int fd : {fa1, fa2, fb, dup})
        os::Close(fd);
    // A write moves the size the identity holds.
    const int w = os::Open(a, os::kWrite);
    ASSERT_GE(w, 0);
    ASSERT_EQ(2, os::WriteAt(w, "67", 2, 5));
    os::FileStat grown;
    ASSERT_EQ(0, os::Fstat(w, grown));
    EXPECT_EQ(7, grown.st_size);
    EXPECT_EQ(s1.st_ino, grown.st_ino);
    os::Close(w);
    EXPECT_EQ("1234567", Get(a));
}

TEST(Os, FoldersAndMissingNames)
{
    TempDir dir;
    os::FileStat st;
    ASSERT_EQ(0, os::Stat(Dir(dir), st));
    EXPECT_TRUE(os::IsFolder(st));
    EXPECT_FALSE(os::IsRegular(st));
    errno = 0;
    EXPECT_EQ(-1, os::Stat(Join(Dir(dir), "none"), st));
    EXPECT_EQ(ENOENT, errno);
    errno = 0;
    EXPECT_EQ(-1, os::Open(Join(Dir(dir), "none"), os::kRead));
    EXPECT_EQ(ENOENT, errno);
    EXPECT_EQ(0, os::Exists(Dir(dir)));
    EXPECT_EQ(0, os::MayCreateIn(Dir(dir)));
    const int folder = os::Open(Dir(dir), os::kFolder);
    ASSERT_GE(folder, 0);
    EXPECT_EQ(0, os::SyncFolder(folder));
    os::Close(folder);
}

// Each case: the first descriptor's lock, then the second's on another open
// of the same file.
TEST(Os, JobLocksConflictBetweenOpensAndGoWithTheLastDescriptor)
{
    TempDir dir;
    const std::string p = Join(Dir(dir), "l.wav");
    Put(p, "locked content");
    const struct {
        bool firstExclusive, secondExclusive;
        LockOutcome second;
    } cases[] = {{true, true, LockOutcome::Busy},
                 {true, false, LockOutcome::Busy},
                 {false, true, LockOutcome::Busy},
                 {false, false, LockOutcome::Locked}};
    for (const auto& c : cases) {
        const int a = os::Open(p, os::kReadWrite), b = os::Open(p, os::kReadWrite);
        ASSERT_GE(a, 0);
        ASSERT_GE(b, 0);
        ASSERT_EQ(LockOutcome::Locked, LockFd(a, c.firstExclusive).outcome);
        EXPECT_EQ(c.second, LockFd(b, c.secondExclusive).outcome)
            << c.firstExclusive << " then " << c.secondExclusive;
        // The lock keeps other jobs out, not reads: the file stays readable.
        char head[6] = {};
        EXPECT_EQ(6, os::ReadFullAt(b, head, 6, 0));
        EXPECT_EQ("locked", std::string(head, 6));
        os::Close(a);
        os::Close(b);
    }
    // A second descriptor of the open keeps the lock until it closes too.
    const int a = os::Open(p, os::kRead);
    ASSERT_GE(a, 0);
    ASSERT_TRUE(LockFd(a, true));
    const int keep = os::Dup(a);
    ASSERT_GE(keep, 0);
    os::Close(a);
    const int b = os::Open(p, os::kRead);
    ASSERT_GE(b, 0);
    EXPECT_EQ(LockOutcome::Busy, LockFd(b, true).outcome);
    os::Close(keep);
    EXPECT_EQ(LockOutcome::Locked, LockFd(b, true).outcome);
    os::Close(b);
}

TEST(Os, DurabilityCallsSucceedOnAWrittenFile)
{
    TempDir dir;
    const std::string p = Join(Dir(dir), "d");
    const int fd = os::Open(p, os::kWrite | os::kCreate | os::kExclusive);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(4, os::Write(fd, "data", 4));
    EXPECT_EQ(0, os::SyncData(fd));
    EXPECT_EQ(0, os::SyncFile(fd));
    EXPECT_EQ(0, os::WaitWritten(fd));
    // Where the file system's flush does not stand for each file's, a
    // batch flushes each file itself: SyncFileSystem may be refused then.
    if (os::SyncFileSystemCommits(fd)) {
        EXPECT_EQ(0, os::SyncFileSystem(fd));
    }
    EXPECT_EQ(0, os::Truncate(fd, 2));
    os::FileStat st;
    ASSERT_EQ(0, os::Fstat(fd, st));
    EXPECT_EQ(2, st.st_size);
    EXPECT_EQ(0, os::Close(fd));
}

} // namespace
} // namespace kadrune::test
