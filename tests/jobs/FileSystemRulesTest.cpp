// SPDX-License-Identifier: MIT
// What the saves take from the file system: which ones commit every file on
// syncfs, the old file's owner and group on the new one, and the open-file
// limit the programs raise.
#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "JobTestSupport.h"
#include "jobs/Jobs.h"
#include "jobs/OutputFile.h"
#include "platform/Descriptors.h"

using namespace kadrune;
using namespace kadrune::test;
namespace fs = std::filesystem;

namespace {

// The file system's type as stat(1) names it.
std::string TypeByStat(const fs::path& path)
{
    const std::string cmd = "stat -f -c %T '" + path.string() + "' 2>/dev/null";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[128];
        while (std::fgets(buf, sizeof buf, p))
            out += buf;
        pclose(p);
    }
    // stat ends its line with a newline, which would spoil the exact comparisons with names like
    // "tmpfs". A command that printed nothing leaves the string empty, and the caller asserts
    // against that.
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

TEST(FileSystemRules, OnlyJournallingFileSystemsCommitEveryFileOnSyncfs)
{
    TempDir dir;
    std::vector<fs::path> folders = {dir.path()};
    // The temporary folder may lie on any file system; /dev/shm adds a second one, where the check
    // after the loop insists on having met a tmpfs.
    if (fs::is_directory("/dev/shm"))
        folders.push_back("/dev/shm");
    bool sawTmpfs = false;
    for (const fs::path& folder : folders) {
        const std::string type = TypeByStat(folder);
        ASSERT_FALSE(type.empty()) << folder;
        SCOPED_TRACE(folder.string() + " is " + type);
        // The process id keeps two runs apart, since /dev/shm is shared by all of them.
        const fs::path file = folder / ("kadrune-fs-rule-" + std::to_string(getpid()));
        const int fd = open(file.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        // stat prints "ext2/ext3" for ext4 as well, because the three share one magic number.
        const bool journalled = type == "ext2/ext3" || type == "xfs" || type == "btrfs" || type == "f2fs";
        EXPECT_EQ(journalled, CFileSystemOps().SyncFileSystemCommits(fd));
        sawTmpfs |= type == "tmpfs";
        close(fd);
        unlink(file.c_str());
    }
    if (fs::is_directory("/dev/shm"))
        EXPECT_TRUE(sawTmpfs) << "/dev/shm is no tmpfs here";
}

TEST(FileSystemRules, TheSavedFileKeepsItsOwnerAndGroup)
{
    // Only a privileged process may hand a file to another user, so the chown below would fail for
    // anyone else.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to give files away";
    TempDir dir;
    struct Case {
        uid_t uid;
        // The rows vary the group alone, the owner alone, both and neither, so an owner kept
        // without its group, or the reverse, shows.
        gid_t gid;
    } cases[] = {{0, 4321}, {4321, 0}, {1234, 4321}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.uid) + ":" + std::to_string(c.gid));
        const fs::path path = dir / ("o" + std::to_string(c.uid) + "-" + std::to_string(c.gid) + ".wav");
        WavBuilder::Pcm(1, 8000, 16, Bytes(800, 0x21)).Write(path);
        ASSERT_EQ(0, chown(path.c_str(), c.uid, c.gid));
        ASSERT_EQ(0, chmod(path.c_str(), 0640));
        struct stat before;
        ASSERT_EQ(0, stat(path.c_str(), &before));
        CWaveFile clip;
        Load(clip, path);
        clip.SetLevel(500);
        RecordingProgress progress;
        const Result r = RunSave(clip, progress);
        ASSERT_TRUE(r) << r.Reason();
        struct stat after;
        ASSERT_EQ(0, stat(path.c_str(), &after));
        // Owner, group and mode could survive simply because the old file was written in place. A
        // different inode shows that they were carried over to another file.
        EXPECT_NE(before.st_ino, after.st_ino); // a new file
        EXPECT_EQ(c.uid, after.st_uid);
        EXPECT_EQ(c.gid, after.st_gid);
        // The mask drops the file type bits and keeps the permissions with the set-id and sticky
        // bits.
        EXPECT_EQ(0640u, after.st_mode & 07777);
    }
}

TEST(FileSystemRules, TheOpenFileLimitIsRaisedToTheHardOne)
{
    struct rlimit old;
    ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &old));
    if (old.rlim_max != RLIM_INFINITY && old.rlim_max < 512)
        GTEST_SKIP() << "the hard limit leaves nothing to raise";
    // A hard limit of 4096 gives 4096, one of 1048576 gives 65536, and so does an unlimited one.
    const rlim_t want = old.rlim_max == RLIM_INFINITY ? 65536 : std::min<rlim_t>(old.rlim_max, 65536);
    struct rlimit low = old;
    // Only the soft limit goes down. An unprivileged process could not raise a lowered hard limit
    // again.
    low.rlim_cur = 256;
    ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &low));
    RaiseOpenFileLimit();
    struct rlimit now;
    ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &now));
    EXPECT_EQ(want, now.rlim_cur);
    EXPECT_EQ(old.rlim_max, now.rlim_max);
    // Never lowered: a soft limit above 65536 stays.
    if (old.rlim_max == RLIM_INFINITY || old.rlim_max > 70000) {
        struct rlimit high = old;
        high.rlim_cur = 70000;
        ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &high));
        RaiseOpenFileLimit();
        ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &now));
        EXPECT_EQ(70000u, now.rlim_cur);
    }
    // The limit belongs to the whole process, so later tests in the same run would inherit it.
    ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &old));
}

} // namespace
