// Images from the resources or from files, decoded once and shared.
#include "platform/Image.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <span>
#include <utility>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPixmap>

#include "platform/Bundle.h"
#include "platform/TiffDecoder.h"

namespace platform {

namespace {

// Named images already found. Only finds are kept: a name looked up in vain is looked up
// again next time, so an image that appears later is found.
std::map<std::string, std::shared_ptr<const Image>, std::less<>>& namedImages() {
    static std::map<std::string, std::shared_ptr<const Image>, std::less<>> images;
    return images;
}

// The format a file's name gives, for the formats the resources ship in; empty for others,
// which are told by their contents.
QByteArray formatOf(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"png" || suffix == u"svg" || suffix == u"tiff") {
        return suffix.toLatin1();
    }
    return suffix == u"tif" ? "tiff" : QByteArray();
}

// The picture in a TIFF file of the plain kinds the resources ship, decoded here: Qt's TIFF
// plugin maps libtiff and the seven codec libraries it links (about a megabyte resident) for
// one small picture. Null for any other file, which Qt's reader then reads.
QImage decodePlainTiff(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray bytes = file.readAll();
    const std::optional<TiffPicture> picture = decodeTiff(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                      static_cast<std::size_t>(bytes.size())));
    if (!picture) {
        return {};
    }
    const QImage::Format format = picture->alpha == TiffPicture::Alpha::none
                                      ? QImage::Format_RGB888
                                      : QImage::Format_RGBA8888_Premultiplied;
    QImage image(picture->width, picture->height, format);
    if (image.isNull()) {
        return {};
    }
    const std::size_t rowBytes = static_cast<std::size_t>(picture->width) *
                                 static_cast<std::size_t>(picture->samplesPerPixel());
    for (int y = 0; y < picture->height; ++y) {
        std::memcpy(image.scanLine(y),
                    picture->samples.data() + rowBytes * static_cast<std::size_t>(y), rowBytes);
    }
    return image;
}

// The image in the file at `path`, read as `named` (empty: told by its contents), and the
// format it was read as; a null image when the file does not decode.
std::pair<QImage, QByteArray> read(const QString& path, const QByteArray& named) {
    if (named == "tiff") {
        if (QImage image = decodePlainTiff(path); !image.isNull()) {
            return {std::move(image), named};
        }
    }
    QImageReader reader(path);
    // With its format named, the reader uses that format's handler alone (the built-in one for
    // PNG); otherwise it asks every image plugin first, loading each with its libraries.
    if (!named.isEmpty()) {
        reader.setFormat(named);
        reader.setAutoDetectImageFormat(false);
    }
    if (!reader.canRead()) {
        return {};
    }
    QByteArray format = reader.format();
    // Decoding the whole image rejects a file whose header is fine but whose data is not.
    return {reader.read(), std::move(format)};
}

// The image in the file at the absolute `path`, or null when the file does not decode.
std::shared_ptr<const Image> decode(const QString& path, std::string name) {
    const auto [image, format] = read(path, formatOf(path));
    if (image.isNull()) {
        return nullptr;
    }
    // SVG stays scalable through Qt's SVG icon engine; other formats keep their pixels, so the
    // image no longer depends on the file.
    if (format == "svg" || format == "svgz") {
        return std::make_shared<const Image>(std::make_unique<QIcon>(path), std::move(name));
    }
    auto icon = std::make_unique<QIcon>(QPixmap::fromImage(image));
    // Beside "name.png" a "name@2x.png" of twice the size, if any, is what a screen scaled by 2
    // draws instead of stretching the smaller one.
    const QFileInfo file(path);
    const QString doubled =
        file.dir().filePath(file.completeBaseName() + QStringLiteral("@2x.") + file.suffix());
    if (doubled != path && QFileInfo(doubled).isFile()) {
        if (const QImage image2x = read(doubled, format).first; !image2x.isNull()) {
            icon->addPixmap(QPixmap::fromImage(image2x));
        }
    }
    return std::make_shared<const Image>(std::move(icon), std::move(name));
}

// A resource name is a plain file name: no directories, nothing hidden.
bool isPlainName(std::string_view name) {
    return !name.empty() && name.front() != '.' && name.find('/') == std::string_view::npos &&
           name.find('\\') == std::string_view::npos;
}

}  // namespace

Image::Image(std::unique_ptr<QIcon> icon, std::string name)
    : icon_(icon ? std::move(icon) : std::make_unique<QIcon>()), name_(std::move(name)) {}

Image::~Image() = default;

std::shared_ptr<const Image> Image::imageNamed(std::string_view name) {
    auto& images = namedImages();
    if (const auto found = images.find(name); found != images.end()) {
        return found->second;
    }
    if (!isPlainName(name)) {
        return nullptr;
    }
    for (const char* extension : {".svg", ".png", ".tiff"}) {
        const std::string resource = "images/" + std::string(name) + extension;
        if (const std::optional<std::string> path = Bundle::pathForResource(resource)) {
            if (auto image = decode(QString::fromStdString(*path), std::string(name))) {
                images.emplace(std::string(name), image);
                return image;
            }
        }
    }
    return nullptr;
}

std::shared_ptr<const Image> Image::fromFile(const std::string& path) {
    if (path.empty()) {
        return nullptr;
    }
    QString absolute = QString::fromStdString(path);
    if (QDir::isRelativePath(absolute)) {
        const std::optional<std::string> resource = Bundle::pathForResource(path);
        if (!resource) {
            return nullptr;
        }
        absolute = QString::fromStdString(*resource);
    }
    const QFileInfo file(absolute);
    if (!file.isFile()) {
        return nullptr;
    }
    return decode(absolute, file.completeBaseName().toStdString());
}

}  // namespace platform
