#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/Result.h"

class QWidget;

// Interface files: Qt Designer XML loaded at run time. A widget's objectName is the outlet it
// fills; dynamic properties say what Designer's XML cannot:
//   "action"            (string) on a button, slider, line edit, matrix container or QAction:
//                       the action name it sends, e.g. "addReminder:"
//   "tag"               (int) on each radio button of a matrix
//   "matrix"            (bool) on the container widget of a matrix
//   "columnIdentifiers" and "columnTitles" (string lists) on a table view
//   "richText"          (bool) on a QLabel whose text is the file's own markup (a link in the
//                       info panel); every other label shows its text as plain text
// and on the top-level widget of the main interface file:
//   "nibObjects"        (string list) the classes to create, e.g. "ReminderController"
//   "applicationDelegate" (string) which of them is the application's delegate
//
// Loading an interface file creates its widgets and a wrapper per outlet, fills each outlet the
// owner asks for, and connects every control's action to the object that offers it: the first
// of the owners, then of the created objects, in order; "terminate:", when none offers it, goes
// to the Application. A control with no text of its own (a field, a slider, a table) that the
// file gives no accessible name is known to screen readers by its outlet name.

namespace platform {

class Control;
class Matrix;
class TextField;
class Slider;
class Button;
class MenuItem;
class Menu;
class TableView;
class Window;

using ActionHandler = std::function<void(Control* sender)>;

// What an object that an interface file wires up asks for: its outlets, by name, and the
// actions it offers, by name. The loader writes the outlets; the object only reads them.
class NibBindings {
  public:
    using Slot = std::variant<Matrix**, TextField**, Slider**, Button**, MenuItem**, Menu**,
                              TableView**, Window**>;
    enum class Need { required, optional };

    template <class T>
    NibBindings& outlet(std::string name, T*& slot, Need need = Need::required) {
        outlets_.push_back({std::move(name), Slot{&slot}, need});
        return *this;
    }
    NibBindings& action(std::string name, ActionHandler handler) {
        actions_.push_back({std::move(name), std::move(handler)});
        return *this;
    }

    struct OutletEntry {
        std::string name;
        Slot slot;
        Need need;
    };
    struct ActionEntry {
        std::string name;
        ActionHandler handler;
    };
    const std::vector<OutletEntry>& outlets() const { return outlets_; }
    const std::vector<ActionEntry>& actions() const { return actions_; }

  private:
    std::vector<OutletEntry> outlets_;
    std::vector<ActionEntry> actions_;
};

// An object that an interface file creates or wires: a controller.
class NibObject {
  public:
    virtual ~NibObject() = default;
    virtual void describeBindings(NibBindings& bindings) = 0;
};

// The classes an interface file may create, by name.
using ClassRegistry =
    std::map<std::string, std::function<std::unique_ptr<NibObject>()>, std::less<>>;

// An interface file that the toolkit's interface compiler (uic) turned into code when the
// program was built: built from that code, it needs no run-time loader. The application
// compiles its own and registers them (Nib::registerCompiled).
struct CompiledInterface {
    std::string fileName;             // the file's name, without its directory: "Main.ui"
    std::string sha256;               // the SHA-256 of the file as compiled, in lower-case hex
    std::function<QWidget*()> build;  // a new top-level widget, with no parent
};

// A loaded interface file: its widgets, the control wrappers and the objects it created.
// Everything lives as long as this object does.
class Nib {
  public:
    ~Nib();
    Nib(const Nib&) = delete;
    Nib& operator=(const Nib&) = delete;

    // Loads `path` (absolute, or relative to the resources) and wires `owners` (not owned) and
    // the objects it creates from `registry`. A failure says in one plain sentence, naming the
    // file, what is wrong: the file missing or unreadable, a relative name that leads out of the
    // resources, XML that holds no widget, a required outlet that no widget fills (by name, with
    // its expected kind), or an action that no object offers (by name). Nothing of the owners
    // is written then.
    static Result<std::unique_ptr<Nib>> load(const std::string& path,
                                             const std::vector<NibObject*>& owners,
                                             const ClassRegistry& registry);

    // From now on, a file of `compiled`'s name that reads byte for byte as the one compiled is
    // built from its code rather than read; a file edited since is loaded as it now reads. The
    // rest of loading (outlets, actions, checks) is the same either way. A later registration
    // of the same name replaces an earlier one.
    static void registerCompiled(CompiledInterface compiled);

    // An object this file created, by class name; null when there is none.
    NibObject* object(std::string_view className) const;
    NibObject* applicationDelegate() const;
    // The top-level widget, as a window.
    Window* topLevelWindow() const;

    Nib();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
