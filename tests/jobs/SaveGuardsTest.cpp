// SPDX-License-Identifier: MIT
// What a batch save must guard, each case a fault that once went unseen: a
// failed folder flush, a second clip right after a group boundary, groups
// closed by count as well as bytes, the identity (nanoseconds, ctime), a
// new output's name taken at the last moment, the temporary file's lock,
// links in sticky folders, stale temporary files and access lists.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <thread>

#include "JobTestSupport.h"
#include "RecordingOps.h"
#include "jobs/Jobs.h"
#include "jobs/OutputFile.h"

using namespace kadrune;
using namespace kadrune::test;
namespace fs = std::filesystem;

namespace {

// Runs a function at each step of a job.
class CallingProgress : public IProgress {
public:
    explicit CallingProgress(std::function<void()> fn) : m_fn(std::move(fn)) {}
    bool Begin(const std::string&, uint64_t) override { return true; }
    bool Step(uint64_t) override
    {
        m_fn();
        return true;
    }
    void End() override {}

private:
    std::function<void()> m_fn;
};

size_t OpenDescriptors()
{
    size_t n = 0;
    DIR* d = opendir("/proc/self/fd");
    while (d && readdir(d))
        ++n;
    if (d)
        closedir(d);
    return n;
}

struct Files {
    TempDir dir;
    std::vector<fs::path> paths;
    std::vector<Bytes> data, expected;
    std::vector<std::unique_ptr<CWaveFile>> clips;

    void Make(size_t n, size_t bytes = 2 * 16384 + 10)
    {
        for (size_t i = 0; i < n; ++i) {
            const fs::path p = dir / ("f" + std::to_string(i) + ".wav");
            data.push_back(Pattern(bytes, uint32_t(i + 3)));
            WavBuilder::Pcm(2, 8000, 16, data.back()).Write(p);
            paths.push_back(p);
            clips.push_back(std::make_unique<CWaveFile>());
            Load(*clips.back(), p);
            clips.back()->SetLevel(int32_t(400 + i));
            expected.push_back(Rendered(*clips.back(), data.back()));
        }
    }
    std::vector<CWaveFile*> Clips() const
    {
        std::vector<CWaveFile*> v;
        for (const auto& c : clips)
            v.push_back(c.get());
        return v;
    }
};

class SaveGuards : public ::testing::Test {
protected:
    void SetUp() override { SetFileSystemOps(&ops); }
    void TearDown() override { SetFileSystemOps(nullptr); }
    RecordingOps ops;
};

TEST_F(SaveGuards, AFailedFolderFlushInABatchIsNoSuccess)
{
    Files f;
    f.Make(3);
    ops.failAt = Event::SyncFolder;
    CQuietProgress quiet;
    std::vector<Status> heard(3, Status::Ok);
    RunSaveBatch(f.Clips(), quiet, {.onDone = [&](size_t i, const Result& r) { heard[i] = r.status; }});
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Status::WriteFailed, heard[i]) << i;
    }
}

TEST_F(SaveGuards, ASecondClipRightAfterAGroupBoundaryWaitsThenFindsTheFileChanged)
{
    // 32 files fill a group; the 33rd row names the 32nd file again. It must
    // wait for the group's rename (else it finds the file locked, InUse), then
    // finds another file than the one listed and writes nothing.
    Files f;
    f.Make(32);
    auto again = std::make_unique<CWaveFile>();
    Load(*again, f.paths[31]);
    again->SetLevel(500);
    f.clips.push_back(std::move(again));
    CQuietProgress quiet;
    const std::vector<Result> results = SaveBatchOutcomes(f.Clips(), quiet);
    for (size_t i = 0; i < 32; ++i)
        ASSERT_TRUE(results[i].Ok()) << results[i].Reason();
    EXPECT_EQ(Status::Changed, results[32].status) << results[32].Reason();
    const WrittenWav w = ParseWritten(ReadAll(f.paths[31]));
    ASSERT_TRUE(w.ok) << w.why;
    EXPECT_EQ(f.expected[31], w.data) << "the first clip's edits, once";
}

