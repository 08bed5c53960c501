// The cost of loading an interface file: reading it, creating its widgets, the wrappers, filling
// the outlets and connecting the actions, and releasing it all again. A window the size of the
// main window: 24 fields, sliders and buttons, four two-cell matrices, a table and a menu.
#include <memory>
#include <string>
#include <vector>

#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "platform/Controls.h"
#include "platform/Nib.h"

namespace {

// Counts per kind of control, shared by the file's text and its owner: 8 gives field0 to field7,
// and the same for sliders and buttons, 24 in all. Both sides build the names from these
// constants, so changing a count changes the file and the outlets together.
constexpr int kEach = 8;
constexpr int kMatrices = 4;
constexpr int kMenuItems = 6;

// Pastes name and value in unescaped, so neither may hold characters that XML reserves, such as <
// or &. stdset="0" marks a dynamic property, one the widget class does not declare itself.
std::string property(const std::string& name, const std::string& value) {
    return "<property name=\"" + name + "\" stdset=\"0\"><string>" + value + "</string></property>";
}

std::string mainWindowFile() {
    std::string ui = R"(<?xml version="1.0" encoding="UTF-8"?><ui version="4.0">
<widget class="QMainWindow" name="mainWindow"><widget class="QWidget" name="central">
<layout class="QVBoxLayout" name="layout">)";
    // Each control becomes one item of the central layout, in the order of the calls; menus and
    // actions do not belong to the layout and are appended to ui directly.
    auto item = [&](const std::string& widget) { ui += "<item>" + widget + "</item>"; };
    for (int i = 0; i < kEach; ++i) {
        const std::string n = std::to_string(i);
        item("<widget class=\"QLineEdit\" name=\"field" + n + "\">" + property("action", "act:") +
             "</widget>");
        item("<widget class=\"QSlider\" name=\"slider" + n + "\">" + property("action", "act:") +
             "</widget>");
        item("<widget class=\"QPushButton\" name=\"button" + n + "\">" +
             property("action", "act:") + "</widget>");
    }
    // The two cells of a matrix differ by their tag, 0 or 1, which the number element keeps an
    // integer.
    for (int i = 0; i < kMatrices; ++i) {
        const std::string n = std::to_string(i);
        item(
            "<widget class=\"QGroupBox\" name=\"matrix" + n + "\">" + property("action", "act:") +
            "<layout class=\"QVBoxLayout\" name=\"matrixLayout" + n + "\">" +
            "<item><widget class=\"QRadioButton\" name=\"cellA" + n +
            "\"><property name=\"tag\" stdset=\"0\"><number>0</number></property></widget></item>" +
            "<item><widget class=\"QRadioButton\" name=\"cellB" + n +
            "\"><property name=\"tag\" stdset=\"0\"><number>1</number></property></widget></item>" +
            "</layout></widget>");
    }
    item(R"(<widget class="QTableView" name="table"/>)");
    // Closes the layout and the central widget first, so that the menu bar becomes a child of the
    // main window.
    ui +=
        R"(</layout></widget><widget class="QMenuBar" name="menu"><widget class="QMenu" name="file">)";
    // These entries only refer to actions by name; the loop below defines item0 to item5 under the
    // same names.
    for (int i = 0; i < kMenuItems; ++i) {
        ui += "<addaction name=\"item" + std::to_string(i) + "\"/>";
    }
    ui += R"(</widget><addaction name="file"/></widget>)";
    for (int i = 0; i < kMenuItems; ++i) {
        ui += "<action name=\"item" + std::to_string(i) + "\">" + property("action", "act:") +
              "</action>";
    }
    return ui + "</widget></ui>";
}

// Asks for every control of the file as an outlet and offers its one action.
class Owner final : public platform::NibObject {
  public:
    void describeBindings(platform::NibBindings& b) override {
        // The vectors get their full size before any element is named as an outlet: indexing an
        // empty one would be undefined, and growing one later would move its elements.
        fields.assign(kEach, nullptr);
        sliders.assign(kEach, nullptr);
        buttons.assign(kEach, nullptr);
        matrices.assign(kMatrices, nullptr);
        items.assign(kMenuItems, nullptr);
        for (int i = 0; i < kEach; ++i) {
            b.outlet("field" + std::to_string(i), fields[i]);
            b.outlet("slider" + std::to_string(i), sliders[i]);
            b.outlet("button" + std::to_string(i), buttons[i]);
        }
        for (int i = 0; i < kMatrices; ++i) {
            b.outlet("matrix" + std::to_string(i), matrices[i]);
        }
        for (int i = 0; i < kMenuItems; ++i) {
            b.outlet("item" + std::to_string(i), items[i]);
        }
        b.outlet("table", table).outlet("menu", menu).outlet("mainWindow", window);
        // The handler captures this, so the owner must outlive whatever may still call it.
        b.action("act:", [this](platform::Control*) { ++actions; });
    }
    std::vector<platform::TextField*> fields;
    std::vector<platform::Slider*> sliders;
    std::vector<platform::Button*> buttons;
    std::vector<platform::Matrix*> matrices;
    std::vector<platform::MenuItem*> items;
    platform::TableView* table = nullptr;
    platform::Menu* menu = nullptr;
    platform::Window* window = nullptr;
    int actions = 0;
};

void BM_NibLoad(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Main.ui");
    {
        // The inner block ends the file's life before the loop: its destructor flushes and closes
        // it, so each load reads the complete text.
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray::fromStdString(mainWindowFile()));
    }
    for (auto _ : state) {
        // A fresh owner for each load, declared before nib so that the loaded interface is
        // destroyed first, while its owner still exists.
        Owner owner;
        auto nib = platform::Nib::load(path.toStdString(), {&owner}, {});
        if (!nib) {
            state.SkipWithError(nib.error().c_str());
            break;
        }
        benchmark::DoNotOptimize(owner.window);
    }
}
BENCHMARK(BM_NibLoad)->Unit(benchmark::kMicrosecond);

}  // namespace

// The loads create widgets, which need a QApplication; runBenchmarks constructs it before any
// benchmark runs.
int main(int argc, char** argv) {
    return bench::runBenchmarks(argc, argv);
}
