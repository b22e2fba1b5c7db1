// SPDX-License-Identifier: MIT
// Jobs on sources whose data chunk passes 4 GiB. The files are sparse: their
// length is set with ftruncate and only the few regions the tests read hold
// written bytes, so nothing near 4 GiB is ever written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "JobTestSupport.h"
#include "jobs/Jobs.h"

using namespace kadrune;
using namespace kadrune::test;
namespace fs = std::filesystem;

namespace {

constexpr uint64_t k4GiB = 1ull << 32;
constexpr uint64_t kFrame = 6;                      // 24-bit stereo
constexpr uint64_t kData = (k4GiB / kFrame + 2000) * kFrame; // just past 4 GiB
constexpr uint64_t kHeader = 12 + 36 + 24 + 8;      // RF64, ds64, fmt, data header
constexpr uint64_t kPiece = 6000;                    // bytes written at each marked place
// Where the written pieces start in the data: its head, across the 4 GiB
// mark, and its tail.
constexpr uint64_t kAtHead = 0;
constexpr uint64_t kAtMark = k4GiB / kFrame * kFrame - 3000;
constexpr uint64_t kAtTail = kData - kPiece;

void Put64(uint8_t* p, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

void Put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// The piece written at a place: distinct per place and per file.
Bytes Piece(uint64_t at, uint32_t seed)
{
    return Pattern(kPiece, seed * 7 + uint32_t(at % 1000003));
}

// A sparse RF64 file of kData bytes of 24-bit stereo at 48 kHz.
void WriteSparseRf64(const fs::path& path, uint32_t seed)
{
    uint8_t h[kHeader] = {};
    std::memcpy(h, "RF64", 4);
    Put32(h + 4, UINT32_MAX);
    std::memcpy(h + 8, "WAVE", 4);
    std::memcpy(h + 12, "ds64", 4);
    Put32(h + 16, 28);
    Put64(h + 20, kHeader - 8 + kData);
    Put64(h + 28, kData);
    Put64(h + 36, kData / kFrame);
    std::memcpy(h + 48, "fmt ", 4);
    Put32(h + 52, 16);
    const uint8_t fmt[16] = {1, 0, 2, 0, 0x80, 0xBB, 0, 0, 0x00, 0x32, 0x04, 0, 6, 0, 24, 0};
    std::memcpy(h + 56, fmt, 16);
    std::memcpy(h + 72, "data", 4);
    Put32(h + 76, UINT32_MAX);
    const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(0, ::ftruncate(fd, off_t(kHeader + kData)));
    ASSERT_EQ(ssize_t(kHeader), ::pwrite(fd, h, kHeader, 0));
    for (uint64_t at : {kAtHead, kAtMark, kAtTail}) {
        const Bytes p = Piece(at, seed);
        ASSERT_EQ(ssize_t(p.size()), ::pwrite(fd, p.data(), p.size(), off_t(kHeader + at)));
    }
    ASSERT_EQ(0, ::close(fd));
}

// Bytes [from, from + n) of a sparse file's data, from its written pieces.
Bytes Expected(uint32_t seed, uint64_t from, uint64_t n)
{
    Bytes out;
    for (uint64_t at : {kAtHead, kAtMark, kAtTail}) {
        if (from >= at && from + n <= at + kPiece) {
            const Bytes p = Piece(at, seed);
            return Slice(p, size_t(from - at), size_t(from - at + n));
        }
    }
    ADD_FAILURE() << "no written piece holds " << from;
    return out;
}

struct Region {
    uint64_t from, n;
};

// What a job must write: a plain RIFF file of the regions' bytes, joined.
void ExpectPlainRiffOf(const fs::path& out, const std::vector<std::pair<uint32_t, Region>>& parts)
{
    WrittenWav w = ParseWritten(ReadAll(out));
    ASSERT_TRUE(w.ok) << w.why;
    EXPECT_EQ(6u, w.fmt.nBlockAlign);
    EXPECT_EQ(24u, w.fmt.wBitsPerSample);
    Bytes want;
    for (const auto& [seed, r] : parts) {
        const Bytes b = Expected(seed, r.from, r.n);
        want.insert(want.end(), b.begin(), b.end());
    }
    EXPECT_EQ(want.size(), w.data.size());
    EXPECT_TRUE(want == w.data);
}

class LargeFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        a = dir / "a.wav";
        b = dir / "b.wav";
        WriteSparseRf64(a, 1);
        WriteSparseRf64(b, 2);
        Load(x, a);
        Load(y, b);
        ASSERT_EQ(kData, x.DataSize());
    }

    TempDir dir;
    fs::path a, b;
    CWaveFile x, y;
    RecordingProgress progress;
};

// Each job on a listed source past 4 GiB, with trims that keep the output
// small: it must find the source unchanged and write exactly the region.
TEST_F(LargeFile, JobsWriteTheTrimmedRegionAsPlainRiff)
{
    enum class Job { Save, Export, Cut };
    struct Case {
        const char* name;
        Job job;
        Region region;
    } cases[] = {
        {"SaveKeepsTheTail", Job::Save, {kAtTail, kPiece}},
        {"SaveAcrossTheMark", Job::Save, {kAtMark + 600, 4800}},
        {"ExportTheTail", Job::Export, {kAtTail + 1200, kPiece - 1200}},
        {"ExportTheHead", Job::Export, {kAtHead, 3000}},
        {"CutAcrossTheMark", Job::Cut, {kAtMark, kPiece}},
        {"CutTheTail", Job::Cut, {kAtTail + 6, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSparseRf64(a, 1);
        CWaveFile clip;
        Load(clip, a);
        const fs::path out = c.job == Job::Save ? a : dir / (std::string(c.name) + ".wav");
        progress = RecordingProgress();
        Result r;
        if (c.job == Job::Cut) {
            r = RunExport(clip, c.region.from, c.region.from + c.region.n, out.string(), progress);
        } else {
            clip.SetSkipIn(c.region.from);
            clip.SetSkipOutAt(c.region.from + c.region.n);
            ASSERT_EQ(c.region.n, clip.RegionLength());
            r = c.job == Job::Save ? RunSave(clip, progress)
                                   : RunExportRegion(clip, out.string(), progress);
        }
        ASSERT_EQ(Status::Ok, r.status) << r.Reason();
        ExpectPlainRiffOf(out, {{1, c.region}});
    }
}

// Two sources of more than 4 GiB each, trimmed to a few frames: the join is
// sized from the regions, so it is plain RIFF.
TEST_F(LargeFile, JoinOfTrimmedSourcesIsPlainRiff)
{
    const Region ra{kAtTail, kPiece}, rb{kAtMark, 1200};
    x.SetSkipIn(ra.from);
    y.SetSkipIn(rb.from);
    y.SetSkipOutAt(rb.from + rb.n);
    const fs::path out = dir / "j.wav";
    const Result r = RunJoin({&x, &y}, out.string(), progress);
    ASSERT_EQ(Status::Ok, r.status) << r.Reason();
    const Bytes file = ReadAll(out);
    ASSERT_GE(file.size(), 4u);
    EXPECT_EQ("RIFF", std::string(file.begin(), file.begin() + 4));
    ExpectPlainRiffOf(out, {{1, ra}, {2, rb}});
}

} // namespace
