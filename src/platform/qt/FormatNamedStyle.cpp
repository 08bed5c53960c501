#include "platform/qt/FormatNamedStyle.h"

#include <cstddef>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QFileInfo>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QPointer>
#include <QWidget>

namespace platform {

namespace {

// An icon that asks the style for the real one the first time anything about it is wanted.
class DeferredStandardIcon final : public QIconEngine {
  public:
    DeferredStandardIcon(const QStyle* style, QStyle::StandardPixmap which, const QWidget* widget)
        // Held weakly: either may be gone by the time the icon is drawn.
        : style_(const_cast<QStyle*>(style)),
          which_(which),
          widget_(const_cast<QWidget*>(widget)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        return icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }
    bool isNull() override { return icon().isNull(); }
    QString iconName() override { return icon().name(); }
    QString key() const override { return QStringLiteral("DeferredStandardIcon"); }
    QIconEngine* clone() const override {
        auto* copy = new DeferredStandardIcon(style_, which_, widget_);
        copy->icon_ = icon_;
        return copy;
    }

  private:
    const QIcon& icon() {
        if (!icon_) {
            icon_ = style_ ? style_->standardIcon(which_, nullptr, widget_) : QIcon();
        }
        return *icon_;
    }

    QPointer<QStyle> style_;
    QStyle::StandardPixmap which_;
    QPointer<QWidget> widget_;
    std::optional<QIcon> icon_;
};

// The key under which QPixmap::load(path) caches the file's pixmap (Qt 6.4: the path, then the
// file's time and size and the pixmap type, each as the hexadecimal digits of its bytes in
// memory order, low nibble first). Should a later Qt key it otherwise, the pixmap put there is
// never found and the style reads its file itself, as without this.
QString pixmapLoadKey(const QString& path) {
    const QFileInfo info(path);
    QString key = QStringLiteral("qt_pixmap") + info.absoluteFilePath();
    auto appendHex = [&key](const auto value) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
        for (std::size_t i = 0; i < sizeof(value); ++i) {
            key += QLatin1Char("0123456789abcdef"[bytes[i] & 0xf]);
            key += QLatin1Char("0123456789abcdef"[bytes[i] >> 4]);
        }
    };
    appendHex(static_cast<quint32>(info.lastModified().toSecsSinceEpoch()));
    appendHex(static_cast<quint64>(info.size()));
    appendHex(static_cast<quint32>(0));  // QPlatformPixmap::PixmapType
    return key;
}

// Reads a PNG file of the style's into the pixmap cache, its format named.
void cachePng(const QString& path) {
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    if (!image.isNull()) {
        QPixmapCache::insert(pixmapLoadKey(path), QPixmap::fromImage(image));
    }
}

}  // namespace

FormatNamedStyle::FormatNamedStyle(QStyle* style) : QProxyStyle(style) {
    cachePng(QStringLiteral(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png"));
}

QIcon FormatNamedStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption*,
                                     const QWidget* widget) const {
    // The option describes the moment of asking, which is gone when the icon is drawn; the
    // styles' standard icons do not depend on it.
    return QIcon(new DeferredStandardIcon(baseStyle(), standardIcon, widget));
}

}  // namespace platform
