#pragma once

#include <QProxyStyle>

namespace platform {

// The application's style, reading its own images without loading image plugins. Qt's styles
// read their images from PNG files without naming the format, which makes Qt's image reader
// load every image plugin with its libraries (TIFF, WebP, JPEG, MNG, ...) to ask each one: a
// menu bar asks for its extension button's icon as it is made, long before that button is ever
// shown, and the first group box painted reads its frame. So the icons are read when first
// drawn, and the group box frame is read once with its format named, into the pixmap cache
// where the style looks first. Everything else is the wrapped style's.
class FormatNamedStyle final : public QProxyStyle {
  public:
    // Wraps `style`, which it then owns; null wraps the style the user or the desktop chose.
    explicit FormatNamedStyle(QStyle* style);

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

}  // namespace platform
