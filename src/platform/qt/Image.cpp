// Images from the resources or from files, decoded once and shared.
#include "platform/Image.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <tuple>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QIconEngine>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>

#include "platform/Bundle.h"
#include "platform/Fatal.h"
#include "platform/TiffDecoder.h"

namespace platform {

namespace {

// Named images already found. Only finds are kept: a name looked up in vain is looked up
// again next time, so an image that appears later is found.
std::map<std::string, std::shared_ptr<const Image>, std::less<>>& namedImages() {
    static std::map<std::string, std::shared_ptr<const Image>, std::less<>> images;
    return images;
}

// Says once on standard error, for each file or name, why an image the program asked for
// cannot be shown, so that a missing picture is never just a blank.
void reportUnreadable(const QString& what, const QString& why) {
    static std::set<QString> reported;
    if (reported.insert(what).second) {
        const QByteArray line =
            QStringLiteral("the image %1 cannot be shown: %2").arg(what, why).toLocal8Bit();
        warn(std::string_view(line.constData(), static_cast<std::size_t>(line.size())));
    }
}

// An SVG picture drawn by Qt's SVG library, which the program links, at whatever size and
// pixel ratio is asked: scalable, and needing neither the SVG image-format plugin nor the SVG
// icon engine (which a system may lack: Debian 13 ships them apart from the library). Each
// size drawn is kept, so a table repainting its cells draws each picture once per size.
class SvgIconEngine final : public QIconEngine {
  public:
    explicit SvgIconEngine(std::shared_ptr<QSvgRenderer> renderer)
        : renderer_(std::move(renderer)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        const qreal ratio =
            painter->device() != nullptr ? painter->device()->devicePixelRatioF() : qreal(1);
        const QSize size = actualSize(rect.size(), mode, state);
        // Centred in the rectangle at its own aspect ratio, drawn at the device's pixels.
        QRect target(QPoint(), size);
        target.moveCenter(rect.center());
        painter->drawPixmap(target, drawn((QSizeF(size) * ratio).toSize(), mode));
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const QSize natural = renderer_->defaultSize();
        return natural.isEmpty() ? size : natural.scaled(size, Qt::KeepAspectRatio);
    }

    // `size` is in the device's pixels: QIcon::pixmap asks for its logical size times the pixel
    // ratio (through QIconEngine::scaledPixmap, which each Qt 6 calls with its own convention)
    // and sets the ratio itself.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return drawn(actualSize(size, mode, state), mode);
    }

    // The picture's own size, at which it is drawn by default.
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        const QSize natural = renderer_->defaultSize();
        return natural.isEmpty() ? QList<QSize>() : QList<QSize>{natural};
    }

    QString key() const override { return QStringLiteral("SvgPictureIconEngine"); }
    QIconEngine* clone() const override { return new SvgIconEngine(renderer_); }
    bool isNull() override { return !renderer_->isValid(); }

  private:
    // The picture drawn into `pixels`, at a pixel ratio of 1.
    QPixmap drawn(const QSize& pixels, QIcon::Mode mode) {
        if (pixels.isEmpty()) {
            return {};
        }
        const auto key = std::make_tuple(pixels.width(), pixels.height(), int(mode));
        if (const auto found = drawn_.find(key); found != drawn_.end()) {
            return found->second;
        }
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            renderer_->render(&painter, QRectF(QPointF(), QSizeF(pixels)));
        }
        QPixmap pixmap = QPixmap::fromImage(std::move(image));
        // Disabled or selected: as the style shows any icon in that state.
        if (mode != QIcon::Normal && QApplication::style() != nullptr) {
            QStyleOption option;
            option.palette = QApplication::palette();
            pixmap = QApplication::style()->generatedIconPixmap(mode, pixmap, &option);
        }
        drawn_.emplace(key, pixmap);
        return pixmap;
    }

    std::shared_ptr<QSvgRenderer> renderer_;
    std::map<std::tuple<int, int, int>, QPixmap> drawn_;
};

