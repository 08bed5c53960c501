// Finding resources beside the executable, and loading interface files by name.
#include "platform/Bundle.h"

#include <unistd.h>

#include <filesystem>
#include <string>

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include "platform/Controls.h"
#include "platform/Nib.h"

namespace {

namespace fs = std::filesystem;
using platform::Bundle;

// Missing parent folders are made first, since opening a QFile does not create them. The ASSERT
// returns only from this helper, so the caller goes on after a failure. The file is closed when
// the function ends, and its contents can then be read by name.
void writeFile(const QString& path, const std::string& contents) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(contents.data(), static_cast<qint64>(contents.size()));
}

// The dialog's name has to match the outlet name that PanelOwner binds; the Unwired.nib files
// further down use another name to break that match.
const char* const kPanelFile = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0"><widget class="QDialog" name="infoPanel">
 <widget class="QLabel" name="text"><property name="text"><string>Chimora</string></property></widget>
</widget></ui>
)";

// The info panel's owner: one outlet, required unless told otherwise.
class PanelOwner final : public platform::NibObject {
  public:
    explicit PanelOwner(platform::NibBindings::Need need = platform::NibBindings::Need::required)
        : need_(need) {}
    // Ties the name in the file to the member. The need is read during loading, so it is fixed in
    // the constructor.
    void describeBindings(platform::NibBindings& b) override {
        b.outlet("infoPanel", infoPanel, need_);
    }
    // Stays null until a load fills it, which lets the tests tell a wired panel from a failed or
    // optional one.
    platform::Window* infoPanel = nullptr;

  private:
    platform::NibBindings::Need need_;
};

// Points the bundle at a temporary resources directory, with a file outside it next door.
class BundleTest : public ::testing::Test {
  protected:
    // The override is given with a trailing slash, while the tests compare against resources_
    // without one, so resourcePath() has to answer without it. outside.ui is a well-formed panel
    // file one level up: when it is refused, its place is the reason, not its contents.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        resources_ = dir_.filePath("share/chimora");
        writeFile(resources_ + "/InfoPanel.nib", kPanelFile);
        writeFile(resources_ + "/images/Valid.svg", "<svg/>");
        writeFile(dir_.filePath("share/outside.ui"), kPanelFile);
        QDir().mkpath(resources_ + "/folder");
        Bundle::setResourcePathForTesting(resources_.toStdString() + "/");
    }
    // The override is set through a static call and outlives the fixture object. It is dropped
    // here, before dir_ deletes the folder it points to.
    void TearDown() override { Bundle::setResourcePathForTesting(""); }

    QTemporaryDir dir_;
    QString resources_;
};

TEST(BundleDefaultTest, ResourcesLieBesideTheExecutableWhateverTheWorkingDirectory) {
    // The expected path comes from the running binary: an executable at /x/bin/test gives
    // /x/share/chimora.
    const fs::path exe = fs::read_symlink("/proc/self/exe");
    const std::string expected = (exe.parent_path().parent_path() / "share" / "chimora").string();
    EXPECT_EQ(Bundle::resourcePath(), expected);

    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    // The working directory belongs to the whole process. The check after the change is an EXPECT,
    // so a failure still reaches the line that goes back, and that happens before the temporary
    // directory is removed.
    const fs::path before = fs::current_path();
    fs::current_path(elsewhere.path().toStdString());
    EXPECT_EQ(Bundle::resourcePath(), expected);
    fs::current_path(before);
}

TEST_F(BundleTest, TestsCanPointTheBundleElsewhereAndBack) {
    EXPECT_EQ(Bundle::resourcePath(), resources_.toStdString());
    Bundle::setResourcePathForTesting("");
    EXPECT_NE(Bundle::resourcePath(), resources_.toStdString());
}

