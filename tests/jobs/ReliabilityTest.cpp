// SPDX-License-Identifier: MIT
// Files under a job that something else touches: a second job, another
// program replacing or appending, devices and FIFOs as outputs, files without
// write permission, long names, files changed after they were listed.
#include <gtest/gtest.h>

#include <condition_variable>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

#include "JobTestSupport.h"
#include "jobs/Jobs.h"
#include "jobs/OutputFile.h"

using namespace kadrune;
using namespace kadrune::test;
namespace fs = std::filesystem;

namespace {

// Runs a hook at the first step of a job.
class HookProgress : public IProgress {
public:
    explicit HookProgress(std::function<void()> hook) : m_hook(std::move(hook)) {}
    bool Begin(const std::string&, uint64_t) override { return true; }
    bool Step(uint64_t) override
    {
        if (m_hook) {
            auto hook = std::move(m_hook);
            m_hook = nullptr;
            hook();
        }
        return true;
    }
    void End() override {}

private:
    std::function<void()> m_hook;
};

// A 44-byte header claiming `bytes` of 8-bit mono data, then a hole of that
// size: a large file that costs no disk.
void MakeSparse(const fs::path& p, uint32_t bytes)
{
    WavBuilder().Fmt(1, 1, 8000, 8000, 1, 8).DataClaiming(bytes, {}).Write(p);
    ASSERT_EQ(0, truncate(p.c_str(), off_t(44 + bytes)));
}

// The 44-byte header of 8-bit mono 8000 Hz with dataBytes (even) of data, by hand.
Bytes Header8(uint32_t dataBytes)
{
    Bytes h = WavBuilder().Fmt(1, 1, 8000, 8000, 1, 8).DataClaiming(dataBytes, {}).Build();
    const uint32_t riff = 36 + dataBytes;
    for (int i = 0; i < 4; ++i)
        h[4 + i] = uint8_t(riff >> (8 * i));
    return h;
}

class Reliability : public ::testing::Test {
protected:
    fs::path Make(const std::string& name, size_t bytes, uint32_t seed = 5)
    {
        data = Pattern(bytes, seed);
        fs::path p = dir / name;
        WavBuilder::Pcm(1, 8000, 8, data).Write(p);
        return p;
    }

    TempDir dir;
    Bytes data;
};

TEST_F(Reliability, TwoSavesOfOneFileOneWinsTheOtherFailsAtOnce)
{
    // 48 MiB of hole, so the first save is inside its copy while the second
    // starts; the first one is held at its first step until the second ended.
    const uint32_t size = 48u << 20;
    fs::path p = dir / "big.wav";
    MakeSparse(p, size);
    std::mutex m;
    std::condition_variable cv;
    bool inStep = false, released = false;
    CWaveFile a, b;
    Load(a, p);
    Load(b, p);
    a.SetSkipIn(1000);
    b.SetSkipIn(3000);
    HookProgress slowed([&] {
        std::unique_lock<std::mutex> lock(m);
        inStep = true;
        cv.notify_all();
        cv.wait(lock, [&] { return released; });
    });
    Result ra, rb;
    std::thread first([&] { ra = RunSave(a, slowed); });
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return inStep; });
    }
    CQuietProgress quiet;
    rb = RunSave(b, quiet);
    {
        std::lock_guard<std::mutex> lock(m);
        released = true;
    }
    cv.notify_all();
    first.join();

    EXPECT_TRUE(ra.Ok()) << ra.Reason();
    EXPECT_EQ(Status::InUse, rb.status);
    EXPECT_NE(std::string::npos, rb.Reason().find("in use by another Kadrune job")) << rb.Reason();
    EXPECT_NE(std::string::npos, rb.Reason().find(p.string())) << rb.Reason();
    // The first save's result whole: its header and the hole less 1000 bytes.
    struct stat st {};
    ASSERT_EQ(0, stat(p.c_str(), &st));
    EXPECT_EQ(off_t(44 + size - 1000), st.st_size);
    Bytes head(44);
    int fd = open(p.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(44, pread(fd, head.data(), 44, 0));
    close(fd);
    EXPECT_EQ(Header8(size - 1000), head);
    EXPECT_EQ(3000u, b.SkipIn()); // the failed one keeps its edits
    EXPECT_EQ(std::set<std::string>{"big.wav"}, Names(dir.path()));
}

