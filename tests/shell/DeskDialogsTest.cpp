// SPDX-License-Identifier: MIT
// The numbers, messages and windows a person meets at the desk: Volume
// Control's and Skip Wave's values, the list's tips, failure boxes, the
// progress window's percentage and Cancel, Qt's own dialogs in the language
// chosen and the folders they remember.
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHelpEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QSettings>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QTranslator>

#include "ShellFixture.h"
#include "dialogs/SkipWaveDlg.h"
#include "dialogs/VolumeDlg.h"
#include "dialogs/WaitDlg.h"
#include "res/Language.h"
#include "res/Resource.h"
#include "view/ClipListModel.h"
#include "wave/RowTexts.h"

namespace kadrune::test {
namespace {

class DeskDialogsTest : public ShellTest {
protected:
    void Focus()
    {
        Frame()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
        View()->setFocus();
    }
    QPoint Cell(int row, int column) const
    {
        return View()->visualRect(View()->model()->index(row, column)).center();
    }
    void ClickCell(int row, int column)
    {
        QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, Cell(row, column));
    }
    // Runs `fn` on the modal window once it is up.
    static void WhenModal(std::function<void(QWidget*)> fn)
    {
        QTimer::singleShot(0, [fn] {
            QWidget* modal = nullptr;
            if (!QTest::qWaitFor([&] { return (modal = QApplication::activeModalWidget()) != nullptr; }))
                return;
            fn(modal);
        });
    }
    static QString LabelText(QWidget* dlg, const char* name)
    {
        auto* label = dlg->findChild<QLabel*>(QLatin1String(name));
        return label ? label->text() : QStringLiteral("<no label>");
    }
};

// 20 log10(level / 1000), written out for the levels used.
TEST_F(DeskDialogsTest, VolumeControlShowsItsValuesWhileMoving)
{
    Start({Wav("a.wav")});
    Focus();
    QStringList seen;
    WhenModal([&](QWidget* dlg) {
        auto* main = dlg->findChild<QSlider*>(QStringLiteral("IDC_MAIN_VOLUME"));
        auto* fadeIn = dlg->findChild<QSlider*>(QStringLiteral("IDC_FADE_IN"));
        seen << LabelText(dlg, "IDC_MAIN_VOLUME_TEXT") << LabelText(dlg, "IDC_FADE_IN_TEXT");
        main->setFocus();
        QTest::keyClick(main, Qt::Key_End);
        seen << LabelText(dlg, "IDC_MAIN_VOLUME_TEXT");
        QTest::keyClick(main, Qt::Key_Home);
        seen << LabelText(dlg, "IDC_MAIN_VOLUME_TEXT");
        fadeIn->setFocus();
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(fadeIn, Qt::Key_Right);
        seen << LabelText(dlg, "IDC_FADE_IN_TEXT") << LabelText(dlg, "IDC_FADE_OUT_TEXT");
        QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("IDOK")), Qt::LeftButton);
    });
    ClickCell(0, kColFeedIn);
    EXPECT_EQ(seen, (QStringList{Q("1000 +0.00 dB"), Q("0 s"), Q("2000 +6.02 dB"),
                                 Q("0 -inf dB"), Q("3 s"), Q("0 s")}));
    EXPECT_EQ(View()->Model().ClipOfRow(0)->FeedIn(), 3);
}

