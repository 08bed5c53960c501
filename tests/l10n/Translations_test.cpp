// The program in the user's language: which language is chosen, the window and its panels in
// German under a German desktop, and keyboard mnemonics that never collide in a window, in
// English or in any language shipped.
#include <array>
#include <clocale>
#include <map>
#include <string>
#include <vector>

#include <QAccessible>
#include <QApplication>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableView>

#include <gtest/gtest.h>

#include "InfoController.h"
#include "app/LaunchedApp.h"
#include "platform/Bundle.h"
#include "platform/LogoutInhibitor.h"
#include "platform/Nib.h"
#include "platform/Translation.h"
#include "platform/qt/Translations.h"
#include "support/CapturedStderr.h"

namespace {

using platform::AlertPanel;

// Feeds chooseLanguage a fixed list of available languages, so the result hangs on the matching
// alone and not on what is shipped. The wanted list is read in order until an entry is spoken:
// {"es-ES", "fr-FR"} passes over Spanish and gives "fr", while {"en-GB", "de-DE"} stops at
// English, which needs no translation.
TEST(LanguageChoice, TheFirstLanguageTheProgramSpeaksWins) {
    const QStringList available = {"de", "fr"};
    struct Case {
        const char* name;
        QStringList wanted;
        // Empty where the program stays in English, the language its texts are written in.
        QString chosen;
    };
    const Case cases[] = {
        {"German of Germany", {"de-DE", "de"}, "de"},
        {"French of Canada, region alone", {"fr-CA"}, "fr"},
        {"script and region", {"de-Latn-AT"}, "de"},
        {"no translation for the language: English", {"es-ES", "es"}, ""},
        {"a later language that has one", {"es-ES", "fr-FR"}, "fr"},
        {"English wanted before German stays English", {"en-GB", "de-DE"}, ""},
        {"the C locale is English", {"C"}, ""},
        {"a language code that only begins alike", {"frr-DE"}, ""},
        {"nothing wanted", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::chooseLanguage(c.wanted, available), c.chosen);
    }
}

// Spanish stands here for a language without a translation, so the test needs another one as soon
// as Spanish is shipped. The lookup must then hand back the very text it was given.
TEST(LanguageChoice, WithoutATranslationEveryTextStaysAsWritten) {
    const platform::Translations translations(QStringList{"es-ES"});
    EXPECT_EQ(translations.language(), "");
    EXPECT_EQ(platform::translate("ReminderController", "Nothing to replace!"),
              "Nothing to replace!");
}

// Sets an environment variable for its lifetime.
class ScopedVariable {
  public:
    // The old state is read in the initializers, before qputenv overwrites it. had_ is kept beside
    // old_ because qgetenv returns an empty array both for an unset variable and for an empty one.
    ScopedVariable(const char* name, const char* value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        qputenv(name, value);
    }
    // Puts back the old value, or unsets a variable that was not there before, so that later tests
    // in the same process see the environment they were started with.
    ~ScopedVariable() {
        if (had_) {
            qputenv(name_, old_);
        } else {
            qunsetenv(name_);
        }
    }
    // A copy would restore the variable a second time, and possibly after someone else had set it.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

