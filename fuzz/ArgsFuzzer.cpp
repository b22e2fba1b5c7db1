// SPDX-License-Identifier: MIT
// libFuzzer target for what kadrune-cli parses from its arguments: the
// options of every command (getopt_long), the edits' values, the names
// that its JSON Lines carry, and a language's name (--lang, KADRUNE_LANG, the
// locale's variables).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/Json.h"
#include "cli/Options.h"
#include "platform/Language.h"

using namespace kadrune::cli;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the options a command takes; the rest are words
    // split at NUL, as argv would hold them.
    const unsigned allowed = data[0] & 0xff;
    const bool edits = data[0] & 1;
    std::vector<std::string> words;
    std::string word;
    for (size_t i = 1; i < size && words.size() < 64; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += char(data[i]);
        }
    }
    words.push_back(word);

    CommandLine line;
    std::string error;
    if (!ParseCommandLine(words, allowed, edits, line, &error)) {
        if (error.empty())
            std::abort(); // every refusal says why
    } else if (line.files.size() > words.size()) {
        std::abort();
    }
    for (const std::string& w : words) {
        // A language by name is its code alone or a locale's name: the code
        // ends at the first of "_.@".
        std::string lower;
        for (char c : w)
            lower += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
        const std::string code = lower.substr(0, lower.find_first_of("_.@"));
        if (const auto language = kadrune::ParseLanguage(w)) {
            if (code != (*language == kadrune::Language::English ? "en" : "ja"))
                std::abort();
        } else if (code == "en" || code == "ja") {
            std::abort();
        }
        if ((kadrune::LanguageOfLocale(w) == kadrune::Language::Japanese) != (lower.rfind("ja", 0) == 0))
            std::abort();
        int32_t level = -1;
        if (ParseLevel(w, level) && (level < 0 || level > kMaxLevel))
            std::abort();
        // A name becomes valid JSON, whatever its bytes.
        if (!IsUtf8(Utf8Lossy(w)))
            std::abort();
        const std::string text = CJsonRecord(w).Fail(w).Line();
        const Json parsed = Json::parse(text, nullptr, false);
        if (parsed.is_discarded() || parsed["file"] != Utf8Lossy(w))
            std::abort();
    }
    return 0;
}