// Three seconds of data at 8000 bytes a second (8-bit mono): PageUp moves a
// point by a second, 8000 bytes.
TEST_F(DeskDialogsTest, SkipWaveShowsTimesKeepsTheOrderAndRedrawsOnKeys)
{
    Start({Wav("a.wav", 24000)});
    Focus();
    QStringList seen;
    int beforePaints = 0;
    uint32_t before = 0, after = 0;
    WhenModal([&](QWidget* w) {
        auto* dlg = static_cast<CSkipWaveDlg*>(w);
        auto times = [&] {
            return LabelText(dlg, "IDC_TIME_BEFORE") + QLatin1Char('|') +
                   LabelText(dlg, "IDC_TIME_AFTER") + QLatin1Char('|') +
                   LabelText(dlg, "IDC_TIME_REGION");
        };
        seen << times();
        struct Counter : QObject {
            int& n;
            explicit Counter(int& count) : n(count) {}
            bool eventFilter(QObject*, QEvent* e) override
            {
                n += e->type() == QEvent::Paint;
                return false;
            }
        } counter(beforePaints);
        QWidget* picture = dlg->findChild<QWidget*>(QStringLiteral("IDC_ZOOM_BEFORE"));
        QCoreApplication::processEvents();
        picture->installEventFilter(&counter);
        CByteSlider* b = dlg->SliderBefore();
        CByteSlider* a = dlg->SliderAfter();
        b->setFocus();
        QTest::keyClick(b, Qt::Key_PageUp);
        (void)QTest::qWaitFor([&] { return beforePaints > 0; }, 2000);
        picture->removeEventFilter(&counter);
        seen << times();
        // The end moved by keys below the start stops at the start.
        a->setFocus();
        QTest::keyClick(a, Qt::Key_Home);
        seen << times();
        // The start pushed up by keys stops at the end.
        b->setFocus();
        QTest::keyClick(b, Qt::Key_End);
        before = b->BytePos();
        after = a->BytePos();
        QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("IDCANCEL")), Qt::LeftButton);
    });
    ClickCell(0, kColSkipIn);
    EXPECT_EQ(seen, (QStringList{Q("0:00:00.000|0:00:03.000|長さ 0:00:03.000"),
                                 Q("0:00:01.000|0:00:03.000|長さ 0:00:02.000"),
                                 Q("0:00:01.000|0:00:01.000|長さ 0:00:00.000")}));
    EXPECT_GT(beforePaints, 0);
    EXPECT_EQ(before, 8000u);
    EXPECT_EQ(after, 8000u);
}

// Each key's step on 16-bit stereo at 44.1 kHz (4 bytes a frame): 10 ms are
// 441 frames, 1764 bytes; a second 176400 bytes. The fields take a time as
// h:mm:ss.mmm or seconds, to the nearest frame; OK sets the trims.
TEST_F(DeskDialogsTest, SkipWaveKeysAndFieldsMoveThePointsByTime)
{
    const auto path = dir / "s.wav";
    const size_t frames = 44100 * 5 + 3; // 5 s and 3 frames
    WavBuilder::Pcm(2, 44100, 16, Bytes(frames * 4, 0)).Write(path);
    const uint64_t end = frames * 4;
    Start({QString::fromStdString(path.string())});
    Focus();
    struct Step {
        bool start;  // which point
        QKeySequence keys;
        uint64_t at; // bytes after the key
    };
    const Step steps[] = {
        {true, QKeySequence(Qt::Key_Right), 1764},
        {true, QKeySequence(Qt::CTRL | Qt::Key_Right), 1768},
        {true, QKeySequence(Qt::Key_PageUp), 178168},
        {true, QKeySequence(Qt::CTRL | Qt::Key_Left), 178164},
        {true, QKeySequence(Qt::Key_Left), 176400},
        {true, QKeySequence(Qt::Key_PageDown), 0},
        {true, QKeySequence(Qt::Key_Left), 0},          // held at the file's start
        {false, QKeySequence(Qt::Key_Right), end},      // held at the file's end
        {false, QKeySequence(Qt::Key_PageDown), end - 176400},
        {false, QKeySequence(Qt::Key_Home), 0},         // held at the start point
        {false, QKeySequence(Qt::Key_End), end},
    };
    std::vector<uint64_t> seen;
    QStringList typed;
    WhenModal([&](QWidget* w) {
        auto* dlg = static_cast<CSkipWaveDlg*>(w);
        for (const Step& s : steps) {
            CByteSlider* slider = s.start ? dlg->SliderBefore() : dlg->SliderAfter();
            slider->setFocus();
            QTest::keySequence(slider, s.keys);
            seen.push_back(slider->BytePos());
        }
        const auto type = [&](bool start, const char* text) {
            QLineEdit* edit = dlg->TimeEdit(start);
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, QString::fromUtf8(text));
            // The focus leaves the field (Tab, a click elsewhere).
            QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
            QApplication::sendEvent(edit, &out);
            typed << edit->text();
            seen.push_back((start ? dlg->SliderBefore() : dlg->SliderAfter())->BytePos());
        };
        type(false, "0:00:04.5");  // 198450 frames
        type(true, "1.25");        // 55125 frames
        type(true, "abc");         // refused: stays
        type(true, "0:01:00");     // past the end: held at it
        type(true, "0:00:01.000"); // back to one second
        QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("IDOK")), Qt::LeftButton);
    });
    ClickCell(0, kColSkipIn);
    std::vector<uint64_t> expected;
    for (const Step& s : steps)
        expected.push_back(s.at);
    for (uint64_t bytes : {uint64_t(198450 * 4), uint64_t(55125 * 4), uint64_t(55125 * 4),
                           uint64_t(198450 * 4), uint64_t(44100 * 4)})
        expected.push_back(bytes);
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(typed, (QStringList{Q("0:00:04.500"), Q("0:00:01.250"), Q("0:00:01.250"),
                                  Q("0:00:04.500"), Q("0:00:01.000")}));
    const CWaveFile* clip = View()->Model().ClipOfRow(0);
    EXPECT_EQ(clip->SkipIn(), 44100u * 4);
    EXPECT_EQ(clip->SkipOut(), end - 198450 * 4);
}

