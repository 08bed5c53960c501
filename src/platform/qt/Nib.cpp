#include "platform/Nib.h"

#include <algorithm>
#include <deque>
#include <iterator>
#include <optional>
#include <type_traits>
#include <utility>

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QSlider>
#include <QStringList>
#include <QTableView>
#include <QWidget>

#include "platform/Application.h"
#include "platform/Controls.h"
#include "platform/Fatal.h"
#include "platform/qt/NibWidgets.h"

namespace platform {

namespace {

// The kinds of wrapper, in the order of the alternatives of NibBindings::Slot, so that a slot's
// index is the kind it wants.
enum class Kind { matrix, textField, slider, button, menuItem, menu, tableView, window };

static_assert(std::variant_size_v<NibBindings::Slot> == 8);
static_assert(std::is_same_v<std::variant_alternative_t<0, NibBindings::Slot>, Matrix**>);
static_assert(std::is_same_v<std::variant_alternative_t<7, NibBindings::Slot>, Window**>);

const char* kindName(Kind kind) {
    switch (kind) {
        case Kind::matrix:
            return "matrix";
        case Kind::textField:
            return "text field";
        case Kind::slider:
            return "slider";
        case Kind::button:
            return "button";
        case Kind::menuItem:
            return "menu item";
        case Kind::menu:
            return "menu";
        case Kind::tableView:
            return "table view";
        case Kind::window:
            return "window";
    }
    fatal("an outlet of no known kind");
}

std::string toStd(const QString& text) {
    return text.toStdString();
}

bool hasTag(const QObject* object) {
    return object->property("tag").isValid();
}

// A container is a matrix when the file says so, or when it directly holds tagged buttons.
bool isMatrixContainer(const QWidget* widget) {
    if (widget->property("matrix").toBool()) {
        return true;
    }
    const auto buttons = widget->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly);
    return std::any_of(buttons.begin(), buttons.end(), hasTag);
}

// A tagged button inside a matrix is one of its cells, which the matrix wraps.
bool isMatrixCell(const QObject* object) {
    const auto* button = qobject_cast<const QAbstractButton*>(object);
    if (!button || !hasTag(button)) {
        return false;
    }
    for (const QWidget* up = button->parentWidget(); up && !up->isWindow();
         up = up->parentWidget()) {
        if (isMatrixContainer(up)) {
            return true;
        }
    }
    return false;
}

// What wrapper the loader makes for `object`; none for a widget that is no control.
std::optional<Kind> kindOf(const QObject* object, const QWidget* topLevel) {
    if (qobject_cast<const QAction*>(object)) {
        return Kind::menuItem;
    }
    if (qobject_cast<const QMenuBar*>(object)) {
        return Kind::menu;
    }
    const auto* widget = qobject_cast<const QWidget*>(object);
    if (!widget) {
        return std::nullopt;
    }
    if (widget == topLevel || widget->isWindow()) {
        return Kind::window;
    }
    if (qobject_cast<const QTableView*>(widget)) {
        return Kind::tableView;
    }
    if (qobject_cast<const QSlider*>(widget)) {
        return Kind::slider;
    }
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QLabel*>(widget)) {
        return Kind::textField;
    }
    if (qobject_cast<const QAbstractButton*>(widget)) {
        if (isMatrixCell(widget)) {
            return std::nullopt;
        }
        return Kind::button;
    }
    if (isMatrixContainer(widget)) {
        return Kind::matrix;
    }
    return std::nullopt;
}

std::unique_ptr<Control> makeWrapper(QObject* object, Kind kind) {
    switch (kind) {
        case Kind::matrix:
            return std::make_unique<Matrix>(qobject_cast<QWidget*>(object));
        case Kind::textField:
            if (auto* edit = qobject_cast<QLineEdit*>(object)) {
                return std::make_unique<TextField>(edit);
            }
            return std::make_unique<TextField>(qobject_cast<QLabel*>(object));
        case Kind::slider:
            return std::make_unique<Slider>(qobject_cast<QSlider*>(object));
        case Kind::button:
            return std::make_unique<Button>(qobject_cast<QAbstractButton*>(object));
        case Kind::menuItem:
            return std::make_unique<MenuItem>(qobject_cast<QAction*>(object));
        case Kind::menu:
            return std::make_unique<Menu>(qobject_cast<QMenuBar*>(object));
        case Kind::tableView:
            return std::make_unique<TableView>(qobject_cast<QTableView*>(object));
        case Kind::window:
            return std::make_unique<Window>(qobject_cast<QWidget*>(object));
    }
    fatal("a control of no known kind");
}

