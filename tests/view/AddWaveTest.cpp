// SPDX-License-Identifier: MIT
// Adding files: the columns, the row texts, the slots, the failures, the
// Open command, drops and File New.
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <QApplication>
#include <QDropEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include "ViewFixture.h"
#include "dialogs/VolumeDlg.h"
#include "res/Texts.h"

namespace kadrune::test {
namespace {

using AddWaveTest = ViewTest;

TEST_F(AddWaveTest, ColumnsHaveTheirTitlesAndWidths)
{
    const struct {
        const char* title;
        int width;
    } columns[] = {
        {"File Name", 200}, {"Channel", 70}, {"Freq", 70},   {"Bits", 70},
        {"Size", 70},       {"Time", 70},    {"Level", 70},  {"FeedIn", 70},
        {"FeedOut", 70},    {"SkipIn", 70},  {"SkipOut", 70},
        // The loudness columns come after them.
        {"Loudness", 70},   {"TruePeak", 70}, {"Clip", 50},
    };
    ASSERT_EQ(view->model()->columnCount(), 14);
    for (int c = 0; c < 14; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(view->model()->headerData(c, Qt::Horizontal).toString(), Q(columns[c].title));
        // At least this wide; wider where the title and the sort arrow need it
        // (SortTest checks that room).
        EXPECT_GE(view->header()->sectionSize(c), columns[c].width);
    }
    EXPECT_EQ(view->GetItemCount(), 0);
}

struct RowCase {
    const char* id;
    const char* name;
    uint16_t channels;
    uint32_t rate;
    uint16_t bits;
    size_t bytes;
    const char* texts[10]; // columns 1 to 10
};

class RowTextTest : public ViewTest, public ::testing::WithParamInterface<RowCase> {};

TEST_P(RowTextTest, NewRowShowsFormatAndDefaults)
{
    const RowCase& c = GetParam();
    AddWav(c.name, c.channels, c.rate, c.bits, c.bytes);
    ASSERT_EQ(view->GetItemCount(), 1);
    EXPECT_TRUE(prompts->messages.empty());
    EXPECT_EQ(view->GetItemText(0, 0), Q(c.name));
    for (int col = 1; col <= 10; ++col)
        EXPECT_EQ(view->GetItemText(0, col), Q(c.texts[col - 1])) << "column " << col;
}

INSTANTIATE_TEST_SUITE_P(
    Formats, RowTextTest,
    ::testing::Values(
        // A minute of 22050 Hz 16-bit stereo.
        RowCase{"minute", "minute.wav", 2, 22050, 16, 22050u * 4 * 60,
                {"2", "22KHz", "16", "5167KB", "1:00", "1000", "0", "0", "0", "0"}},
        RowCase{"short", "short.wav", 1, 8000, 8, 1000,
                {"1", "8KHz", "8", "0KB", "0", "1000", "0", "0", "0", "0"}},
        RowCase{"mono16", "mono16.wav", 1, 11025, 16, 11025u * 2 * 61,
                {"1", "11KHz", "16", "1313KB", "1:01", "1000", "0", "0", "0", "0"}},
        // A partial second is dropped.
        RowCase{"partial", "partial.wav", 2, 44100, 8, 44100u * 2 * 59 + 2,
                {"2", "44KHz", "8", "5081KB", "59", "1000", "0", "0", "0", "0"}},
        RowCase{"japanese", "日本語の名前.wav", 1, 8000, 8, 8000,
                {"1", "8KHz", "8", "7KB", "1", "1000", "0", "0", "0", "0"}}),
    [](const ::testing::TestParamInfo<RowCase>& info) { return std::string(info.param.id); });

TEST(FormatTimeTest, Table)
{
    const struct {
        int32_t seconds;
        const char* text;
    } cases[] = {
        {0, "0"},         {59, "59"},       {60, "1:00"},         {61, "1:01"},
        {3599, "59:59"},  {3600, "1:00:00"}, {3661, "1:01:01"},   {36000, "10:00:00"},
        {-5, "-5"},       {360000, "100:00:00"},
    };
    for (const auto& c : cases) {
        QString text = QStringLiteral("old");
        CKadruneView::FormatTime(text, c.seconds);
        EXPECT_EQ(text, QString::fromLatin1(c.text)) << c.seconds;
    }
}

TEST_F(AddWaveTest, EachRowKeepsItsSlotAndTheSeventeenthGrowsTheArray)
{
    std::vector<QString> paths;
    for (int i = 0; i < 17; ++i)
        paths.push_back(AddWav("f" + std::to_string(i) + ".wav", 1, 8000, 8, 800, uint32_t(i + 1)));
    EXPECT_EQ(view->Model().SlotCount(), 17);
    EXPECT_EQ(view->Model().SlotCapacity(), 32);
    for (int i = 0; i < 17; ++i) {
        EXPECT_EQ(view->GetItemData(i), i);
        EXPECT_EQ(QString::fromStdString(view->Model().ClipAt(i)->Path()), paths[size_t(i)]);
    }
    for (int i = 17; i < 32; ++i)
        EXPECT_EQ(view->Model().ClipAt(i), nullptr);

    // A command on the seventeenth row reaches the seventeenth clip.
    Select({16});
    prompts->onVolume = [](CVolumeDlg& dlg) {
        dlg.m_nLevel = 500;
        return int(QDialog::Accepted);
    };
    Commands().OnWaveVolume();
    EXPECT_EQ(view->Model().ClipAt(16)->Level(), 500);
    EXPECT_EQ(view->GetItemText(16, 6), QStringLiteral("500"));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(view->Model().ClipAt(i)->Level(), 1000);
}

TEST_F(AddWaveTest, OpenAddsTheGoodFilesAndReusesTheFailedSlot)
{
    prompts->openResults.push_back({Wav("a.wav"), Text("b.wav", "not a wave file"), Wav("c.wav")});
    Commands().OnFileOpen();
    EXPECT_EQ(prompts->openAsks, 1);
    ASSERT_EQ(view->GetItemCount(), 2);
    EXPECT_EQ(view->GetItemText(0, 0), QStringLiteral("a.wav"));
    EXPECT_EQ(view->GetItemText(1, 0), QStringLiteral("c.wav"));
    ASSERT_EQ(prompts->messages.size(), 1u);
    // The program's text, then the file and why.
    EXPECT_EQ(prompts->messages[0].section(QLatin1Char('\n'), 0, 0), Q(texts::kNotWave));
    EXPECT_TRUE(prompts->messages[0].section(QLatin1Char('\n'), 1, 1).startsWith(
        (dir / "b.wav").c_str()));
    EXPECT_EQ(view->GetItemData(0), 0);
    EXPECT_EQ(view->GetItemData(1), 1);
    EXPECT_EQ(view->Model().SlotCount(), 2);

    // Cancelled: nothing happens.
    Commands().OnFileOpen();
    EXPECT_EQ(view->GetItemCount(), 2);
    EXPECT_EQ(prompts->messages.size(), 1u);
}

TEST_F(AddWaveTest, RefusedFilesShowTheMessageAndLeaveNoTrace)
{
    std::filesystem::create_directory(dir / "folder");
    auto odd = [&](const std::string& name, const WavBuilder& b) {
        b.Write(dir / name);
        return QString::fromStdString((dir / name).string());
    };
    const QString paths[] = {
        Text("text.wav", "RIFF but not really"),
        QString::fromStdString((dir / "folder").string()),
        odd("rate0.wav", WavBuilder().Fmt(1, 1, 0, 0, 1, 8).Data(Pattern(100))),
        odd("adpcm.wav", WavBuilder().Fmt(2, 1, 8000, 8000, 1, 8).Data(Pattern(100))),
        odd("nodata.wav", WavBuilder().Fmt(1, 1, 8000, 8000, 1, 8).Data({})),
        odd("align0.wav", WavBuilder().Fmt(1, 2, 8000, 32000, 0, 16).Data(Pattern(100))),
    };
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        prompts->messages.clear();
        Commands().AddWave(path);
        EXPECT_EQ(view->GetItemCount(), 0);
        ASSERT_EQ(prompts->messages.size(), 1u);
        EXPECT_EQ(prompts->messages[0].section(QLatin1Char('\n'), 0, 0), Q(texts::kNotWave));
        EXPECT_TRUE(prompts->messages[0].section(QLatin1Char('\n'), 1, 1).startsWith(path));
        EXPECT_EQ(view->Model().SlotCount(), 0);
        EXPECT_EQ(view->Model().ClipAt(0), nullptr);
    }
}

// A file that cannot be opened at all is no "not a WAV file": the box says
// it could not be opened, with the system's reason.
TEST_F(AddWaveTest, AMissingFileIsReportedWithTheSystemsReason)
{
    const QString missing = QString::fromStdString((dir / "missing.wav").string());
    Commands().AddWave(missing);
    EXPECT_EQ(view->GetItemCount(), 0);
    ASSERT_EQ(prompts->messages.size(), 1u);
    EXPECT_EQ(prompts->messages[0],
              Q(texts::kCannotOpenFile) + QLatin1Char('\n') + missing + QStringLiteral(": ") +
                  QString::fromLocal8Bit(std::strerror(ENOENT)));
}

TEST_F(AddWaveTest, AFileListedAlreadyIsSelectedNotAddedAgain)
{
    // Saving two clips of one file would apply the edits twice.
    QString path = Wav("same.wav");
    AddWav("other.wav");
    std::filesystem::create_symlink(dir / "same.wav", dir / "link.wav");
    std::filesystem::create_hard_link(dir / "same.wav", dir / "hard.wav");
    Commands().AddWave(path);
    const QString folder = QString::fromStdString(dir.path().string());
    const QString spellings[] = {path, folder + "/./same.wav", folder + "/link.wav",
                                 folder + "/hard.wav"};
    for (const QString& again : spellings) {
        SCOPED_TRACE(again.toStdString());
        Select({0});
        Commands().AddWave(again);
        ASSERT_EQ(view->GetItemCount(), 2);
        EXPECT_EQ(SelectedRows(), std::vector<int>{1});
        EXPECT_TRUE(prompts->messages.empty());
    }
}

// Within one Open of many files, a later spelling of a file added earlier in
// the same call is caught too.
TEST_F(AddWaveTest, OneOpenListsAFileOnceWhateverItsSpellings)
{
    const QString path = Wav("same.wav");
    const QString other = Wav("other.wav");
    std::filesystem::create_symlink(dir / "same.wav", dir / "link.wav");
    std::filesystem::create_hard_link(dir / "same.wav", dir / "hard.wav");
    const QString folder = QString::fromStdString(dir.path().string());
    Commands().AddWaves({path, folder + "/link.wav", other, folder + "/hard.wav",
                         folder + "/./other.wav"});
    ASSERT_EQ(view->GetItemCount(), 2);
    EXPECT_EQ(view->Model().ClipOfRow(0)->Path(), path.toStdString());
    EXPECT_EQ(view->Model().ClipOfRow(1)->Path(), other.toStdString());
    EXPECT_TRUE(prompts->messages.empty());
}

QDropEvent* MakeDrop(QMimeData* mime)
{
    return new QDropEvent(QPointF(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
}

TEST_F(AddWaveTest, DroppedLocalFilesAreAddedInOrder)
{
    std::filesystem::create_directory(dir / "folder");
    // A path far beyond the old 254-character limit.
    std::filesystem::path deep = dir.path() / std::string(100, 'd') / std::string(100, 'e') /
                                 std::string(100, 'f');
    std::filesystem::create_directories(deep);
    WavBuilder::Pcm(1, 8000, 8, Pattern(800)).Write(deep / "deep.wav");
    ASSERT_GT((deep / "deep.wav").string().size(), 300u);

    QMimeData mime;
    mime.setUrls({
        QUrl::fromLocalFile(Wav("one.wav")),
        QUrl::fromLocalFile(Text("notes.txt", "hello")),
        QUrl::fromLocalFile(QString::fromStdString((dir / "folder").string())),
        QUrl(QStringLiteral("https://example.invalid/remote.wav")),
        QUrl::fromLocalFile(QString::fromStdString((deep / "deep.wav").string())),
    });
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());

    std::unique_ptr<QDropEvent> drop(MakeDrop(&mime));
    QApplication::sendEvent(view->viewport(), drop.get());
    EXPECT_TRUE(drop->isAccepted());
    EXPECT_EQ(Column(0), (std::vector<QString>{QStringLiteral("one.wav"), QStringLiteral("deep.wav")}));
    // The text file fails, in one box that names it; the empty folder holds
    // no WAV file; the remote address is no file.
    ASSERT_EQ(prompts->messages.size(), 1u);
    const QStringList lines = prompts->messages[0].split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], Q(texts::kNotWave));
    EXPECT_TRUE(lines[1].startsWith(QString::fromStdString((dir / "notes.txt").string())));
}

