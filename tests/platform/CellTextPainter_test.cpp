// Time cells drawn from glyphs laid out once look exactly as the style draws them, pixel for
// pixel, and every cell the shortcut does not cover is left to the style.
#include "platform/qt/CellTextPainter.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPalette>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QTableView>

#include <gtest/gtest.h>

#include "platform/Controls.h"
#include "platform/qt/FormatNamedStyle.h"

namespace {

using platform::CellTextPainter;

// The option a table view and its item delegate make for a cell, within reach of the test.
struct ExposedView final : QTableView {
    using QTableView::initViewItemOption;
};
struct ExposedDelegate final : QStyledItemDelegate {
    using QStyledItemDelegate::initStyleOption;
};

// Setting a role without a group sets it for the active, inactive and disabled groups alike. The
// lines that name a group therefore come last, or the general ones would overwrite them. The
// inactive highlight differs from the active one, so a mix-up of the two groups shows in the
// pixels.
QPalette darkPalette() {
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Base, QColor(0x24, 0x24, 0x24));
    palette.setColor(QPalette::AlternateBase, QColor(0x30, 0x30, 0x30));
    palette.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    palette.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    palette.setColor(QPalette::ButtonText, Qt::white);
    palette.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    palette.setColor(QPalette::HighlightedText, Qt::black);
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    palette.setColor(QPalette::Inactive, QPalette::Highlight, QColor(0x40, 0x60, 0x80));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, QColor(0xdd, 0xdd, 0xdd));
    return palette;
}

// The scale is a device pixel ratio: at 2 the image has twice the pixels each way, while painting
// coordinates stay the same.
struct Look {
    const char* name;
    bool dark;
    qreal scale;
};
constexpr Look kLooks[] = {
    {"light, scale 1", false, 1.0},
    {"light, scale 2", false, 2.0},
    {"dark, scale 1", true, 1.0},
    {"dark, scale 2", true, 2.0},
};

// The application's style: Fusion under the wrapper that reads its images.
std::unique_ptr<QStyle> applicationStyle() {
    return std::make_unique<platform::FormatNamedStyle>(QStyleFactory::create("Fusion"));
}

class CellTextPainterTest : public ::testing::Test {
  protected:
    // Word wrap is turned off because a table view wraps by default, which would put WrapText in
    // each option, and the painter leaves wrapped cells to the style. The column has to be wide
    // enough for 100:00:00 in the largest font tested, as elided text is left to the style too.
    CellTextPainterTest() : style(applicationStyle()) {
        model.setRowCount(2);
        model.setColumnCount(2);
        view.setStyle(style.get());
        view.setModel(&model);
        view.setWordWrap(false);
        view.setTextElideMode(Qt::ElideRight);
        view.resize(320, 120);
        view.setColumnWidth(0, 120);
    }

    void setLook(const Look& look) { view.setPalette(look.dark ? darkPalette() : QPalette()); }

    // The option for the cell at row 1, column 0 showing `text` in `state`, as the view and
    // its item delegate make it.
    QStyleOptionViewItem optionFor(const QString& text, QStyle::State state) {
        // The text goes through the model because the delegate's initStyleOption() reads it from
        // there, so it must be set before that call.
        model.setData(model.index(1, 0), text);
        QStyleOptionViewItem option;
        view.initViewItemOption(&option);
        // Row 1 lies below the top of the viewport, so a painter that ignored the cell's offset
        // would draw in the wrong place and be caught.
        option.rect = view.visualRect(model.index(1, 0));
        // The view fills in these flags from its real window, which may or may not be active
        // during a run. Clearing them first makes the option depend on the requested state alone;
        // leaving out State_Enabled, for instance, gives a disabled cell.
        option.state &= ~(QStyle::State_Enabled | QStyle::State_Active | QStyle::State_Selected);
        option.state |= state;
        delegate.initStyleOption(&option, model.index(1, 0));
        return option;
    }

