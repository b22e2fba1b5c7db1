// SPDX-License-Identifier: MIT
// A job whose progress asks it to stop undoes its work.
#include <gtest/gtest.h>

#include "JobTestSupport.h"
#include "jobs/Jobs.h"

using namespace kadrune;
using namespace kadrune::test;
namespace fs = std::filesystem;

namespace {

TEST(Cancel, EveryJobStopsAndLeavesNoOutputAndTheSourceAsItWas)
{
    TempDir dir;
    const fs::path src = dir / "a.wav";
    WavBuilder::Pcm(2, 8000, 16, Pattern(6 * 16384, 4)).Write(src);
    const Bytes before = ReadAll(src);
    struct Case {
        const char* name;
        std::function<Result(CWaveFile&, IProgress&)> run;
    } cases[] = {
        {"Save", [](CWaveFile& c, IProgress& p) { return RunSave(c, p); }},
        {"Join", [&](CWaveFile& c, IProgress& p) { return RunJoin({&c}, (dir / "j.wav").string(), p); }},
        {"Export", [&](CWaveFile& c, IProgress& p) {
             return RunExport(c, 0, c.DataSize(), (dir / "e.wav").string(), p);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CWaveFile clip;
        Load(clip, src);
        clip.SetLevel(600);
        RecordingProgress progress;
        progress.cancelAt = 2;
        EXPECT_EQ(Status::Cancelled, c.run(clip, progress).status);
        EXPECT_EQ(3u, progress.steps.size()) << "no block after the one the user stopped at";
        EXPECT_EQ(before, ReadAll(src));
        EXPECT_EQ(std::set<std::string>{"a.wav"}, Names(dir.path()));
        EXPECT_EQ(600, clip.Level());
        EXPECT_EQ(0, test::OpenHandles(clip.Path()));
        EXPECT_EQ(progress.begins, progress.ends);
    }
}

} // namespace
