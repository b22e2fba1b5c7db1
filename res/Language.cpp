// SPDX-License-Identifier: MIT
#include "res/Language.h"

#include <QCoreApplication>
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

} // namespace

void UseLanguage(Language language)
{
    static const bool registered = [] {
        InitKadruneTranslations();
        return true;
    }();
    (void)registered;
    SetLanguage(language);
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