bool isSvg(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == u"svg" || suffix == u"svgz";
}

// The format a file's name gives, for the raster formats the resources ship in; empty for
// others, which are told by their contents.
QByteArray formatOf(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"png" || suffix == u"tiff") {
        return suffix.toLatin1();
    }
    return suffix == u"tif" ? "tiff" : QByteArray();
}

// Why `reader`, told to read `format`, could not read its file, in words that say what to do.
QString whyUnreadable(const QImageReader& reader, const QByteArray& format) {
    if (reader.error() == QImageReader::UnsupportedFormatError && !format.isEmpty() &&
        !QImageReader::supportedImageFormats().contains(format)) {
        return QStringLiteral(
                   "this system's Qt has no reader for %1 images (its image-format plugin, "
                   "in Debian's qt6-image-formats-plugins, is not installed)")
            .arg(QString::fromLatin1(format.toUpper()));
    }
    return reader.errorString();
}

// The image in the SVG file at the absolute `path`, or null when it is not a valid SVG.
std::shared_ptr<const Image> decodeSvg(const QString& path, std::string name) {
    auto renderer = std::make_shared<QSvgRenderer>(path);
    if (!renderer->isValid()) {
        reportUnreadable(path, QStringLiteral("it is missing or not a valid SVG picture"));
        return nullptr;
    }
    return std::make_shared<const Image>(
        std::make_unique<QIcon>(new SvgIconEngine(std::move(renderer))), std::move(name));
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

// The image in the file at the absolute `path`, or null (said on standard error) when the file
// does not decode.
std::shared_ptr<const Image> decode(const QString& path, std::string name) {
    if (isSvg(path)) {
        return decodeSvg(path, std::move(name));
    }
    const QByteArray named = formatOf(path);
    QImage image = named == "tiff" ? decodePlainTiff(path) : QImage();
    QByteArray format = named;
    if (image.isNull()) {
        QImageReader reader(path);
        // With its format named, the reader uses that format's handler alone (the built-in one
        // for PNG); otherwise it asks every image plugin first, loading each with its libraries.
        if (!named.isEmpty()) {
            reader.setFormat(named);
            reader.setAutoDetectImageFormat(false);
        }
        // Decoding the whole image rejects a file whose header is fine but whose data is not.
        image = reader.canRead() ? reader.read() : QImage();
        if (image.isNull()) {
            reportUnreadable(path, whyUnreadable(reader, named));
            return nullptr;
        }
        format = reader.format();
    }
    auto icon = std::make_unique<QIcon>(QPixmap::fromImage(image));
    // Beside "name.png" a "name@2x.png" of twice the size, if any, is what a screen scaled by 2
    // draws instead of stretching the smaller one.
    const QFileInfo file(path);
    const QString doubled =
        file.dir().filePath(file.completeBaseName() + QStringLiteral("@2x.") + file.suffix());
    if (doubled != path && QFileInfo(doubled).isFile()) {
        QImageReader reader2x(doubled, format);
        reader2x.setAutoDetectImageFormat(false);
        if (const QImage image2x = reader2x.read(); !image2x.isNull()) {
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
    bool anyFile = false;
    for (const char* extension : {".svg", ".png", ".tiff"}) {
        const std::string resource = "images/" + std::string(name) + extension;
        if (const std::optional<std::string> path = Bundle::pathForResource(resource)) {
            anyFile = true;
            if (auto image = decode(QString::fromStdString(*path), std::string(name))) {
                images.emplace(std::string(name), image);
                return image;
            }
        }
    }
    // An unreadable file has been reported by its path; a name without any, here.
    if (!anyFile) {
        const QString qname = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
        reportUnreadable(qname, QStringLiteral("there is no images/%1.svg, .png or .tiff in %2")
                                    .arg(qname, QString::fromStdString(Bundle::resourcePath())));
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
            reportUnreadable(absolute, QStringLiteral("it is not in %1")
                                           .arg(QString::fromStdString(Bundle::resourcePath())));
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
