// SPDX-License-Identifier: MIT
// The window in each of its languages: title, menus and a failure box, and
// the View menu's choice of language, kept for the next start.
#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>

#include <functional>
#include <map>
#include <QMenuBar>
#include <QSettings>

#include "ShellFixture.h"
#include "res/Language.h"
#include "view/CommandActions.h"

namespace kadrune::test {
namespace {

// Puts Japanese back for the tests that follow.
struct LanguageGuard {
    explicit LanguageGuard(Language language) { res::UseLanguage(language); }
    ~LanguageGuard() { res::UseLanguage(Language::Japanese); }
};

class LanguageTest : public ShellTest {};

QStringList MenuTitles(QMenuBar* bar)
{
    QStringList titles;
    for (QAction* action : bar->actions())
        titles << action->text();
    return titles;
}

// The Japanese texts are the program's own; the English ones are written here.
struct Expected {
    Language language;
    const char* title;
    QStringList menus;
    const char* notWave;
    const char* ready;
};

TEST_F(LanguageTest, TitleMenusAndFailureBoxInEachLanguage)
{
    const Expected cases[] = {
        {Language::Japanese, "無題 - Kadrune",
         {QString::fromUtf8("ﾌｧｲﾙ(&F)"), QString::fromUtf8("編集(&E)"), QString::fromUtf8("ｳｪｰﾌﾞ(&W)"),
          QString::fromUtf8("表示(&V)"), QString::fromUtf8("ﾍﾙﾌﾟ(&H)")},
         "Waveファイルと認識できませんでした", "ﾚﾃﾞｨ"},
        {Language::English, "Untitled - Kadrune",
         {QStringLiteral("&File"), QStringLiteral("&Edit"), QStringLiteral("&Wave"), QStringLiteral("&View"),
          QStringLiteral("&Help")},
         "The file is not recognised as a WAV file", "Ready"},
    };
    for (const Expected& c : cases) {
        SCOPED_TRACE(LanguageCode(c.language));
        LanguageGuard guard(c.language);
        const QString notes = Text("notes.wav", "no RIFF here");
        Start({notes});
        EXPECT_EQ(Frame()->windowTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(MenuTitles(Frame()->menuBar()), c.menus);
        auto* pane = Frame()->findChild<QLabel*>(QStringLiteral("ID_SEPARATOR"));
        ASSERT_NE(pane, nullptr);
        EXPECT_EQ(pane->text(), QString::fromUtf8(c.ready));
        // The box names the text of its language, then the file and its
        // English reason, the same in both.
        ASSERT_EQ(View()->prompts.messages.size(), 1u);
        const QString box = View()->prompts.messages[0];
        EXPECT_TRUE(box.startsWith(QString::fromUtf8(c.notWave))) << box.toStdString();
        EXPECT_TRUE(box.contains(QStringLiteral("notes.wav"))) << box.toStdString();
        App()->ExitInstance();
    }
}

// The choice is stored at once and read at the next start; "the system's"
// forgets it.
TEST_F(LanguageTest, ViewMenuStoresTheChoice)
{
    QSettings().remove(QStringLiteral("Settings/Language"));
    Start();
    auto* menu = Frame()->findChild<QMenu*>(QStringLiteral("ID_VIEW_LANGUAGE"));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), QString::fromUtf8("言語(&L)"));
    const struct {
        const char* action;
        const char* stored;
    } steps[] = {{"ID_VIEW_LANGUAGE_EN", "en"}, {"ID_VIEW_LANGUAGE_JA", "ja"}, {"ID_VIEW_LANGUAGE_SYSTEM", ""}};
    for (const auto& step : steps) {
        auto* action = menu->findChild<QAction*>(QLatin1String(step.action));
        ASSERT_NE(action, nullptr) << step.action;
        action->trigger();
        EXPECT_TRUE(action->isChecked());
        EXPECT_EQ(QSettings().value(QStringLiteral("Settings/Language")).toString(), QLatin1String(step.stored));
        EXPECT_EQ(res::StoredLanguage(), QLatin1String(step.stored));
    }
    QSettings().setValue(QStringLiteral("Settings/Language"), QStringLiteral("en"));
    App()->ExitInstance();
    Start();
    auto* english = Frame()->findChild<QAction*>(QStringLiteral("ID_VIEW_LANGUAGE_EN"));
    ASSERT_NE(english, nullptr);
    EXPECT_TRUE(english->isChecked());
    QSettings().remove(QStringLiteral("Settings/Language"));
}

// The window's --lang takes the two letters as the command line does; any
// other value (a locale's name, a word) is no choice and the next source
// decides.
TEST(LanguageAsked, TwoLettersOnlyBeforeTheEndOfOptions)
{
    using L = std::optional<Language>;
    struct Case {
        QStringList args;
        L asked;
    } cases[] = {
        {{"--lang", "ja"}, Language::Japanese},
        {{"--lang=EN"}, Language::English},
        {{"a.wav", "--lang", "en"}, Language::English},
        {{"--lang", "ja_JP.UTF-8"}, std::nullopt},
        {{"--lang=ja_JP"}, std::nullopt},
        {{"--lang=english"}, std::nullopt},
        {{"--lang", "jap"}, std::nullopt},
        {{"--lang"}, std::nullopt},
        {{"--", "--lang", "ja"}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(c.asked, res::LanguageAsked(c.args));
    }
}

// The Japanese window is set in a family whose period is plainly a period
// at the default size: its ink sits on the baseline, where a comma's tail
// goes below it. English keeps the platform's font.
TEST(LanguageFont, TheJapaneseWindowsPeriodIsAPeriod)
{
    if (!QFontDatabase::families(QFontDatabase::Japanese).contains(QStringLiteral("Noto Sans CJK JP")))
        GTEST_SKIP() << "fonts-noto-cjk is not installed";
    {
        LanguageGuard english(Language::English);
        EXPECT_NE(QApplication::font().families().value(0), QStringLiteral("Noto Sans CJK JP"));
    }
    res::UseLanguage(Language::Japanese);
    const QFont font = QApplication::font();
    ASSERT_EQ(font.families().value(0), QStringLiteral("Noto Sans CJK JP"));
    const QFontMetrics metrics(font);
    const QRect period = metrics.tightBoundingRect(QStringLiteral("."));
    const QRect comma = metrics.tightBoundingRect(QStringLiteral(","));
    // y grows downwards from the baseline at 0.
    EXPECT_LE(period.bottom(), 0) << "the period hangs below the baseline";
    EXPECT_GT(comma.bottom(), period.bottom()) << "the comma looks like the period";
    EXPECT_LE(period.height(), period.width() + 1) << "the period is taller than it is wide";
}

// Every menu's entries have access keys of their own, in both languages:
// the menu bar's titles, each menu and each submenu (Alt then the letter
// reaches exactly one entry). An entry without one is no clash.
TEST_F(LanguageTest, EveryMenusAccessKeysAreUniqueInBothLanguages)
{
    const auto key = [](const QString& text) -> QString {
        for (qsizetype i = 0; i + 1 < text.size(); ++i) {
            if (text[i] != QLatin1Char('&'))
                continue;
            if (text[i + 1] == QLatin1Char('&')) {
                ++i; // "&&" is a plain ampersand
                continue;
            }
            return text.mid(i + 1, 1).toCaseFolded();
        }
        return QString();
    };
    std::function<void(QWidget*, const QString&)> check = [&](QWidget* owner, const QString& where) {
        std::map<QString, QString> seen;
        for (QAction* action : owner->actions()) {
            if (action->isSeparator() || !action->isVisible())
                continue;
            const QString k = key(action->text());
            if (!k.isEmpty()) {
                const auto [it, fresh] = seen.emplace(k, action->text());
                EXPECT_TRUE(fresh) << where.toStdString() << ": " << action->text().toStdString()
                                   << " and " << it->second.toStdString() << " share " << k.toStdString();
            }
            if (QMenu* sub = action->menu())
                check(sub, where + QStringLiteral(" > ") + action->text());
        }
    };
    int menus = 0;
    for (Language language : {Language::Japanese, Language::English}) {
        SCOPED_TRACE(LanguageCode(language));
        LanguageGuard guard(language);
        Start();
        check(Frame()->menuBar(), QStringLiteral("menu bar"));
        QMenu popup;
        View()->Actions().AddPopupEntries(popup);
        ASSERT_FALSE(popup.actions().isEmpty());
        check(&popup, QStringLiteral("the list's popup"));
        for (QAction* action : Frame()->menuBar()->actions())
            menus += action->menu() != nullptr;
        App()->ExitInstance();
    }
    EXPECT_GE(menus, 10); // five menus in each language were looked at
}

} // namespace
} // namespace kadrune::test
