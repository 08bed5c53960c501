// Loading interface files: outlets filled with the right wrappers, actions reaching the objects
// that offer them, created objects, and the errors that name what is wrong.
#include "platform/Nib.h"

#include <functional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QCryptographicHash>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/Application.h"
#include "platform/Controls.h"

namespace {

using platform::Button;
using platform::Control;
using platform::Matrix;
using platform::Menu;
using platform::MenuItem;
using platform::Nib;
using platform::NibBindings;
using platform::NibObject;
using platform::Slider;
using platform::TableView;
using platform::TextField;
using platform::Window;

// A main window with one control of each kind, two objects to create and a quit command.
const char* const kGoodFile = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>MainWindow</class>
 <widget class="QMainWindow" name="mainWindow">
  <property name="nibObjects" stdset="0">
   <stringlist><string>Helper</string><string>Delegate</string></stringlist>
  </property>
  <property name="applicationDelegate" stdset="0"><string>Delegate</string></property>
  <widget class="QWidget" name="centralwidget">
   <widget class="QGroupBox" name="modeMatrix">
    <property name="action" stdset="0"><string>setMode:</string></property>
    <widget class="QRadioButton" name="absoluteCell">
     <property name="tag" stdset="0"><number>0</number></property>
    </widget>
    <widget class="QRadioButton" name="relativeCell">
     <property name="tag" stdset="0"><number>1</number></property>
    </widget>
   </widget>
   <widget class="QLineEdit" name="messageField"/>
   <widget class="QSlider" name="hoursSlider">
    <property name="action" stdset="0"><string>takeHours:</string></property>
   </widget>
   <widget class="QPushButton" name="addButton">
    <property name="text"><string>Add</string></property>
    <property name="action" stdset="0"><string>addReminder:</string></property>
   </widget>
   <widget class="QPushButton" name="helpButton">
    <property name="action" stdset="0"><string>help:</string></property>
   </widget>
   <widget class="QTableView" name="remindersTable"/>
   <widget class="QLabel" name="clockField"><property name="text"><string>&lt;b&gt;12&lt;/b&gt;</string></property></widget>
   <widget class="QLabel" name="linkLabel">
    <property name="richText" stdset="0"><bool>true</bool></property>
   </widget>
  </widget>
  <widget class="QMenuBar" name="mainMenu">
   <widget class="QMenu" name="fileMenu">
    <addaction name="addMenuItem"/>
    <addaction name="quitMenuItem"/>
   </widget>
   <addaction name="fileMenu"/>
  </widget>
  <action name="addMenuItem">
   <property name="action" stdset="0"><string>addReminder:</string></property>
  </action>
  <action name="quitMenuItem">
   <property name="action" stdset="0"><string>terminate:</string></property>
  </action>
 </widget>
</ui>
)";

// An object whose bindings a test writes on the spot.
class ScriptedObject : public NibObject {
  public:
    explicit ScriptedObject(std::function<void(NibBindings&)> describe = {})
        : describe_(std::move(describe)) {}
    // An object made without a function offers nothing. The test is needed because calling an
    // empty std::function throws std::bad_function_call.
    void describeBindings(NibBindings& bindings) override {
        if (describe_) {
            describe_(bindings);
        }
    }

  private:
    std::function<void(NibBindings&)> describe_;
};

// Who received which action, from which sender.
struct ActionLog {
    // Kept in order of arrival, so a test can match each entry to the click that caused it. The
    // senders are borrowed pointers and stay valid no longer than the nib that made them.
    std::vector<std::pair<std::string, Control*>> calls;
    platform::ActionHandler record(std::string who) {
        // The handler copies `who` but holds a pointer to this log, so the log must outlive every
        // nib wired to it. In NibTest the log is a fixture member and the nibs are locals of the
        // tests, which go first.
        return [this, who](Control* sender) { calls.emplace_back(who, sender); };
    }
};

// The registry's factories take no arguments, so a Helper made during a load finds its log through
// this pointer. It has to be set before the load, as Helper::describeBindings dereferences it
// unchecked.
ActionLog* helperLog = nullptr;

