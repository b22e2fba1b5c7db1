// SPDX-License-Identifier: MIT
// Helpers of the job tests: reading back written WAV files, the reference
// rendering of a clip's region, folder listings and a file-size limit.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>

#include "support/Reference.h"
#include "support/WavBuilder.h"
#include "jobs/Jobs.h"
#include "wave/WaveFile.h"

namespace kadrune::test {

// A file as the writers lay it out: 44-byte header, samples, pad byte.
struct WrittenWav {
    bool ok = false;
    std::string why;
    WaveFormat fmt;
    Bytes data;
};
WrittenWav ParseWritten(const Bytes& file);

// The clip's format and edits as the reference rendering takes them.
RefFormat FormatOf(const CWaveFile& clip);
RefEdits EditsOf(const CWaveFile& clip);
// The region of `data` that the clip's trims mark, processed with the clip's
// settings by the reference rendering.
Bytes Rendered(const CWaveFile& clip, const Bytes& data);
// The bytes [from, to) of data.
Bytes Slice(const Bytes& data, size_t from, size_t to);

std::set<std::string> Names(const std::filesystem::path& dir);

struct timespec MTime(const std::filesystem::path& path);
bool SameTime(const struct timespec& a, const struct timespec& b);
// Sets a file's times an hour back, so a rewrite would show.
void Age(const std::filesystem::path& path);

// While it lives, writing past `bytes` in any file fails with EFBIG instead
// of killing the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();

private:
    struct rlimit m_old;
    void (*m_oldHandler)(int);
};

// RunSaveBatch's outcomes, each as its onDone told it (also to report's).
std::vector<Result> SaveBatchOutcomes(std::span<CWaveFile* const> clips, IProgress& progress,
                                      const BatchReport& report = {});

// A clip validated from a file written with the builder.
void Load(CWaveFile& clip, const std::filesystem::path& path);

} // namespace kadrune::test
