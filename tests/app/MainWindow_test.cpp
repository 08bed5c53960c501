// The shipped main interface file and images, and the state the application launches into.
#include <algorithm>
#include <string>

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QFile>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QWidget>

#include <map>
#include <set>
#include <variant>

#include <gtest/gtest.h>

#include "LaunchedApp.h"
#include "ReminderColumns.h"
#include "platform/Image.h"
#include "support/RealEnvironment.h"

namespace app_test {
namespace {

TEST(MainWindowFile, LoadsWithEveryOutletAndBothControllers) {
    testing_support::ManualEnvironment env;
    const auto path = platform::Bundle::pathForResource("MainWindow.ui");
    ASSERT_TRUE(path.has_value());
    platform::Nib::registerCompiled(compiledMainWindow());
    const auto loaded = platform::Nib::load(*path, {}, mainInterfaceClasses());
    ASSERT_TRUE(loaded) << loaded.error();
    const std::unique_ptr<platform::Nib>& nib = *loaded;

    auto* controller = dynamic_cast<ReminderController*>(nib->object("ReminderController"));
    ASSERT_NE(controller, nullptr);
    EXPECT_NE(dynamic_cast<InfoController*>(nib->object("InfoController")), nullptr);
    EXPECT_EQ(nib->applicationDelegate(), controller);

    // All 26 outlets, each filled.
    MainWindowOutlets outlets = controller->outlets();
    platform::NibBindings bindings;
    outlets.bind(bindings);
    EXPECT_EQ(bindings.outlets().size(), 26u);
    for (const auto& entry : bindings.outlets()) {
        std::visit([&](auto* slot) { EXPECT_NE(*slot, nullptr) << entry.name; }, entry.slot);
    }

    // Each matrix holds exactly two cells, tagged 0 and 1.
    for (platform::Matrix* matrix : outlets.matrices()) {
        ASSERT_NE(matrix, nullptr);
        EXPECT_EQ(matrix->cells().size(), 2u);
        EXPECT_NE(matrix->cellWithTag(0), nullptr);
        EXPECT_NE(matrix->cellWithTag(1), nullptr);
    }
    // The table's columns are exactly the controller's seven (in the file's own order).
    std::vector<std::string> identifiers;
    for (const ReminderColumnInfo& info : kReminderColumns) {
        identifiers.emplace_back(info.identifier);
    }
    std::vector<std::string> inFile;
    for (const QString& identifier :
         outlets.remindersTable->view()->property("columnIdentifiers").toStringList()) {
        inFile.push_back(identifier.toStdString());
    }
    std::sort(inFile.begin(), inFile.end());
    std::sort(identifiers.begin(), identifiers.end());
    EXPECT_EQ(inFile, identifiers);
}

bool runTimeLoaderMapped() {
    QFile maps("/proc/self/maps");
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/libQt6UiTools.so");
}

// The shipped file is built by the code compiled from it, without the run-time loader and the
// libraries under it; a file that differs from the one compiled is loaded as it now reads.
TEST(MainWindowFile, IsBuiltFromCompiledCodeUnlessTheFileWasEdited) {
    if (runTimeLoaderMapped()) {
        GTEST_SKIP() << "an earlier test in this process loaded a file at run time; run alone";
    }
    testing_support::ManualEnvironment env;
    const auto path = platform::Bundle::pathForResource("MainWindow.ui");
    ASSERT_TRUE(path.has_value());
    // The main window, as the controller the file created holds it.
    const auto mainWindowOf = [](const platform::Nib& nib) {
        const auto* controller =
            dynamic_cast<ReminderController*>(nib.object("ReminderController"));
        return controller ? controller->outlets().mainWindow : nullptr;
    };
    platform::Nib::registerCompiled(compiledMainWindow());
    {
        const auto nib = platform::Nib::load(*path, {}, mainInterfaceClasses());
        ASSERT_TRUE(nib) << nib.error();
        ASSERT_NE(mainWindowOf(**nib), nullptr);
        EXPECT_EQ(mainWindowOf(**nib)->widget()->windowTitle(), "Chimora");
        EXPECT_FALSE(runTimeLoaderMapped());
    }

    QFile shipped(QString::fromStdString(*path));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    QByteArray edited = shipped.readAll();
    const QByteArray title = "<string notr=\"true\">Chimora</string>";
    ASSERT_TRUE(edited.contains(title));
    edited.replace(edited.indexOf(title), title.size(),
                   "<string notr=\"true\">Chimora, edited</string>");
    QTemporaryDir dir;
    QFile copy(dir.filePath("MainWindow.ui"));
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.write(edited);
    copy.close();

    const auto nib = platform::Nib::load(copy.fileName().toStdString(), {}, mainInterfaceClasses());
    ASSERT_TRUE(nib) << nib.error();
    ASSERT_NE(mainWindowOf(**nib), nullptr);
    EXPECT_EQ(mainWindowOf(**nib)->widget()->windowTitle(), "Chimora, edited");
    EXPECT_TRUE(runTimeLoaderMapped());
}

TEST(ShippedImages, EveryTableImageAndTheWindowIconLoad) {
    for (const char* name : {"Valid", "Expired", "RelativeTime", "AbsoluteTime", "RepeatOn",
                             "RepeatOff", "SoundOn", "SoundOff", "PanelOn", "PanelOff"}) {
        const auto image = platform::Image::imageNamed(name);
        ASSERT_NE(image, nullptr) << name;
        EXPECT_FALSE(image->icon().pixmap(18, 18).isNull()) << name;
        EXPECT_EQ(platform::Image::imageNamed(name), image) << name << " is not shared";
    }
    const auto icon = platform::Image::fromFile("RoveRavir.tiff");
    ASSERT_NE(icon, nullptr) << "RoveRavir.tiff did not load";
    EXPECT_FALSE(icon->icon().pixmap(48, 48).isNull());
}

TEST_F(AppTest, LaunchesIntoTheFirstEditorStateWithAnEmptyTable) {
    EXPECT_EQ(selectedTag(ui.absoluteRelativeMatrix), 0);
    EXPECT_EQ(selectedTag(ui.repeatOnOffMatrix), 0);
    EXPECT_FALSE(cellEnabled(ui.repeatOnOffMatrix, 1));
    EXPECT_TRUE(cellEnabled(ui.repeatOnOffMatrix, 0));
    EXPECT_TRUE(cellEnabled(ui.absoluteRelativeMatrix, 0));
    EXPECT_EQ(selectedTag(ui.soundOnOffMatrix), 1);
    EXPECT_EQ(selectedTag(ui.panelOnOffMatrix), 1);

    EXPECT_TRUE(app.reminders().empty());
    EXPECT_EQ(controller().numberOfRowsInTableView(*ui.remindersTable), 0);
    EXPECT_EQ(ui.remindersTable->selectedRow(), -1);

    // The window is in front, with its own icon once its first frame is painted.
    EXPECT_TRUE(ui.mainWindow->widget()->isVisible());
    testing_support::runEventLoopUntil(
        [&] { return !ui.mainWindow->widget()->windowIcon().isNull(); }, 10000);
    EXPECT_FALSE(ui.mainWindow->widget()->windowIcon().isNull());

    // The five image columns draw images; the message and the time draw text.
    for (const ReminderColumnInfo& info : kReminderColumns) {
        EXPECT_EQ(ui.remindersTable->tableColumnWithIdentifier(info.identifier)->dataCell(),
                  info.showsImage ? platform::DataCell::image : platform::DataCell::text)
            << info.identifier;
    }

    // Replace, Cancel and Delete start disabled, as the interface file gives them; Add enabled.
    for (platform::Control* control : ui.listActions()) {
        EXPECT_FALSE(control->isEnabled());
    }
    EXPECT_TRUE(ui.addButton->isEnabled());
    EXPECT_TRUE(ui.addMenuItem->isEnabled());

    // Launching neither beeps nor asks anything.
    EXPECT_EQ(app.env.beeper.count, 0);
    EXPECT_TRUE(app.env.panels.shown().empty());
}

TEST_F(AppTest, TheClockIsWrittenAtLaunchAndThenEverySecond) {
    EXPECT_EQ(ui.timeField->stringValue(), "22:13:20");
    EXPECT_EQ(ui.dateField->stringValue(), "14");
    app.env.advance(0.5);
    EXPECT_EQ(ui.timeField->stringValue(), "22:13:20");

    app.env.advance(0.5);  // 22:13:21 UTC
    EXPECT_EQ(ui.timeField->stringValue(), "22:13:21");
    EXPECT_EQ(ui.dateField->stringValue(), "14");
    app.env.advance(1.0);
    EXPECT_EQ(ui.timeField->stringValue(), "22:13:22");
}

// Screen readers, and the end-to-end tests that drive the window through them, know each
// control by these names: the words the window shows for it, never an identifier. A box inside
// the editor box would otherwise be named by the editor's title, and the clock's labels are read
// as what they show.
TEST_F(AppTest, EveryControlIsNamedByTheWordsItShows) {
    ui.timeField->setStringValue("22:13:21");
    const std::map<std::string, std::string> names = {
        {"mainWindow", "Chimora"},
        {"mainMenu", ""},
        {"reminderMessageField", "Message"},
        {"hoursField", "Hours"},
        {"hoursSlider", "Hours"},
        {"minutesField", "Minutes"},
        {"minutesSlider", "Minutes"},
        {"secondsField", "Seconds"},
        {"secondsSlider", "Seconds"},
        {"editorBox", "Reminder"},
        {"absoluteRelativeMatrix", "The time is"},
        {"absoluteCell", "Time of day"},
        {"relativeCell", "Delay from now"},
        {"repeatOnOffMatrix", "Falls due"},
        {"onceCell", "Once"},
        {"repeatsCell", "Repeats"},
        {"soundOnOffMatrix", "Sound"},
        {"soundOnCell", "Beep"},
        {"soundOffCell", "No beep"},
        {"panelOnOffMatrix", "Alert panel"},
        {"panelOnCell", "Show panel"},
        {"panelOffCell", "No panel"},
        {"addButton", "Add"},
        {"replaceButton", "Replace"},
        {"cancelButton", "Cancel"},
        {"deleteButton", "Delete"},
        {"remindersTable", "Reminders"},
        {"timeField", "22:13:21"},
    };
    QWidget* window = ui.mainWindow->widget();
    for (const auto& [objectName, accessibleName] : names) {
        QWidget* widget = objectName == "mainWindow"
                              ? window
                              : window->findChild<QWidget*>(QString::fromStdString(objectName));
        ASSERT_NE(widget, nullptr) << objectName;
        QAccessibleInterface* const accessible = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(accessible, nullptr) << objectName;
        EXPECT_EQ(accessible->text(QAccessible::Name).toStdString(), accessibleName) << objectName;
    }
}

// The four choices, which never take the focus by Tab, are heard from Add, in the editor's
// words, as they change.
TEST_F(AppTest, AddIsDescribedByTheEditorsChoices) {
    QWidget* add = ui.mainWindow->widget()->findChild<QWidget*>("addButton");
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->accessibleDescription().toStdString(),
              "Adds: Time of day, Once, Beep, Show panel");
    app.pick(ui.absoluteRelativeMatrix, 1);
    app.pick(ui.soundOnOffMatrix, 0);
    app.pick(ui.panelOnOffMatrix, 0);
    EXPECT_EQ(add->accessibleDescription().toStdString(),
              "Adds: Delay from now, Once, No beep, No panel");
}

// Add and Replace leave the keyboard in the editor: a screen reader hears what they put in the
// list from a notification of the window, in the words the list is read with, message first.
TEST_F(AppTest, AddAndReplaceTellAScreenReaderWhatTheyPutInTheList) {
    QWidget* window = ui.mainWindow->widget();
    const auto announced = [&]() -> std::string {
        for (QWidget* widget : window->findChildren<QWidget*>()) {
            QAccessibleInterface* const accessible = QAccessible::queryAccessibleInterface(widget);
            if (accessible != nullptr && accessible->role() == QAccessible::Notification &&
                widget->isVisible()) {
                return accessible->text(QAccessible::Name).toStdString();
            }
        }
        return "(none)";
    };
    ASSERT_NE(app.add({.message = "Tea is ready", .minutes = 2, .seconds = 0, .sound = false}),
              nullptr);
    EXPECT_EQ(announced(),
              "Added: Tea is ready, 00:02:00, Delay from now, Once, No beep, Show panel");

    app.clickRow(0);
    app.compose({.message = "", .hours = 1, .seconds = 0, .repeats = true, .panel = false});
    app.press(ui.replaceButton);
    EXPECT_EQ(announced(), "Replaced: 01:00:00, Delay from now, Repeats, Beep, No panel");

    // A refused Add puts nothing in the list and says nothing new.
    EXPECT_EQ(app.add({.seconds = 0}), nullptr);
    app.env.panels.clear();
    EXPECT_EQ(announced(), "Replaced: 01:00:00, Delay from now, Repeats, Beep, No panel");
}

// Alt+letter must reach one control only, the menus included.
TEST_F(AppTest, KeyboardMnemonicsAreUnique) {
    QWidget* window = ui.mainWindow->widget();
    std::vector<QString> texts;
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        texts.push_back(button->text());
    }
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (label->buddy() != nullptr) {
            texts.push_back(label->text());
        }
    }
    for (QAction* menu : window->findChild<QMenuBar*>("mainMenu")->actions()) {
        texts.push_back(menu->text());
    }
    std::map<QChar, QString> seen;
    int mnemonics = 0;
    for (const QString& text : texts) {
        const qsizetype at = text.indexOf('&');
        if (at < 0 || at + 1 >= text.size()) {
            continue;
        }
        ++mnemonics;
        const QChar key = text[at + 1].toLower();
        const auto [where, fresh] = seen.emplace(key, text);
        EXPECT_TRUE(fresh) << text.toStdString() << " and " << where->second.toStdString()
                           << " share Alt+" << QString(key).toStdString();
    }
    // Every radio cell, command button, labelled field and menu has one.
    EXPECT_GE(mnemonics, 8 + 4 + 4 + 2);
}

}  // namespace
}  // namespace app_test