// Created by the file: asks for an outlet the owner also names, and offers two actions, one of
// which the owner offers too (the owner's wins).
class Helper final : public NibObject {
  public:
    TextField* messageField = nullptr;
    void describeBindings(NibBindings& b) override {
        b.outlet("messageField", messageField);
        b.action("setMode:", helperLog->record("helper setMode:"));
        b.action("addReminder:", helperLog->record("helper addReminder:"));
        b.action("help:", helperLog->record("helper help:"));
    }
};

// Both an object the file can create and a delegate an Application can ask. It offers no actions,
// so the menu's terminate: finds no taker among the objects and goes to the application instead.
class Delegate final : public NibObject, public platform::ApplicationDelegate {
  public:
    void describeBindings(NibBindings&) override {}
    void applicationDidFinishLaunching() override {}
    // Counts each request and answers no, so a test can see that the question was asked while the
    // application goes on running.
    bool applicationShouldTerminate(platform::Application&) override {
        ++terminateRequests;
        return false;
    }
    bool applicationShouldTerminateAfterLastWindowClosed(platform::Application&) override {
        return true;
    }
    int terminateRequests = 0;
};

// The file's owner: one outlet of each kind, and an optional one the file lacks.
class Owner final : public NibObject {
  public:
    explicit Owner(ActionLog& log) : log_(log) {}
    // Each outlet starts as null, so one the load did not fill shows up as null in the checks. The
    // wrappers are borrowed from the nib; the owner never deletes them.
    Matrix* modeMatrix = nullptr;
    TextField* messageField = nullptr;
    TextField* clockField = nullptr;
    Slider* hoursSlider = nullptr;
    Button* addButton = nullptr;
    MenuItem* addMenuItem = nullptr;
    Menu* mainMenu = nullptr;
    TableView* remindersTable = nullptr;
    Window* mainWindow = nullptr;
    // kGoodFile has no widget of this name. The load must still succeed and leave this null, as
    // the outlet is declared optional below.
    Button* optionalButton = nullptr;

    // The names must match the widgets' object names in kGoodFile. setMode: and help: are left out
    // here, so those actions have to fall through to the Helper.
    void describeBindings(NibBindings& b) override {
        b.outlet("modeMatrix", modeMatrix)
            .outlet("messageField", messageField)
            .outlet("clockField", clockField)
            .outlet("hoursSlider", hoursSlider)
            .outlet("addButton", addButton)
            .outlet("addMenuItem", addMenuItem)
            .outlet("mainMenu", mainMenu)
            .outlet("remindersTable", remindersTable)
            .outlet("mainWindow", mainWindow)
            .outlet("optionalButton", optionalButton, NibBindings::Need::optional)
            .action("addReminder:", log_.record("owner addReminder:"))
            .action("takeHours:", log_.record("owner takeHours:"));
    }

  private:
    ActionLog& log_;
};

class NibTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        helperLog = &log_;
        // The keys are the class names a file lists in its nibObjects property. A listed name with
        // no entry here makes the load fail, as the "unknown class" case checks with Ghost.
        registry_["Helper"] = [] { return std::make_unique<Helper>(); };
        registry_["Delegate"] = [] { return std::make_unique<Delegate>(); };
    }
    // The log is a member of this fixture and dies with it, so the global must not go on pointing
    // there when the next test starts.
    void TearDown() override { helperLog = nullptr; }

    // Opening with WriteOnly empties an existing file, so a test can write one name several times
    // with new contents. The QFile closes as the function returns, which puts all the bytes on
    // disk before the caller loads the path.
    std::string write(const std::string& name, const std::string& contents) {
        const QString path = dir_.filePath(QString::fromStdString(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents.data(), static_cast<qint64>(contents.size()));
        return path.toStdString();
    }

    // Uses EXPECT, since ASSERT cannot leave a function that returns a value. A failed load
    // therefore comes back as null, and each caller has to assert on it before using the owner's
    // outlets.
    std::unique_ptr<Nib> loadGood(Owner& owner) {
        auto nib = Nib::load(write("Good.ui", kGoodFile), {&owner}, registry_);
        EXPECT_TRUE(nib) << nib.error();
        EXPECT_EQ(nib.error(), "");
        return nib ? std::move(*nib) : nullptr;
    }

    QTemporaryDir dir_;
    ActionLog log_;
    platform::ClassRegistry registry_;
};

