// SPDX-License-Identifier: MIT
#include "res/Language.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>
#include <QTranslator>

static void InitKadruneTranslations()
{
    Q_INIT_RESOURCE(translations);
}

namespace kadrune::res {

namespace {

constexpr const char* kLanguageKey = "Settings/Language";

// Installed for the application's life; replaced on the next UseLanguage.
QTranslator* Translator(int which)
{
    static QTranslator* translators[2] = {nullptr, nullptr};
    if (!translators[which])
        translators[which] = new QTranslator(QCoreApplication::instance());
    return translators[which];
}

// The window's font for the language: the Japanese family first in
// Japanese, the platform's own in English.
void UseFontOf(Language language)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    static const QFont platform = QGuiApplication::font();
    QFont font = platform;
    if (language == Language::Japanese) {
        const QString family = JapaneseUiFamily();
        if (!family.isEmpty())
            font.setFamilies(QStringList{family} + platform.families());
    }
    QGuiApplication::setFont(font);
}

} // namespace

QString JapaneseUiFamily()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return QString();
    const QStringList japanese = QFontDatabase::families(QFontDatabase::Japanese);
    for (const char* wanted : {"Noto Sans CJK JP", "IPAPGothic", "IPAGothic"})
        if (japanese.contains(QLatin1String(wanted)))
            return QLatin1String(wanted);
    return japanese.isEmpty() ? QString() : japanese.front();
}

void UseLanguage(Language language)
{
    static const bool registered = [] {
        InitKadruneTranslations();
        return true;
    }();
    (void)registered;
    SetLanguage(language);
    UseFontOf(language);
    // Numbers and dates follow the system's locale when it speaks the same
    // language, and the language's own otherwise: no German dates beside
    // English labels.
    const QLocale::Language wanted = language == Language::Japanese ? QLocale::Japanese : QLocale::English;
    if (QLocale::system().language() == wanted)
        QLocale::setDefault(QLocale::system());
    else
        QLocale::setDefault(QLocale(wanted, wanted == QLocale::Japanese ? QLocale::Japan : QLocale::UnitedStates));
    const QString code = QString::fromLatin1(LanguageCode(language));
    QTranslator* own = Translator(0);
    QTranslator* qt = Translator(1);
    QCoreApplication::removeTranslator(own);
    QCoreApplication::removeTranslator(qt);
    if (own->load(QStringLiteral(":/i18n/kadrune_") + code))
        QCoreApplication::installTranslator(own);
    if (qt->load(QStringLiteral("qtbase_") + code, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
}

std::optional<Language> LanguageAsked(const QStringList& args)
{
    for (qsizetype i = 0; i < args.size() && args[i] != QLatin1String("--"); ++i) {
        QString value;
        if (args[i] == QLatin1String("--lang") && i + 1 < args.size())
            value = args[i + 1];
        else if (args[i].startsWith(QLatin1String("--lang=")))
            value = args[i].mid(7);
        else
            continue;
        if (value.size() == 2)
            return ParseLanguage(value.toStdString());
    }
    return std::nullopt;
}

QString StoredLanguage()
{
    const QString code = QSettings().value(QLatin1String(kLanguageKey)).toString();
    return ParseLanguage(code.toStdString()) && code.size() == 2 ? code : QString();
}

void StoreLanguage(const QString& code)
{
    if (code.isEmpty())
        QSettings().remove(QLatin1String(kLanguageKey));
    else
        QSettings().setValue(QLatin1String(kLanguageKey), code);
}

} // namespace kadrune::res