  private:
    // Only the pointer is kept, so the name must outlive the object; the callers here pass string
    // literals.
    const char* name_;
    bool had_;
    QByteArray old_;
};

// LANGUAGE names two languages that have translations, so English can only come out if the C
// locale overrules that list. LC_ALL is set anew on each turn and restored at its end.
TEST(LanguageChoice, TheCLocaleIsEnglishWhateverLanguageLists) {
    const ScopedVariable language("LANGUAGE", "de:fr");
    for (const char* locale : {"C", "C.UTF-8", "POSIX"}) {
        SCOPED_TRACE(locale);
        const ScopedVariable all("LC_ALL", locale);
        // Has to come after the variables above, as it takes the language from the environment
        // when it is built.
        const platform::Translations translations;
        EXPECT_EQ(translations.language(), "");
        EXPECT_EQ(platform::translate("ReminderController", "Nothing to replace!"),
                  "Nothing to replace!");
    }
}

// A locale the system has not generated: the toolkit could set no locale from the environment,
// so the clock's weekdays and months are the C library's English; the window's texts must be
// English too, and the reason is said once.
TEST(LanguageChoice, ALocaleTheSystemLacksGivesEnglishThroughoutAndSaysSo) {
    // An empty LC_ALL or LC_MESSAGES counts as not set, which leaves the choice to LANG whatever
    // the test was started with.
    const ScopedVariable all("LC_ALL", "");
    const ScopedVariable messages("LC_MESSAGES", "");
    const ScopedVariable lang("LANG", "de_DE.ISO-8859-1");
    // Asks the C library whether the locale exists without changing the locale of the process.
    // Where it does exist the test has nothing to show, so it stops at the assertion below.
    const locale_t installed = ::newlocale(LC_ALL_MASK, "de_DE.ISO-8859-1", nullptr);
    if (installed) {
        ::freelocale(installed);
    }
    ASSERT_EQ(installed, nullptr) << "this machine has generated de_DE.ISO-8859-1";

    std::string said;
    // Two rounds in one process, their output joined: the second must add nothing, since the
    // reason is given once and not for each Translations object.
    for (int i = 0; i < 2; ++i) {
        said += testing_support::capturedStderr([] {
            const platform::Translations translations;
            EXPECT_EQ(translations.language(), "");
            EXPECT_EQ(platform::translate("ReminderController", "Nothing to replace!"),
                      "Nothing to replace!");
        });
    }
    EXPECT_NE(said.find("no locale \"de_DE.ISO-8859-1\" (LANG)"), std::string::npos) << said;
    // The first line break must also be the last character: "x\n" has size 2 and its break at 1.
    // Empty output would pass this line, but not the one before it.
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "said once, on one line: " << said;
}

// Goes through hidden windows as well as visible ones and gives the first match, or null if no
// window has that object name.
QWidget* topLevelNamed(const QString& name) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == name) {
            return widget;
        }
    }
    return nullptr;
}

// Keeps the order default, alternate, other, and leaves out buttons the panel does not have, so a
// warning with a single button gives just {"OK"}.
std::vector<std::string> buttonsOf(const AlertPanel& panel) {
    std::vector<std::string> buttons;
    for (const auto& button : {panel.defaultButton, panel.alternateButton, panel.otherButton}) {
        if (button) {
            buttons.push_back(*button);
        }
    }
    return buttons;
}

// Puts the separator before each item once there is text: {"Beenden", "Nein"} becomes "Beenden |
// Nein", and an empty list gives an empty string.
std::string joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) {
        text += (text.empty() ? "" : " | ") + item;
    }
    return text;
}

