// SPDX-License-Identifier: MIT
#include "JobTestSupport.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>

namespace kadrune::test {

namespace {
uint32_t Get32(const Bytes& b, size_t at)
{
    return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) |
           (uint32_t(b[at + 3]) << 24);
}
uint16_t Get16(const Bytes& b, size_t at)
{
    return uint16_t(b[at] | (b[at + 1] << 8));
}
bool IdAt(const Bytes& b, size_t at, const char* id)
{
    return std::memcmp(b.data() + at, id, 4) == 0;
}
} // namespace

WrittenWav ParseWritten(const Bytes& b)
{
    WrittenWav w;
    if (b.size() < 44) {
        w.why = "shorter than a header";
        return w;
    }
    if (!IdAt(b, 0, "RIFF") || !IdAt(b, 8, "WAVE") || !IdAt(b, 12, "fmt ") ||
        Get32(b, 16) != 16 || !IdAt(b, 36, "data")) {
        w.why = "not the 44-byte header";
        return w;
    }
    uint32_t n = Get32(b, 40);
    uint32_t pad = n & 1;
    // A join's seam markers follow the data as whole chunks.
    const size_t base = 44 + size_t(n) + pad;
    size_t end = base;
    while (end + 8 <= b.size())
        end += 8 + size_t(Get32(b, end + 4)) + (Get32(b, end + 4) & 1);
    const size_t trailing = base <= b.size() && end == b.size() ? b.size() - base : 0;
    if (b.size() != 44 + size_t(n) + pad + trailing) {
        w.why = "file size " + std::to_string(b.size()) + " for data size " + std::to_string(n);
        return w;
    }
    if (Get32(b, 4) != 36 + n + pad + trailing) {
        w.why = "RIFF size " + std::to_string(Get32(b, 4));
        return w;
    }
    if (pad && b[44 + n] != 0) {
        w.why = "pad byte not zero";
        return w;
    }
    w.fmt.wFormatTag = Get16(b, 20);
    w.fmt.nChannels = Get16(b, 22);
    w.fmt.nSamplesPerSec = Get32(b, 24);
    w.fmt.nAvgBytesPerSec = Get32(b, 28);
    w.fmt.nBlockAlign = Get16(b, 32);
    w.fmt.wBitsPerSample = Get16(b, 34);
    w.data.assign(b.begin() + 44, b.begin() + 44 + n);
    w.ok = true;
    return w;
}

Bytes Slice(const Bytes& data, size_t from, size_t to)
{
    return Bytes(data.begin() + std::ptrdiff_t(from), data.begin() + std::ptrdiff_t(to));
}

RefFormat FormatOf(const CWaveFile& clip)
{
    return {clip.Format().nChannels, clip.Format().nSamplesPerSec, clip.Format().wBitsPerSample,
            clip.Format().nBlockAlign};
}

RefEdits EditsOf(const CWaveFile& clip)
{
    return {clip.Level(), clip.FeedIn(), clip.FeedOut(), clip.SkipIn(), clip.SkipOut()};
}

Bytes Rendered(const CWaveFile& clip, const Bytes& data)
{
    return RefRender(data, clip.DataSize(), FormatOf(clip), EditsOf(clip));
}

std::set<std::string> Names(const std::filesystem::path& dir)
{
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

struct timespec MTime(const std::filesystem::path& path)
{
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mtim;
}

bool SameTime(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

void Age(const std::filesystem::path& path)
{
    struct stat st {};
    ASSERT_EQ(0, stat(path.c_str(), &st));
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    times[0].tv_sec -= 3600;
    times[1].tv_sec -= 3600;
    ASSERT_EQ(0, utimensat(AT_FDCWD, path.c_str(), times, 0));
}

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    getrlimit(RLIMIT_FSIZE, &m_old);
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim = m_old;
    lim.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lim);
}

FileSizeLimit::~FileSizeLimit()
{
    setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_oldHandler);
}

std::vector<Result> SaveBatchOutcomes(std::span<CWaveFile* const> clips, IProgress& progress,
                                      const BatchReport& report)
{
    std::vector<Result> outcomes(clips.size(), Result::Fail(Status::Cancelled, "never reported"));
    RunSaveBatch(clips, progress,
                 {.onBegin = report.onBegin, .onDone = [&](size_t i, const Result& r) {
                      outcomes[i] = r;
                      if (report.onDone)
                          report.onDone(i, r);
                  }});
    return outcomes;
}

void Load(CWaveFile& clip, const std::filesystem::path& path)
{
    ASSERT_TRUE(clip.SetFile(path.string())) << path;
}

} // namespace kadrune::test
