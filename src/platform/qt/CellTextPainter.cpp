#include "platform/qt/CellTextPainter.h"

#include <cmath>
#include <string_view>

#include <QApplication>
#include <QGlyphRun>
#include <QList>
#include <QPainter>
#include <QPen>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTextLayout>
#include <QTextOption>
#include <QWidget>

#include "platform/qt/FormatNamedStyle.h"

namespace platform {

namespace {

// The style that draws the cell: Fusion, alone or under the application's own wrapper, which
// draws item view cells as Fusion does. Another wrapper could draw them differently.
bool drawsCellsAsFusion(const QStyle* style) {
    while (const auto* wrapper = dynamic_cast<const FormatNamedStyle*>(style)) {
        style = wrapper->baseStyle();
    }
    return style != nullptr && std::string_view(style->metaObject()->className()) == "QFusionStyle";
}

int characterIndex(QChar c) {
    for (int i = 0; i < CellTextPainter::kCharacterCount; ++i) {
        if (c.unicode() == CellTextPainter::kCharacters[i]) {
            return i;
        }
    }
    return -1;
}

// The text laid out as the style lays out a cell's text: one line, left to right.
QTextOption oneLine() {
    QTextOption option;
    option.setWrapMode(QTextOption::ManualWrap);
    option.setTextDirection(Qt::LeftToRight);
    option.setAlignment(Qt::AlignLeft);
    return option;
}

}  // namespace

const CellTextPainter::Glyphs& CellTextPainter::glyphsFor(const QFont& font) const {
    if (glyphs_ && glyphs_->font == font) {
        return *glyphs_;
    }
    glyphs_.emplace();
    Glyphs& glyphs = *glyphs_;
    glyphs.font = font;
    // Every ordered pair of the characters side by side: a font that kerns a pair, joins it
    // into a ligature or picks another form of a character next to some other gives that
    // character a different glyph or advance somewhere in this line.
    QString pairs;
    pairs.reserve(2 * kCharacterCount * kCharacterCount);
    for (int first = 0; first < kCharacterCount; ++first) {
        for (int second = 0; second < kCharacterCount; ++second) {
            pairs += QChar(kCharacters[first]);
            pairs += QChar(kCharacters[second]);
        }
    }
    QTextLayout layout(pairs, font);
    layout.setTextOption(oneLine());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
        layout.endLayout();
        return glyphs;
    }
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    // One run: all the characters come from one font (none from a fallback).
    if (runs.size() != 1) {
        return glyphs;
    }
    const QList<quint32> indexes = runs.front().glyphIndexes();
    const QList<QPointF> positions = runs.front().positions();
    if (indexes.size() != pairs.size() || positions.size() != pairs.size()) {
        return glyphs;
    }
    std::array<bool, kCharacterCount> seen{};
    const qreal baseline = positions.front().y();
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        const int which = characterIndex(pairs.at(i));
        const qreal next =
            i + 1 < positions.size() ? positions.at(i + 1).x() : line.naturalTextWidth();
        const qreal advance = next - positions.at(i).x();
        if (positions.at(i).y() != baseline) {
            return glyphs;
        }
        if (!seen[which]) {
            seen[which] = true;
            glyphs.indexes[which] = indexes.at(i);
            glyphs.advances[which] = advance;
        } else if (glyphs.indexes[which] != indexes.at(i) || glyphs.advances[which] != advance) {
            return glyphs;
        }
    }
    glyphs.rawFont = runs.front().rawFont();
    glyphs.ascent = baseline - line.y();
    glyphs.height = layout.boundingRect().height();
    glyphs.usable = true;
    return glyphs;
}