// How an object that is no control is named in a message: its class and its name.
std::string describe(const QObject* object) {
    std::string text = object->metaObject()->className();
    if (!object->objectName().isEmpty()) {
        text += " '" + toStd(object->objectName()) + "'";
    }
    return text;
}

// What the application itself answers when no object of a file offers an action: the quit
// command, which asks the application's delegate.
ActionHandler applicationAction(const std::string& name) {
    if (name == "terminate:") {
        return [](Control*) {
            if (Application* application = Application::current()) {
                application->terminate();
            }
        };
    }
    return nullptr;
}

// Joins phrases as "a", "a and b", "a, b and c".
std::string joinList(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            text += i + 1 == items.size() ? " and " : ", ";
        }
        text += items[i];
    }
    return text;
}

// What loading will write once the whole file has been checked (every outlet of the owners and
// objects, every control's action), and what the check found wrong. Making it writes nothing.
struct Plan {
    std::vector<std::function<void()>> writes;
    std::vector<std::string> missing;  // required outlets that no widget fills
    std::vector<std::string> problems;

    // Everything wrong, as one sentence's clauses; empty when the file may be wired.
    std::vector<std::string> faults() const {
        std::vector<std::string> all;
        if (!missing.empty()) {
            all.push_back((missing.size() == 1 ? "outlet " : "outlets ") + joinList(missing) +
                          (missing.size() == 1 ? " is missing" : " are missing"));
        }
        all.insert(all.end(), problems.begin(), problems.end());
        return all;
    }
};

}  // namespace

struct Nib::Impl {
    struct Wrapper {
        QObject* object;
        Kind kind;
        std::unique_ptr<Control> control;
    };

    std::string path;
    std::unique_ptr<QWidget> topLevel;
    std::deque<Wrapper> wrappers;  // a deque: a wrapper found stays where it is as more are made
    std::vector<std::pair<std::string, std::unique_ptr<NibObject>>> objects;
    NibObject* delegate = nullptr;
    Window* window = nullptr;

    Wrapper* wrapperOf(const QObject* object) {
        const auto found = std::find_if(wrappers.begin(), wrappers.end(),
                                        [&](const Wrapper& w) { return w.object == object; });
        return found == wrappers.end() ? nullptr : &*found;
    }

    // The one wrapper of `object`, made on first use; null for an object that is no control.
    Wrapper* wrap(QObject* object) {
        if (Wrapper* existing = wrapperOf(object)) {
            return existing;
        }
        const auto kind = kindOf(object, topLevel.get());
        if (!kind) {
            return nullptr;
        }
        wrappers.push_back({object, *kind, makeWrapper(object, *kind)});
        return &wrappers.back();
    }
    // The object the file created of class `className`; null when there is none.
    NibObject* objectNamed(std::string_view className) const;

    // The steps of loading, in order. Creating the objects and checking the file write nothing
    // of the owners; carrying out the plan does, and only once nothing was found wrong.
    Result<void> createObjects(const ClassRegistry& registry);
    std::vector<NibBindings> describeBindings(const std::vector<NibObject*>& owners);
    void planOutlets(const std::vector<NibBindings>& bindings, Plan& plan);
    void planActions(const std::vector<NibBindings>& bindings, Plan& plan);
    void checkMatrices(Plan& plan) const;
    void carryOut(const Plan& plan);
};

Nib::Nib() : impl_(std::make_unique<Impl>()) {}

