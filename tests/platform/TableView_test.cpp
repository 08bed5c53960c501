// TableView on a real QTableView: cells come from the data source each time they are drawn,
// code and reloads never send the action, clicks and keyboard moves do.
#include "platform/Controls.h"

#include <string>
#include <vector>

#include <QAccessible>
#include <QApplication>
#include <QColor>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QRegion>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/Image.h"

namespace {

using platform::CellValue;
using platform::TableColumn;
using platform::TableView;

// A data source over a vector of messages, counting what it is asked. Column "valid" answers
// `image` when set.
struct MessageSource final : platform::TableDataSource {
    int numberOfRowsInTableView(TableView&) override {
        ++rowCountCalls;
        return static_cast<int>(messages.size());
    }
    CellValue objectValueForTableColumn(TableView&, const TableColumn& column, int row) override {
        ++valueCalls;
        if (column.identifier() == "valid" && image) {
            return image;
        }
        return messages.at(static_cast<size_t>(row));
    }
    std::vector<std::string> messages;
    std::shared_ptr<const platform::Image> image;
    int rowCountCalls = 0;
    int valueCalls = 0;
};

class TableViewTest : public ::testing::Test {
  protected:
    TableViewTest() {
        widget.setProperty("columnIdentifiers", QStringList{"message", "valid", "time"});
        widget.setProperty("columnTitles", QStringList{"Message", "", "Time"});
        widget.resize(420, 300);
        source.messages = {"one", "two", "three", "four", "five"};
        table = std::make_unique<TableView>(&widget);
        table->setAction([this](platform::Control* sender) { senders.push_back(sender); });
        table->setDataSource(&source);
        widget.show();
        QApplication::processEvents();
    }

    QModelIndex cell(int row, int column) const { return widget.model()->index(row, column); }

    void click(int row) {
        const QPoint at = widget.visualRect(cell(row, 0)).center();
        QMouseEvent press(QEvent::MouseButtonPress, at, widget.viewport()->mapToGlobal(at),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget.viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, widget.viewport()->mapToGlobal(at),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget.viewport(), &release);
    }

    void pressKey(int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&widget, &press);
    }

    QImage paintedCell(int row, int column) {
        return widget.viewport()->grab(widget.visualRect(cell(row, column))).toImage();
    }

    QTableView widget;
    MessageSource source;
    std::unique_ptr<TableView> table;
    std::vector<platform::Control*> senders;
};

TEST_F(TableViewTest, EveryReloadAsksTheDataSourceAgainAndNothingIsCached) {
    for (int i = 0; i < 3; ++i) {
        const int before = source.rowCountCalls;
        table->reloadData();
        EXPECT_GT(source.rowCountCalls, before);
    }
    source.messages[0] = "changed";
    EXPECT_EQ(widget.model()->data(cell(0, 0)).toString(), QStringLiteral("changed"));

    const int before = source.valueCalls;
    table->reloadData();
    paintedCell(0, 0);
    EXPECT_GT(source.valueCalls, before);

    source.messages.push_back("six");
    table->reloadData();
    EXPECT_EQ(widget.model()->rowCount(), 6);
}

TEST_F(TableViewTest, AReloadAsksOnlyForTheCellsInSight) {
    source.messages.assign(100'000, "many");
    table->reloadData();
    widget.viewport()->grab();
    const int before = source.valueCalls;
    table->reloadData();
    widget.viewport()->grab();
    const int asked = source.valueCalls - before;
    EXPECT_GT(asked, 0);
    EXPECT_LT(asked, 300);  // about 12 rows of 3 columns fit in the view
}

TEST_F(TableViewTest, SelectRowSelectsOneRowAndSendsNoAction) {
    EXPECT_EQ(table->selectedRow(), -1);
    table->selectRow(3, false);
    EXPECT_EQ(table->selectedRow(), 3);
    table->selectRow(1, false);
    EXPECT_EQ(table->selectedRow(), 1);
    QApplication::processEvents();
    EXPECT_EQ(widget.selectionModel()->selectedRows().size(), 1);
    table->selectRow(99, false);
    EXPECT_EQ(table->selectedRow(), 1);
    table->selectRow(-1, false);
    EXPECT_EQ(table->selectedRow(), -1);
    EXPECT_TRUE(senders.empty());
}

TEST_F(TableViewTest, RowsSelectedFromCodeReachTheViewOncePerPassOfTheEventLoop) {
    int currentChanges = 0;
    QObject::connect(widget.selectionModel(), &QItemSelectionModel::currentChanged, &widget,
                     [&currentChanges] { ++currentChanges; });
    table->selectRow(1, false);
    table->selectRow(3, false);
    table->selectRow(2, false);
    EXPECT_EQ(table->selectedRow(), 2);
    EXPECT_EQ(currentChanges, 0);
    QApplication::processEvents();
    EXPECT_EQ(currentChanges, 1);
    const QModelIndexList rows = widget.selectionModel()->selectedRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].row(), 2);

    // A row chosen from code that is gone by the time it would reach the view selects none.
    table->selectRow(4, false);
    source.messages.resize(3);
    table->reloadData();
    EXPECT_EQ(table->selectedRow(), -1);
    QApplication::processEvents();
    EXPECT_EQ(table->selectedRow(), -1);
    EXPECT_TRUE(widget.selectionModel()->selectedRows().isEmpty());
    EXPECT_TRUE(senders.empty());
}

