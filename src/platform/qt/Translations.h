#pragma once

#include <memory>

#include <QString>
#include <QStringList>

class QTranslator;

// Loads the program's translations and Qt's own (the standard buttons, the text fields' menu)
// for the user's language, and takes them out again when it goes. Both come in the same
// language, so a window never mixes two. The program's are the files <catalogue>_<language>.qm
// in the resources' translations directory, the catalogue's name given by the build.

namespace platform {

// Of `uiLanguages`, most wanted first (as QLocale::uiLanguages gives them: "de-DE", "fr",
// "C"), the first the program speaks: English, its own texts, or one of `available` ("de").
// Empty for English; a language is matched in full first, then by its language code alone.
QString chooseLanguage(const QStringList& uiLanguages, const QStringList& available);

class Translations {
  public:
    // For the user's languages from the environment (LANGUAGE, LC_ALL, LC_MESSAGES, LANG); none
    // when the locale for messages is C or POSIX.
    Translations();
    explicit Translations(const QStringList& uiLanguages);
    ~Translations();
    Translations(const Translations&) = delete;
    Translations& operator=(const Translations&) = delete;

    // The language loaded, such as "de"; empty while the texts stay English.
    const QString& language() const { return language_; }

    // The languages the program ships translations for, from its resources.
    static QStringList available();

  private:
    QString language_;
    std::unique_ptr<QTranslator> program_;
    std::unique_ptr<QTranslator> toolkit_;
};

}  // namespace platform