TEST_F(BundleTest, FindsExistingFilesInsideTheResourcesOnly) {
    struct Case {
        const char* name;
        bool found;
    };
    // A name is refused for any ".." in it, even images/../InfoPanel.nib, which would resolve to a
    // file inside the resources. A doubled slash is accepted, and a directory does not count as a
    // file.
    const Case cases[] = {
        {"InfoPanel.nib", true},     {"images/Valid.svg", true},
        {"images//Valid.svg", true}, {"Missing.nib", false},
        {"folder", false},           {"", false},
        {"../outside.ui", false},    {"images/../InfoPanel.nib", false},
        {"images/..", false},        {"..", false},
        {"/etc/passwd", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = Bundle::pathForResource(c.name);
        ASSERT_EQ(path.has_value(), c.found);
        if (path) {
            // The answer is the plain join of folder and name, not a normalised path:
            // images//Valid.svg comes back with both slashes.
            EXPECT_EQ(*path, resources_.toStdString() + "/" + c.name);
            EXPECT_TRUE(fs::is_regular_file(*path));
        }
    }
}

TEST_F(BundleTest, LoadingByNameFillsTheOwnerAndKeepsTheFileLoaded) {
    PanelOwner owner;
    const platform::Result<void> loaded = Bundle::loadNibNamed("InfoPanel.nib", owner);
    ASSERT_TRUE(loaded) << loaded.error();
    ASSERT_NE(owner.infoPanel, nullptr);
    // A QPointer turns null when its widget is destroyed, so the checks after close() can ask
    // whether the panel is alive without touching a dangling pointer.
    const QPointer<QWidget> panel = owner.infoPanel->widget();
    ASSERT_FALSE(panel.isNull());
    EXPECT_EQ(panel->objectName(), "infoPanel");

    // Still there after loading returned, and after the user closes it.
    owner.infoPanel->makeKeyAndOrderFront();
    panel->close();
    EXPECT_FALSE(panel.isNull());
    EXPECT_EQ(owner.infoPanel->widget(), panel.data());

    // Loading again makes a second, separate panel.
    PanelOwner second;
    ASSERT_TRUE(Bundle::loadNibNamed("InfoPanel.nib", second));
    ASSERT_NE(second.infoPanel, nullptr);
    EXPECT_NE(second.infoPanel, owner.infoPanel);
}

TEST_F(BundleTest, LoadingByNameAnswersFalseWithTheReason) {
    writeFile(resources_ + "/Broken.nib", "not xml at all");
    writeFile(resources_ + "/Unwired.nib",
              R"(<ui version="4.0"><widget class="QDialog" name="otherPanel"/></ui>)");
    struct Case {
        const char* name;
        const char* mentioned;
    };
    // The first three reasons must name the file that was asked for. Unwired.nib is well-formed
    // and fails only because the required outlet finds no match, so its reason must quote the
    // outlet instead.
    const Case cases[] = {
        {"Missing.nib", "Missing.nib"},
        {"../outside.ui", "../outside.ui"},
        {"Broken.nib", "Broken.nib"},
        {"Unwired.nib", "'infoPanel'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelOwner owner;
        const platform::Result<void> loaded = Bundle::loadNibNamed(c.name, owner);
        EXPECT_FALSE(loaded);
        EXPECT_NE(loaded.error().find(c.mentioned), std::string::npos) << loaded.error();
        EXPECT_EQ(owner.infoPanel, nullptr);
    }
}

TEST_F(BundleTest, AFileThatLacksAnOptionalOutletStillLoads) {
    writeFile(resources_ + "/Unwired.nib",
              R"(<ui version="4.0"><widget class="QDialog" name="otherPanel"/></ui>)");
    // The same file fails to load in the test above; only the need differs here, and the outlet
    // simply stays null.
    PanelOwner owner(platform::NibBindings::Need::optional);
    EXPECT_TRUE(Bundle::loadNibNamed("Unwired.nib", owner));
    EXPECT_EQ(owner.infoPanel, nullptr);
}

TEST_F(BundleTest, ARelativePathLoadsFromTheResourcesAndNeverFromBeyondThem) {
    PanelOwner owner;
    const auto loaded = platform::Nib::load("InfoPanel.nib", {&owner}, {});
    ASSERT_TRUE(loaded) << loaded.error();
    // The outlet and the loaded file's own top-level window must be one object, not two wrappers
    // around the same widget.
    EXPECT_EQ(owner.infoPanel, (*loaded)->topLevelWindow());

    // share/outside.ui is a good file, one level above the resources.
    for (const char* name : {"../outside.ui", "images/../../outside.ui"}) {
        SCOPED_TRACE(name);
        PanelOwner outsider;
        // Both names lead to share/outside.ui: from share/chimora/images, two steps up end in
        // share. The file exists there, so a missing file cannot explain the refusal.
        const auto outside = platform::Nib::load(name, {&outsider}, {});
        EXPECT_FALSE(outside);
        EXPECT_NE(outside.error().find(name), std::string::npos) << outside.error();
        EXPECT_EQ(outsider.infoPanel, nullptr);
    }
}

}  // namespace