const CellTextPainter::Placement& CellTextPainter::placementFor(const QStyle* style,
                                                                const QStyleOptionViewItem& option,
                                                                qreal textWidth,
                                                                qreal textHeight) const {
    const QSize cellSize = option.rect.size();
    // Alternate rows differ in their background only. A text's size places it only where its
    // cell's selection covers the text alone.
    const int features = static_cast<int>(option.features & ~QStyleOptionViewItem::Alternate);
    const qreal widthKey = option.showDecorationSelected ? 0 : std::ceil(textWidth);
    if (placement_ && placement_->style == style && placement_->cellSize == cellSize &&
        placement_->features == features &&
        placement_->displayAlignment == static_cast<int>(option.displayAlignment) &&
        placement_->decorationPosition == static_cast<int>(option.decorationPosition) &&
        placement_->showDecorationSelected == option.showDecorationSelected &&
        placement_->widthKey == widthKey && placement_->font == option.font) {
        return *placement_;
    }
    placement_.emplace();
    Placement& placement = *placement_;
    placement.style = style;
    placement.font = option.font;
    placement.cellSize = cellSize;
    placement.features = features;
    placement.displayAlignment = static_cast<int>(option.displayAlignment);
    placement.decorationPosition = static_cast<int>(option.decorationPosition);
    placement.showDecorationSelected = option.showDecorationSelected;
    placement.widthKey = widthKey;
    // The style gives the text its rectangle in the cell less a margin on either side, lays it
    // out as one line that wide and places the line's box by the cell's alignment.
    const QRect textRect =
        style->subElementRect(QStyle::SE_ItemViewItemText, &option, option.widget);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
    const QRect lineRect = textRect.adjusted(margin, 0, -margin, 0);
    // Left-aligned, the line's box is placed by its height alone.
    const QSizeF box(lineRect.width(), textHeight);
    const QRect placed =
        QStyle::alignedRect(option.direction, option.displayAlignment, box.toSize(), lineRect);
    placement.origin = placed.topLeft() - option.rect.topLeft();
    // Text wider than its line is elided, and a line taller than the cell is cut by it: both
    // are left to the style.
    const bool inside =
        placed.top() >= option.rect.top() && placed.bottom() <= option.rect.bottom();
    placement.availableWidth = inside ? lineRect.width() : -1;
    return placement;
}

bool CellTextPainter::paint(QPainter* painter, const QStyleOptionViewItem& option) const {
    const auto features = option.features & ~QStyleOptionViewItem::Alternate;
    if (features != QStyleOptionViewItem::HasDisplay ||
        (option.state & (QStyle::State_HasFocus | QStyle::State_Editing)) ||
        option.direction != Qt::LeftToRight ||
        (QStyle::visualAlignment(option.direction, option.displayAlignment) &
         (Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute)) != Qt::AlignLeft ||
        option.text.isEmpty() || option.text.size() > 32 || option.font.underline() ||
        option.font.strikeOut() || option.font.overline()) {
        return false;
    }
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    if (!drawsCellsAsFusion(style)) {
        return false;
    }
    const Glyphs& glyphs = glyphsFor(option.font);
    if (!glyphs.usable) {
        return false;
    }
    QList<quint32> indexes;
    QList<QPointF> positions;
    indexes.reserve(option.text.size());
    positions.reserve(option.text.size());
    qreal x = 0;
    for (const QChar c : option.text) {
        const int which = characterIndex(c);
        if (which < 0) {
            return false;
        }
        indexes.append(glyphs.indexes[which]);
        positions.append(QPointF(x, glyphs.ascent));
        x += glyphs.advances[which];
    }
    const Placement& placement = placementFor(style, option, x, glyphs.height);
    if (x > placement.availableWidth) {
        return false;
    }

    // The background and the selection, as the style draws them for any cell.
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, widget);

    // The text in the colour the style gives a cell's text in this state.
    QPalette::ColorGroup group =
        (option.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(option.state & QStyle::State_Active)) {
        group = QPalette::Inactive;
    }
    const QPalette::ColorRole role =
        (option.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text;
    QGlyphRun run;
    run.setRawFont(glyphs.rawFont);
    run.setGlyphIndexes(indexes);
    run.setPositions(positions);
    const QPen pen = painter->pen();
    painter->setPen(option.palette.color(group, role));
    painter->drawGlyphRun(QPointF(option.rect.topLeft() + placement.origin), run);
    painter->setPen(pen);
    return true;
}

}  // namespace platform