TEST_F(Reliability, AFileReplacedOrAppendedToDuringASaveIsLeftToTheOtherProgram)
{
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> touch;
    } cases[] = {
        {"Replaced", [](const fs::path& p) {
             WriteAll(p.string() + ".new", Bytes{'o', 't', 'h', 'e', 'r'});
             fs::rename(p.string() + ".new", p);
         }},
        {"Appended", [](const fs::path& p) {
             int fd = open(p.c_str(), O_WRONLY | O_APPEND);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(3, write(fd, "abc", 3));
             close(fd);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path p = Make(std::string(c.name) + ".wav", 100000);
        CWaveFile clip;
        Load(clip, p);
        clip.SetLevel(500);
        HookProgress hook([&] { c.touch(p); });
        Bytes expected;
        Result r = RunSave(clip, hook);
        EXPECT_EQ(Status::Changed, r.status);
        EXPECT_NE(std::string::npos, r.Reason().find("file changed while it was being saved"));
        // What the other program wrote is what the file holds.
        Bytes now = ReadAll(p);
        if (std::string(c.name) == "Replaced") {
            EXPECT_EQ((Bytes{'o', 't', 'h', 'e', 'r'}), now);
        } else {
            ASSERT_EQ(44 + data.size() + 3, now.size());
            EXPECT_EQ((Bytes{'a', 'b', 'c'}), Slice(now, now.size() - 3, now.size()));
        }
        EXPECT_EQ(500, clip.Level());
        fs::remove(p);
        EXPECT_TRUE(Names(dir.path()).empty()) << "left: " << ::testing::PrintToString(Names(dir.path()));
    }
}

TEST_F(Reliability, OnlyRegularFilesAreReplaced)
{
    fs::path src = Make("src.wav", 20000);
    fs::path fifo = dir / "fifo.wav";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0666));
    fs::path device = dir / "null.wav";
    ASSERT_EQ(0, mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)));
    const fs::path outputs[] = {fifo, device, "/dev/null"};
    for (const fs::path& out : outputs) {
        SCOPED_TRACE(out.string());
        struct stat before {};
        ASSERT_EQ(0, lstat(out.c_str(), &before));
        CWaveFile clip;
        Load(clip, src);
        RecordingProgress progress;
        Result e = RunExport(clip, 0, clip.DataSize(), out.string(), progress);
        Result j = RunJoin({&clip}, out.string(), progress);
        for (const Result& r : {e, j}) {
            EXPECT_EQ(Status::NotReplaceable, r.status);
            EXPECT_EQ(out.string() + ": not a regular file", r.Reason());
        }
        struct stat after {};
        ASSERT_EQ(0, lstat(out.c_str(), &after));
        EXPECT_EQ(before.st_mode, after.st_mode);
        EXPECT_EQ(before.st_rdev, after.st_rdev);
        EXPECT_EQ(before.st_ino, after.st_ino);
    }
    EXPECT_EQ((std::set<std::string>{"src.wav", "fifo.wav", "null.wav"}), Names(dir.path()));
}

