// SPDX-License-Identifier: MIT
// The language the programs speak (Japanese or English) and the core's
// catalog of texts: a text is written once in its source language and found
// by that source in a table that holds it in both.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace kadrune {

enum class Language { Japanese, English };

// "ja" and "en" (any case), also as a locale's name ("ja_JP.UTF-8",
// "en_US"); nothing else.
std::optional<Language> ParseLanguage(std::string_view name);

// The language of a locale name: Japanese for ja*, English for every other.
Language LanguageOfLocale(std::string_view locale);

// What the user chose: `asked` (--lang) when given, else KADRUNE_LANG, else
// `stored` (the window's setting) when given, else the locale: the first set
// of LC_ALL, LC_MESSAGES and LANG.
Language ChooseLanguage(std::optional<Language> asked,
                        std::optional<Language> stored = std::nullopt);

// The language texts are given in; Japanese until set.
Language CurrentLanguage();
void SetLanguage(Language language);

// "ja" or "en".
const char* LanguageCode(Language language);

// One text in both languages.
struct CatalogEntry {
    const char* ja;
    const char* en;
};

// The text of the entry whose Japanese or English text is `source`, in the
// current language; `source` itself when no entry has it.
const char* Localize(std::span<const CatalogEntry> catalog, const char* source);

} // namespace kadrune