TEST_F(NibTest, FillsEveryOutletWithAWrapperOverTheNamedWidget) {
    Owner owner(log_);
    const auto nib = loadGood(owner);
    ASSERT_NE(nib, nullptr);

    ASSERT_NE(owner.mainWindow, nullptr);
    QWidget* const top = owner.mainWindow->widget();
    ASSERT_NE(qobject_cast<QMainWindow*>(top), nullptr);
    EXPECT_EQ(top->objectName(), "mainWindow");
    // The outlet and the nib must give the same wrapper for the window, not two wrappers over one
    // widget.
    EXPECT_EQ(nib->topLevelWindow(), owner.mainWindow);

    struct Expected {
        const char* name;
        // The common base lets one loop check every kind of wrapper. It goes through object()
        // rather than a widget, because a menu item wraps a QAction, which is no QWidget.
        Control* control;
        const char* className;
    };
    const Expected expected[] = {
        {"modeMatrix", owner.modeMatrix, "QGroupBox"},
        {"messageField", owner.messageField, "QLineEdit"},
        {"clockField", owner.clockField, "QLabel"},
        {"hoursSlider", owner.hoursSlider, "QSlider"},
        {"addButton", owner.addButton, "QPushButton"},
        {"addMenuItem", owner.addMenuItem, "QAction"},
        {"mainMenu", owner.mainMenu, "QMenuBar"},
        {"remindersTable", owner.remindersTable, "QTableView"},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        ASSERT_NE(e.control, nullptr);
        ASSERT_NE(e.control->object(), nullptr);
        EXPECT_EQ(e.control->object()->objectName(), e.name);
        // Compares the exact class, where qobject_cast would also accept a subclass.
        EXPECT_STREQ(e.control->object()->metaObject()->className(), e.className);
    }
    EXPECT_EQ(owner.optionalButton, nullptr);

    // An outlet's name is an identifier, never what a screen reader reads: a control the file
    // names nothing keeps the name the toolkit gives it from what it shows.
    for (const char* name : {"messageField", "remindersTable", "addButton", "mainMenu"}) {
        QAccessibleInterface* const accessible =
            QAccessible::queryAccessibleInterface(top->findChild<QWidget*>(name));
        ASSERT_NE(accessible, nullptr) << name;
        EXPECT_NE(accessible->text(QAccessible::Name), name);
    }

    // The group box in kGoodFile does not set the `matrix` property that the faulty files further
    // down use; its two tagged radio buttons, 0 and 1, become cells all the same.
    ASSERT_EQ(owner.modeMatrix->cells().size(), 2u);
    ASSERT_NE(owner.modeMatrix->cellWithTag(1), nullptr);
    EXPECT_EQ(owner.modeMatrix->cellWithTag(1)->object()->objectName(), "relativeCell");
}

TEST_F(NibTest, CreatesTheListedObjectsAndSharesOneWrapperPerWidget) {
    Owner owner(log_);
    const auto nib = loadGood(owner);
    ASSERT_NE(nib, nullptr);

    auto* helper = dynamic_cast<Helper*>(nib->object("Helper"));
    ASSERT_NE(helper, nullptr);
    EXPECT_EQ(helper->messageField, owner.messageField);
    // Needed beside the line above, because two outlets that were both left null would compare
    // equal too.
    EXPECT_NE(helper->messageField, nullptr);

    NibObject* const delegate = nib->object("Delegate");
    ASSERT_NE(delegate, nullptr);
    EXPECT_NE(dynamic_cast<Delegate*>(delegate), nullptr);
    // The file names Delegate twice, in nibObjects and in applicationDelegate. Both have to lead
    // to one instance, or the application would ask a different object from the one the file
    // created.
    EXPECT_EQ(nib->applicationDelegate(), delegate);
    EXPECT_EQ(nib->object("Nobody"), nullptr);
}

