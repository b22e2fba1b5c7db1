// SPDX-License-Identifier: MIT
#include "platform/Language.h"

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace kadrune {

namespace {

std::atomic<Language> g_language{Language::Japanese};

std::string Lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

const char* Env(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

} // namespace

std::optional<Language> ParseLanguage(std::string_view name)
{
    // A code alone, or a locale's name: the code, then its territory,
    // charset or modifier ("ja_JP.UTF-8", "en_US", "ja.UTF-8", "en@euro").
    const std::string s = Lower(name);
    const std::string code = s.substr(0, s.find_first_of("_.@"));
    if (code == "en")
        return Language::English;
    if (code == "ja")
        return Language::Japanese;
    return std::nullopt;
}

Language LanguageOfLocale(std::string_view locale)
{
    return Lower(locale).starts_with("ja") ? Language::Japanese : Language::English;
}

Language ChooseLanguage(std::optional<Language> asked, std::optional<Language> stored)
{
    if (asked)
        return *asked;
    if (const char* env = Env("KADRUNE_LANG"))
        if (const std::optional<Language> l = ParseLanguage(env))
            return *l;
    if (stored)
        return *stored;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* locale = Env(name))
            return LanguageOfLocale(locale);
    return Language::English;
}

Language CurrentLanguage()
{
    return g_language.load(std::memory_order_relaxed);
}

void SetLanguage(Language language)
{
    g_language.store(language, std::memory_order_relaxed);
}

const char* LanguageCode(Language language)
{
    return language == Language::Japanese ? "ja" : "en";
}

const char* Localize(std::span<const CatalogEntry> catalog, const char* source)
{
    for (const CatalogEntry& entry : catalog)
        if (!std::strcmp(entry.ja, source) || !std::strcmp(entry.en, source))
            return CurrentLanguage() == Language::Japanese ? entry.ja : entry.en;
    return source;
}

} // namespace kadrune