TEST_F(SaveGuards, ManySmallFilesHoldAGroupsWorthOfDescriptorsAtMost)
{
    // 200 files of 100 bytes are far below a group's bytes: only the count
    // a group can close them, 32 at first and at most 128 as the groups
    // grow. Each written file holds its temporary file, the lock of its
    // target and its source while it waits: two groups stay under 1024.
    Files f;
    f.Make(200, 100);
    const size_t base = OpenDescriptors();
    size_t most = base;
    CallingProgress watch([&] { most = std::max(most, OpenDescriptors()); });
    const std::vector<Result> results = SaveBatchOutcomes(f.Clips(), watch);
    for (const Result& r : results)
        ASSERT_TRUE(r.Ok()) << r.Reason();
    EXPECT_LE(most - base, 2 * 3 * 128u);
}

// Four batches side by side, as the CLI's workers run them, under a limit of
// 200 open files: each batch alone would hold two groups of 32 files, three
// descriptors a file, so without the budget they share most saves would fail
// with "Too many open files".
TEST(SaveBudget, BatchesSideBySideStayWithinTheOpenFileLimit)
{
    std::vector<Files> sets(4);
    for (Files& f : sets)
        f.Make(100, 100);
    struct rlimit old {};
    ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &old));
    struct rlimit low = old;
    low.rlim_cur = std::min<rlim_t>(old.rlim_cur, rlim_t(OpenDescriptors() + 200));
    ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &low));
    std::vector<std::vector<Result>> results(sets.size());
    std::vector<std::thread> batches;
    for (size_t k = 0; k < sets.size(); ++k)
        batches.emplace_back([&, k] {
            CQuietProgress quiet;
            results[k] = SaveBatchOutcomes(sets[k].Clips(), quiet);
        });
    for (std::thread& t : batches)
        t.join();
    ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &old));
    for (size_t k = 0; k < sets.size(); ++k)
        for (size_t i = 0; i < sets[k].paths.size(); ++i) {
            SCOPED_TRACE(sets[k].paths[i]);
            ASSERT_TRUE(results[k][i].Ok()) << results[k][i].Reason();
            const WrittenWav w = ParseWritten(ReadAll(sets[k].paths[i]));
            ASSERT_TRUE(w.ok) << w.why;
            EXPECT_EQ(sets[k].expected[i], w.data);
        }
}

