// The loading of the program's translators and Qt's own for the user's language.
#include "platform/qt/Translations.h"

#include <clocale>
#include <string>
#include <utility>

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "platform/Bundle.h"
#include "platform/Fatal.h"

namespace platform {

namespace {

// The program's own texts are English.
bool isEnglish(const QString& tag) {
    return tag == QLatin1String("C") || tag == QLatin1String("POSIX") ||
           tag == QLatin1String("en") || tag.startsWith(QLatin1String("en_"));
}

QString translationsDirectory() {
    return QString::fromStdString(Bundle::resourcePath()) + QStringLiteral("/translations");
}

}  // namespace

QString chooseLanguage(const QStringList& uiLanguages, const QStringList& available) {
    for (const QString& wanted : uiLanguages) {
        QString tag = wanted;
        tag.replace(QLatin1Char('-'), QLatin1Char('_'));
        if (isEnglish(tag)) {
            return {};
        }
        // "zh_Hant_TW", then "zh_Hant", then "zh".
        for (;;) {
            if (available.contains(tag)) {
                return tag;
            }
            const qsizetype cut = tag.lastIndexOf(QLatin1Char('_'));
            if (cut <= 0) {
                break;
            }
            tag.truncate(cut);
        }
    }
    return {};
}

QStringList Translations::available() {
    QStringList languages;
    const QDir directory(translationsDirectory());
    const QString prefix = QStringLiteral(PLATFORM_TRANSLATION_CATALOGUE "_");
    const QString suffix = QStringLiteral(".qm");
    for (const QString& file : directory.entryList({prefix + QLatin1Char('*') + suffix},
                                                   QDir::Files | QDir::Readable, QDir::Name)) {
        languages.append(file.mid(prefix.size(), file.size() - prefix.size() - suffix.size()));
    }
    return languages;
}

namespace {

// The value of the environment variable that sets `category` ("LC_TIME"), and its name:
// LC_ALL over the category's own over LANG; none when none of them is set.
std::pair<QByteArray, const char*> localeSetting(const char* category) {
    for (const char* name : {"LC_ALL", category, "LANG"}) {
        if (QByteArray value = qgetenv(name); !value.isEmpty()) {
            return {value, name};
        }
    }
    return {};
}

// Whether the C library has every locale the environment names. The toolkit sets the process
// locale from the environment at start, all categories at once or, when one is missing (a
// locale the system has not generated, such as de_DE.ISO-8859-1), none: the clock's names of
// weekdays and months then stay English, and so must the window's texts. Says so, once.
bool environmentLocaleInstalled() {
    if (const locale_t all = ::newlocale(LC_ALL_MASK, "", nullptr)) {
        ::freelocale(all);
        return true;
    }
    struct Category {
        int mask;
        const char* name;
    };
    static constexpr Category categories[] = {
        {LC_CTYPE_MASK, "LC_CTYPE"},       {LC_NUMERIC_MASK, "LC_NUMERIC"},
        {LC_TIME_MASK, "LC_TIME"},         {LC_COLLATE_MASK, "LC_COLLATE"},
        {LC_MONETARY_MASK, "LC_MONETARY"}, {LC_MESSAGES_MASK, "LC_MESSAGES"},
    };
    std::pair<QByteArray, const char*> missing;
    for (const Category& category : categories) {
        if (const locale_t one = ::newlocale(category.mask, "", nullptr)) {
            ::freelocale(one);
        } else {
            missing = localeSetting(category.name);
            break;
        }
    }
    static bool said = false;
    if (!said) {
        said = true;
        warn(std::string("this system has no locale \"") + missing.first.constData() + "\" (" +
             (missing.second ? missing.second : "LANG") +
             "): the window, its dates and times are in English");
    }
    return false;
}

// The user's languages, most wanted first. As for every program translated with gettext, the
// C locale for messages means the program's own texts, whatever LANGUAGE lists: LC_ALL=C
// gives English output even on a desktop whose LANGUAGE names another language.
QStringList wantedLanguages() {
    const QByteArray messages = localeSetting("LC_MESSAGES").first;
    if (messages.isEmpty() || messages == "C" || messages == "POSIX" || messages.startsWith("C.") ||
        !environmentLocaleInstalled()) {
        return {QStringLiteral("C")};
    }
    return QLocale::system().uiLanguages();
}

}  // namespace

Translations::Translations() : Translations(wantedLanguages()) {}

Translations::Translations(const QStringList& uiLanguages) {
    const QString language = chooseLanguage(uiLanguages, available());
    if (language.isEmpty()) {
        return;
    }
    auto program = std::make_unique<QTranslator>();
    if (!program->load(QStringLiteral(PLATFORM_TRANSLATION_CATALOGUE "_") + language,
                       translationsDirectory())) {
        return;
    }
    QCoreApplication::installTranslator(program.get());
    program_ = std::move(program);
    language_ = language;

    // Qt's own texts in the same language, when they are installed; else they stay English.
    auto toolkit = std::make_unique<QTranslator>();
    if (toolkit->load(QStringLiteral("qtbase_") + language,
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(toolkit.get());
        toolkit_ = std::move(toolkit);
    }
}

Translations::~Translations() {
    if (toolkit_) {
        QCoreApplication::removeTranslator(toolkit_.get());
    }
    if (program_) {
        QCoreApplication::removeTranslator(program_.get());
    }
}

}  // namespace platform