Nib::~Nib() {
    // Controllers point into the wrappers and the wrappers into the widgets: release them in
    // that order. While the wrappers go, the widgets must not emit into them.
    while (!impl_->objects.empty()) {
        impl_->objects.pop_back();
    }
    if (impl_->topLevel) {
        impl_->topLevel->blockSignals(true);
        for (QObject* child : impl_->topLevel->findChildren<QObject*>()) {
            child->blockSignals(true);
        }
    }
    while (!impl_->wrappers.empty()) {
        impl_->wrappers.pop_back();
    }
    impl_->topLevel.reset();
}

NibObject* Nib::Impl::objectNamed(std::string_view className) const {
    for (const auto& [name, object] : objects) {
        if (name == className) {
            return object.get();
        }
    }
    return nullptr;
}

NibObject* Nib::object(std::string_view className) const {
    return impl_->objectNamed(className);
}

NibObject* Nib::applicationDelegate() const {
    return impl_->delegate;
}

Window* Nib::topLevelWindow() const {
    return impl_->window;
}

Result<void> Nib::Impl::createObjects(const ClassRegistry& registry) {
    QWidget* const top = topLevel.get();
    for (const QString& qclass : top->property("nibObjects").toStringList()) {
        const std::string className = toStd(qclass);
        const auto factory = registry.find(className);
        std::unique_ptr<NibObject> object = factory != registry.end() ? factory->second() : nullptr;
        if (!object) {
            return Failure{path + ": the class '" + className +
                           "' that the file creates is unknown."};
        }
        objects.emplace_back(className, std::move(object));
    }
    const QVariant delegateName = top->property("applicationDelegate");
    if (delegateName.isValid()) {
        const std::string name = toStd(delegateName.toString());
        delegate = objectNamed(name);
        if (!delegate) {
            return Failure{path + ": the application delegate '" + name +
                           "' is not among the objects the file creates."};
        }
    }
    return {};
}

std::vector<NibBindings> Nib::Impl::describeBindings(const std::vector<NibObject*>& owners) {
    // Its owners first, then the objects it created, in order.
    std::vector<NibObject*> wired;
    std::copy_if(owners.begin(), owners.end(), std::back_inserter(wired),
                 [](NibObject* owner) { return owner != nullptr; });
    for (const auto& entry : objects) {
        wired.push_back(entry.second.get());
    }
    std::vector<NibBindings> bindings(wired.size());
    for (std::size_t i = 0; i < wired.size(); ++i) {
        wired[i]->describeBindings(bindings[i]);
    }
    return bindings;
}

void Nib::Impl::planOutlets(const std::vector<NibBindings>& bindings, Plan& plan) {
    for (const NibBindings& b : bindings) {
        for (const NibBindings::OutletEntry& outlet : b.outlets()) {
            const Kind wanted = static_cast<Kind>(outlet.slot.index());
            QObject* const object = findNamed(topLevel.get(), outlet.name);
            if (!object) {
                if (outlet.need == NibBindings::Need::required) {
                    plan.missing.push_back("'" + outlet.name + "' (" + kindName(wanted) + ")");
                }
                continue;
            }
            Wrapper* const wrapper = wrap(object);
            if (!wrapper) {
                plan.problems.push_back("outlet '" + outlet.name + "' is a " +
                                        object->metaObject()->className() + ", which is no " +
                                        kindName(wanted));
                continue;
            }
            if (wrapper->kind != wanted) {
                plan.problems.push_back("outlet '" + outlet.name + "' is a " +
                                        kindName(wrapper->kind) + ", not a " + kindName(wanted));
                continue;
            }
            Control* const control = wrapper->control.get();
            plan.writes.push_back([slot = outlet.slot, control] {
                std::visit(
                    [control](auto** target) {
                        using Wanted =
                            std::remove_pointer_t<std::remove_pointer_t<decltype(target)>>;
                        *target = static_cast<Wanted*>(control);
                    },
                    slot);
            });
        }
    }
}