TEST_F(SaveGuards, AnyChangeOfTheFileDuringASaveIsRefused)
{
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> change;
    };
    const std::vector<Case> cases = {
        // The same second, another nanosecond.
        {"mtime nanoseconds", [](const fs::path& p) {
             struct stat st;
             ASSERT_EQ(0, stat(p.c_str(), &st));
             struct timespec t[2] = {st.st_atim, st.st_mtim};
             t[1].tv_nsec = (t[1].tv_nsec + 1) % 1000000000;
             ASSERT_EQ(0, utimensat(AT_FDCWD, p.c_str(), t, 0));
         }},
        {"chmod", [](const fs::path& p) { ASSERT_EQ(0, chmod(p.c_str(), 0640)); }},
        // A same-size write with its modification time put back.
        {"write, time put back", [](const fs::path& p) {
             struct stat st;
             ASSERT_EQ(0, stat(p.c_str(), &st));
             const int fd = open(p.c_str(), O_WRONLY);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(1, pwrite(fd, "x", 1, 60));
             struct timespec t[2] = {st.st_atim, st.st_mtim};
             ASSERT_EQ(0, futimens(fd, t));
             close(fd);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Files f;
        f.Make(1, 4 * 16384);
        bool done = false;
        CallingProgress change([&] {
            if (!done)
                c.change(f.paths[0]);
            done = true;
        });
        const Bytes before = ReadAll(f.paths[0]);
        const std::vector<Result> results = SaveBatchOutcomes(f.Clips(), change);
        EXPECT_EQ(Status::Changed, results[0].status) << results[0].Reason();
        // The file as the change left it, not as the save would have.
        EXPECT_NE(f.expected[0], ParseWritten(ReadAll(f.paths[0])).data);
    }
}

TEST_F(SaveGuards, TheTemporaryFileIsLockedWhileItIsWritten)
{
    Files f;
    f.Make(1, 4 * 16384);
    int tried = 0, refused = 0;
    CallingProgress probe([&] {
        for (const std::string& n : Names(f.dir.path())) {
            if (n.size() < 4 || n.compare(n.size() - 4, 4, ".$$$") != 0)
                continue;
            const int fd = open((f.dir / n).c_str(), O_RDONLY);
            ASSERT_GE(fd, 0);
            ++tried;
            if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
                ++refused;
            close(fd);
        }
    });
    const std::vector<Result> results = SaveBatchOutcomes(f.Clips(), probe);
    ASSERT_TRUE(results[0].Ok()) << results[0].Reason();
    EXPECT_GT(tried, 0);
    EXPECT_EQ(tried, refused);
}

// Creates a file at the output's name just before the rename.
class RacingOps : public CFileSystemOps {
public:
    int Rename(const std::string& from, const std::string& to, RenameMode mode) override
    {
        WriteAll(to, planted);
        return CFileSystemOps::Rename(from, to, mode);
    }
    Bytes planted = {'m', 'i', 'n', 'e'};
};

TEST(NewOutput, ANameTakenJustBeforeTheRenameIsNotReplaced)
{
    Files f;
    f.Make(1);
    RacingOps racing;
    SetFileSystemOps(&racing);
    CQuietProgress quiet;
    const fs::path out = f.dir / "new.wav";
    const Result r = RunExportRegion(*f.clips[0], out.string(), quiet);
    SetFileSystemOps(nullptr);
    EXPECT_EQ(Status::Changed, r.status) << r.Reason();
    EXPECT_EQ(racing.planted, ReadAll(out));
}

TEST(Links, AStickyWorldWritableFolderFollowsOnlyTheLinksOfItsOwnerOrTheCaller)
{
    // The kernel's rule for protected links, case by case (owners by number).
    struct Case {
        mode_t folderMode;
        uid_t folderOwner, linkOwner;
        bool follows;
    };
    const uid_t me = geteuid(), other = me + 4242, third = me + 4343;
    const Case cases[] = {
        {01777, other, me, true},     // my own link
        {01777, other, other, true},  // the folder owner's link
        {01777, other, third, false}, // a third user's link
        {00777, other, third, true},  // not sticky
        {01775, other, third, true},  // not world-writable
    };
    for (const Case& c : cases) {
        struct stat link {}, folder {};
        link.st_uid = c.linkOwner;
        folder.st_uid = c.folderOwner;
        folder.st_mode = S_IFDIR | c.folderMode;
        EXPECT_EQ(c.follows, MayFollowLink(link, folder)) << std::oct << c.folderMode << " " << c.linkOwner;
    }
}

TEST(Links, ALinkOfAnotherUserInAStickyFolderIsRefusedByAnExport)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to plant another user's link";
    Files f;
    f.Make(1);
    const fs::path sticky = f.dir / "sticky", victim = f.dir / "victim";
    fs::create_directory(sticky);
    ASSERT_EQ(0, chmod(sticky.c_str(), 01777));
    WriteAll(victim, {'k', 'e', 'e', 'p'});
    ASSERT_EQ(0, chmod(victim.c_str(), 0600));
    const fs::path link = sticky / "out.wav";
    fs::create_symlink(victim, link);
    ASSERT_EQ(0, lchown(link.c_str(), 65534, 65534));
    CQuietProgress quiet;
    const Result r = RunExportRegion(*f.clips[0], link.string(), quiet);
    EXPECT_EQ(Status::NotReplaceable, r.status) << r.Reason();
    EXPECT_EQ((Bytes{'k', 'e', 'e', 'p'}), ReadAll(victim));
    // root's own link there is followed: its target is replaced.
    ASSERT_EQ(0, lchown(link.c_str(), 0, 0));
    ASSERT_TRUE(RunExportRegion(*f.clips[0], link.string(), quiet).Ok());
    EXPECT_TRUE(ParseWritten(ReadAll(victim)).ok);
    EXPECT_TRUE(fs::is_symlink(link));
}

// FNV-1a, 64 bits, as the temporary names are derived.
uint64_t Fnv(const std::string& s)
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (char c : s)
        h = (h ^ uint8_t(c)) * 0x100000001b3ull;
    return h;
}