    // The pixel size grows with the scale and the ratio is set to match, so a 300 by 90 viewport
    // would give 600 by 180 pixels at scale 2. The fill is needed because a new QImage holds
    // undefined pixels, and two images could then differ where nothing was drawn.
    QImage blank(qreal scale) const {
        QImage image(view.viewport()->size() * scale, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        image.fill(view.palette().color(QPalette::Base));
        return image;
    }

    // The cell as the item delegate has the style draw it.
    QImage drawnByStyle(const QStyleOptionViewItem& option, qreal scale) const {
        QImage image = blank(scale);
        QPainter painter(&image);
        view.style()->drawControl(QStyle::CE_ItemViewItem, &option, &painter, &view);
        return image;
    }

    // The cell as the painter draws it, and whether it did.
    std::pair<bool, QImage> drawnByPainter(const QStyleOptionViewItem& option, qreal scale) {
        QImage image = blank(scale);
        QPainter painter(&image);
        const bool drawn = cellText.paint(&painter, option);
        // Painting has to end before the image is copied into the returned pair.
        painter.end();
        return {drawn, image};
    }

    // QWidget::setStyle() does not take ownership. The style is declared before the view so that
    // it is destroyed after it.
    const std::unique_ptr<QStyle> style;
    ExposedView view;
    QStandardItemModel model;
    ExposedDelegate delegate;
    // One painter serves a whole test, so anything it kept from one font, palette or scale must
    // not show up in the next.
    CellTextPainter cellText;
};

// Runs 3 fonts, 4 looks, 7 states and 5 texts, 420 comparisons in all. Each one draws the same
// option twice, by the painter and by the style, onto equal backgrounds.
TEST_F(CellTextPainterTest, ATimeLooksAsTheStyleDrawsItInEveryLookStateAndFont) {
    struct State {
        const char* name;
        QStyle::State state;
        bool alternateRow;
    };
    const State states[] = {
        {"unselected", QStyle::State_Enabled | QStyle::State_Active, false},
        {"unselected, alternate row", QStyle::State_Enabled | QStyle::State_Active, true},
        {"selected", QStyle::State_Enabled | QStyle::State_Active | QStyle::State_Selected, false},
        {"selected, alternate row",
         QStyle::State_Enabled | QStyle::State_Active | QStyle::State_Selected, true},
        {"unselected, window inactive", QStyle::State_Enabled, false},
        {"selected, window inactive", QStyle::State_Enabled | QStyle::State_Selected, false},
        {"disabled", QStyle::State_Active, false},
    };
    QFont bold = QApplication::font();
    bold.setPointSize(14);
    bold.setBold(true);
    const std::pair<const char*, QFont> fonts[] = {
        {"the application's font", QApplication::font()},
        {"a monospace font", QFont(QStringLiteral("DejaVu Sans Mono"), 10)},
        {"bold 14 pt", bold},
    };
    // Besides plain times there are three-digit hours and the fragment "7:", so the shortcut
    // cannot depend on a fixed length of eight characters.
    const QString texts[] = {"00:00:00", "01:09:12", "23:58:47", "100:00:00", "7:"};
    for (const auto& [fontName, font] : fonts) {
        view.setFont(font);
        for (const Look& look : kLooks) {
            setLook(look);
            for (const State& state : states) {
                for (const QString& text : texts) {
                    SCOPED_TRACE(std::string(fontName) + ", " + look.name + ", " + state.name +
                                 ": " + text.toStdString());
                    QStyleOptionViewItem option = optionFor(text, state.state);
                    if (state.alternateRow) {
                        // The option made for a single cell says nothing of alternate rows, as a
                        // table view adds this flag while it paints its rows. It is therefore set
                        // by hand.
                        option.features |= QStyleOptionViewItem::Alternate;
                    }
                    const auto [drawn, image] = drawnByPainter(option, look.scale);
                    // Checked before the pixels, so that a refused cell is reported as refused and
                    // not as an image that differs.
                    ASSERT_TRUE(drawn);
                    EXPECT_EQ(image, drawnByStyle(option, look.scale));
                }
            }
        }
    }
}

// Most cases start from a time the painter would accept and change one property; the first three
// change the text itself. The change is applied after optionFor(), so neither the view nor the
// delegate can overwrite it.
TEST_F(CellTextPainterTest, EveryOtherCellIsLeftToTheStyle) {
    struct Case {
        const char* name;
        QString text;
        std::function<void(QStyleOptionViewItem&)> change;
    };
    const Case cases[] = {
        {"a letter", "1 h", [](QStyleOptionViewItem&) {}},
        {"a message", "Reminder", [](QStyleOptionViewItem&) {}},
        {"no text", "", [](QStyleOptionViewItem&) {}},
        {"too narrow: elided", "00:00:00",
         [](QStyleOptionViewItem& option) { option.rect.setWidth(24); }},
        {"too low: cut", "00:00:00",
         [](QStyleOptionViewItem& option) { option.rect.setHeight(4); }},
        {"focused", "00:00:00",
         [](QStyleOptionViewItem& option) { option.state |= QStyle::State_HasFocus; }},
        {"with an image", "00:00:00",
         [](QStyleOptionViewItem& option) {
             option.features |= QStyleOptionViewItem::HasDecoration;
         }},
        {"with a check box", "00:00:00",
         [](QStyleOptionViewItem& option) {
             option.features |= QStyleOptionViewItem::HasCheckIndicator;
         }},
        {"wrapped", "00:00:00",
         [](QStyleOptionViewItem& option) { option.features |= QStyleOptionViewItem::WrapText; }},
        {"right to left", "00:00:00",
         [](QStyleOptionViewItem& option) { option.direction = Qt::RightToLeft; }},
        {"centred", "00:00:00",
         [](QStyleOptionViewItem& option) { option.displayAlignment = Qt::AlignCenter; }},
        {"underlined", "00:00:00",
         [](QStyleOptionViewItem& option) { option.font.setUnderline(true); }},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        QStyleOptionViewItem option = optionFor(each.text, QStyle::State_Enabled);
        each.change(option);
        const auto [drawn, image] = drawnByPainter(option, 1.0);
        EXPECT_FALSE(drawn);
        // A refusal must leave the image untouched. The style draws the cell afterwards, and
        // anything already painted would show through or double the text.
        EXPECT_EQ(image, blank(1.0));
    }
}

TEST_F(CellTextPainterTest, AnotherStyleDrawsItsOwnCells) {
    const std::unique_ptr<QStyle> windows(QStyleFactory::create("Windows"));
    // The factory returns null for a style that this Qt does not have.
    ASSERT_NE(windows, nullptr);
    view.setStyle(windows.get());
    // The option is made after the style has been switched, so it describes the view as it now is.
    const auto [drawn, image] = drawnByPainter(optionFor("00:00:00", QStyle::State_Enabled), 1.0);
    EXPECT_FALSE(drawn);
    EXPECT_EQ(image, blank(1.0));
    // The local style is destroyed at the end of this test, before the fixture's view. Without
    // this line the view would be left holding a dangling style pointer.
    view.setStyle(style.get());
}

// A real table, times and messages in its cells and one row selected, looks the same as when
// the style draws every cell.
struct TimeSource final : platform::TableDataSource {
    int numberOfRowsInTableView(platform::TableView&) override {
        return static_cast<int>(times.size());
    }
    platform::CellValue objectValueForTableColumn(platform::TableView&,
                                                  const platform::TableColumn& column,
                                                  int row) override {
        // Matches the identifier that the test sets in the columnIdentifiers property. Any other
        // column gets a message numbered from 1, so row 0 shows "Reminder 1".
        if (column.identifier() == "time") {
            return times.at(static_cast<size_t>(row));
        }
        return "Reminder " + std::to_string(row + 1);
    }
    std::vector<std::string> times;
};

// A paint device that draws nothing and keeps the text of every text item painted on it. Text
// laid out by the style arrives as its characters; a run of glyphs placed one by one has none.
class TextRecorder final : public QPaintDevice {
  public:
    explicit TextRecorder(QSize size) : size_(size) {}
    QPaintEngine* paintEngine() const override { return &engine_; }
    const QStringList& texts() const { return engine_.texts; }