TEST_F(NibTest, UserActionsReachTheFirstObjectThatOffersThem) {
    Owner owner(log_);
    const auto nib = loadGood(owner);
    ASSERT_NE(nib, nullptr);
    QWidget* const top = owner.mainWindow->widget();

    // The owner and the helper both offer addReminder:; the owner comes first.
    top->findChild<QAbstractButton*>("addButton")->click();
    top->findChild<QAction*>("addMenuItem")->trigger();
    // Only the helper offers these.
    top->findChild<QAbstractButton*>("relativeCell")->click();
    // A widget that no outlet names still sends its action.
    top->findChild<QAbstractButton*>("helpButton")->click();

    // Four gestures must give exactly four calls. If an action went to every object that offers
    // it, the two addReminder: gestures would reach the helper as well and make six.
    ASSERT_EQ(log_.calls.size(), 4u);
    EXPECT_EQ(log_.calls[0].first, "owner addReminder:");
    EXPECT_EQ(log_.calls[0].second, owner.addButton);
    EXPECT_EQ(log_.calls[1].first, "owner addReminder:");
    EXPECT_EQ(log_.calls[1].second, owner.addMenuItem);
    EXPECT_EQ(log_.calls[2].first, "helper setMode:");
    // The sender is the matrix, not the radio button that was clicked, since the action is set on
    // the group box.
    EXPECT_EQ(log_.calls[2].second, owner.modeMatrix);
    EXPECT_EQ(log_.calls[3].first, "helper help:");
    // No outlet points at helpButton, so there is no wrapper to compare with; the check is only
    // that the handler still received a sender.
    EXPECT_NE(log_.calls[3].second, nullptr);
}

// A file the program compiled is built by its code while it reads byte for byte as compiled,
// and wired as any file is; the same name with other contents is read from the file, and a
// later registration of the name replaces the earlier one.
TEST_F(NibTest, ACompiledFileIsBuiltFromItsCodeOnlyWhileItReadsAsCompiled) {
    const std::string contents = R"(<ui version="4.0"><widget class="QWidget" name="panel">
 <widget class="QPushButton" name="addButton">
  <property name="action" stdset="0"><string>add:</string></property>
 </widget>
</widget></ui>)";
    int built = 0;
    // Builds by hand the same tree as `contents`. The object names and the dynamic `action`
    // property are what the loader wires by, so they have to match the file. `fromCode` stands
    // only here, which lets the test tell a built panel from one read from the file.
    const auto build = [&built]() -> QWidget* {
        ++built;
        auto* const panel = new QWidget;
        panel->setObjectName("panel");
        panel->setProperty("fromCode", true);
        auto* const button = new QPushButton(panel);
        button->setObjectName("addButton");
        button->setProperty("action", "add:");
        return panel;
    };
    // The digest as 64 lowercase hexadecimal digits, taken over the exact bytes that the first
    // case writes to disk.
    const QByteArray sha256 =
        QCryptographicHash::hash(QByteArray::fromStdString(contents), QCryptographicHash::Sha256)
            .toHex();
    // The name is registered without a directory, yet it has to match a file in the test's
    // temporary directory, so only the last part of the path counts.
    Nib::registerCompiled({"Compiled.ui", sha256.toStdString(), build});

    struct Case {
        const char* name;
        std::string file;
        std::string contents;
        bool fromCode;
    };
    // Each case after the first changes one thing. One added newline leaves the same interface but
    // a different digest, and Other.ui has the same bytes under a name that was never registered.
    // Both must be read from the file.
    const Case cases[] = {
        {"as compiled", "Compiled.ui", contents, true},
        {"edited since", "Compiled.ui", contents + "\n", false},
        {"another name", "Other.ui", contents, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Button* addButton = nullptr;
        int added = 0;
        ScriptedObject owner([&](NibBindings& b) {
            b.outlet("addButton", addButton).action("add:", [&](Control*) { ++added; });
        });
        // The counter runs on over all the cases, so each case looks at its own increase: 1 when
        // the code was used, 0 when the file was read.
        const int builtBefore = built;
        const auto nib = Nib::load(write(c.file, c.contents), {&owner}, {});
        ASSERT_TRUE(nib) << nib.error();
        ASSERT_NE(addButton, nullptr);
        EXPECT_EQ(built - builtBefore, c.fromCode ? 1 : 0);
        // A dynamic property that was never set reads as an invalid QVariant, so validity alone
        // shows which way the panel was made.
        EXPECT_EQ((*nib)->topLevelWindow()->widget()->property("fromCode").isValid(), c.fromCode);
        qobject_cast<QAbstractButton*>(addButton->object())->click();
        // Checked in every case, because a panel built by code has to be wired just as one read
        // from XML.
        EXPECT_EQ(added, 1);
    }

    // Registers the same name and digest once more with another function. The new function calls
    // `build` too, so `replacementBuilt` is what proves that the later registration was the one
    // used.
    int replacementBuilt = 0;
    Nib::registerCompiled({"Compiled.ui", sha256.toStdString(), [&] {
                               ++replacementBuilt;
                               return build();
                           }});
    // The owner has to offer add: even though nothing is clicked here, since an action that no
    // object offers makes the load fail.
    ScriptedObject owner([](NibBindings& b) { b.action("add:", [](Control*) {}); });
    const auto nib = Nib::load(write("Compiled.ui", contents), {&owner}, {});
    ASSERT_TRUE(nib) << nib.error();
    EXPECT_EQ(replacementBuilt, 1);
}

