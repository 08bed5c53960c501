#pragma once

#include <QProxyStyle>

namespace platform {

// The application's style, with the style's own icons read when first drawn rather than when
// asked for. Qt's styles read those icons from PNG files without naming the format, which makes
// Qt's image reader load every image plugin with its libraries (TIFF, WebP, JPEG, MNG, ...);
// a menu bar asks for its extension button's icon as it is made, long before that button is
// ever shown. Everything else is the wrapped style's.
class LazyIconStyle final : public QProxyStyle {
  public:
    // Wraps `style`, which it then owns.
    explicit LazyIconStyle(QStyle* style);

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

}  // namespace platform
