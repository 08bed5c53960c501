// The TIFF decoder gives the same pixels as Qt's TIFF plugin (libtiff) for every kind of file
// it takes, answers nothing for the kinds it leaves to the plugin, and for damaged files.
//
// The files in data/tiff hold random pixels (61 x 37, so LZW fills its table and clears it),
// made with ImageMagick and tiffcp: `convert -size 61x37 -depth 8 rgba:noise ...
// -define tiff:alpha=associated|unassociated`, then `tiffcp -c lzw:2|lzw|packbits|none|zip
// [-B] [-r ROWS]`, and one grey file (`-colorspace Gray -compress lzw`).
#include "platform/TiffDecoder.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <QFile>
#include <QIcon>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

#include "platform/Bundle.h"
#include "platform/Image.h"

namespace {

using platform::decodeTiff;
using platform::TiffPicture;

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::optional<TiffPicture> decode(const QByteArray& bytes) {
    return decodeTiff(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                      static_cast<std::size_t>(bytes.size())));
}

QString fixture(const char* name) {
    return QStringLiteral(CHIMORA_TEST_DATA_DIR "/tiff/") + QString::fromUtf8(name);
}

QString shipped(const char* resource) {
    const std::optional<std::string> path = platform::Bundle::pathForResource(resource);
    return path ? QString::fromStdString(*path) : QString();
}

// Qt's TIFF plugin's reading of `path`, as samples in the decoder's layout: R, G, B and A where
// the file has alpha, premultiplied as the file stores them.
std::vector<std::uint8_t> samplesFromQt(const QString& path, TiffPicture::Alpha alpha) {
    QImageReader reader(path, "tiff");
    reader.setAutoDetectImageFormat(false);
    const QImage read = reader.read();
    if (read.isNull()) {
        return {};
    }
    const QImage image = read.convertToFormat(alpha == TiffPicture::Alpha::none
                                                  ? QImage::Format_RGB888
                                                  : QImage::Format_RGBA8888_Premultiplied);
    const int rowBytes = image.width() * (alpha == TiffPicture::Alpha::none ? 3 : 4);
    std::vector<std::uint8_t> samples;
    for (int y = 0; y < image.height(); ++y) {
        samples.insert(samples.end(), image.constScanLine(y), image.constScanLine(y) + rowBytes);
    }
    return samples;
}

TEST(TiffDecoderTest, EveryKindItTakesGivesTheSamePixelsAsQtsTiffPlugin) {
    struct Case {
        QString path;
        int width;
        int height;
        TiffPicture::Alpha alpha;
    };
    const Case cases[] = {
        {shipped("RoveRavir.tiff"), 48, 48, TiffPicture::Alpha::premultiplied},
        {shipped("icons/chimora.tiff"), 48, 48, TiffPicture::Alpha::none},
        {fixture("rgba-premultiplied-lzw-differenced.tiff"), 61, 37,
         TiffPicture::Alpha::premultiplied},
        {fixture("rgba-premultiplied-lzw-differenced-bigendian-strips.tiff"), 61, 37,
         TiffPicture::Alpha::premultiplied},
        {fixture("rgb-lzw-bigendian.tiff"), 61, 37, TiffPicture::Alpha::none},
        {fixture("rgb-packbits-bigendian-strips.tiff"), 61, 37, TiffPicture::Alpha::none},
        {fixture("rgb-uncompressed-strips.tiff"), 61, 37, TiffPicture::Alpha::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const std::optional<TiffPicture> picture = decode(contents(c.path));
        ASSERT_TRUE(picture.has_value());
        EXPECT_EQ(picture->width, c.width);
        EXPECT_EQ(picture->height, c.height);
        EXPECT_EQ(picture->alpha, c.alpha);
        const std::vector<std::uint8_t> expected = samplesFromQt(c.path, c.alpha);
        ASSERT_FALSE(expected.empty());
        EXPECT_TRUE(picture->samples == expected);
    }
}

TEST(TiffDecoderTest, KindsItLeavesToQtAnswerNothingAndStillLoadAsImages) {
    // Qt's plugin premultiplies straight alpha on the way in: those pixels are its own.
    for (const char* name :
         {"rgb-deflate.tiff", "gray-lzw.tiff", "rgba-straight-uncompressed-strips.tiff"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(decode(contents(fixture(name))).has_value());
        const auto image = platform::Image::fromFile(fixture(name).toStdString());
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->icon().availableSizes(), QList<QSize>{QSize(61, 37)});
    }
}

TEST(TiffDecoderTest, ADamagedFileAnswersNothing) {
    const QByteArray whole = contents(shipped("RoveRavir.tiff"));
    ASSERT_TRUE(decode(whole).has_value());
    // Cut anywhere, the file gives nothing or, where the cut loses only values the decoder
    // does not read, the whole picture: never a part of it, nor other pixels.
    const std::optional<TiffPicture> picture = decode(whole);
    for (qsizetype size = 0; size < whole.size(); ++size) {
        SCOPED_TRACE(size);
        const std::optional<TiffPicture> cut = decode(whole.left(size));
        ASSERT_TRUE(!cut || cut->samples == picture->samples);
        // The pixels' data lies in the file's first 2,732 bytes, the directory after them.
        ASSERT_TRUE(size > 2732 || !cut);
    }
    // One directory entry changed: each leaves a file that does not hold its picture.
    struct Edit {
        const char* name;
        const char* entry;  // tag, type, count, value, as the file stores them
        const char* changed;
    };
    const Edit edits[] = {
        {"strip beyond the end", "110104000100000008000000", "1101040001000000ffffff00"},
        {"strip longer than the file", "1701040001000000a40a0000", "1701040001000000ffff0000"},
        {"compressed data cut short", "1701040001000000a40a0000", "170104000100000064000000"},
        {"width beyond the limit", "000103000100000030000000", "0001040001000000ffffff7f"},
        {"no width", "000103000100000030000000", "000103000100000000000000"},
        {"five samples", "150103000100000004000000", "150103000100000005000000"},
        {"an unknown predictor", "3d0103000100000002000000", "3d0103000100000003000000"},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        QByteArray damaged = whole;
        const QByteArray entry = QByteArray::fromHex(edit.entry);
        const QByteArray changed = QByteArray::fromHex(edit.changed);
        const qsizetype at = damaged.indexOf(entry);
        ASSERT_GE(at, 0);
        damaged.replace(at, entry.size(), changed);
        EXPECT_FALSE(decode(damaged).has_value());
    }
}

}  // namespace