TEST_F(NibTest, TheQuitCommandAsksTheApplicationWhenNoObjectOffersIt) {
    Owner owner(log_);
    const auto nib = loadGood(owner);
    ASSERT_NE(nib, nullptr);
    auto* delegate = dynamic_cast<Delegate*>(nib->applicationDelegate());
    ASSERT_NE(delegate, nullptr);
    QAction* const quit = owner.mainWindow->widget()->findChild<QAction*>("quitMenuItem");
    ASSERT_NE(quit, nullptr);

    quit->trigger();  // no application yet: nothing to ask
    EXPECT_EQ(delegate->terminateRequests, 0);

    // From here on there is an application to receive terminate:. The item was wired during the
    // load, before this object existed, so the application has to be looked up when the command is
    // sent.
    platform::Application application(delegate);
    quit->trigger();
    EXPECT_EQ(delegate->terminateRequests, 1);
    // The delegate answered false, so the request must leave the application running.
    EXPECT_FALSE(application.isTerminating());
}

TEST_F(NibTest, LabelsShowPlainTextUnlessMarkedRich) {
    Owner owner(log_);
    const auto nib = loadGood(owner);
    ASSERT_NE(nib, nullptr);
    QWidget* const top = owner.mainWindow->widget();
    // The label's text is <b>12</b>, which a QLabel left on its default automatic format would
    // take for markup and show in bold. The loader has to set plain text explicitly for the tags
    // to appear as typed.
    EXPECT_EQ(top->findChild<QLabel*>("clockField")->textFormat(), Qt::PlainText);
    EXPECT_EQ(top->findChild<QLabel*>("linkLabel")->textFormat(), Qt::RichText);
}

TEST_F(NibTest, ReleasingTheFileReleasesItsWidgets) {
    Owner owner(log_);
    auto nib = loadGood(owner);
    ASSERT_NE(nib, nullptr);
    // A QPointer turns null by itself when its object is destroyed, so it can be tested after the
    // deletion, where a plain pointer would dangle.
    const QPointer<QWidget> top = owner.mainWindow->widget();
    top->close();  // closing only hides
    EXPECT_FALSE(top.isNull());
    // No event loop runs between this line and the check, so the widgets have to be destroyed at
    // once; a deleteLater would still be pending.
    nib.reset();
    EXPECT_TRUE(top.isNull());
}

// A file whose top-level widget holds `body`, of the given class.
std::string fileWith(const std::string& body, const std::string& topProperties = "",
                     const std::string& topClass = "QWidget") {
    // The first literal ends just after an opening quote and the next starts with the closing one,
    // so topClass lands inside the attribute's quotes. The properties go before the child widgets,
    // and the top widget is always named panel, which is the name an outlet has to use for it.
    return R"(<?xml version="1.0" encoding="UTF-8"?><ui version="4.0"><widget class=")" + topClass +
           R"(" name="panel">)" + topProperties + body + "</widget></ui>";
}