TEST_F(TableViewTest, TheUsersClickWinsOverARowChosenFromCodeJustBefore) {
    table->selectRow(4, false);
    click(1);
    EXPECT_EQ(table->selectedRow(), 1);
    QApplication::processEvents();
    EXPECT_EQ(table->selectedRow(), 1);
    EXPECT_EQ(senders.size(), 1u);
}

TEST_F(TableViewTest, ReloadKeepsTheSelectedRowIndexWithoutSendingTheAction) {
    const struct {
        const char* name;
        int selected;
        size_t newCount;
        int expected;
    } cases[] = {
        {"same count", 2, 5, 2},
        {"rows added", 2, 8, 2},
        {"rows removed, row still there", 1, 2, 1},
        {"rows removed, row gone", 4, 3, -1},
        {"nothing selected", -1, 6, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        source.messages.assign(5, "row");
        table->reloadData();
        table->selectRow(c.selected, false);
        source.messages.assign(c.newCount, "row");
        table->reloadData();
        EXPECT_EQ(table->selectedRow(), c.expected);
    }
    EXPECT_TRUE(senders.empty());
}

TEST_F(TableViewTest, AClickSelectsTheRowAndSendsTheActionOnce) {
    click(2);
    EXPECT_EQ(table->selectedRow(), 2);
    ASSERT_EQ(senders.size(), 1u);
    EXPECT_EQ(senders[0], table.get());

    click(2);  // the selected row again: still a click
    EXPECT_EQ(senders.size(), 2u);
    EXPECT_EQ(table->selectedRow(), 2);
}

TEST_F(TableViewTest, MovingTheSelectionWithTheKeyboardSendsTheAction) {
    table->selectRow(0, false);
    pressKey(Qt::Key_Down);
    EXPECT_EQ(table->selectedRow(), 1);
    ASSERT_EQ(senders.size(), 1u);
    EXPECT_EQ(senders[0], table.get());
}

// Collects what the viewport is asked to paint.
struct PaintedRegion final : QObject {
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            region += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }
    QRegion region;
};

TEST_F(TableViewTest, AReloadRepaintsOnlyTheCellsWhoseValueChanged) {
    PaintedRegion painted;
    widget.viewport()->installEventFilter(&painted);
    QApplication::processEvents();

    // Nothing changed: the visible cells are asked again, and nothing is painted.
    painted.region = {};
    const int before = source.valueCalls;
    table->reloadData();
    QApplication::processEvents();
    EXPECT_GT(source.valueCalls, before);
    EXPECT_TRUE(painted.region.isEmpty()) << painted.region.boundingRect().height();

    // One message changed (it is the value of each column of its row): its row alone is painted.
    source.messages[2] = "changed";
    table->reloadData();
    QApplication::processEvents();
    const QRect changed = widget.visualRect(cell(2, 0));
    EXPECT_TRUE(painted.region.intersects(changed));
    EXPECT_FALSE(painted.region.intersects(widget.visualRect(cell(1, 0))));
    EXPECT_FALSE(painted.region.intersects(widget.visualRect(cell(3, 0))));

    // What counts is what was painted last, also when the view painted on its own meanwhile: a
    // value that went back to the one of the last reload is painted again.
    source.messages[2] = "in between";
    widget.viewport()->repaint();
    source.messages[2] = "changed";
    painted.region = {};
    table->reloadData();
    QApplication::processEvents();
    EXPECT_TRUE(painted.region.intersects(changed));
    widget.viewport()->removeEventFilter(&painted);
}

TEST_F(TableViewTest, ColumnsComeFromTheViewsIdentifiersExactly) {
    TableColumn* message = table->tableColumnWithIdentifier("message");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->identifier(), "message");
    EXPECT_EQ(message->index(), 0);
    EXPECT_EQ(table->tableColumnWithIdentifier("time")->index(), 2);
    EXPECT_EQ(table->tableColumnWithIdentifier("Message"), nullptr);
    EXPECT_EQ(table->tableColumnWithIdentifier("missing"), nullptr);
    EXPECT_EQ(table->tableColumnWithIdentifier(""), nullptr);

    // Titles, or the identifier where a column has none.
    EXPECT_EQ(widget.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Message"));
    EXPECT_EQ(widget.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("valid"));
}

// The width of the painted (dark) part of an image.
int inkedWidth(const QImage& image) {
    int left = image.width();
    int right = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    return right < left ? 0 : right - left + 1;
}

TEST_F(TableViewTest, TextIsPaintedLiterallyNotAsMarkup) {
    source.messages[0] = "<b>x</b>";
    table->reloadData();
    EXPECT_EQ(widget.model()->data(cell(0, 0)).toString(), QStringLiteral("<b>x</b>"));
    // Markup would paint one bold "x"; the literal text is eight characters wide.
    const int literal = widget.fontMetrics().horizontalAdvance(QStringLiteral("<b>x</b>"));
    EXPECT_GT(inkedWidth(paintedCell(0, 0)), literal * 3 / 4);
}

