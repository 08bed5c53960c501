// Images from files and from the resources' images/ directory, in every format shipped.
#include "platform/Image.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include "platform/Bundle.h"
#include "platform/Controls.h"
#include "support/CapturedStderr.h"

namespace {

using platform::Image;

// A 16 by 16 square in one flat colour, so any inner pixel will do for a check. The short form
// #2a2 doubles each digit to #22aa22, which is the qRgb(0x22, 0xaa, 0x22) expected of green.svg.
constexpr char kSvg[] =
    "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'>"
    "<rect width='16' height='16' fill='#2a2'/></svg>";

// Returns void because ASSERT_TRUE can only leave a void function. A failed open ends this helper
// alone and marks the test failed, while the calling test runs on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

void writeRaster(const QString& path, QColor color) {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(color);
    // QImage::save takes the format from the path's suffix, so the caller picks PNG or TIFF by the
    // file name it passes.
    ASSERT_TRUE(image.save(path)) << path.toStdString();
}

// A resources directory of its own, with images/ in it, for as long as the test runs.
class ImageTest : public ::testing::Test {
  protected:
    // The images/ directory has to be made first, as neither QFile nor QImage::save creates the
    // directories on its path. Pointing the bundle here lets relative paths and bare names resolve
    // to what the test wrote.
    ImageTest() {
        QDir(dir.path()).mkpath("images");
        platform::Bundle::setResourcePathForTesting(dir.path().toStdString());
    }
    // A destructor's body runs before the members are destroyed, so the path set for the test is
    // replaced while the temporary directory still exists.
    ~ImageTest() override { platform::Bundle::setResourcePathForTesting(""); }

    QString imagePath(const QString& file) const { return dir.filePath("images/" + file); }

    QTemporaryDir dir;
};

TEST_F(ImageTest, FromFileReadsEveryShippedFormat) {
    writeFile(imagePath("green.svg"), kSvg);
    writeRaster(imagePath("red.png"), Qt::red);
    writeRaster(imagePath("blue.tiff"), Qt::blue);
    const struct {
        const char* file;
        QRgb centre;
    } cases[] = {
        {"green.svg", qRgb(0x22, 0xaa, 0x22)},
        {"red.png", qRgb(255, 0, 0)},
        {"blue.tiff", qRgb(0, 0, 255)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto image = Image::fromFile(imagePath(c.file).toStdString());
        ASSERT_NE(image, nullptr);
        const QImage pixels = image->icon().pixmap(16, 16).toImage();
        ASSERT_FALSE(pixels.isNull());
        // QRgb is 0xAARRGGBB; the mask drops the alpha byte, leaving the colour alone to compare.
        // Pixel (8, 8) lies away from the edges, where scaling or smoothing could tint it.
        EXPECT_EQ(pixels.pixel(8, 8) & 0xffffff, c.centre & 0xffffff);
        EXPECT_EQ(image->name(), QFileInfo(c.file).completeBaseName().toStdString());
    }
}

TEST_F(ImageTest, FromFileGivesNullForWhatIsNotAnImage) {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    // Half the bytes still hold the whole 8-byte PNG signature, so this file begins as a real PNG
    // and breaks off later, whereas text.png is wrong from its first byte.
    writeFile(imagePath("truncated.png"), png.left(png.size() / 2));
    writeFile(imagePath("text.png"), "not an image at all");
    writeFile(imagePath("empty.svg"), "");
    const char* cases[] = {"truncated.png", "text.png", "empty.svg", "missing.png"};
    for (const char* file : cases) {
        SCOPED_TRACE(file);
        // Output is captured for missing.png too, but the message is asked for only where the file
        // exists; for the missing one, null is all that is checked.
        const std::string said = testing_support::capturedStderr(
            [&] { EXPECT_EQ(Image::fromFile(imagePath(file).toStdString()), nullptr); });
        // A file that is there but unreadable is named on standard error, never just blank.
        if (QFileInfo::exists(imagePath(file))) {
            EXPECT_NE(said.find(imagePath(file).toStdString() + " cannot be shown: "),
                      std::string::npos)
                << said;
        }
    }
    EXPECT_EQ(Image::fromFile(""), nullptr);
    EXPECT_EQ(Image::fromFile(dir.path().toStdString()), nullptr);  // a directory
}

TEST_F(ImageTest, FromFileLooksUpARelativePathInTheResources) {
    writeRaster(imagePath("RoveRavir.tiff"), Qt::blue);
    const auto image = Image::fromFile("images/RoveRavir.tiff");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->name(), "RoveRavir");
    EXPECT_EQ(Image::fromFile("images/Nothing.tiff"), nullptr);
}

TEST_F(ImageTest, ImageNamedFindsEachFormatAndGivesTheSameImageEachTime) {
    writeFile(imagePath("Valid.svg"), kSvg);
    writeRaster(imagePath("Expired.png"), Qt::red);
    writeRaster(imagePath("SoundOn.tiff"), Qt::blue);
    for (const char* name : {"Valid", "Expired", "SoundOn"}) {
        SCOPED_TRACE(name);
        const auto image = Image::imageNamed(name);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->name(), name);
        // Compares what the two calls return, not pixels: a second lookup has to give the very
        // same image, not an equal one read again.
        EXPECT_EQ(Image::imageNamed(name), image);
    }
    EXPECT_EQ(Image::imageNamed("valid"), nullptr);  // names are case-sensitive
    const std::string said =
        testing_support::capturedStderr([] { EXPECT_EQ(Image::imageNamed("Missing"), nullptr); });
    EXPECT_NE(said.find("the image Missing cannot be shown: there is no images/Missing.svg"),
              std::string::npos)
        << said;
    EXPECT_EQ(Image::imageNamed(""), nullptr);
    // This path would lead to the Valid.svg written above, so null here means that a name
    // containing a path is refused, not that no file was found.
    EXPECT_EQ(Image::imageNamed("../images/Valid"), nullptr);

    // A name looked up in vain is found once its file is there.
    writeRaster(imagePath("Later.png"), Qt::red);
    EXPECT_NE(Image::imageNamed("Later"), nullptr);
}

TEST_F(ImageTest, AWindowShowsItsMiniwindowImageAsItsIcon) {
    writeRaster(imagePath("RoveRavir.tiff"), Qt::blue);
    QWidget widget;
    platform::Window window(&widget);
    window.setMiniwindowImage(Image::fromFile("images/RoveRavir.tiff"));
    const QImage icon = widget.windowIcon().pixmap(16, 16).toImage();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.pixel(8, 8) & 0xffffff, qRgb(0, 0, 255) & 0xffffff);
    // Passing null has to clear the icon set just before, so the check below would fail if null
    // were ignored.
    window.setMiniwindowImage(nullptr);
    EXPECT_TRUE(widget.windowIcon().isNull());
}

}  // namespace
