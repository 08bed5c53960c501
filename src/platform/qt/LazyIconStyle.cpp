#include "platform/qt/LazyIconStyle.h"

#include <memory>
#include <optional>

#include <QIconEngine>
#include <QPainter>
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

}  // namespace

LazyIconStyle::LazyIconStyle(QStyle* style) : QProxyStyle(style) {}

QIcon LazyIconStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption*,
                                  const QWidget* widget) const {
    // The option describes the moment of asking, which is gone when the icon is drawn; the
    // styles' standard icons do not depend on it.
    return QIcon(new DeferredStandardIcon(baseStyle(), standardIcon, widget));
}

}  // namespace platform
