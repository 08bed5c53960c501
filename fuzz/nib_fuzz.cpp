// Fuzzes the interface-file loader: platform::Nib::load on a file holding arbitrary bytes, with one
// owner and a registry whose objects ask for the main window's outlets (all optional, so that a
// file naming only some of them still loads) and offer its actions. After a load that succeeds,
// every outlet filled is used a little, as a controller would.
//
// What must hold, else the program aborts: a failed load says why, names the file, and leaves every
// outlet of the owner unwritten; a load that succeeds has a top-level window. And nothing crashes,
// leaks or touches memory it should not.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QString>

#include "MainWindowOutlets.h"
#include "platform/Controls.h"
#include "platform/Nib.h"

namespace {

using namespace platform;

// Asks for the main window's outlets (all optional) and two menu items more, and offers the
// main window's actions.
class FuzzController final : public NibObject {
  public:
    void describeBindings(NibBindings& bindings) override {
        constexpr auto optional = NibBindings::Need::optional;
        window.bind(bindings, optional);
        bindings.outlet("quitMenuItem", quitMenuItem, optional)
            .outlet("aboutMenuItem", aboutMenuItem, optional);
        for (const char* action :
             {"addReminder:", "replaceReminder:", "cancelSelectedReminder:",
              "deleteSelectedReminder:", "setAbsoluteOrRelative:", "setOnceOrRepeats:",
              "takeIntValueFrom:", "showWindow:", "showInfoPanel:"}) {
            bindings.action(action, [this](Control*) { ++actionsSent; });
        }
    }

    // Every outlet, whatever its kind.
    std::vector<Control*> outlets() {
        std::vector<Control*> all;
        NibBindings bindings;
        describeBindings(bindings);
        for (const auto& entry : bindings.outlets()) {
            std::visit([&](auto** slot) { all.push_back(*slot); }, entry.slot);
        }
        return all;
    }

    std::vector<TextField*> fields() const {
        return {window.reminderMessageField, window.hoursField, window.minutesField,
                window.secondsField,         window.dayField,   window.dateField,
                window.monthField,           window.timeField};
    }
    std::vector<Slider*> sliders() const {
        return {window.hoursSlider, window.minutesSlider, window.secondsSlider};
    }

    MainWindowOutlets window;
    MenuItem* quitMenuItem = nullptr;
    MenuItem* aboutMenuItem = nullptr;
    int actionsSent = 0;
};

// Three rows of text in whatever columns the table has.
class ThreeRows final : public TableDataSource {
  public:
    int numberOfRowsInTableView(TableView&) override { return 3; }
    CellValue objectValueForTableColumn(TableView&, const TableColumn& column, int row) override {
        return column.identifier() + " " + std::to_string(row);
    }
};

// Uses what a successful load filled in, the way the controllers do.
void exercise(FuzzController& owner) {
    for (Matrix* matrix : owner.window.matrices()) {
        if (matrix) {
            for (const auto& cell : matrix->cells()) {
                matrix->selectCell(cell.get());
            }
            matrix->selectCell(matrix->cellWithTag(1));
            (void)matrix->selectedCell();
        }
    }
    for (TextField* field : owner.fields()) {
        if (field) {
            (void)field->stringValue();
            field->setStringValue("12 <b>x</b>");
            (void)field->intValue();
        }
    }
    for (Slider* slider : owner.sliders()) {
        if (slider) {
            slider->setIntValue(slider->intValue() + 1);
        }
    }
    if (TableView* table = owner.window.remindersTable) {
        ThreeRows rows;
        table->setDataSource(&rows);
        table->reloadData();
        table->selectRow(1, false);
        (void)table->selectedRow();
        table->selectRow(-1, false);
        table->setDataSource(nullptr);
    }
    for (Control* control : owner.outlets()) {
        if (control) {
            control->setEnabled(!control->isEnabled());
            control->sendAction();
        }
    }
}

// What the running application's event loop does between two files: deletes what was scheduled for
// deletion and lets Qt's cache-trimming timers run.
void idle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
    std::abort();
}

// The file each input is written to, in a directory of its own removed at exit.
std::string scratchDirectory;
std::string inputPath;

void removeScratch() {
    std::error_code ignored;
    std::filesystem::remove_all(scratchDirectory, ignored);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt prints a warning for every odd file; thousands of them only slow the fuzzer down.
    qputenv("QT_LOGGING_RULES", "*.debug=false;*.warning=false");
    // The application lives until the process ends and is never destroyed: libFuzzer ends the
    // process with exit() from inside its loop, when Qt's own globals may already be gone. It stays
    // reachable from here, so the leak checker does not count it.
    static QApplication* const application = new QApplication(*argc, *argv);
    (void)application;

    std::string pattern = (std::filesystem::temp_directory_path() / "nib_fuzz.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        fail("no scratch directory", pattern);
    }
    scratchDirectory = pattern;
    inputPath = scratchDirectory + "/input.ui";
    std::atexit(removeScratch);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        QFile file(QString::fromStdString(inputPath));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) !=
                static_cast<qint64>(size)) {
            fail("cannot write the input file", inputPath);
        }
    }

    ClassRegistry registry;
    for (const char* name : {"ReminderController", "InfoController"}) {
        registry.emplace(name, [] { return std::make_unique<FuzzController>(); });
    }
    FuzzController owner;
    Result<std::unique_ptr<Nib>> loaded = Nib::load(inputPath, {&owner}, registry);
    if (!loaded) {
        const std::string& error = loaded.error();
        if (error.rfind(inputPath + ": ", 0) != 0 || error.size() <= inputPath.size() + 2) {
            fail("a failed load does not say why, naming the file", error);
        }
        for (Control* control : owner.outlets()) {
            if (control) {
                fail("a failed load wrote an outlet", error);
            }
        }
        idle();
        return 0;
    }
    std::unique_ptr<Nib> nib = std::move(*loaded);
    if (!nib->topLevelWindow()) {
        fail("a loaded file has no top-level window", "");
    }
    exercise(owner);
    nib.reset();
    idle();
    return 0;
}
