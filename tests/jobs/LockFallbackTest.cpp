// SPDX-License-Identifier: MIT
// A file system without flock: jobs lock with fcntl instead, which still
// keeps a second job out, or refuse with the reason. Never unlocked.
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>

#include "JobTestSupport.h"
#include "jobs/FileGuard.h"
#include "jobs/Jobs.h"
#include "platform/FileLock.h"

namespace kadrune::test {
namespace {

int FlockNosys(int, int)
{
    errno = ENOSYS;
    return -1;
}
int FlockNotSupported(int, int)
{
    errno = EOPNOTSUPP;
    return -1;
}
int FcntlNoLocks(int, int, void*)
{
    errno = ENOLCK;
    return -1;
}

struct RestoreLocks {
    ~RestoreLocks() { SetLockCallsForTest(nullptr, nullptr); }
};

TEST(LockFallback, FcntlLockKeepsASecondJobOut)
{
    TempDir dir;
    const auto path = dir / "a.wav";
    WavBuilder::Pcm(1, 8000, 16, Pattern(400)).Write(path);
    RestoreLocks restore;
    for (auto flockFn : {&FlockNosys, &FlockNotSupported}) {
        SetLockCallsForTest(flockFn, nullptr);
        {
            CFileGuard first, second, reader;
            ASSERT_TRUE(first.Lock(path.string(), true)) << first.Path();
            Result r = second.Lock(path.string(), true);
            EXPECT_EQ(r.status, Status::InUse) << r.Reason();
            EXPECT_EQ(reader.Lock(path.string(), false).status, Status::InUse);
        }
        // Released with the guard: the lock belongs to the open file, not the process.
        {
            CFileGuard again;
            EXPECT_TRUE(again.Lock(path.string(), true));
        }
        CFileGuard shared1, shared2, writer;
        EXPECT_TRUE(shared1.Lock(path.string(), false));
        EXPECT_TRUE(shared2.Lock(path.string(), false));
        EXPECT_EQ(writer.Lock(path.string(), true).status, Status::InUse);
    }
}

TEST(LockFallback, NoLockAtAllRefusesWithTheReason)
{
    TempDir dir;
    const auto path = dir / "a.wav";
    WavBuilder::Pcm(1, 8000, 16, Pattern(400)).Write(path);
    const Bytes before = ReadAll(path);
    RestoreLocks restore;
    SetLockCallsForTest(&FlockNosys, &FcntlNoLocks);
    CFileGuard guard;
    Result r = guard.Lock(path.string(), true);
    EXPECT_FALSE(r);
    EXPECT_NE(r.Reason().find("file locking not supported here"), std::string::npos) << r.Reason();
    EXPECT_NE(r.Reason().find("flock: Function not implemented"), std::string::npos) << r.Reason();

    // A save refuses and leaves the file as it was.
    CWaveFile clip;
    Load(clip, path);
    clip.SetLevel(500);
    RecordingProgress progress;
    EXPECT_FALSE(RunSave(clip, progress));
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{"a.wav"});
}

} // namespace
} // namespace kadrune::test