// Supplies both outlets that the owner below requires, so a case built on it can fail only for the
// fault it adds.
const std::string kFieldAndButton =
    R"(<widget class="QLineEdit" name="messageField"/><widget class="QPushButton" name="addButton"/>)";

TEST_F(NibTest, AFaultyFileLoadsNothingAndSaysWhatIsWrong) {
    struct Case {
        const char* title;
        std::string contents;  // empty: the file does not exist
        // Fragments that must all appear in the one error message, in any order.
        std::vector<std::string> mentioned;
    };
    // Most cases break a single thing. The one with two outlets absent wants both names in the
    // same message, so the loader has to collect what it lacks rather than stop at the first. The
    // truncated file is the first 400 characters of kGoodFile, and its error has to say at which
    // line the reading stopped.
    const Case cases[] = {
        {"missing file", "", {"Case.ui", "No such file"}},
        {"not XML", "this is not an interface file", {"Case.ui", "not a valid interface file"}},
        {"truncated XML", std::string(kGoodFile).substr(0, 400), {"Case.ui", "line"}},
        {"XML without a widget",
         R"(<?xml version="1.0"?><ui version="4.0"></ui>)",
         {"Case.ui", "no widget"}},
        {"two required outlets missing",
         fileWith(R"(<widget class="QLineEdit" name="other"/>)"),
         {"Case.ui", "'messageField' (text field)", "'addButton' (button)", "missing"}},
        {"outlet of the wrong kind",
         fileWith(R"(<widget class="QSlider" name="messageField"/>
            <widget class="QPushButton" name="addButton"/>)"),
         {"Case.ui", "'messageField'", "slider", "text field"}},
        {"outlet that is no control",
         fileWith(R"(<widget class="QFrame" name="messageField"/>
            <widget class="QPushButton" name="addButton"/>)"),
         {"Case.ui", "'messageField'", "QFrame", "text field"}},
        {"unknown action",
         fileWith(R"(<widget class="QLineEdit" name="messageField"/>
            <widget class="QPushButton" name="addButton">
             <property name="action" stdset="0"><string>frobnicate:</string></property>
            </widget>)"),
         {"Case.ui", "'frobnicate:'", "addButton"}},
        {"matrix cells sharing a tag",
         fileWith(kFieldAndButton + R"(
            <widget class="QGroupBox" name="modeMatrix">
             <property name="matrix" stdset="0"><bool>true</bool></property>
             <widget class="QRadioButton" name="a"><property name="tag" stdset="0"><number>1</number></property></widget>
             <widget class="QRadioButton" name="b"><property name="tag" stdset="0"><number>1</number></property></widget>
             <widget class="QRadioButton" name="c"/>
            </widget>)"),
         {"Case.ui", "'modeMatrix' has two cells tagged 1"}},
        {"matrix without tagged cells",
         fileWith(kFieldAndButton + R"(
            <widget class="QGroupBox" name="modeMatrix">
             <property name="matrix" stdset="0"><bool>true</bool></property>
             <widget class="QRadioButton" name="untagged"/>
            </widget>)"),
         {"Case.ui", "'modeMatrix' has no tagged cells"}},
        {"unknown class",
         fileWith(kFieldAndButton,
                  R"(<property name="nibObjects" stdset="0">
            <stringlist><string>Ghost</string></stringlist></property>)"),
         {"Case.ui", "'Ghost'"}},
        {"delegate not created",
         fileWith(kFieldAndButton,
                  R"(<property name="applicationDelegate" stdset="0">
            <string>Ghost</string></property>)"),
         {"Case.ui", "'Ghost'", "delegate"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Removes what the previous case wrote, so a case with empty contents finds no file
        // wherever it stands in the table.
        QFile::remove(dir_.filePath("Case.ui"));
        const std::string path = c.contents.empty() ? dir_.filePath("Case.ui").toStdString()
                                                    : write("Case.ui", c.contents);
        TextField* messageField = nullptr;
        Button* addButton = nullptr;
        Matrix* modeMatrix = nullptr;
        // modeMatrix is optional so that files without a matrix do not fail for lack of one. A
        // matrix that is present but badly tagged still has to fail the load.
        ScriptedObject owner([&](NibBindings& b) {
            b.outlet("messageField", messageField)
                .outlet("addButton", addButton)
                .outlet("modeMatrix", modeMatrix, NibBindings::Need::optional);
        });
        const auto nib = Nib::load(path, {&owner}, registry_);
        EXPECT_FALSE(nib);
        const std::string& error = nib.error();
        for (const std::string& word : c.mentioned) {
            EXPECT_NE(error.find(word), std::string::npos)
                << "\"" << word << "\" not in: " << error;
        }
        // One plain sentence, and no outlet written by a load that failed.
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_EQ(error.back(), '.') << error;
        // In the unknown action case both widgets exist and are of the right kind, yet the
        // pointers must stay null. Outlets may therefore be written only once the whole file has
        // passed its checks.
        EXPECT_EQ(messageField, nullptr);
        EXPECT_EQ(addButton, nullptr);
        EXPECT_EQ(modeMatrix, nullptr);
    }
}

TEST_F(NibTest, TheLoadedWindowIsTheWholeTopLevelWidget) {
    // A dialog as the top level, named as an outlet of the owner.
    Window* infoPanel = nullptr;
    // The outlet carries the name of the top-level widget itself, so the lookup has to include the
    // root and not just its children.
    ScriptedObject owner([&](NibBindings& b) { b.outlet("panel", infoPanel); });
    const auto loaded = Nib::load(
        write("Panel.ui", fileWith(R"(<widget class="QLabel" name="text"/>)", "", "QDialog")),
        {&owner}, registry_);
    ASSERT_TRUE(loaded) << loaded.error();
    const std::unique_ptr<Nib>& nib = *loaded;
    ASSERT_NE(infoPanel, nullptr);
    EXPECT_EQ(infoPanel, nib->topLevelWindow());
    // The class comes from the third argument of fileWith: the dialog has to arrive as itself, not
    // placed inside some other window.
    EXPECT_STREQ(infoPanel->widget()->metaObject()->className(), "QDialog");
    // This file sets no applicationDelegate property, which is allowed and gives null, unlike a
    // delegate that is named but never created.
    EXPECT_EQ(nib->applicationDelegate(), nullptr);
}

}  // namespace

// Wrapping a table view gives it a header of its own, which destroys the one the file made:
// the loader must not visit that header afterwards (found by fuzzing, under AddressSanitizer).
TEST_F(NibTest, ATableThatSendsAnActionLoadsSafely) {
    // Offers pick:, which both the table and the button after it send; without it the load would
    // end in an error before the case was exercised.
    struct TableOwner final : NibObject {
        TableView* table = nullptr;
        void describeBindings(NibBindings& b) override {
            b.outlet("table", table).action("pick:", [](platform::Control*) {});
        }
    } owner;
    // The button stands after the table so that the loader still has widgets to visit once the
    // table has been wrapped and its header replaced. The columnIdentifiers property gives the
    // table one column, named a.
    const std::string file = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>Window</class>
 <widget class="QWidget" name="window">
  <widget class="QTableView" name="table">
   <property name="action" stdset="0"><string>pick:</string></property>
   <property name="columnIdentifiers" stdset="0"><stringlist><string>a</string></stringlist></property>
  </widget>
  <widget class="QPushButton" name="after">
   <property name="action" stdset="0"><string>pick:</string></property>
  </widget>
 </widget>
</ui>
)";
    const auto nib = Nib::load(write("Table.ui", file), {&owner}, registry_);
    ASSERT_TRUE(nib) << nib.error();
    ASSERT_NE(owner.table, nullptr);
    // Finds the column by the identifier given in the file, which shows that the table came
    // through the load still usable.
    EXPECT_NE(owner.table->tableColumnWithIdentifier("a"), nullptr);
}
