// SPDX-License-Identifier: MIT
// The language chosen from --lang, KADRUNE_LANG, the window's choice and the
// locale, and the core's catalog: every text in both languages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>

#include "cli/Texts.h"
#include "jobs/Messages.h"
#include "platform/Language.h"

namespace kadrune {
namespace {

// Sets the variables for one case and puts the old values back.
class Environment {
public:
    // A null value unsets the variable, which is not the same as setting it to an empty text.
    explicit Environment(const std::map<std::string, const char*>& values)
    {
        for (const auto& [name, value] : values) {
            const char* old = std::getenv(name.c_str());
            // Saved before the change and as a copy, because setenv may overwrite or move the text
            // that getenv pointed to.
            m_old[name] = old ? std::optional<std::string>(old) : std::nullopt;
            if (value)
                setenv(name.c_str(), value, 1);
            else
                unsetenv(name.c_str());
        }
    }
    // Variables that did not exist before are removed again, not left behind empty.
    ~Environment()
    {
        for (const auto& [name, value] : m_old) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> m_old;
};

constexpr auto ja = Language::Japanese;
constexpr auto en = Language::English;

// The order of precedence is the language asked for, KADRUNE_LANG, the stored choice, then the
// first non-empty one of LC_ALL, LC_MESSAGES and LANG. A KADRUNE_LANG that names neither language
// is passed over, whereas a locale that is not Japanese settles on English.
TEST(Language, OverridesThenTheFirstLocaleVariableSet)
{
    struct Case {
        std::optional<Language> asked, stored;
        const char *kadruneLang, *lcAll, *lcMessages, *lang;
        Language expected;
    } cases[] = {
        {{}, {}, nullptr, nullptr, nullptr, "ja_JP.UTF-8", ja},
        {{}, {}, nullptr, nullptr, nullptr, "de_DE.UTF-8", en},
        {{}, {}, nullptr, nullptr, nullptr, "C", en},
        {{}, {}, nullptr, nullptr, nullptr, nullptr, en},
        {{}, {}, nullptr, nullptr, "ja_JP", "en_US.UTF-8", ja},
        {{}, {}, nullptr, "en_GB.UTF-8", "ja_JP", "ja_JP", en},
        {{}, {}, nullptr, "", "", "ja", ja}, // empty counts as unset
        {{}, {}, "en", nullptr, nullptr, "ja_JP.UTF-8", en},
        {{}, {}, "JA", nullptr, nullptr, "de_DE", ja},
        {{}, {}, "xx", nullptr, nullptr, "ja_JP", ja}, // no language: ignored
        // A locale's name in KADRUNE_LANG names its language.
        {{}, {}, "ja_JP.UTF-8", nullptr, nullptr, "en_US.UTF-8", ja},
        {{}, {}, "ja.UTF-8", "C", nullptr, nullptr, ja},
        {{}, {}, "en_US.UTF-8", nullptr, nullptr, "ja_JP.UTF-8", en},
        {{}, {}, "jam", nullptr, nullptr, "en_US.UTF-8", en}, // not ja: ignored
        {{}, en, nullptr, nullptr, nullptr, "ja_JP", en},
        {{}, ja, "en", nullptr, nullptr, "C", en},
        {en, ja, "ja", nullptr, nullptr, "ja_JP", en},
        {ja, {}, "en", "C", nullptr, nullptr, ja},
    };
    for (const Case& c : cases) {
        // All four variables are listed even when null, so the locale of the machine running the
        // test cannot leak in. The old values return at the end of each turn.
        Environment env({{"KADRUNE_LANG", c.kadruneLang}, {"LC_ALL", c.lcAll},
                         {"LC_MESSAGES", c.lcMessages}, {"LANG", c.lang}});
        SCOPED_TRACE(std::string("KADRUNE_LANG=") + (c.kadruneLang ? c.kadruneLang : "-") +
                     " LC_ALL=" + (c.lcAll ? c.lcAll : "-") + " LC_MESSAGES=" +
                     (c.lcMessages ? c.lcMessages : "-") + " LANG=" + (c.lang ? c.lang : "-"));
        EXPECT_EQ(ChooseLanguage(c.asked, c.stored), c.expected);
    }
}

// The string constants of a header: name and the text its literals join to.
std::map<std::string, std::string> HeaderTexts(const std::string& path)
{
    // A file that cannot be opened gives an empty map, not an error. The caller has to check for
    // that.
    std::ifstream in(path);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string source = buffer.str();
    std::map<std::string, std::string> texts;
    // The value is matched as whole string literals plus anything that is neither a quote nor a
    // semicolon, so a semicolon inside a text does not end the constant early.
    const std::regex constant(R"re(inline constexpr const char\* (k\w+) =((?:[^;"]|"(?:[^"\\]|\\.)*")*);)re");
    const std::regex literal(R"re("((?:[^"\\]|\\.)*)")re");
    for (std::sregex_iterator it(source.begin(), source.end(), constant), end; it != end; ++it) {
        const std::string body = (*it)[2];
        std::string text;
        // Neighbouring literals are joined as the compiler does it: "ab" followed by "cd" gives
        // abcd. body has to be a named variable, since the iterator keeps pointing into it.
        for (std::sregex_iterator l(body.begin(), body.end(), literal); l != end; ++l) {
            const std::string raw = (*l)[1];
            for (size_t i = 0; i < raw.size(); ++i) {
                if (raw[i] == '\\' && i + 1 < raw.size()) {
                    ++i;
                    // Only the n escape turns into a control character. For any other the
                    // backslash is dropped, which is right for quotes and backslashes.
                    text += raw[i] == 'n' ? '\n' : raw[i];
                } else {
                    text += raw[i];
                }
            }
        }
        texts[(*it)[1]] = text;
    }
    return texts;
}

// Looks at single bytes without decoding, and one hit is enough, so Japanese mixed with Latin text
// counts. The bytes must be unsigned: as a signed char, 0xE3 is -29 and would match nothing.
bool HasJapanese(const std::string& s)
{
    // UTF-8 lead bytes of kana, kanji and half-width katakana.
    for (unsigned char c : s)
        if (c == 0xE3 || (c >= 0xE4 && c <= 0xE9) || c == 0xEF)
            return true;
    return false;
}

// A text left out of the catalog, or given in one language only, fails here.
// The reasons, the usage and the help stay English in both languages and are
// no part of it.
TEST(Language, EveryCoreAndCliTextInBothLanguages)
{
    // The headers are read from the source tree while the test runs, so the tree has to be present
    // then.
    const std::string root = KADRUNE_SOURCE_DIR;
    const struct {
        std::string header;
        std::span<const CatalogEntry> catalog;
    } headers[] = {{root + "/jobs/Messages.h", MessageCatalog()}, {root + "/cli/Texts.h", texts::CliCatalog()}};
    // regex_match compares the entire name, so each alternative must cover all of it. A new
    // constant that is meant to stay English has to be added here.
    const std::regex reason(
        "kReason\\w+|kCliOutputExists|kCliOutputDirIsSource|kCliNotJoined|kCliNotADirectory|kCliUsage|kCliEdits|kCliHelp\\w+");
    for (const auto& h : headers) {
        const std::map<std::string, std::string> texts = HeaderTexts(h.header);
        // With no texts found, the loop below would check nothing. This stops at an unreadable
        // header or one the pattern no longer fits.
        ASSERT_GT(texts.size(), 5u) << h.header;
        size_t translated = 0;
        for (const auto& [name, text] : texts) {
            if (std::regex_match(name, reason))
                continue;
            SCOPED_TRACE(name);
            const CatalogEntry* found = nullptr;
            // The header may hold either language, so the text is compared with both sides of each
            // entry.
            for (const CatalogEntry& entry : h.catalog)
                if (text == entry.ja || text == entry.en)
                    found = &entry;
            ASSERT_NE(found, nullptr) << "no translation of " << text;
            EXPECT_FALSE(HasJapanese(found->en)) << found->en;
            // The Parts' one English message stands as it is in Japanese too.
            if (name != "kAllocError")
                EXPECT_TRUE(HasJapanese(found->ja)) << found->ja;
            ++translated;
        }
        // Each translated constant counts once, so an entry without a constant leaves the count
        // short: 40 texts against 41 entries fail. Two constants sharing one entry would push it
        // over.
        EXPECT_EQ(translated, h.catalog.size()) << "entries for texts the header no longer has";
    }
}

// CliText looks up the constant's own text and returns it unchanged if the catalog lacks it, which
// is why kReasonNotWave reads the same in both languages.
TEST(Language, CliTextFollowsTheLanguageAndFallsBackToTheSource)
{
    const struct {
        Language language;
        const char* source;
        const char* shown;
    } cases[] = {
        {ja, texts::kCliUnknownOption, "不明なオプション"},
        {en, texts::kCliUnknownOption, "unknown option"},
        {ja, texts::kSaveFailed, "ファイルの保存に失敗しました"},
        {en, texts::kSaveFailed, "The file could not be saved"},
        {ja, texts::kReasonNotWave, "not a WAV file"},
        {en, texts::kReasonNotWave, "not a WAV file"},
    };
    for (const auto& c : cases) {
        SetLanguage(c.language);
        EXPECT_STREQ(CliText(c.source), c.shown);
    }
    SetLanguage(en);
    EXPECT_EQ(FailureMessage(Job::Join, Result::Fail(Status::Mismatch)), "The WAV files differ in their settings");
    // The setting outlasts this test, so a test that compares English messages has to choose
    // English itself.
    SetLanguage(ja);
    // The detail goes on a line of its own after the message and is not translated.
    EXPECT_EQ(FailureMessage(Job::Join, Result::Fail(Status::Mismatch, "rates 44100 and 48000")),
              "設定の違うWAVEファイルが混じっています\nrates 44100 and 48000");
}

} // namespace
} // namespace kadrune