TEST_F(TableViewTest, AnImageColumnShowsTheImageCentredAndNamesItForScreenReaders) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage red(12, 12, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString path = dir.filePath("Valid.png");
    ASSERT_TRUE(red.save(path));
    source.image = platform::Image::fromFile(path.toStdString());
    ASSERT_NE(source.image, nullptr);
    widget.setColumnWidth(1, 80);
    table->reloadData();
    QCoreApplication::processEvents();
    // As a text column draws it: the image at the start of the cell, as an icon beside text.
    const auto isRed = [](const QColor& c) { return c.red() > 200 && c.green() < 60; };
    const QImage asText = paintedCell(0, 1);
    bool redAtStart = false;
    for (int x = 0; x < 24; ++x) {
        redAtStart = redAtStart || isRed(asText.pixelColor(x, asText.height() / 2));
    }
    EXPECT_TRUE(redAtStart) << "the image is not drawn at the start of a text column";
    EXPECT_FALSE(isRed(asText.pixelColor(asText.width() / 2, asText.height() / 2)));

    table->tableColumnWithIdentifier("valid")->setDataCell(platform::DataCell::image);

    // What a screen reader reads for the image cell, and for the text beside it.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&widget);
    ASSERT_NE(accessible, nullptr);
    ASSERT_NE(accessible->tableInterface(), nullptr);
    QAccessibleInterface* imageCell = accessible->tableInterface()->cellAt(0, 1);
    ASSERT_NE(imageCell, nullptr);
    EXPECT_EQ(imageCell->text(QAccessible::Name), QStringLiteral("Valid"));
    EXPECT_EQ(accessible->tableInterface()->cellAt(0, 0)->text(QAccessible::Name),
              QStringLiteral("one"));
    const QImage painted = paintedCell(0, 1);
    const QColor centre = painted.pixelColor(painted.width() / 2, painted.height() / 2);
    EXPECT_GT(centre.red(), 200);
    EXPECT_LT(centre.green(), 60);
    const QColor edge = painted.pixelColor(3, painted.height() / 2);
    EXPECT_FALSE(edge.red() > 200 && edge.green() < 60) << "the image is not centred";
}

// A screen reader reads the headers of an empty list as of any other, through the cell of the
// first row in each column, and Qt warns of no invalid index on the way.
TEST_F(TableViewTest, AScreenReaderReadsTheHeadersOfAnEmptyTable) {
    source.messages.clear();
    table->reloadData();
    QCoreApplication::processEvents();
    ASSERT_EQ(widget.model()->rowCount(), 0);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&widget);
    ASSERT_NE(accessible, nullptr);
    ASSERT_NE(accessible->tableInterface(), nullptr);
    EXPECT_EQ(accessible->tableInterface()->rowCount(), 0);
    QStringList headers;
    ::testing::internal::CaptureStderr();
    for (int column = 0; column < accessible->tableInterface()->columnCount(); ++column) {
        QAccessibleInterface* first = accessible->tableInterface()->cellAt(0, column);
        if (first == nullptr || first->tableCellInterface() == nullptr) {
            headers.append(QStringLiteral("(no cell)"));
            continue;
        }
        EXPECT_EQ(first->text(QAccessible::Name), QString());
        const QList<QAccessibleInterface*> header =
            first->tableCellInterface()->columnHeaderCells();
        // Registered as the bridge registers what it hands on: the cache then owns them.
        for (QAccessibleInterface* cell : header) {
            QAccessible::uniqueId(cell);
        }
        headers.append(header.isEmpty() ? QStringLiteral("(no header)")
                                        : header.front()->text(QAccessible::Name));
    }
    const std::string warned = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(headers, (QStringList{"Message", "valid", "Time"}));
    EXPECT_EQ(warned.find("cellAt"), std::string::npos) << warned;
    // The view still has no row to show or to select.
    table->selectRow(0, false);
    QCoreApplication::processEvents();
    EXPECT_EQ(table->selectedRow(), -1);
    EXPECT_FALSE(widget.selectionModel()->hasSelection());

    // Rows come back as rows: the first is a row like any other.
    source.messages = {"one"};
    table->reloadData();
    QCoreApplication::processEvents();
    EXPECT_EQ(accessible->tableInterface()->rowCount(), 1);
    EXPECT_EQ(accessible->tableInterface()->cellAt(0, 0)->text(QAccessible::Name),
              QStringLiteral("one"));
}

TEST(TableViewLifetimeTest, TheViewOutlivesItsWrapper) {
    QTableView widget;
    widget.setProperty("columnIdentifiers", QStringList{"message"});
    MessageSource source;
    source.messages = {"one"};
    {
        TableView table(&widget);
        table.setDataSource(&source);
    }
    // Painting after the wrapper is gone must not reach the model it had.
    EXPECT_EQ(widget.model(), nullptr);
    widget.show();
    widget.viewport()->grab();
}

}  // namespace