// ctest runs this with LANG=de_DE.UTF-8 and no LANGUAGE, LC_ALL or LC_MESSAGES: a German desktop.
TEST(GermanDesktop, TheWindowAndEveryPanelSpeakGerman) {
    // Built before the app and so destroyed after it: the language has to be in force when the
    // window is loaded.
    const platform::Translations translations;
    // Stops here under any other locale, where nearly every comparison below would fail and hide
    // the real cause.
    ASSERT_EQ(translations.language(), "de") << "run under LANG=de_DE.UTF-8";
    app_test::LaunchedApp app;
    ASSERT_TRUE(app.loaded());
    auto& ui = app.ui;
    auto& panels = app.env.panels;

    struct Shown {
        const char* where;
        std::string text;
        std::string german;
    };
    // The texts are copied as the test goes along, because later steps change what is on show, and
    // are compared together at the end, each failure naming its place.
    std::vector<Shown> shown;
    const auto text = [](const QString& s) { return s.toStdString(); };
    QWidget* window = ui.mainWindow->widget();
    auto* table = qobject_cast<QTableView*>(ui.remindersTable->object());

    shown.push_back(
        {"message label", text(window->findChild<QLabel*>("messageLabel")->text()), "&Nachricht:"});
    shown.push_back(
        {"message placeholder",
         text(qobject_cast<QLineEdit*>(ui.reminderMessageField->object())->placeholderText()),
         "Woran soll Chimora Sie erinnern?"});
    shown.push_back({"delay cell", text(window->findChild<QRadioButton*>("relativeCell")->text()),
                     "Dauer ab &jetzt"});
    shown.push_back({"panel matrix title",
                     text(window->findChild<QGroupBox*>("panelOnOffMatrix")->title()),
                     "Hinweisfenster"});
    shown.push_back({"Add button",
                     text(qobject_cast<QAbstractButton*>(ui.addButton->object())->text()),
                     "Hinzu&fügen"});
    shown.push_back(
        {"Reminder menu", text(window->findChild<QMenu*>("reminderMenu")->title()), "E&rinnerung"});
    shown.push_back(
        {"Quit menu item", text(window->findChild<QAction*>("quitMenuItem")->text()), "Beende&n"});
    // 0 and 6 are column numbers of the model, so a change in the order of the columns has to be
    // followed here.
    shown.push_back({"state column title",
                     text(table->model()->headerData(0, Qt::Horizontal).toString()), "Status"});
    shown.push_back({"message column title",
                     text(table->model()->headerData(6, Qt::Horizontal).toString()), "Nachricht"});
    shown.push_back({"hours field's accessible name",
                     text(qobject_cast<QWidget*>(ui.hoursField->object())->accessibleName()),
                     "Stunden"});

    // The warning panel: Replace with no row selected.
    app.controller->replaceReminder(nullptr);
    // shown() gathers every panel since the launch: the warning is 0, the due panel 1, the quit
    // question 2. The count is asserted before each access, so that a missing panel ends the test
    // instead of reading past the end.
    ASSERT_EQ(panels.shown().size(), 1u);
    shown.push_back({"warning title", panels.shown()[0].title, "Chimora-Warnung"});
    shown.push_back({"warning message", panels.shown()[0].message, "Nichts zu ersetzen!"});
    shown.push_back({"warning buttons", joined(buttonsOf(panels.shown()[0])), "OK"});

    // The due panel of a reminder five seconds away.
    app.add();
    // Read before the clock is advanced, while the reminder is still pending.
    shown.push_back({"state image, as a screen reader reads it",
                     text(table->model()->index(0, 0).data(Qt::AccessibleTextRole).toString()),
                     "Aktiv"});
    app.env.advance(5);
    ASSERT_EQ(panels.shown().size(), 2u);
    shown.push_back({"due panel title", panels.shown()[1].title, "Chimora-Erinnerung"});
    shown.push_back(
        {"due panel message (the user's own)", panels.shown()[1].message, "Tea is ready"});
    shown.push_back({"due panel buttons", joined(buttonsOf(panels.shown()[1])),
                     "OK | Ablaufen lassen | Löschen"});

    // The question before quitting with reminders listed.
    panels.answerNext(platform::kAlertAlternateReturn);
    // The answer had to be queued beforehand, since the question is asked within this call. The
    // alternate button is the second one, "Nein", so the program must refuse to quit.
    EXPECT_FALSE(app.controller->applicationShouldTerminate(*app.application));
    ASSERT_EQ(panels.shown().size(), 3u);
    shown.push_back({"quit question", panels.shown()[2].message,
                     "Es sind noch Erinnerungen in der Liste.\nMöchten Sie Chimora wirklich "
                     "beenden?"});
    shown.push_back({"quit buttons", joined(buttonsOf(panels.shown()[2])), "Beenden | Nein"});

    // The info panel, whose Close is Qt's own standard button.
    ASSERT_EQ(app.info->showInfoPanel(nullptr), app.info);
    // showInfoPanel returns the controller and not the window, so the window is looked up by its
    // object name.
    QWidget* info = topLevelNamed("infoPanel");
    ASSERT_NE(info, nullptr);
    shown.push_back({"info panel title", text(info->windowTitle()), "Über Chimora"});
    // This word comes from Qt's own translation, not the program's, and shows that both are
    // loaded. The mnemonic's marker is taken out below, so that only the word is compared.
    QString close =
        info->findChild<QDialogButtonBox*>("infoButtons")->button(QDialogButtonBox::Close)->text();
    shown.push_back({"info panel's standard button", text(close.remove('&')), "Schließen"});

    for (const Shown& s : shown) {
        EXPECT_EQ(s.text, s.german) << s.where;
    }
}

// Mnemonics of one scope: a window's controls and its menu bar, or one menu's items.
using Scope = std::map<QString, QString>;  // Alt+key -> the text that has it

// Enters the text's mnemonic in the scope and fails if another text already holds it. The key
// comes out in one form, "&Nachricht:" as Alt+N, and a text without a marker is let through.
// emplace leaves an existing entry alone, so found is the earlier holder and the message can name
// both.
void claim(Scope& scope, const QString& text, const QString& language, const char* where) {
    const QString key = QKeySequence::mnemonic(text).toString();
    if (key.isEmpty()) {
        return;
    }
    const auto [found, added] = scope.emplace(key, text);
    EXPECT_TRUE(added) << language.toStdString() << ", " << where << ": " << key.toStdString()
                       << " is both \"" << found->second.toStdString() << "\" and \""
                       << text.toStdString() << "\"";
}

