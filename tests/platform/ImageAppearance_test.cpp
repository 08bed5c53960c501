// How the table's images look: sharp on a screen scaled by 2, and legible on a dark palette as
// on a light one. Each image is taken as the program loads it, whatever format it ships in, and
// painted as the table paints it (QIcon::paint into the cell, at the screen's pixel ratio).
#include <cmath>
#include <utility>

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <gtest/gtest.h>

#include "platform/Image.h"

namespace {

constexpr const char* kTableImages[] = {"Valid",    "Expired",   "RelativeTime", "AbsoluteTime",
                                        "RepeatOn", "RepeatOff", "SoundOn",      "SoundOff",
                                        "PanelOn",  "PanelOff"};
// The table shows its images at 18 by 18 (the interface file's icon size).
constexpr int kSize = 18;

// `name` painted by the program into a kSize square on `background`, at pixel ratio `ratio`.
QImage painted(const char* name, qreal ratio, QColor background) {
    const auto image = platform::Image::imageNamed(name);
    QImage canvas(QSize(kSize, kSize) * ratio, QImage::Format_ARGB32);
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(background);
    if (image) {
        QPainter painter(&canvas);
        image->icon().paint(&painter, QRect(0, 0, kSize, kSize));
    }
    return canvas;
}

// The artwork itself, drawn straight from its SVG source at `pixels` square.
QImage artwork(const char* name, int pixels, QColor background) {
    QImage canvas(pixels, pixels, QImage::Format_ARGB32);
    canvas.fill(background);
    QSvgRenderer svg(QStringLiteral(CHIMORA_IMAGE_SOURCE_DIR "/%1.svg").arg(name));
    QPainter painter(&canvas);
    svg.render(&painter, QRectF(0, 0, pixels, pixels));
    return canvas;
}

// Mean difference per colour channel, 0 to 255.
double meanDifference(const QImage& a, const QImage& b) {
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q));
        }
    }
    return sum / (3.0 * a.width() * a.height());
}

TEST(TableImages, AreDrawnFromTheirArtworkAtTheScreensPixelsWhenScaledByTwo) {
    for (const char* name : kTableImages) {
        SCOPED_TRACE(name);
        const QImage shown = painted(name, 2.0, Qt::white);
        const QImage sharp = artwork(name, 2 * kSize, Qt::white);
        // What a bitmap of the screen's old size looks like, stretched to the new one.
        const QImage stretched =
            artwork(name, kSize, Qt::white)
                .scaled(2 * kSize, 2 * kSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        ASSERT_EQ(shown.size(), sharp.size());
        ASSERT_GT(meanDifference(stretched, sharp), 10.0) << "the check cannot tell them apart";
        EXPECT_LT(meanDifference(shown, sharp), 3.0);
    }
}

// Relative luminance and contrast ratio as WCAG 2 defines them.
double luminance(QColor c) {
    const auto channel = [](double v) {
        v /= 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

double contrast(QColor a, QColor b) {
    double x = luminance(a);
    double y = luminance(b);
    if (x < y) {
        std::swap(x, y);
    }
    return (x + 0.05) / (y + 0.05);
}

// The share of the image's own area (where its artwork is opaque) that stands out from
// `background` by the 3:1 contrast WCAG asks of graphical objects.
double legibleShare(const char* name, QColor background) {
    const QImage shown = painted(name, 2.0, background);
    const QImage mask = artwork(name, 2 * kSize, Qt::transparent);
    int area = 0;
    int standsOut = 0;
    for (int y = 0; y < mask.height(); ++y) {
        for (int x = 0; x < mask.width(); ++x) {
            if (qAlpha(mask.pixel(x, y)) < 128) {
                continue;
            }
            ++area;
            standsOut += contrast(shown.pixelColor(x, y), background) >= 3.0 ? 1 : 0;
        }
    }
    return area == 0 ? 0.0 : static_cast<double>(standsOut) / area;
}

TEST(TableImages, StandOutOnTheLightAndTheDarkPalettesRows) {
    // Rows and alternate rows: Fusion's light palette, and the dark palette desktops give it.
    const std::pair<const char*, QColor> backgrounds[] = {
        {"light row", QColor(0xff, 0xff, 0xff)},
        {"light alternate row", QColor(0xf7, 0xf7, 0xf7)},
        {"dark row", QColor(0x2a, 0x2a, 0x2a)},
        {"dark alternate row", QColor(0x35, 0x35, 0x35)},
    };
    for (const char* name : kTableImages) {
        for (const auto& [where, colour] : backgrounds) {
            SCOPED_TRACE(std::string(name) + " on a " + where);
            // A third of its area at least: enough for its shape to read at a glance.
            EXPECT_GE(legibleShare(name, colour), 1.0 / 3.0);
        }
    }
}

}  // namespace
