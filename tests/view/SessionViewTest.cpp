// SPDX-License-Identifier: MIT
// Open session and Save session in the list: a round trip keeps the rows and
// their edits; files changed since are listed without edits and named in
// one box; the file says what the session format says, checked by reading
// its JSON here.
#include <fstream>

#include <nlohmann/json.hpp>

#include "ViewFixture.h"
#include "res/Texts.h"

namespace kadrune::test {
namespace {

struct RowSeen {
    std::string path;
    int32_t level, feedIn, feedOut;
    uint64_t skipIn, skipOut;
    bool operator==(const RowSeen&) const = default;
};

std::vector<RowSeen> Seen(const CKadruneView& view)
{
    std::vector<RowSeen> rows;
    for (int r = 0; r < view.Model().Count(); ++r) {
        const CWaveFile* c = view.Model().ClipOfRow(r);
        rows.push_back({c->Path(), c->Level(), c->FeedIn(), c->FeedOut(), c->SkipIn(), c->SkipOut()});
    }
    return rows;
}

class SessionViewTest : public ViewTest {
protected:
    // Three files: two in takes/ below the session's folder, one outside.
    void ListThree()
    {
        std::filesystem::create_directories(dir / "project/takes");
        std::filesystem::create_directories(dir / "elsewhere");
        WavBuilder::Pcm(2, 8000, 16, Pattern(32000, 1)).Write(dir / "project/takes/a.wav");
        WavBuilder::Pcm(1, 8000, 8, Pattern(8000, 2)).Write(dir / "project/takes/b.wav");
        WavBuilder::Pcm(1, 8000, 16, Pattern(16000, 3)).Write(dir / "elsewhere/c.wav");
        for (const char* f : {"project/takes/a.wav", "project/takes/b.wav", "elsewhere/c.wav"})
            Commands().AddWave(QString::fromStdString((dir / f).string()));
        ASSERT_EQ(view->Model().Count(), 3);
        Clip(0)->SetLevel(1500);
        Clip(0)->SetFeedIn(2);
        Clip(0)->SetSkipIn(400);       // 100 frames of 4 bytes
        Clip(0)->SetSkipOut(4000);     // 1000 frames
        Clip(1)->SetFeedOut(3);
        Clip(2)->SetLevel(250);
    }
    std::string SessionPath() const { return (dir / "project/work.kadrune.json").string(); }
};

TEST_F(SessionViewTest, ARoundTripKeepsRowsAndEditsAndTheFileIsTheDocumentedFormat)
{
    ListThree();
    const std::vector<RowSeen> before = Seen(*view);
    ASSERT_TRUE(Commands().SaveSession(QString::fromStdString(SessionPath())));

    std::ifstream in(SessionPath());
    const nlohmann::json j = nlohmann::json::parse(in);
    EXPECT_EQ(j["format"], "kadrune-session");
    EXPECT_EQ(j["version"], 2);
    ASSERT_EQ(j["files"].size(), 3u);
    EXPECT_EQ(j["files"][0]["path"], "takes/a.wav");
    EXPECT_EQ(j["files"][2]["path"], (dir / "elsewhere/c.wav").string());
    EXPECT_EQ(j["files"][0]["edits"]["level"], 1500);
    EXPECT_EQ(j["files"][0]["edits"]["skip_in"], 100);
    EXPECT_EQ(j["files"][0]["edits"]["skip_out"], 1000);
    EXPECT_EQ(j["files"][1]["edits"]["fade_out"], 3);
    EXPECT_EQ(j["files"][0]["identity"]["size"],
              std::filesystem::file_size(dir / "project/takes/a.wav"));

    // A new list: the session brings back the same rows and edits, as one step.
    view->OnInitialUpdate();
    ASSERT_EQ(view->Model().Count(), 0);
    ASSERT_TRUE(Commands().OpenSession(QString::fromStdString(SessionPath())));
    EXPECT_EQ(Seen(*view), before);
    EXPECT_TRUE(prompts->messages.empty());
    Commands().OnEditUndo();
    EXPECT_EQ(view->Model().Count(), 0);
}

TEST_F(SessionViewTest, ChangedAndMissingFilesAreNamedInOneBox)
{
    ListThree();
    ASSERT_TRUE(Commands().SaveSession(QString::fromStdString(SessionPath())));
    view->OnInitialUpdate();
    // b: the same size, other samples; c: gone.
    WavBuilder::Pcm(1, 8000, 8, Pattern(8000, 9)).Write(dir / "project/takes/b.wav");
    std::filesystem::remove(dir / "elsewhere/c.wav");

    ASSERT_TRUE(Commands().OpenSession(QString::fromStdString(SessionPath())));
    ASSERT_EQ(view->Model().Count(), 2);
    EXPECT_EQ(Clip(0)->Level(), 1500); // a is as it was
    EXPECT_FALSE(Clip(1)->HasEdits()); // b changed: listed without edits
    ASSERT_EQ(prompts->messages.size(), 1u);
    const QString box = prompts->messages.front();
    EXPECT_TRUE(box.contains(Q(texts::kSessionChanged)));
    EXPECT_TRUE(box.contains(QString::fromStdString((dir / "project/takes/b.wav").string())));
    EXPECT_TRUE(box.contains(QString::fromStdString((dir / "elsewhere/c.wav").string())));
}

TEST_F(SessionViewTest, WhatIsNoSessionIsRefusedWithItsReason)
{
    const QString bad = Text("bad.kadrune.json", "{\"format\":\"kadrune-session\",\"version\":99}");
    EXPECT_FALSE(Commands().OpenSession(bad));
    ASSERT_EQ(prompts->messages.size(), 1u);
    EXPECT_TRUE(prompts->messages.front().startsWith(Q(texts::kSessionOpenFailed)));
    EXPECT_TRUE(prompts->messages.front().contains(QStringLiteral("99")));
    EXPECT_EQ(view->Model().Count(), 0);
    // A folder that cannot take the file: the list stays, the box says why.
    Commands().AddWave(Wav("a.wav"));
    EXPECT_FALSE(Commands().SaveSession(QString::fromStdString((dir / "no/such/dir/s.json").string())));
    EXPECT_TRUE(prompts->messages.back().startsWith(Q(texts::kSessionSaveFailed)));
}

} // namespace
} // namespace kadrune::test