// Buttons, labels, group boxes and menu bar titles share one scope, as all of them answer to
// Alt+key in the same window. Each menu gets its own, because its items answer only while it is
// open: in German "Beende&n" in a menu may use Alt+N although "&Nachricht:" has it in the window.
void expectUniqueMnemonics(QWidget* window, const QString& language, const char* where) {
    Scope controls;
    for (const QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        claim(controls, button->text(), language, where);
    }
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        // A label acts on its mnemonic only through a buddy, the field that gets the focus;
        // without one the marker claims no key.
        if (label->buddy()) {
            claim(controls, label->text(), language, where);
        }
    }
    for (const QGroupBox* box : window->findChildren<QGroupBox*>()) {
        claim(controls, box->title(), language, where);
    }
    for (const QMenuBar* bar : window->findChildren<QMenuBar*>()) {
        for (const QAction* menu : bar->actions()) {
            claim(controls, menu->text(), language, where);
        }
    }
    for (const QMenu* menu : window->findChildren<QMenu*>()) {
        Scope items;
        for (const QAction* item : menu->actions()) {
            claim(items, item->text(), language, where);
        }
    }
}

TEST(Mnemonics, NoTwoInAWindowAreAlikeInAnyLanguageShipped) {
    const QStringList shipped = platform::Translations::available();
    // The loop below tests whatever is available, so without this check a build that lost its
    // translations would pass on English alone.
    EXPECT_TRUE(shipped.contains("de") && shipped.contains("fr"))
        << shipped.join(' ').toStdString();
    // "C" stands for English, which is not among the translations shipped; for it language() is
    // empty, for the others it is the code itself.
    for (const QString& language : QStringList{"C"} + shipped) {
        SCOPED_TRACE(language.toStdString());
        const platform::Translations translations(QStringList{language});
        EXPECT_EQ(translations.language(), language == "C" ? "" : language);

        const app_test::LaunchedApp app(app_test::kDefaultStart, false);
        ASSERT_TRUE(app.loaded());
        expectUniqueMnemonics(app.ui.mainWindow->widget(), language, "main window");

        // The info panel is loaded straight from its nib with an owner of its own, so it can be
        // searched without being opened through the program. The owner is declared before the nib
        // and so outlives it.
        InfoController owner;
        const auto path = platform::Bundle::pathForResource("InfoPanel.nib");
        ASSERT_TRUE(path);
        const auto infoNib = platform::Nib::load(*path, {&owner}, {});
        ASSERT_TRUE(infoNib) << infoNib.error();
        expectUniqueMnemonics((*infoNib)->topLevelWindow()->widget(), language, "info panel");
    }
}

// The reason the desktop shows at logout, counted in each language's own plural forms.
class ReasonRecorder final : public platform::LogoutInhibitor {
  public:
    // Keeps every reason in the order given; the test compares the whole list, so one request too
    // many fails as well as a wrong text.
    void inhibitLogout(const std::string& reason) override { reasons.push_back(reason); }
    void releaseLogout() override {}
    std::vector<std::string> reasons;
};

