// SPDX-License-Identifier: MIT
// The order of apply's writes on disk: a file's begin line is flushed
// before the file is renamed, through the save's own seam.
#include <gtest/gtest.h>

#include <algorithm>

#include "cli/Apply.h"
#include "jobs/Session.h"
#include "platform/Progress.h"
#include "tests/jobs/RecordingOps.h"
#include "tests/support/WavBuilder.h"

namespace kadrune::test {
namespace {

TEST(ApplyOrder, BeginLinesAreOnDiskBeforeTheRename)
{
    TempDir dir;
    session::Session s;
    for (const char* name : {"a.wav", "b.wav"}) {
        const auto path = dir / name;
        WavBuilder::Pcm(1, 8000, 16, Pattern(4000, uint32_t(name[0]))).Write(path);
        session::Entry e;
        e.path = path.string();
        ASSERT_TRUE(session::ComputeIdentity(e.path, e.identity));
        e.edits.level = 500;
        s.files.push_back(e);
    }
    const std::string sessionPath = (dir / "s.kadrune").string();
    std::string error;
    ASSERT_TRUE(session::WriteSession(sessionPath, s, &error)) << error;

    RecordingOps ops;
    SetFileSystemOps(&ops);
    cli::BatchOptions opts;
    opts.quiet = true;
    opts.jobs = 1;
    CQuietProgress progress;
    const int status = cli::RunApply({sessionPath}, cli::Edits{}, opts, progress, nullptr);
    SetFileSystemOps(nullptr);
    ASSERT_EQ(status, 0);

    const ino_t journal = InodeOf(std::filesystem::path(sessionPath + ".applied.jsonl"));
    ASSERT_NE(journal, 0u);
    size_t renames = 0;
    for (size_t i = 0; i < ops.events.size(); ++i) {
        const Event& e = ops.events[i];
        if (e.kind != Event::Rename || e.to.find(".wav") == std::string::npos)
            continue;
        ++renames;
        const bool flushedBefore = std::any_of(ops.events.begin(), ops.events.begin() + long(i), [&](const Event& x) {
            return x.kind == Event::SyncFile && x.ino == journal;
        });
        EXPECT_TRUE(flushedBefore) << "renamed before its begin line was flushed: " << e;
    }
    EXPECT_EQ(renames, 2u);
}

} // namespace
} // namespace kadrune::test
