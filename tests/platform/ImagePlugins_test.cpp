// What start-up reads must not load image plugins it does not need: Qt's image reader, asked
// for a file without its format named, loads every plugin with its libraries to ask each one.
// The program's own SVG artwork needs no plugin at all, and one that is missing is named.
// Each test runs in a process of its own (ctest), so nothing before it has loaded a plugin.
#include <set>
#include <string>

#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QIcon>
#include <QImage>
#include <QMenuBar>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/Image.h"
#include "platform/qt/FormatNamedStyle.h"
#include "support/CapturedStderr.h"

namespace {

// The image-format plugins mapped into this process, by file name.
std::set<std::string> loadedImagePlugins() {
    QFile maps("/proc/self/maps");
    std::set<std::string> found;
    if (!maps.open(QIODevice::ReadOnly)) {
        return found;
    }
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype at = line.indexOf("/imageformats/");
        if (at >= 0) {
            found.insert(line.mid(at + 14).toStdString());
        }
    }
    return found;
}

#define SKIP_IF_PLUGINS_ALREADY_LOADED()                                                   \
    if (!loadedImagePlugins().empty()) {                                                   \
        GTEST_SKIP() << "an earlier test in this process loaded image plugins; run alone"; \
    }

TEST(ImagePluginsTest, EachShippedImageLoadsAtMostItsOwnFormatsPlugin) {
    SKIP_IF_PLUGINS_ALREADY_LOADED();
    struct Case {
        const char* resource;
        std::set<std::string> allowed;  // plugins loaded so far, this one's included
    };
    const Case cases[] = {
        {"icons/chimora-48.png", {}},  // Qt reads PNG itself
        {"RoveRavir.tiff", {}},        // decoded without Qt's TIFF plugin and libtiff
        {"images/Valid.svg", {}},      // drawn by the SVG library the program links
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resource);
        const auto image = platform::Image::fromFile(c.resource);
        ASSERT_NE(image, nullptr);
        EXPECT_FALSE(image->icon().pixmap(16, 16).isNull());
        EXPECT_EQ(loadedImagePlugins(), c.allowed);
    }
}

TEST(ImagePluginsTest, AMenuBarUnderTheStyleLoadsNoPluginAndDrawsTheStylesOwnIcon) {
    SKIP_IF_PLUGINS_ALREADY_LOADED();
    QApplication::setStyle(new platform::FormatNamedStyle(QStyleFactory::create("Fusion")));
    {
        QMenuBar bar;
        bar.addMenu("Reminder");
        EXPECT_EQ(loadedImagePlugins(), std::set<std::string>{});
    }
    // Drawn, the icon is the wrapped style's own.
    const QIcon lazy =
        QApplication::style()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
    const QList<QSize> lazySizes = lazy.availableSizes();
    const QImage lazyImage = lazy.pixmap(16, 16).toImage();
    QApplication::setStyle("Fusion");
    const QIcon fusion =
        QApplication::style()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
    ASSERT_FALSE(fusion.isNull());
    EXPECT_FALSE(lazySizes.isEmpty());
    EXPECT_EQ(lazySizes, fusion.availableSizes());
    EXPECT_EQ(lazyImage, fusion.pixmap(16, 16).toImage());
}

// A titled group box, as the editor's, painted.
QImage paintedGroupBox() {
    QGroupBox box("Time");
    box.resize(120, 60);
    return box.grab().toImage();
}

TEST(ImagePluginsTest, AGroupBoxPaintedUnderTheStyleLoadsNoPluginAndLooksTheSame) {
    SKIP_IF_PLUGINS_ALREADY_LOADED();
    QApplication::setStyle(new platform::FormatNamedStyle(QStyleFactory::create("Fusion")));
    const QImage quiet = paintedGroupBox();
    EXPECT_EQ(loadedImagePlugins(), std::set<std::string>{});
    QApplication::setStyle("Fusion");
    QPixmapCache::clear();
    EXPECT_EQ(quiet, paintedGroupBox());
}

// As on a system without Qt's image-format and icon-engine plugins (Debian 13 without
// qt6-svg-plugins and qt6-image-formats-plugins): the only plugin directory is an empty one.
TEST(ImagePluginsTest, WithoutAnyImagePluginTheShippedImagesDrawAndAMissingReaderIsNamed) {
    SKIP_IF_PLUGINS_ALREADY_LOADED();
    const QStringList systemPaths = QCoreApplication::libraryPaths();
    QTemporaryDir noPlugins;
    QCoreApplication::setLibraryPaths({noPlugins.path()});
    for (const char* name : {"Valid", "Expired", "RelativeTime", "AbsoluteTime", "RepeatOn",
                             "RepeatOff", "SoundOn", "SoundOff", "PanelOn", "PanelOff"}) {
        SCOPED_TRACE(name);
        const auto image = platform::Image::imageNamed(name);
        ASSERT_NE(image, nullptr);
        // Drawn, not blank: a good part of the cell is the picture's.
        const QImage drawn = image->icon().pixmap(18, 18).toImage();
        ASSERT_FALSE(drawn.isNull());
        int opaque = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                opaque += qAlpha(drawn.pixel(x, y)) > 128 ? 1 : 0;
            }
        }
        EXPECT_GT(opaque, drawn.width() * drawn.height() / 10);
    }
    // The shipped TIFF is of a kind the program decodes itself; a TIFF it leaves to Qt's
    // plugin (Deflate-compressed) says which file and why.
    EXPECT_NE(platform::Image::fromFile("RoveRavir.tiff"), nullptr);
    const std::string said = testing_support::capturedStderr([] {
        EXPECT_EQ(platform::Image::fromFile(CHIMORA_TEST_DATA_DIR "/tiff/rgb-deflate.tiff"),
                  nullptr);
    });
    EXPECT_NE(said.find("rgb-deflate.tiff cannot be shown: this system's Qt has no reader for "
                        "TIFF images"),
              std::string::npos)
        << said;
    EXPECT_EQ(loadedImagePlugins(), std::set<std::string>{});
    QCoreApplication::setLibraryPaths(systemPaths);
}

}  // namespace