TEST_F(AddWaveTest, DragsWithoutFilesAreRefused)
{
    QMimeData mime;
    mime.setText(QStringLiteral("just text"));
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    enter.setAccepted(true);
    QApplication::sendEvent(view->viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
}

TEST_F(AddWaveTest, FileNewEmptiesTheListAndKeepsTheSlots)
{
    AddWav("a.wav");
    AddWav("b.wav");
    AddWav("c.wav");
    Select({0, 2});
    view->OnInitialUpdate();
    EXPECT_EQ(view->GetItemCount(), 0);
    EXPECT_EQ(view->model()->columnCount(), 14);
    EXPECT_EQ(view->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("File Name"));
    EXPECT_EQ(view->header()->sectionSize(0), 200);
    EXPECT_FALSE(Commands().OnUpdateWavePlay());
    EXPECT_EQ(view->Model().SlotCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(view->Model().ClipAt(i), nullptr);

    AddWav("d.wav");
    ASSERT_EQ(view->GetItemCount(), 1);
    EXPECT_EQ(view->GetItemData(0), 3);
    EXPECT_TRUE(SelectedRows().empty());
}

// The program's own file dialogs, closed from inside their event loops.
template <typename Fn>
void WhenModal(Fn fn)
{
    QTimer::singleShot(0, [fn]() {
        auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        fn(dlg);
    });
}

TEST_F(AddWaveTest, MessagesAreOwnedByTheWindowWithTheAppTitleAndOneOkButton)
{
    QWidget frame;
    view->setParent(&frame);
    bool seen = false;
    QTimer::singleShot(0, [&]() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen = true;
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Kadrune"));
        EXPECT_EQ(box->text(), Q(texts::kNotWave));
        EXPECT_EQ(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
        EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
        EXPECT_EQ(box->parentWidget(), &frame);
        box->accept();
    });
    prompts->Real().ShowMessage(Q(texts::kNotWave));
    EXPECT_TRUE(seen);
    view->setParent(nullptr);
}

TEST_F(AddWaveTest, OpenDialogSelectsSeveralWaveFiles)
{
    QString a = Wav("a.wav");
    QString b = Wav("b.wav");
    WhenModal([&](QFileDialog* dlg) {
        EXPECT_EQ(dlg->acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(dlg->fileMode(), QFileDialog::ExistingFiles);
        EXPECT_EQ(dlg->nameFilters(),
                  (QStringList{Q(texts::kWaveFilter), Q(texts::kAllFilter)}));
        EXPECT_EQ(dlg->selectedNameFilter(), Q(texts::kWaveFilter));
        dlg->setDirectory(QString::fromStdString(dir.path().string()));
        auto* name = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(QStringLiteral("\"a.wav\" \"b.wav\""));
        static_cast<QDialog*>(dlg)->accept();
    });
    QStringList files = prompts->Real().GetOpenFileNames();
    EXPECT_EQ(files, (QStringList{a, b}));

    WhenModal([](QFileDialog* dlg) { dlg->reject(); });
    EXPECT_TRUE(prompts->Real().GetOpenFileNames().isEmpty());
}

TEST_F(AddWaveTest, JoinDialogOffersAudioDotWavAndConfirmsOverwrite)
{
    WhenModal([&](QFileDialog* dlg) {
        EXPECT_EQ(dlg->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dlg->defaultSuffix(), QStringLiteral("wav"));
        EXPECT_FALSE(dlg->testOption(QFileDialog::DontConfirmOverwrite));
        EXPECT_EQ(dlg->nameFilters(),
                  (QStringList{Q(texts::kWaveFilter), Q(texts::kAllFilter)}));
        auto* name = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->text(), QStringLiteral("Audio"));
        dlg->setDirectory(QString::fromStdString(dir.path().string()));
        static_cast<QDialog*>(dlg)->accept();
    });
    EXPECT_EQ(prompts->Real().GetJoinFileName(), QString::fromStdString((dir / "Audio.wav").string()));

    WhenModal([](QFileDialog* dlg) { dlg->reject(); });
    EXPECT_TRUE(prompts->Real().GetJoinFileName().isEmpty());
}

} // namespace
} // namespace kadrune::test