// Runs fn as user and group 65534 in a child; its exit status.
int AsNobody(const std::function<int()>& fn)
{
    pid_t pid = fork();
    if (pid == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(100);
        _exit(fn());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

TEST_F(Reliability, AFileWithoutWritePermissionIsNotReplaced)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to drop to another user";
    ASSERT_EQ(0, chmod(dir.path().c_str(), 0777));
    // root: the mode decides.
    fs::path mine = Make("ro.wav", 5000);
    ASSERT_EQ(0, chmod(mine.c_str(), 0444));
    const Bytes before = ReadAll(mine);
    CWaveFile clip;
    Load(clip, mine);
    clip.SetLevel(700);
    RecordingProgress progress;
    Result r = RunSave(clip, progress);
    EXPECT_EQ(Status::NotReplaceable, r.status);
    EXPECT_EQ(mine.string() + ": no permission to write the file", r.Reason());
    EXPECT_EQ(before, ReadAll(mine));

    // Another user: its own 0444 file, and root's 0644 file as an export's output.
    fs::path rootsFile = Make("roots.wav", 3000);
    ASSERT_EQ(0, chmod(rootsFile.c_str(), 0644));
    const Bytes rootsBefore = ReadAll(rootsFile);
    const std::string own = (dir / "own.wav").string();
    const Bytes ownData = Pattern(4000, 2);
    int status = AsNobody([&] {
        WavBuilder::Pcm(1, 8000, 8, ownData).Write(own);
        if (chmod(own.c_str(), 0444) != 0)
            return 2;
        CWaveFile c;
        if (!c.SetFile(own))
            return 3;
        c.SetLevel(300);
        CQuietProgress quiet;
        Result saved = RunSave(c, quiet);
        if (saved.status != Status::NotReplaceable)
            return 4;
        Result exported = RunExport(c, 0, c.DataSize(), rootsFile.string(), quiet);
        if (exported.status != Status::NotReplaceable)
            return 5;
        return 0;
    });
    EXPECT_EQ(0, status);
    EXPECT_EQ(WavBuilder::Pcm(1, 8000, 8, ownData).Build(), ReadAll(own));
    EXPECT_EQ(rootsBefore, ReadAll(rootsFile));
    EXPECT_EQ((std::set<std::string>{"ro.wav", "roots.wav", "own.wav"}), Names(dir.path()));
}

TEST_F(Reliability, NamesOf255BytesAreSavedAndExported)
{
    const std::string ascii(251, 'a');
    std::string japanese;
    for (int i = 0; i < 85; ++i)
        japanese += "\xe9\x9f\xb3"; // 3 bytes each: 255
    for (const std::string& stem : {ascii + ".wav", japanese}) {
        SCOPED_TRACE(stem.size());
        ASSERT_EQ(255u, stem.size());
        fs::path src = Make("s.wav", 9000);
        fs::path p = dir / stem;
        fs::copy_file(src, p);
        CWaveFile clip;
        Load(clip, p);
        clip.SetSkipIn(100);
        RecordingProgress progress;
        Result saved = RunSave(clip, progress);
        ASSERT_TRUE(saved.Ok()) << saved.Reason();
        WrittenWav w = ParseWritten(ReadAll(p));
        ASSERT_TRUE(w.ok) << w.why;
        EXPECT_TRUE(w.data == Slice(data, 100, data.size()));

        fs::remove(p);
        CWaveFile from;
        Load(from, src);
        Result exported = RunExport(from, 200, from.DataSize(), p.string(), progress);
        ASSERT_TRUE(exported.Ok()) << exported.Reason();
        w = ParseWritten(ReadAll(p));
        ASSERT_TRUE(w.ok) << w.why;
        EXPECT_TRUE(w.data == Slice(data, 200, data.size()));
        EXPECT_EQ((std::set<std::string>{"s.wav", stem}), Names(dir.path()));
        fs::remove(p);
        fs::remove(src);
    }
}

TEST(TempName, FitsTheNameLimitAndCutsNoCharacter)
{
    TempDir dir;
    const std::string folder = dir.path().string() + "/";
    EXPECT_EQ(folder + "a.wav.$$$", TempNameFor(folder + "a.wav", true, 0));
    std::string longest;
    for (int i = 0; i < 85; ++i)
        longest += "\xe9\x9f\xb3";
    for (bool dollar : {true, false}) {
        const std::string temp = TempNameFor(folder + longest, dollar, 0);
        const std::string name = temp.substr(folder.size());
        EXPECT_LE(name.size(), 255u);
        EXPECT_EQ('.', name[0]);
        EXPECT_EQ(".$$$", name.substr(name.size() - 4));
        // "." + whole characters + "." + 16 hex digits + ".$$$".
        const size_t cut = name.size() - 1 - 21;
        EXPECT_EQ(0u, cut % 3) << name;
        EXPECT_EQ(longest.substr(0, cut), name.substr(1, cut));
    }
    EXPECT_NE(TempNameFor(folder + "x.wav", false, 0), TempNameFor(folder + "x.wav", false, 1));
}

TEST_F(Reliability, AFileChangedAfterItWasListedIsNotRead)
{
    // Rewritten with a shorter data chunk, and cut inside its header.
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> change;
    } cases[] = {
        {"Shrunk", [](const fs::path& p) { WavBuilder::Pcm(1, 8000, 8, Pattern(3000, 9)).Write(p); }},
        {"CutInHeader", [](const fs::path& p) { ASSERT_EQ(0, truncate(p.c_str(), 30)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path other = Make("other.wav", 6000, 3);
        fs::path p = Make("listed.wav", 20000);
        CWaveFile clip, second;
        Load(clip, p);
        Load(second, other);
        clip.SetSkipIn(1000);
        clip.SetSkipOutAt(15000);
        c.change(p);
        const Bytes changed = ReadAll(p);
        RecordingProgress progress;
        const fs::path out = dir / "out.wav";
        Result joined = RunJoin({&second, &clip}, out.string(), progress);
        Result exported = RunExport(clip, 1000, 15000, out.string(), progress);
        Result saved = RunSave(clip, progress);
        for (const Result& r : {joined, exported, saved}) {
            EXPECT_EQ(Status::Changed, r.status);
            EXPECT_EQ(p.string() + ": file changed since it was listed", r.Reason());
        }
        EXPECT_EQ(changed, ReadAll(p));
        EXPECT_EQ(20000u, clip.DataSize());
        EXPECT_EQ((std::set<std::string>{"other.wav", "listed.wav"}), Names(dir.path()));
        fs::remove(p);
        fs::remove(other);
    }
}

TEST_F(Reliability, UserAttributesGoToTheNewFile)
{
    fs::path p = Make("tagged.wav", 5000);
    if (setxattr(p.c_str(), "user.kadrune.test", "blue", 4, 0) != 0)
        GTEST_SKIP() << "no user attributes on this file system";
    CWaveFile clip;
    Load(clip, p);
    clip.SetLevel(800);
    RecordingProgress progress;
    ASSERT_TRUE(RunSave(clip, progress).Ok());
    char value[16] = {};
    EXPECT_EQ(4, getxattr(p.c_str(), "user.kadrune.test", value, sizeof value));
    EXPECT_EQ(std::string("blue"), std::string(value, 4));
}

TEST_F(Reliability, AHardLinkedFileIsRefused)
{
    fs::path p = Make("linked.wav", 5000);
    fs::create_hard_link(p, dir / "other-name.wav");
    const Bytes before = ReadAll(p);
    CWaveFile clip;
    Load(clip, p);
    clip.SetLevel(800);
    RecordingProgress progress;
    Result r = RunSave(clip, progress);
    EXPECT_EQ(Status::NotReplaceable, r.status);
    EXPECT_EQ(p.string() + ": has other hard links, which would keep the old content", r.Reason());
    EXPECT_EQ(before, ReadAll(p));
    EXPECT_EQ(before, ReadAll(dir / "other-name.wav"));
}

} // namespace
