#pragma once

#include <array>
#include <iterator>
#include <optional>

#include <QFont>
#include <QRawFont>
#include <QRect>
#include <QSize>

class QPainter;
class QStyle;
class QStyleOptionViewItem;

namespace platform {

// What CellTextPainter keeps between paints (declared before it, so that it can hold them).
inline constexpr int kCellTextCharacterCount = 11;

// One font's glyphs for CellTextPainter::kCharacters, from one layout of every pair of them.
struct CellTextGlyphs {
    QFont font;
    bool usable = false;  // no pair is shaped differently from its two characters alone
    QRawFont rawFont;
    std::array<quint32, kCellTextCharacterCount> indexes{};
    std::array<qreal, kCellTextCharacterCount> advances{};
    qreal ascent = 0;
    qreal height = 0;
};

// Where a cell's text goes, for cells alike in everything the style places text by.
struct CellTextPlacement {
    const QStyle* style = nullptr;
    QFont font;
    QSize cellSize;
    int features = 0;
    int displayAlignment = 0;
    int decorationPosition = 0;
    bool showDecorationSelected = false;
    qreal widthKey = 0;  // the text's width, where it moves the text
    // The results: the layout's top left from the cell's, and the width the text may take.
    QPoint origin;
    int availableWidth = 0;
};

// Draws the text of a table cell that shows a count of time, such as "01:09:12", from glyphs
// laid out once per font. The style lays a cell's text out anew on every paint (itemizes,
// shapes and measures it two or three times to place and elide it), which is most of the cost
// of a table whose time cells change every second. The digits and the colon are shaped once,
// all ordered pairs of them side by side; if no pair changes a glyph or its advance, any text
// of them is drawn by placing those glyphs one after another, which is what shaping it would
// give. The cell's background, and its text's colour and place, are the style's.
//
// It draws only a cell the Fusion style would draw as plain left-aligned text that fits: text
// alone (no image, no check box), not focused, not being edited, left to right, one line, no
// underline or strike-out, digits and colons only. For any other cell paint() draws nothing
// and answers false, and the caller has the style draw the cell.
class CellTextPainter {
  public:
    // Draws the cell `option` describes (its text included) as the style would, and answers
    // true; or draws nothing and answers false.
    bool paint(QPainter* painter, const QStyleOptionViewItem& option) const;

    // The characters it draws.
    static constexpr char16_t kCharacters[] = u"0123456789:";
    static constexpr int kCharacterCount = kCellTextCharacterCount;
    static_assert(std::size(kCharacters) == kCharacterCount + 1);

  private:
    using Glyphs = CellTextGlyphs;
    using Placement = CellTextPlacement;

    const Glyphs& glyphsFor(const QFont& font) const;
    const Placement& placementFor(const QStyle* style, const QStyleOptionViewItem& option,
                                  qreal textWidth, qreal textHeight) const;

    mutable std::optional<Glyphs> glyphs_;
    mutable std::optional<Placement> placement_;
};

}  // namespace platform