TEST_F(DeskDialogsTest, CellTipsGiveTheExactTimesAndTheLevelInDecibels)
{
    // Three seconds at 8000 bytes a second; 15664 bytes are 1.958 s.
    Start({Wav("a.wav", 24000)});
    CWaveFile* clip = View()->Model().ClipOfRow(0);
    clip->SetSkipIn(15664);
    clip->SetSkipOut(4004); // 0.5005 s: milliseconds are cut, not rounded
    clip->SetLevel(500);     // 20 log10(0.5) = -6.0206
    View()->Model().TrimsChanged(0);
    View()->Model().LevelChanged(0);
    struct Case {
        int column;
        const char* cell;
        const char* tip;
    } cases[] = {
        {kColSkipIn, "1", "0:00:01.958"},
        {kColSkipOut, "0", "0:00:00.500"},
        {kColTime, "3", "0:00:03.000"},
        {kColLevel, "500", "500 (-6.02 dB)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(View()->GetItemText(0, c.column), Q(c.cell));
        const QPoint at = Cell(0, c.column);
        QHelpEvent help(QEvent::ToolTip, at, View()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(View()->viewport(), &help);
        EXPECT_TRUE(QTest::qWaitFor([&] { return QToolTip::text() == Q(c.tip); }, 2000))
            << QToolTip::text().toStdString();
        QToolTip::hideText();
    }
}

TEST_F(DeskDialogsTest, FailedSavesComeInOneBoxNamingEachFile)
{
    const QString a = Wav("a.wav");
    const QString b = Wav("b.wav");
    Start({a, b});
    Focus();
    for (int row : {0, 1})
        View()->Model().ClipOfRow(row)->SetLevel(500);
    std::filesystem::remove(a.toStdString());
    std::filesystem::remove(b.toStdString());
    QTest::keyClick(View(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(View(), Qt::Key_S, Qt::ControlModifier);
    const QString why = QString::fromUtf8(std::strerror(ENOENT));
    EXPECT_EQ(View()->prompts.messages,
              std::vector<QString>{Q("ファイルの保存に失敗しました\n") + a + Q(": ") + why +
                                   Q("\n") + b + Q(": ") + why});
    EXPECT_EQ(View()->GetItemCount(), 2);
}

// The Save of two rows, cancelled inside the first: nothing written, the
// edits kept, the second row not started, no message.
TEST_F(DeskDialogsTest, CancelStopsTheSaveAndShowsThePercentage)
{
    namespace fs = std::filesystem;
    const fs::path deep = dir.path() / std::string(90, 'l') / std::string(90, 'o');
    fs::create_directories(deep);
    const Bytes data = Pattern(64 * 16384);
    WavBuilder::Pcm(1, 8000, 8, data).Write(deep / "long_take.wav");
    const QString first = QString::fromStdString((deep / "long_take.wav").string());
    const QString second = Wav("second.wav");
    const Bytes firstBefore = ReadAll(first.toStdString());
    const Bytes secondBefore = ReadAll(second.toStdString());
    Start({first, second});
    Focus();
    for (int row : {0, 1})
        View()->Model().ClipOfRow(row)->SetLevel(500);
    CancelPress cancel;
    QTest::keyClick(View(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(View(), Qt::Key_S, Qt::ControlModifier);

    EXPECT_TRUE(cancel.cancelShown);
    const QString& percent = cancel.percent;
    const QString& message = cancel.message;
    EXPECT_TRUE(percent.endsWith(QLatin1Char('%'))) << percent.toStdString();
    const int shown = percent.chopped(1).toInt();
    EXPECT_GT(shown, 0);
    EXPECT_LT(shown, 100);
    // The long path lost its middle; the file's name is still there.
    EXPECT_TRUE(message.contains(QChar(0x2026))) << message.toStdString();
    EXPECT_TRUE(message.endsWith(Q("long_take.wav"))) << message.toStdString();
    EXPECT_TRUE(View()->prompts.messages.empty());
    EXPECT_EQ(ReadAll(first.toStdString()), firstBefore);
    EXPECT_EQ(ReadAll(second.toStdString()), secondBefore);
    EXPECT_FALSE(fs::exists(first.toStdString() + ".$$$"));
    EXPECT_EQ(FileNames(), (std::vector<QString>{Q("long_take.wav"), Q("second.wav")}));
    EXPECT_EQ(View()->Model().ClipOfRow(0)->Level(), 500);
    EXPECT_EQ(View()->Model().ClipOfRow(1)->Level(), 500);
}

// Runs `fn` on the next file chooser as soon as it has been shown: the
// Show event arms a call from the chooser's own event loop.
class WhenChooserShown : public QObject {
public:
    explicit WhenChooserShown(std::function<void(QFileDialog&)> fn) : m_fn(std::move(fn))
    {
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        auto* dlg = qobject_cast<QFileDialog*>(o);
        if (dlg && e->type() == QEvent::Show && m_fn) {
            qApp->removeEventFilter(this);
            QTimer::singleShot(0, dlg, [dlg, fn = std::move(m_fn)] { fn(*dlg); });
        }
        return false;
    }

private:
    std::function<void(QFileDialog&)> m_fn;
};

// The Open chooser, through the program's own prompts: its buttons and
// labels in Japanese, as Qt's own translation has them, and starting in the
// folder the last Open was left in, also after the folder changed.
TEST_F(DeskDialogsTest, OpenSpeaksJapaneseAndRemembersItsFolder)
{
    QTranslator reference;
    ASSERT_TRUE(reference.load(QStringLiteral("qtbase_ja"),
                               QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    const auto ja = [&](const char* context, const char* text) {
        const QString t = reference.translate(context, text);
        EXPECT_FALSE(t.isEmpty()) << text;
        EXPECT_NE(t, QLatin1String(text));
        return t;
    };
    const QStringList expected{ja("QFileDialog", "&Open"), ja("QPlatformTheme", "Cancel"),
                               ja("QFileDialog", "Look in:"), ja("QFileDialog", "File &name:"),
                               ja("QFileDialog", "Files of type:")};

    namespace fs = std::filesystem;
    for (const char* folder : {"takes", "mixes"}) {
        fs::create_directories(dir / folder);
        WavBuilder::Pcm(1, 8000, 8, Pattern(800)).Write(dir / folder / (std::string(folder) + ".wav"));
    }
    const auto inFolder = [&](const char* folder) {
        return QString::fromStdString((dir / folder).string());
    };
    Start();
    Focus();
    CQtPrompts prompts(View());
    View()->SetPrompts(&prompts);

    // Opens `file` through the chooser, noting what it showed.
    struct Seen {
        QStringList texts;
        QString folder;
    };
    const auto open = [&](const QString& file) {
        Seen seen;
        WhenChooserShown hook([&](QFileDialog& dlg) {
            seen.folder = dlg.directory().absolutePath();
            auto* box = dlg.findChild<QDialogButtonBox*>();
            QPushButton* ok = box ? box->button(QDialogButtonBox::Open) : nullptr;
            QPushButton* cancel = box ? box->button(QDialogButtonBox::Cancel) : nullptr;
            seen.texts << (ok ? ok->text() : QString()) << (cancel ? cancel->text() : QString())
                       << LabelText(&dlg, "lookInLabel") << LabelText(&dlg, "fileNameLabel")
                       << LabelText(&dlg, "fileTypeLabel");
            // The whole path pasted into the name box (typing it lets the
            // completer finish names), then the button a user clicks.
            auto* name = dlg.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            name->setFocus();
            name->setText(file);
            QTest::mouseClick(ok, Qt::LeftButton);
        });
        // The main window has the keys again once the last chooser is gone.
        Focus();
        QTest::keyClick(View(), Qt::Key_O, Qt::ControlModifier);
        return seen;
    };

    const Seen first = open(inFolder("takes") + Q("/takes.wav"));
    EXPECT_EQ(first.texts, expected);
    EXPECT_EQ(FileNames(), std::vector<QString>{Q("takes.wav")});
    EXPECT_EQ(QSettings().value(QStringLiteral("Folders/Open")).toString(), inFolder("takes"));

    const Seen second = open(inFolder("mixes") + Q("/mixes.wav"));
    EXPECT_EQ(second.folder, inFolder("takes"));
    EXPECT_EQ(FileNames(), (std::vector<QString>{Q("takes.wav"), Q("mixes.wav")}));

    const Seen third = open(inFolder("takes") + Q("/takes.wav"));
    EXPECT_EQ(third.folder, inFolder("mixes"));
    View()->SetPrompts(&View()->prompts);
}

// English chosen on a German system: the Open chooser's buttons and labels
// are Qt's English source texts, none of them Japanese or German.
TEST_F(DeskDialogsTest, OpenSpeaksEnglishWhenChosenOnAGermanSystem)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    res::UseLanguage(Language::English);
    struct Restore {
        QLocale locale;
        ~Restore()
        {
            QLocale::setDefault(locale);
            res::UseLanguage(Language::Japanese);
        }
    } restore{before};

    const struct {
        const char* context;
        const char* text;
        const char* shown;
    } labels[] = {{"QFileDialog", "&Open", "&Open"},
                  {"QPlatformTheme", "Cancel", "Cancel"},
                  {"QFileDialog", "Look in:", "Look in:"},
                  {"QFileDialog", "File &name:", "File &name:"},
                  {"QFileDialog", "Files of type:", "Files of type:"}};
    QTranslator ja, de;
    ASSERT_TRUE(ja.load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    ASSERT_TRUE(de.load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    QStringList expected, japanese, german;
    for (const auto& l : labels) {
        expected << QString::fromLatin1(l.shown);
        japanese << ja.translate(l.context, l.text);
        german << de.translate(l.context, l.text);
    }

    WavBuilder::Pcm(1, 8000, 8, Pattern(800)).Write(dir / "take.wav");
    Start();
    Focus();
    CQtPrompts prompts(View());
    View()->SetPrompts(&prompts);
    QStringList seen;
    WhenChooserShown hook([&](QFileDialog& dlg) {
        auto* box = dlg.findChild<QDialogButtonBox*>();
        QPushButton* ok = box ? box->button(QDialogButtonBox::Open) : nullptr;
        QPushButton* cancel = box ? box->button(QDialogButtonBox::Cancel) : nullptr;
        seen << (ok ? ok->text() : QString()) << (cancel ? cancel->text() : QString())
             << LabelText(&dlg, "lookInLabel") << LabelText(&dlg, "fileNameLabel")
             << LabelText(&dlg, "fileTypeLabel");
        auto* name = dlg.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        name->setFocus();
        name->setText(QString::fromStdString((dir / "take.wav").string()));
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    Focus();
    QTest::keyClick(View(), Qt::Key_O, Qt::ControlModifier);
    View()->SetPrompts(&View()->prompts);

    EXPECT_EQ(seen, expected);
    for (qsizetype i = 0; i < seen.size(); ++i) {
        EXPECT_NE(seen[i], japanese[i]);
        EXPECT_NE(seen[i], german[i]);
    }
    EXPECT_EQ(FileNames(), std::vector<QString>{Q("take.wav")});
}

} // namespace
} // namespace kadrune::test
