// The loading of the program's translators and Qt's own for the user's language.
#include "platform/qt/Translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "platform/Bundle.h"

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

// The user's languages, most wanted first. As for every program translated with gettext, the
// C locale for messages means the program's own texts, whatever LANGUAGE lists: LC_ALL=C
// gives English output even on a desktop whose LANGUAGE names another language.
QStringList wantedLanguages() {
    QByteArray messages = qgetenv("LC_ALL");
    if (messages.isEmpty()) {
        messages = qgetenv("LC_MESSAGES");
    }
    if (messages.isEmpty()) {
        messages = qgetenv("LANG");
    }
    if (messages.isEmpty() || messages == "C" || messages == "POSIX" || messages.startsWith("C.")) {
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