// 21 is there because some languages count it like 1; the three here must all use the plural for
// it.
TEST(LogoutReason, CountsInEachLanguagesPluralForms) {
    struct Case {
        const char* language;
        std::vector<std::string> reasons;  // for 1, 2 and 21 pending reminders
    };
    const Case cases[] = {
        {"C",
         {"1 reminder is still pending", "2 reminders are still pending",
          "21 reminders are still pending"}},
        {"de",
         {"1 Erinnerung steht noch aus", "2 Erinnerungen stehen noch aus",
          "21 Erinnerungen stehen noch aus"}},
        {"fr",
         {"1 rappel est encore en attente", "2 rappels sont encore en attente",
          "21 rappels sont encore en attente"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        const platform::Translations translations(QStringList{c.language});
        app_test::LaunchedApp app;
        ASSERT_TRUE(app.loaded());
        ReasonRecorder recorder;
        // Set before the first reminder is added, so that no reason is missed.
        app.env.environment.setLogoutInhibitor(&recorder);
        for (const int total : {1, 2, 21}) {
            // Tops the list up to the total, adding 1, 1 and then 19 reminders.
            while (static_cast<int>(app.reminders().size()) < total) {
                app.add();
            }
            // No time passes, so nothing falls due and all reminders stay pending. Exactly one
            // reason is expected per total, so the 19 added in the last round must lead to a
            // single request.
            app.env.advance(0);
        }
        EXPECT_EQ(recorder.reasons, c.reasons);
        // The recorder is declared after the app and destroyed before it, so the environment must
        // let go of the pointer first.
        app.env.environment.setLogoutInhibitor(nullptr);
    }
}

// What a screen reader reads for each image cell of the table, in English and in every language
// shipped: the words the editor's own radio button shows for the same setting (its label
// without the mnemonic's marker), and for the state a word of its own; never an image's name.
TEST(ScreenReader, EveryImageCellOfARowIsReadAsTheEditorsWords) {
    // The images' names, but for "Expired", which is also the word for that state.
    const QStringList imageNames = {"Valid",    "RelativeTime", "AbsoluteTime",
                                    "RepeatOn", "RepeatOff",    "SoundOn",
                                    "SoundOff", "PanelOn",      "PanelOff"};
    struct Column {
        const char* identifier;
        // The editor's cells for NO and YES, by object name; none for the state.
        const char* cellForNo;
        const char* cellForYes;
    };
    const Column columns[] = {
        {"expired", nullptr, nullptr},
        {"absolute_relative", "absoluteCell", "relativeCell"},
        {"once_repeats", "onceCell", "repeatsCell"},
        {"sound", "soundOffCell", "soundOnCell"},
        {"alert_panel", "panelOffCell", "panelOnCell"},
    };
    struct Row {
        const char* name;
        app_test::Editor editor;
        bool expire;
        // In English, column by column.
        std::array<const char*, 5> english;
    };
    // The two rows hold opposite values in every column, so both cells of each pair in columns are
    // compared. They are added in this order, and row r of the table is taken to be rows[r].
    const Row rows[] = {
        {"pending repeating delay, beep, panel",
         {.seconds = 30, .relative = true, .repeats = true, .sound = true, .panel = true},
         false,
         {"Pending", "Delay from now", "Repeats", "Beep", "Show panel"}},
        {"expired time of day, once, silent, no panel",
         {.hours = 7, .seconds = 0, .relative = false, .sound = false, .panel = false},
         true,
         {"Expired", "Time of day", "Once", "No beep", "No panel"}},
    };

    for (const QString& language : QStringList{"C"} + platform::Translations::available()) {
        SCOPED_TRACE(language.toStdString());
        const platform::Translations translations(QStringList{language});
        app_test::LaunchedApp app;
        ASSERT_TRUE(app.loaded());
        for (const Row& row : rows) {
            const auto reminder = app.add(row.editor);
            ASSERT_NE(reminder, nullptr) << row.name;
            if (row.expire) {
                // Cancelling turns the reminder into an expired one that stays in the list, with
                // no need to wait for its time.
                app.controller->cancelReminderIdenticalTo(reminder);
            }
        }
        QWidget* const window = app.ui.mainWindow->widget();
        QAccessibleInterface* const table =
            QAccessible::queryAccessibleInterface(app.ui.remindersTable->view());
        ASSERT_NE(table, nullptr);
        ASSERT_NE(table->tableInterface(), nullptr);

        for (int r = 0; r < 2; ++r) {
            const Row& row = rows[r];
            SCOPED_TRACE(row.name);
            // In step with columns, index by index; the state has no editor cells, and its entry
            // keeps the others in place. A new column needs an entry here, in columns and in each
            // row's english.
            const bool flags[] = {!row.expire, row.editor.relative, row.editor.repeats,
                                  row.editor.sound, row.editor.panel};
            for (std::size_t c = 0; c < std::size(columns); ++c) {
                const Column& column = columns[c];
                SCOPED_TRACE(column.identifier);
                // Looked up by identifier, because the position in columns need not be the
                // column's place in the table.
                const platform::TableColumn* tableColumn =
                    app.ui.remindersTable->tableColumnWithIdentifier(column.identifier);
                ASSERT_NE(tableColumn, nullptr);
                QAccessibleInterface* const cell =
                    table->tableInterface()->cellAt(r, tableColumn->index());
                ASSERT_NE(cell, nullptr);
                const QString spoken = cell->text(QAccessible::Name);
                EXPECT_FALSE(imageNames.contains(spoken)) << spoken.toStdString();
                // Turns away an empty name or a lone symbol, which the check against the image
                // names would let through.
                EXPECT_TRUE(spoken.contains(QRegularExpression("\\w{2,}"))) << "no word";
                if (column.cellForYes != nullptr) {
                    // The flag picks the cell: for a relative reminder it is relativeCell, whose
                    // German label "Dauer ab &jetzt" must be read as "Dauer ab jetzt".
                    const auto* button = window->findChild<QRadioButton*>(
                        flags[c] ? column.cellForYes : column.cellForNo);
                    ASSERT_NE(button, nullptr);
                    EXPECT_EQ(spoken, QString(button->text()).remove('&'));
                }
                // The comparison with the editor holds even if both sides carry the same wrong
                // word, so the English words are also fixed literally. For the state column, which
                // has no cell to compare with, this is the only check of the exact word.
                if (language == "C") {
                    EXPECT_EQ(spoken.toStdString(), row.english[c]);
                }
            }
        }
    }
}

}  // namespace