  protected:
    // QPainter and QWidget::render() ask the device for its size and resolution. The values
    // describe a 96 dpi, 32-bit surface at ratio 1; the scaled ratio is that same 1 multiplied by
    // Qt's fixed-point factor.
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
            case PdmWidth:
                return size_.width();
            case PdmHeight:
                return size_.height();
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY:
                return 96;
            case PdmDepth:
                return 32;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                return static_cast<int>(devicePixelRatioFScale());
            default:
                return QPaintDevice::metric(metric);
        }
    }

  private:
    // Claims every feature, so that QPainter hands text over as text items and does not emulate
    // something the engine lacks. begin() must answer true, or the painter would not become active
    // and nothing would be recorded.
    struct Engine final : QPaintEngine {
        Engine() : QPaintEngine(AllFeatures) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPath(const QPainterPath&) override {}
        void drawTextItem(const QPointF&, const QTextItem& item) override {
            texts.append(item.text());
        }
        Type type() const override { return User; }
        QStringList texts;
    };
    QSize size_;
    // Mutable because paintEngine() is const but must return a pointer that is not. The texts pile
    // up for as long as the device lives, so each recording needs a fresh recorder.
    mutable Engine engine_;
};

TEST(TableTimeCellsTest, ATableLooksAsWhenTheStyleDrawsEveryCell) {
    const std::unique_ptr<QStyle> style = applicationStyle();
    QTableView widget;
    widget.setStyle(style.get());
    widget.setProperty("columnIdentifiers", QStringList{"time", "message"});
    widget.setProperty("columnTitles", QStringList{"Time", "Message"});
    widget.resize(360, 200);
    widget.setAlternatingRowColors(true);
    // The table is given this object's address, so it is declared before the table and outlives
    // it.
    TimeSource source;
    // The times are all different, so finding one in a recording points to a single row.
    // QStringList::contains() compares whole entries: "00:00:00" is not found inside "100:00:00".
    source.times = {"01:00:08", "00:59:59", "12:34:56", "100:00:00", "00:00:00"};
    platform::TableView table(&widget);
    table.setDataSource(&source);
    table.selectRow(2, false);
    widget.show();
    // Lets the pending show and layout events run, so that later renderings all see the same
    // finished geometry.
    QApplication::processEvents();

    auto render = [&widget](qreal scale) {
        QImage image(widget.viewport()->size() * scale, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        image.fill(Qt::transparent);
        widget.viewport()->render(&image);
        return image;
    };
    // All pictures with the table's own delegate are taken first, as the delegate is replaced
    // further down and does not come back.
    std::vector<QImage> drawn;
    for (const Look& look : kLooks) {
        widget.setPalette(look.dark ? darkPalette() : QPalette());
        drawn.push_back(render(look.scale));
    }
    // The text the style lays out: the messages, and a time only where the glyphs are not used.
    const auto laidOut = [&widget] {
        TextRecorder recorder(widget.viewport()->size());
        widget.viewport()->render(&recorder);
        return recorder.texts();
    };
    const QStringList laidOutByTheTable = laidOut();
    // The view does not take ownership of a delegate, so the widget is made its parent and deletes
    // it. From here on the style draws each cell, times included.
    widget.setItemDelegate(new QStyledItemDelegate(&widget));
    for (size_t i = 0; i < std::size(kLooks); ++i) {
        SCOPED_TRACE(kLooks[i].name);
        widget.setPalette(kLooks[i].dark ? darkPalette() : QPalette());
        EXPECT_EQ(drawn[i], render(kLooks[i].scale));
    }
    // The looks are the same because the table drew its times from the glyphs, not because it
    // left them to the style: the recorder sees them laid out only when the style draws them.
    // (The current cell, when it shows the focus, is the style's too.)
    const QStringList laidOutByTheStyle = laidOut();
    const QModelIndex current = widget.currentIndex();
    for (size_t row = 0; row < source.times.size(); ++row) {
        const QString time = QString::fromStdString(source.times[row]);
        SCOPED_TRACE(source.times[row]);
        // Proves that the recorder can see this time at all; without it, the time's absence from
        // the table's recording would mean nothing.
        EXPECT_TRUE(laidOutByTheStyle.contains(time));
        const bool focused =
            widget.hasFocus() && current.row() == static_cast<int>(row) && current.column() == 0;
        // An equality, not an implication. Without focus no time may have been laid out by the
        // style; if the focus is on "12:34:56", that one must have been and the other four must
        // not.
        EXPECT_EQ(laidOutByTheTable.contains(time), focused);
    }
    // The messages still go through the style under the table's own delegate, which shows that the
    // first recording was not simply empty.
    EXPECT_TRUE(laidOutByTheTable.contains("Reminder 1"));
}

}  // namespace
