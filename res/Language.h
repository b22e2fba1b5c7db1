// SPDX-License-Identifier: MIT
// The window's language: its translations, Qt's own and the core's catalog.
#pragma once

#include <optional>

#include <QString>
#include <QStringList>

#include "platform/Language.h"

namespace kadrune::res {

// Makes `language` the one every text is shown in: the program's compiled-in
// translation, Qt's own (qtbase_ja or qtbase_en, for its dialogs and
// buttons), the core's catalog and the default locale (the system's when it
// is of that language). Replaces the ones installed before; the
// widgets made earlier keep their texts. Needs the application object.
void UseLanguage(Language language);

// The family the Japanese window's texts are set in: Noto Sans CJK JP
// where it is installed (its period reads as a period at the default size,
// and its digits match its kana), else the first family with Japanese;
// empty when there is none.
QString JapaneseUiFamily();

// The language asked for on a command line: "--lang ja|en" or "--lang=ja|en"
// before "--"; none when not asked or the value names no language.
std::optional<Language> LanguageAsked(const QStringList& args);

// The window's stored choice (View > Language): "ja", "en" or empty for the
// system's.
QString StoredLanguage();
void StoreLanguage(const QString& code);

} // namespace kadrune::res
