// SPDX-License-Identifier: MIT
// Undo and Redo over every command that changes pending edits or the rows:
// each command, run over two rows, is one step; Undo brings back exactly the
// list as the test saw it before, Redo exactly the list after.
#include <functional>

#include <QAction>

#include "ViewFixture.h"
#include "dialogs/LoudnessDlg.h"
#include "dialogs/TrimSilenceDlg.h"
#include "res/Resource.h"
#include "view/CommandActions.h"
#include "view/LoudnessColumns.h"

namespace kadrune::test {
namespace {

// What a user can see of one row, and the edits behind it.
struct RowSeen {
    std::string path;
    int32_t level, feedIn, feedOut;
    uint64_t skipIn, skipOut;
    bool smooth;
    bool operator==(const RowSeen&) const = default;
};

class UndoTest : public ViewTest {
protected:
    // 16-bit mono at 8 kHz: 0.5 s of silence, 1 s of a square wave at
    // `amplitude`, 0.5 s of silence.
    QString AddBurst(const std::string& name, int16_t amplitude)
    {
        std::vector<int16_t> s(16000, 0);
        for (size_t i = 4000; i < 12000; ++i)
            s[i] = i % 2 ? int16_t(-amplitude) : amplitude;
        const auto path = dir / name;
        WavBuilder::Pcm(1, 8000, 16, Samples16(s)).Write(path);
        const QString q = QString::fromStdString(path.string());
        Commands().AddWave(q);
        return q;
    }

    // Loudness Normalize of the selected rows to the target, ceiling -1 dBTP.
    void LoudnessNormalize(double target, bool album)
    {
        prompts->onLoudness = [=](CLoudnessDlg& dlg) {
            dlg.m_dTarget = target;
            dlg.m_dCeiling = -1;
            dlg.m_bAlbum = album;
            return int(QDialog::Accepted);
        };
        Commands().OnWaveLoudnessNormalize();
    }