void Nib::Impl::planActions(const std::vector<NibBindings>& bindings, Plan& plan) {
    // Every control that names an action sends it to the first object that offers it.
    auto findHandler = [&](const std::string& name) -> ActionHandler {
        for (const NibBindings& b : bindings) {
            for (const NibBindings::ActionEntry& action : b.actions()) {
                if (action.name == name) {
                    return action.handler;
                }
            }
        }
        return applicationAction(name);
    };
    // Wrapping a control may replace parts of it (a table view gets a header of its own), so
    // an object listed here may be gone by the time its turn comes.
    QList<QPointer<QObject>> all;
    all.append(topLevel.get());
    for (QObject* child : topLevel->findChildren<QObject*>()) {
        all.append(child);
    }
    for (const QPointer<QObject>& object : all) {
        if (!object) {
            continue;
        }
        const QVariant actionProperty = object->property("action");
        if (!actionProperty.isValid()) {
            continue;
        }
        const std::string name = toStd(actionProperty.toString());
        ActionHandler handler = name.empty() ? nullptr : findHandler(name);
        if (!handler) {
            plan.problems.push_back("action '" + name + "' of " + describe(object) +
                                    " is offered by no object");
            continue;
        }
        Wrapper* const wrapper = wrap(object);
        if (!wrapper) {
            plan.problems.push_back(describe(object) + " has the action '" + name +
                                    "' but is no control");
            continue;
        }
        plan.writes.push_back([control = wrapper->control.get(), handler = std::move(handler)] {
            control->setAction(handler);
        });
    }
}

void Nib::Impl::checkMatrices(Plan& plan) const {
    // A matrix is told apart by its cells' tags: the tagged buttons inside it, no two alike.
    for (const Wrapper& wrapper : wrappers) {
        if (wrapper.kind != Kind::matrix) {
            continue;
        }
        const auto* const container = qobject_cast<const QWidget*>(wrapper.object);
        const std::string matrixName = "matrix '" + toStd(container->objectName()) + "'";
        std::vector<int> tags;
        for (const QAbstractButton* cell : container->findChildren<QAbstractButton*>()) {
            if (!hasTag(cell)) {
                continue;
            }
            const int tag = cell->property("tag").toInt();
            if (std::find(tags.begin(), tags.end(), tag) != tags.end()) {
                plan.problems.push_back(matrixName + " has two cells tagged " +
                                        std::to_string(tag));
            }
            tags.push_back(tag);
        }
        if (tags.empty()) {
            plan.problems.push_back(matrixName + " has no tagged cells");
        }
    }
}

void Nib::Impl::carryOut(const Plan& plan) {
    for (const auto& write : plan.writes) {
        write();
    }
    Wrapper* const top = wrap(topLevel.get());
    window = top ? static_cast<Window*>(top->control.get()) : nullptr;
}

Result<std::unique_ptr<Nib>> Nib::load(const std::string& path,
                                       const std::vector<NibObject*>& owners,
                                       const ClassRegistry& registry) {
    const Result<InterfaceFile> file = readInterfaceFile(path);
    if (!file) {
        return Failure{file.error()};
    }
    bool compiled = false;
    Result<std::unique_ptr<QWidget>> widgets = buildWidgets(*file, compiled);
    if (!widgets) {
        return Failure{widgets.error()};
    }
    auto nib = std::make_unique<Nib>();
    Impl& impl = *nib->impl_;
    impl.path = file->path;
    impl.topLevel = std::move(*widgets);
    finishWidgets(impl.topLevel.get(), *file, compiled);
    if (const Result<void> created = impl.createObjects(registry); !created) {
        return Failure{created.error()};
    }

    // Nothing of the owners is written until the whole file has been checked, so that a failed
    // load leaves every owner as it was.
    const std::vector<NibBindings> bindings = impl.describeBindings(owners);
    Plan plan;
    impl.planOutlets(bindings, plan);
    impl.planActions(bindings, plan);
    impl.checkMatrices(plan);
    if (const std::vector<std::string> faults = plan.faults(); !faults.empty()) {
        return Failure{impl.path + ": " + joinList(faults) + "."};
    }
    impl.carryOut(plan);
    return nib;
}

}  // namespace platform
