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
#include <vector>

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QString>

#include "platform/Controls.h"
#include "platform/Nib.h"

namespace {

using namespace platform;

// Asks for outlets of every kind, by the names the main window uses, and offers its actions.
class FuzzController final : public NibObject {
  public:
    void describeBindings(NibBindings& bindings) override {
        constexpr auto optional = NibBindings::Need::optional;
        const char* const matrixNames[] = {"absoluteRelativeMatrix", "repeatOnOffMatrix",
                                           "soundOnOffMatrix", "panelOnOffMatrix"};
        const char* const fieldNames[] = {"reminderMessageField", "hoursField", "minutesField",
                                          "secondsField",         "dayField",   "dateField",
                                          "monthField",           "timeField"};
        const char* const sliderNames[] = {"hoursSlider", "minutesSlider", "secondsSlider"};
        const char* const buttonNames[] = {"addButton", "replaceButton", "cancelButton",
                                           "deleteButton"};
        const char* const itemNames[] = {"addMenuItem",    "replaceMenuItem", "cancelMenuItem",
                                         "deleteMenuItem", "quitMenuItem",    "aboutMenuItem"};
        for (std::size_t i = 0; i < std::size(matrices); ++i) {
            bindings.outlet(matrixNames[i], matrices[i], optional);
        }
        for (std::size_t i = 0; i < std::size(fields); ++i) {
            bindings.outlet(fieldNames[i], fields[i], optional);
        }
        for (std::size_t i = 0; i < std::size(sliders); ++i) {
            bindings.outlet(sliderNames[i], sliders[i], optional);
        }
        for (std::size_t i = 0; i < std::size(buttons); ++i) {
            bindings.outlet(buttonNames[i], buttons[i], optional);
        }
        for (std::size_t i = 0; i < std::size(items); ++i) {
            bindings.outlet(itemNames[i], items[i], optional);
        }
        bindings.outlet("mainMenu", menu, optional)
            .outlet("remindersTable", table, optional)
            .outlet("mainWindow", window, optional);
        for (const char* action :
             {"addReminder:", "replaceReminder:", "cancelSelectedReminder:",
              "deleteSelectedReminder:", "setAbsoluteOrRelative:", "setOnceOrRepeats:",
              "takeIntValueFrom:", "showWindow:", "showInfoPanel:"}) {
            bindings.action(action, [this](Control*) { ++actionsSent; });
        }
    }

    // Every outlet, whatever its kind.
    std::vector<Control*> outlets() const {
        std::vector<Control*> all;
        all.insert(all.end(), std::begin(matrices), std::end(matrices));
        all.insert(all.end(), std::begin(fields), std::end(fields));
        all.insert(all.end(), std::begin(sliders), std::end(sliders));
        all.insert(all.end(), std::begin(buttons), std::end(buttons));
        all.insert(all.end(), std::begin(items), std::end(items));
        all.insert(all.end(), {menu, table, window});
        return all;
    }

    Matrix* matrices[4] = {};
    TextField* fields[8] = {};
    Slider* sliders[3] = {};
    Button* buttons[4] = {};
    MenuItem* items[6] = {};
    Menu* menu = nullptr;
    TableView* table = nullptr;
    Window* window = nullptr;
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
    for (Matrix* matrix : owner.matrices) {
        if (matrix) {
            for (const auto& cell : matrix->cells()) {
                matrix->selectCell(cell.get());
            }
            matrix->selectCell(matrix->cellWithTag(1));
            (void)matrix->selectedCell();
        }
    }
    for (TextField* field : owner.fields) {
        if (field) {
            (void)field->stringValue();
            field->setStringValue("12 <b>x</b>");
            (void)field->intValue();
        }
    }
    for (Slider* slider : owner.sliders) {
        if (slider) {
            slider->setIntValue(slider->intValue() + 1);
        }
    }
    if (owner.table) {
        ThreeRows rows;
        owner.table->setDataSource(&rows);
        owner.table->reloadData();
        owner.table->selectRow(1, false);
        (void)owner.table->selectedRow();
        owner.table->selectRow(-1, false);
        owner.table->setDataSource(nullptr);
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
    std::string error;
    std::unique_ptr<Nib> nib = Nib::load(inputPath, {&owner}, registry, error);
    if (!nib) {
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
    if (!nib->topLevelWindow()) {
        fail("a loaded file has no top-level window", "");
    }
    exercise(owner);
    nib.reset();
    idle();
    return 0;
}