TEST(StaleTemporaries, ALaterJobRemovesWhatADeadJobLeftAndLeavesAHeldOne)
{
    Files f;
    f.Make(1);
    char hex[24];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(Fnv("out.wav/0")));
    const fs::path stale = f.dir / (std::string(".out.wav.") + hex + ".$$$");
    WriteAll(stale, {'o', 'l', 'd'});
    CQuietProgress quiet;
    const fs::path out = f.dir / "out.wav";
    ASSERT_TRUE(RunExportRegion(*f.clips[0], out.string(), quiet).Ok());
    EXPECT_FALSE(fs::exists(stale));
    // One that a live job holds locked stays.
    WriteAll(stale, {'l', 'i', 'v', 'e'});
    const int fd = open(stale.c_str(), O_RDONLY);
    ASSERT_EQ(0, flock(fd, LOCK_EX));
    ASSERT_TRUE(RunExportRegion(*f.clips[0], out.string(), quiet).Ok());
    EXPECT_EQ((Bytes{'l', 'i', 'v', 'e'}), ReadAll(stale));
    close(fd);
}

TEST(StaleTemporaries, JoinAndALongNamedSaveFindTheirsByTheName)
{
    Files f;
    // A name too long for ".$$$": the temporary name is cut, then hashed.
    const std::string longName = std::string(250, 'n') + ".wav";
    const fs::path longPath = f.dir / longName;
    WavBuilder::Pcm(2, 8000, 16, Pattern(3000, 9)).Write(longPath);
    f.Make(1);
    auto tempOf = [](const std::string& name) {
        char hex[24];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(Fnv(name + "/0")));
        // "." + cut + "." + 16 hex + ".$$$" in 255 bytes.
        return "." + name.substr(0, std::min<size_t>(name.size(), 255 - 1 - 21)) + "." + hex + ".$$$";
    };
    const fs::path staleJoin = f.dir / tempOf("j.wav"), staleSave = f.dir / tempOf(longName);
    WriteAll(staleJoin, {'o', 'l', 'd'});
    WriteAll(staleSave, {'o', 'l', 'd'});
    CQuietProgress quiet;
    ASSERT_TRUE(RunJoin({f.clips[0].get()}, (f.dir / "j.wav").string(), quiet).Ok());
    EXPECT_FALSE(fs::exists(staleJoin));
    CWaveFile clip;
    Load(clip, longPath);
    clip.SetLevel(500);
    ASSERT_TRUE(RunSave(clip, quiet).Ok());
    EXPECT_FALSE(fs::exists(staleSave));
    for (const std::string& n : Names(f.dir.path()))
        EXPECT_EQ(std::string::npos, n.find("$$$")) << n;
}

TEST(AccessLists, ASaveKeepsTheFilesAccessList)
{
    Files f;
    f.Make(1);
    // user::rw-, user:4242:rw-, group::r--, mask::rw-, other::---, as the
    // kernel's xattr layout has it (version 2, then tag, perm, id).
    Bytes acl;
    auto put16 = [&](uint16_t v) { acl.push_back(uint8_t(v)), acl.push_back(uint8_t(v >> 8)); };
    auto put32 = [&](uint32_t v) { put16(uint16_t(v)), put16(uint16_t(v >> 16)); };
    put32(2);
    for (auto [tag, perm, id] : {std::tuple{1, 6, ~0u}, {2, 6, 4242u}, {4, 4, ~0u}, {0x10, 6, ~0u}, {0x20, 0, ~0u}})
        put16(uint16_t(tag)), put16(uint16_t(perm)), put32(id);
    if (setxattr(f.paths[0].c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
        GTEST_SKIP() << "no access lists here: " << std::strerror(errno);
    struct stat before;
    ASSERT_EQ(0, stat(f.paths[0].c_str(), &before));
    CQuietProgress quiet;
    ASSERT_TRUE(RunSave(*f.clips[0], quiet).Ok());
    Bytes now(256);
    const ssize_t n = getxattr(f.paths[0].c_str(), "system.posix_acl_access", now.data(), now.size());
    ASSERT_GT(n, 0) << std::strerror(errno);
    now.resize(size_t(n));
    EXPECT_EQ(acl, now);
    struct stat after;
    ASSERT_EQ(0, stat(f.paths[0].c_str(), &after));
    EXPECT_EQ(before.st_mode, after.st_mode);
    EXPECT_EQ(f.expected[0], ParseWritten(ReadAll(f.paths[0])).data);
}

} // namespace