    std::vector<RowSeen> Seen() const
    {
        std::vector<RowSeen> rows;
        for (int r = 0; r < view->Model().Count(); ++r) {
            const CWaveFile* c = Clip(r);
            rows.push_back({c->Path(), c->Level(), c->FeedIn(), c->FeedOut(), c->SkipIn(),
                            c->SkipOut(), c->SmoothFades()});
        }
        return rows;
    }
};

TEST_F(UndoTest, EveryCommandIsOneStepThatUndoAndRedoPutBackExactly)
{
    struct Case {
        const char* name;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"volume",
         [this] {
             prompts->onVolume = [](CVolumeDlg& dlg) {
                 dlg.m_nLevel = 1500;
                 dlg.m_nFeedIn = 2;
                 dlg.m_nFeedOut = 1;
                 return int(QDialog::Accepted);
             };
             Commands().OnWaveVolume();
         }},
        {"normalize", [this] { Commands().OnWaveNormalize(); }},
        {"skip wave OK",
         [this] {
             prompts->onSkip = [](CSkipWaveDlg& dlg) {
                 dlg.m_pWave->SetSkipIn(800);
                 dlg.m_pWave->SetSkipOutAt(30000);
                 return int(QDialog::Accepted);
             };
             Commands().OnWaveSkip();
         }},
        {"loudness normalize", [this] { LoudnessNormalize(-23, false); }},
        {"album", [this] { LoudnessNormalize(-16, true); }},
        {"trim silence",
         [this] {
             prompts->onTrimSilence = [](CTrimSilenceDlg& dlg) {
                 dlg.m_options = {-50, 0.1, TrimEnds::Both};
                 return int(QDialog::Accepted);
             };
             Commands().OnWaveTrimSilence();
         }},
        {"smooth fades", [this] { Commands().ToggleSmoothFades(true); }},
        {"delete", [this] { Commands().OnEditDelete(); }},
        {"add files",
         [this] {
             Commands().AddWaves({Wav("new1.wav"), Wav("new2.wav", 1, 8000, 8, 4000, 2)});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->Model().Reset({});
        Commands().ClearHistory();
        view->OnInitialUpdate();
        AddBurst("a.wav", 3276);
        AddBurst("b.wav", 1000);
        AddBurst("c.wav", 20000);
        Commands().ClearHistory(); // the adding is not what this case undoes
        Select({0, 2});
        const std::vector<RowSeen> before = Seen();
        c.run();
        const std::vector<RowSeen> after = Seen();
        ASSERT_NE(after, before) << "the command changed nothing";
        ASSERT_TRUE(Commands().OnUpdateEditUndo());
        EXPECT_FALSE(Commands().OnUpdateEditRedo());

        Commands().OnEditUndo();
        EXPECT_EQ(Seen(), before);
        EXPECT_FALSE(Commands().OnUpdateEditUndo()) << "more than one step";
        EXPECT_TRUE(Commands().OnUpdateEditRedo());
        Commands().OnEditRedo();
        EXPECT_EQ(Seen(), after);
        Commands().OnEditUndo();
        EXPECT_EQ(Seen(), before);
    }
}

TEST_F(UndoTest, DeletedRowsComeBackAtTheirPlacesWithTheirEdits)
{
    AddBurst("a.wav", 3276);
    AddBurst("b.wav", 1000);
    AddBurst("c.wav", 20000);
    AddBurst("d.wav", 500);
    Clip(1)->SetLevel(700);
    Clip(3)->SetFeedIn(3);
    const std::vector<RowSeen> before = Seen();
    Select({1, 3});
    Commands().OnEditDelete();
    ASSERT_EQ(view->Model().Count(), 2);
    Commands().OnEditUndo();
    EXPECT_EQ(Seen(), before);
    // The rows that came back are the ones selected.
    EXPECT_EQ(SelectedRows(), (std::vector<int>{1, 3}));
    // A file taken off may be listed anew; Redo then leaves that row alone.
    Commands().OnEditRedo();
    Commands().AddWave(QString::fromStdString(before[1].path));
    EXPECT_EQ(view->Model().Count(), 3);
}

TEST_F(UndoTest, ANewCommandDropsRedoAndAnUndoneLevelKeepsLaterFigures)
{
    AddBurst("a.wav", 3276);
    Select({0});
    LoudnessNormalize(-23, false);
    ASSERT_NE(Clip(0)->Level(), 1000);
    ASSERT_FALSE(view->Model().Text(0, kColLoudness).isEmpty());
    Commands().OnEditUndo();
    EXPECT_EQ(Clip(0)->Level(), 1000);
    // The scan was of the same region: it stays, shown at the old level.
    EXPECT_FALSE(view->Model().Text(0, kColLoudness).isEmpty());
    EXPECT_TRUE(Clip(0)->Loudness().valid);

    // The smooth-fades choice of now survives undoing an older step.
    Commands().OnEditRedo();
    Commands().ToggleSmoothFades(true);
    Commands().OnEditUndo(); // smooth fades off
    Commands().OnEditUndo(); // the level
    Commands().OnEditRedo(); // the level again
    EXPECT_FALSE(Clip(0)->SmoothFades());
    EXPECT_NE(Clip(0)->Level(), 1000);

    // A new command drops what could be redone.
    ASSERT_TRUE(Commands().OnUpdateEditRedo());
    prompts->onVolume = [](CVolumeDlg& dlg) {
        dlg.m_nFeedIn = 1;
        return int(QDialog::Accepted);
    };
    Commands().OnWaveVolume();
    EXPECT_FALSE(Commands().OnUpdateEditRedo());
}

TEST_F(UndoTest, ASaveClearsTheHistoryOfTheRowsItSaved)
{
    const QString a = AddBurst("a.wav", 3276);
    AddBurst("b.wav", 1000);
    Commands().ClearHistory(); // only the level's step is left to undo
    Select({0, 1});
    prompts->onVolume = [](CVolumeDlg& dlg) {
        dlg.m_nLevel = 500;
        return int(QDialog::Accepted);
    };
    Commands().OnWaveVolume();
    Select({0});
    Commands().OnFileSave();
    ASSERT_TRUE(prompts->messages.empty()) << prompts->messages.front().toStdString();
    ASSERT_EQ(view->Model().Count(), 1);
    // The step still holds b's change; Undo gives b its level back and does
    // not bring a's row back.
    ASSERT_TRUE(Commands().OnUpdateEditUndo());
    Commands().OnEditUndo();
    ASSERT_EQ(view->Model().Count(), 1);
    EXPECT_EQ(Clip(0)->Level(), 1000);
    EXPECT_FALSE(Commands().OnUpdateEditUndo());
    // The saved file holds the level once: frame 4000 is 3276 * 0.5.
    const Bytes saved = ReadAll(a.toStdString());
    const std::string text(saved.begin(), saved.end());
    const size_t data = text.find("data");
    ASSERT_NE(data, std::string::npos);
    const size_t at = data + 8 + 4000 * 2;
    ASSERT_LT(at + 1, saved.size());
    EXPECT_EQ(int16_t(saved[at] | saved[at + 1] << 8), 1638);
}

TEST_F(UndoTest, UndoAndRedoAreTheEditMenusCommandsWithTheirKeys)
{
    CCommandActions& actions = view->Actions();
    QAction* undo = actions.Action(ID_EDIT_UNDO);
    QAction* redo = actions.Action(ID_EDIT_REDO);
    ASSERT_TRUE(undo && redo);
    EXPECT_EQ(undo->shortcuts().value(0), QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(redo->shortcuts().value(0), QKeySequence(Qt::CTRL | Qt::Key_Y));
    actions.Refresh();
    EXPECT_FALSE(undo->isEnabled());
    AddBurst("a.wav", 3276);
    actions.Refresh();
    EXPECT_TRUE(undo->isEnabled()); // adding files is a step
    undo->trigger();
    EXPECT_EQ(view->Model().Count(), 0);
    actions.Refresh();
    EXPECT_TRUE(redo->isEnabled());
    redo->trigger();
    EXPECT_EQ(view->Model().Count(), 1);
}

// A new command after an Undo drops what could be redone: the undone step
// never comes back, by Redo or by a later Undo.
TEST_F(UndoTest, ANewStepAfterAnUndoErasesTheUndoneOne)
{
    AddBurst("a.wav", 3276);
    Commands().ClearHistory();
    Select({0});
    const auto volume = [this](int32_t level) {
        prompts->onVolume = [level](CVolumeDlg& dlg) {
            dlg.m_nLevel = level;
            return int(QDialog::Accepted);
        };
        Commands().OnWaveVolume();
    };
    volume(700); // A
    Commands().OnEditUndo();
    volume(400); // B
    ASSERT_EQ(Clip(0)->Level(), 400);
    Commands().OnEditUndo();
    EXPECT_EQ(Clip(0)->Level(), 1000);
    EXPECT_FALSE(Commands().OnUpdateEditUndo()) << "the undone step A is still there";
    Commands().OnEditUndo();
    EXPECT_EQ(Clip(0)->Level(), 1000);
}

// Undo of a trim keeps only a scan of the region it goes back to.
TEST_F(UndoTest, UndoOfATrimKeepsNoScanOfAnotherRegion)
{
    struct Case {
        const char* name;
        bool measureFirst; // measured before the trim too
    };
    for (const Case c : {Case{"measured after the trim only", false},
                         Case{"measured before and after", true}}) {
        SCOPED_TRACE(c.name);
        view->Model().Reset({});
        Commands().ClearHistory();
        view->OnInitialUpdate();
        AddBurst(std::string("t") + (c.measureFirst ? "1" : "0") + ".wav", 20000);
        Select({0});
        double whole = 0;
        if (c.measureFirst) {
            Commands().OnWaveMeasure();
            ASSERT_TRUE(Clip(0)->Loudness().valid);
            whole = Clip(0)->Loudness().integrated;
        }
        // Keep the second half: half of the burst and the silence after it.
        prompts->onSkip = [](CSkipWaveDlg& dlg) {
            dlg.m_pWave->SetSkipIn(16000);
            return int(QDialog::Accepted);
        };
        Commands().OnWaveSkip();
        ASSERT_FALSE(Clip(0)->Loudness().valid);
        Commands().OnWaveMeasure();
        ASSERT_TRUE(Clip(0)->Loudness().valid);
        const double trimmed = Clip(0)->Loudness().integrated;
        ASSERT_NE(trimmed, whole);

        Commands().OnEditUndo();
        ASSERT_EQ(Clip(0)->SkipIn(), 0u);
        if (c.measureFirst) {
            ASSERT_TRUE(Clip(0)->Loudness().valid);
            EXPECT_EQ(Clip(0)->Loudness().integrated, whole);
        } else {
            EXPECT_FALSE(Clip(0)->Loudness().valid) << "the trimmed region's scan was kept";
            EXPECT_TRUE(view->Model().Text(0, kColLoudness).isEmpty());
        }
    }
}

// Scopes inside a command's scope add to its step: Open of many files is
// one step, and so is anything a caller wraps around several commands.
TEST_F(UndoTest, NestedScopesMakeOneStep)
{
    const QString a = Wav("a.wav"), b = Wav("b.wav"), c = Wav("c.wav");
    prompts->openResults.push_back({a, b, c});
    Commands().OnFileOpen();
    ASSERT_EQ(view->Model().Count(), 3);
    Commands().OnEditUndo();
    EXPECT_EQ(view->Model().Count(), 0);
    EXPECT_FALSE(Commands().OnUpdateEditUndo()) << "Open was more than one step";

    Commands().ClearHistory();
    Commands().BeginStep({});
    Commands().AddWave(Wav("d.wav")); // each opens a scope of its own
    Commands().AddWave(Wav("e.wav"));
    Commands().ToggleSmoothFades(true);
    Commands().EndStep();
    ASSERT_EQ(view->Model().Count(), 2);
    Commands().OnEditUndo();
    EXPECT_EQ(view->Model().Count(), 0);
    EXPECT_FALSE(Commands().SmoothFades());
    EXPECT_FALSE(Commands().OnUpdateEditUndo()) << "the inner scopes were pushed";
}

// A saved row's edits are on disk: no step may put them back.
TEST_F(UndoTest, SavingTheOnlyEditedRowLeavesNothingToUndo)
{
    AddBurst("a.wav", 3276);
    Commands().ClearHistory();
    Select({0});
    prompts->onVolume = [](CVolumeDlg& dlg) {
        dlg.m_nLevel = 500;
        return int(QDialog::Accepted);
    };
    Commands().OnWaveVolume();
    ASSERT_TRUE(Commands().OnUpdateEditUndo());
    Commands().OnFileSave();
    ASSERT_TRUE(prompts->messages.empty()) << prompts->messages.front().toStdString();
    ASSERT_EQ(view->Model().Count(), 0);
    EXPECT_FALSE(Commands().OnUpdateEditUndo());
}

// The step that listed a file falls off the end of the history while a
// later step (its deletion) still names the clip: the clip must stay for
// that step's Undo.
TEST_F(UndoTest, AClipStaysWhileAStepNamesItPastTheStepLimit)
{
    const QString a = AddBurst("a.wav", 3276); // step 1: listed
    Clip(0)->SetLevel(700);
    Select({0});
    Commands().OnEditDelete(); // step 2: taken off
    ASSERT_EQ(view->Model().Count(), 0);
    const size_t toggles = CEditHistory::kMaxSteps - 1; // step 1 falls off
    for (size_t i = 0; i < toggles; ++i)
        Commands().ToggleSmoothFades(i % 2 == 0);
    ASSERT_EQ(Commands().History().Size(), CEditHistory::kMaxSteps);
    for (size_t i = 0; i < toggles; ++i)
        Commands().OnEditUndo();
    ASSERT_TRUE(Commands().OnUpdateEditUndo());
    Commands().OnEditUndo(); // the deletion
    ASSERT_EQ(view->Model().Count(), 1) << "the deleted row's clip was freed";
    EXPECT_EQ(Clip(0)->Path(), a.toStdString());
    EXPECT_EQ(Clip(0)->Level(), 700);
    EXPECT_FALSE(Commands().OnUpdateEditUndo());
}

} // namespace
} // namespace kadrune::test
