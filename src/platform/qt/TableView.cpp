// TableView over a QTableView: a model that asks the data source for every cell it is asked
// for, a delegate that centres images, and the click action.
//
// Cost: a reload asks the data source again for the cells in sight and has the view repaint
// only those whose value differs from what it last painted there; a changed row count grows
// or shrinks the table at its end, after which the view lays out and repaints what it shows.
// Rows have one fixed height, so the view never measures rows it does not show. A row
// selected from code reaches Qt's selection model once per pass of the event loop (selecting
// a row makes the view work out row positions that every insert invalidates), while
// selectedRow() answers at once.
#include "platform/Controls.h"

#include <algorithm>
#include <functional>
#include <map>
#include <utility>

#include <QAbstractTableModel>
#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>

#include "platform/Image.h"
#include "platform/qt/CellTextPainter.h"

namespace platform {

namespace {

// What the view last painted in each cell of the rows in sight, by row and column: the item
// delegate sets `painting` while it paints a cell, and the model notes what it hands out then.
struct PaintedCells {
    bool painting = false;
    std::map<std::pair<int, int>, CellValue> values;
};

// Selects `row` of `view` from code. Qt 6.4's table tells a screen reader that the focus is on
// its current cell whenever that cell changes, whether the table has the keyboard focus or not:
// after an Add the reader would be on the table while the keys still went to the editor. So the
// current cell follows the selection while the table has the focus, and otherwise once it takes
// the focus (see the event filter).
void selectFromCode(QTableView& view, const QModelIndex& row) {
    const auto command = QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    if (view.hasFocus()) {
        view.selectionModel()->setCurrentIndex(row, command);
    } else {
        view.selectionModel()->select(row, command);
    }
}

// The one height of every row: a line of text in the view's font, with room around it.
int rowHeight(const QTableView& view) {
    return std::max(view.fontMetrics().height() + 6, 20);
}

}  // namespace

// The view's model. It keeps only the row count, which a Qt model must not change between
// the signals that announce a change: the count is taken afresh on each reload.
class TableView::Model final : public QAbstractTableModel {
  public:
    Model(TableView& table, QTableView* view) : table_(table), view_(view) {}

    // Whether `column` draws with the image cell: an image alone in a cell is centred.
    bool isImageColumn(int column) const {
        return column >= 0 && column < columnCount() &&
               table_.columns_[static_cast<size_t>(column)]->dataCell() == DataCell::image;
    }
    // Draws every visible cell again.
    void redraw() {
        if (view_) {
            view_->viewport()->update();
        }
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : rows_;
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(table_.columns_.size());
    }
    // A screen reader finds a column's header through the column's cell in the first row: Qt's
    // bridge to it asks the table's accessible interface for that cell, and of an empty table
    // warns "QAccessibleTable::cellAt: invalid index" for each column and reads no header. So
    // the first row's place has its cells while there are no rows, each empty; the view, which
    // goes by the row count, never shows or selects them.
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override {
        if (row == 0 && rows_ == 0 && !parent.isValid() && column >= 0 && column < columnCount()) {
            return createIndex(row, column);
        }
        return QAbstractTableModel::index(row, column, parent);
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!isCellRole(role)) {
            return {};
        }
        const CellValue value = cellValue(index);
        return role == Qt::AccessibleTextRole ? accessibleText(index, value)
                                              : valueForRole(value, role);
    }

    // The delegate asks for a dozen roles per cell at once: ask the data source only once.
    void multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const override {
        bool wanted = false;
        for (QModelRoleData& roleData : roleDataSpan) {
            roleData.clearData();
            wanted = wanted || isCellRole(roleData.role());
        }
        if (!wanted) {
            return;
        }
        const CellValue value = cellValue(index);
        if (painted_.painting) {
            painted_.values[{index.row(), index.column()}] = value;
        }
        for (QModelRoleData& roleData : roleDataSpan) {
            if (roleData.role() == Qt::AccessibleTextRole) {
                roleData.setData(accessibleText(index, value));
            } else if (isCellRole(roleData.role())) {
                roleData.setData(valueForRole(value, roleData.role()));
            }
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
            section >= columnCount()) {
            return {};
        }
        if (section < titles_.size() && !titles_.at(section).isEmpty()) {
            return titles_.at(section);
        }
        return QString::fromStdString(table_.columns_[static_cast<size_t>(section)]->identifier());
    }

    void setDataSource(TableDataSource* source) { source_ = source; }
    void setTitles(QStringList titles) { titles_ = std::move(titles); }

    // Asks the data source for the row count, and for the cells in sight to repaint those that
    // changed.
    void reload() {
        const int rows = source_ ? std::max(0, source_->numberOfRowsInTableView(table_)) : 0;
        // A changed count grows or shrinks the table at its end rather than resetting it: a reset
        // makes the view forget and rebuild every row (its cost grows with the list), while the
        // rows' contents are compared below anyway. Rows keep their indexes, and so does the
        // selection.
        if (rows > rows_) {
            beginInsertRows(QModelIndex(), rows_, rows - 1);
            rows_ = rows;
            endInsertRows();
        } else if (rows < rows_) {
            beginRemoveRows(QModelIndex(), rows, rows_ - 1);
            rows_ = rows;
            endRemoveRows();
        } else if (!refreshQueued_) {
            refreshChangedCells();
            return;
        }
        // Rows came or went: the rows in sight are known only once the view has laid itself out
        // again, and a run of adds compares them once, not once per add.
        if (!refreshQueued_) {
            refreshQueued_ = true;
            QTimer::singleShot(0, this, [this] {
                refreshQueued_ = false;
                refreshChangedCells();
            });
        }
    }

    // Asks the data source for every cell of the rows in sight and marks for repainting those
    // whose value is not the one last painted there. What is out of sight is painted afresh
    // when it comes into sight, so nothing is kept for it.
    void refreshChangedCells() {
        const int columns = columnCount();
        const int height = view_ ? view_->viewport()->height() : 0;
        int first = height > 0 && rows_ > 0 ? view_->rowAt(0) : -1;
        int last = first < 0 ? -1 : view_->rowAt(height - 1);
        if (first >= 0 && last < 0) {
            last = rows_ - 1;
        }
        std::erase_if(painted_.values, [first, last](const auto& entry) {
            return entry.first.first < first || entry.first.first > last;
        });
        for (int row = first; row >= 0 && row <= last; ++row) {
            for (int column = 0; column < columns; ++column) {
                const QModelIndex at = index(row, column);
                CellValue value = cellValue(at);
                const auto shown = painted_.values.find({row, column});
                if (shown != painted_.values.end() && shown->second == value) {
                    continue;
                }
                painted_.values[{row, column}] = std::move(value);
                emit dataChanged(at, at);
            }
        }
        refreshFocusedCell();
    }

    // A screen reader keeps the words it last read of the cell it is on until it is told that
    // something changed there, and Qt's table tells it nothing when the model's data changes:
    // asked again where it is, it would repeat a countdown from when the user arrived. So while
    // the table has the focus, a change of the current cell's words says again that the cell
    // is focused, which the reader already knows: it says nothing, and reads the cell afresh
    // the next time it is asked. One event a second on a cell counting down, in sight or
    // scrolled away; none on any other cell, none while the focus is elsewhere, and none while
    // no assistive tool listens. Qt 6.4's bridge does not pass this change on (Orca 43 reads the
    // focused cell afresh without it); Qt 6.8's does, and Orca 48 needs it. (A change of the
    // cell's name would be heard at once, every second, by a reader that speaks a focused
    // object's new name, as Orca 48 does; a whole focus event is three events, each of which
    // the reader follows with questions: 2.3 s of CPU a minute under Orca 43.)
    void refreshFocusedCell() {
        const QModelIndex at = view_ && view_->hasFocus() && QAccessible::isActive()
                                   ? view_->currentIndex()
                                   : QModelIndex();
        if (!at.isValid() || at.row() >= rows_) {
            focusedCell_ = QPersistentModelIndex();
            focusedWords_.clear();
            return;
        }
        QString words = accessibleText(at, cellValue(at)).toString();
        const bool sameCell = at == focusedCell_;
        focusedCell_ = at;
        if (sameCell && words == focusedWords_) {
            return;
        }
        focusedWords_ = std::move(words);
        QAccessibleInterface* const table = QAccessible::queryAccessibleInterface(view_.data());
        QAccessibleTableInterface* const cells = table ? table->tableInterface() : nullptr;
        if (!sameCell || cells == nullptr) {
            return;
        }
        if (QAccessibleInterface* const cell = cells->cellAt(at.row(), at.column())) {
            QAccessible::State focused;
            focused.focused = true;
            QAccessibleStateChangeEvent event(cell, focused);
            QAccessible::updateAccessibility(&event);
        }
    }

    PaintedCells& paintedCells() const { return painted_; }

    // The left button is down in the viewport: a selection change now is a click's, whose action
    // is sent when the button goes up.
    bool isMouseDown() const { return mouseDown_; }

    QPointer<QTableView> view() const { return view_; }

    // The table takes the keyboard focus: its current cell moves to the selected row, in the
    // column it was in, before the view takes it. Once the table has been announced, so is that
    // cell, which a screen reader then reads with its row: the user hears where the arrows go on.
    void currentFollowsSelection() {
        table_.applyPendingSelection();
        const int selected = table_.selectedRow();
        const QModelIndex current = view_->currentIndex();
        if (selected >= 0 && selected < rows_ && current.row() != selected) {
            view_->selectionModel()->setCurrentIndex(index(selected, std::max(current.column(), 0)),
                                                     QItemSelectionModel::NoUpdate);
        }
        if (!QAccessible::isActive()) {
            return;
        }
        QTimer::singleShot(0, this, [this] {
            const QModelIndex at = view_ ? view_->currentIndex() : QModelIndex();
            if (!at.isValid() || !view_->hasFocus()) {
                return;
            }
            QAccessibleInterface* const table = QAccessible::queryAccessibleInterface(view_.data());
            QAccessibleTableInterface* const cells = table ? table->tableInterface() : nullptr;
            if (QAccessibleInterface* const cell =
                    cells ? cells->cellAt(at.row(), at.column()) : nullptr) {
                QAccessibleEvent event(cell, QAccessible::Focus);
                QAccessible::updateAccessibility(&event);
            }
        });
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
                // The user's click decides the selection, not a row chosen from code before it.
                table_.pendingSelection_.reset();
                if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                    mouseDown_ = true;
                }
                break;
            case QEvent::KeyPress:
                // A move with the keyboard starts from the row chosen from code.
                table_.applyPendingSelection();
                break;
            case QEvent::FocusIn:
                if (watched == view_) {
                    currentFollowsSelection();
                }
                break;
            case QEvent::MouseButtonRelease:
                if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && mouseDown_) {
                    mouseDown_ = false;
                    // The selection is final once the button was pressed (single selection
                    // changes nothing on release), so the action sees the clicked row.
                    table_.sendAction();
                }
                break;
            case QEvent::MouseMove:
                if (!(static_cast<QMouseEvent*>(event)->buttons() & Qt::LeftButton)) {
                    mouseDown_ = false;
                }
                break;
            case QEvent::Hide:
                mouseDown_ = false;
                break;
            case QEvent::FontChange:
            case QEvent::StyleChange:
                if (watched == view_) {
                    table_.fitColumns();
                }
                break;
            case QEvent::Show:
                if (watched == view_ && table_.fitPending_) {
                    table_.fitColumns();
                }
                break;
            default:
                break;
        }
        return QAbstractTableModel::eventFilter(watched, event);
    }

  private:
    static bool isCellRole(int role) {
        return role == Qt::DisplayRole || role == Qt::DecorationRole ||
               role == Qt::AccessibleTextRole;
    }

    CellValue cellValue(const QModelIndex& index) const {
        if (!source_ || !index.isValid() || index.row() >= rows_ ||
            index.column() >= columnCount()) {
            return {};
        }
        // The list may have shrunk since the last reload; never ask for a row it no longer has.
        if (index.row() >= source_->numberOfRowsInTableView(table_)) {
            return {};
        }
        const TableColumn& column = *table_.columns_[static_cast<size_t>(index.column())];
        return source_->objectValueForTableColumn(table_, column, index.row());
    }

    static QVariant valueForRole(const CellValue& value, int role) {
        if (const auto* text = std::get_if<std::string>(&value)) {
            // Shown as plain text by the item delegate; never as markup.
            return role == Qt::DecorationRole ? QVariant()
                                              : QVariant(QString::fromStdString(*text));
        }
        if (const auto* image = std::get_if<std::shared_ptr<const Image>>(&value);
            image && *image && role == Qt::DecorationRole) {
            return (*image)->icon();
        }
        return {};
    }

    // What a screen reader reads for the cell showing `value`: the data source's words for it,
    // else a text as shown and an image by its name.
    QVariant accessibleText(const QModelIndex& index, const CellValue& value) const {
        if (std::holds_alternative<std::monostate>(value)) {
            return {};
        }
        const TableColumn& column = *table_.columns_[static_cast<size_t>(index.column())];
        if (const std::string words =
                source_->accessibleTextForTableColumn(table_, column, index.row());
            !words.empty()) {
            return QString::fromStdString(words);
        }
        if (const auto* text = std::get_if<std::string>(&value)) {
            return QString::fromStdString(*text);
        }
        const auto& image = std::get<std::shared_ptr<const Image>>(value);
        return image ? QVariant(QString::fromStdString(image->name())) : QVariant();
    }

    TableView& table_;
    const QPointer<QTableView> view_;
    TableDataSource* source_ = nullptr;
    QStringList titles_;
    int rows_ = 0;
    bool mouseDown_ = false;
    bool refreshQueued_ = false;
    mutable PaintedCells painted_;
    // The focused cell, and its words when the table last looked.
    QPersistentModelIndex focusedCell_;
    QString focusedWords_;
};

namespace {

// Draws every cell as the style does, except that a cell of an image column that holds only an
// image shows the image centred. It lets the model note the values it paints.
class CenteredImageDelegate final : public QStyledItemDelegate {
  public:
    CenteredImageDelegate(QObject* parent, PaintedCells& painted,
                          std::function<bool(int column)> isImageColumn)
        : QStyledItemDelegate(parent),
          painted_(painted),
          isImageColumn_(std::move(isImageColumn)) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        painted_.painting = true;
        paintCell(painter, option, index);
        painted_.painting = false;
    }

  private:
    void paintCell(QPainter* painter, const QStyleOptionViewItem& option,
                   const QModelIndex& index) const {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        if (!isImageColumn_(index.column()) ||
            !(opt.features & QStyleOptionViewItem::HasDecoration) ||
            (opt.features & QStyleOptionViewItem::HasDisplay)) {
            // A time's text is drawn from glyphs laid out once; any other cell by the style.
            if (!cellText_.paint(painter, opt)) {
                QStyledItemDelegate::paint(painter, option, index);
            }
            return;
        }
        const QIcon icon = opt.icon;
        opt.icon = QIcon();
        opt.features &= ~QStyleOptionViewItem::HasDecoration;
        QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
        // Background, selection and focus as for any cell, then the image on top.
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        const QSize size = opt.decorationSize.boundedTo(opt.rect.size());
        const QRect target = QStyle::alignedRect(opt.direction, Qt::AlignCenter, size, opt.rect);
        const QIcon::Mode mode =
            (opt.state & QStyle::State_Enabled) ? QIcon::Normal : QIcon::Disabled;
        icon.paint(painter, target, Qt::AlignCenter, mode);
    }

    PaintedCells& painted_;
    const std::function<bool(int column)> isImageColumn_;
    const CellTextPainter cellText_;
};

}  // namespace

void TableColumn::setDataCell(DataCell cell) {
    dataCell_ = cell;
    if (table_ != nullptr) {
        table_->columnsChanged();
        table_->model_->redraw();
    }
}

void TableColumn::setWidestText(std::string text) {
    widestText_ = std::move(text);
    if (table_ != nullptr) {
        table_->columnsChanged();
    }
}

// The column headers, whose size hint is measured once and kept until the columns, the font
// or the style change (the titles are set once, before the model). QTableView asks for it every
// time it lays its rows out, which a growing list makes it do on every added row, and measuring the
// seven titles anew each time cost more than all the rest of adding a reminder.
class ColumnHeader final : public QHeaderView {
  public:
    // `fontChanged` runs when the header's font or style has changed.
    ColumnHeader(QWidget* parent, std::function<void()> fontChanged)
        : QHeaderView(Qt::Horizontal, parent), fontChanged_(std::move(fontChanged)) {
        connect(this, &QHeaderView::sectionCountChanged, this, [this] { cached_ = {}; });
    }

    QSize sizeHint() const override {
        if (!cached_.isValid()) {
            cached_ = QHeaderView::sizeHint();
        }
        return cached_;
    }

  protected:
    void changeEvent(QEvent* event) override {
        QHeaderView::changeEvent(event);
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
            cached_ = {};
            fontChanged_();
        }
    }

  private:
    mutable QSize cached_;
    const std::function<void()> fontChanged_;
};

TableView::TableView(QTableView* view)
    : Control(view), model_(std::make_unique<Model>(*this, view)) {
    const QStringList identifiers = view->property("columnIdentifiers").toStringList();
    for (int i = 0; i < identifiers.size(); ++i) {
        columns_.push_back(std::make_unique<TableColumn>(identifiers.at(i).toStdString(), i, this));
    }
    model_->setTitles(view->property("columnTitles").toStringList());
    QHeaderView* const designed = view->horizontalHeader();
    designedColumnWidth_ = designed->defaultSectionSize();
    // The view may outlive this wrapper, and its header with it.
    auto* const header = new ColumnHeader(view, [this, alive = QPointer<QObject>(context())] {
        if (alive) {
            fitColumns();
        }
    });
    header->setStretchLastSection(designed->stretchLastSection());
    header->setDefaultSectionSize(designed->defaultSectionSize());
    header->setMinimumSectionSize(designed->minimumSectionSize());
    header->setHighlightSections(designed->highlightSections());
    header->setSectionsClickable(designed->sectionsClickable());
    header->setVisible(!designed->isHidden());
    view->setHorizontalHeader(header);
    view->setModel(model_.get());
    view->setItemDelegate(new CenteredImageDelegate(
        view, model_->paintedCells(),
        [model = model_.get()](int column) { return model->isImageColumn(column); }));

    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSortingEnabled(false);
    // Tab leaves the table for the next control, as everywhere else; the arrows move in it.
    view->setTabKeyNavigation(false);
    view->setWordWrap(false);
    view->setTextElideMode(Qt::ElideRight);
    fitColumns();

    // One fixed row height: the view then places rows by arithmetic, never by measuring them.
    QHeaderView* rows = view->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(rowHeight(*view));
    rows->hide();

    view->viewport()->installEventFilter(model_.get());
    view->installEventFilter(model_.get());
    // A selection that the user moves with the keyboard sends the action; a click sends it on
    // release (see the event filter); changes from code and reloads send nothing. The user's
    // choice, by any means, wins over a row chosen from code that has not reached Qt yet.
    QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, context(),
                     [this] {
                         if (selectingFromCode_) {
                             return;
                         }
                         pendingSelection_.reset();
                         if (!model_->isMouseDown()) {
                             sendAction();
                         }
                     });
}

TableView::~TableView() {
    selectingFromCode_ = true;
    // The view may outlive this wrapper; it must not keep pointing at the model that goes.
    if (const QPointer<QTableView> view = model_->view()) {
        view->viewport()->removeEventFilter(model_.get());
        view->removeEventFilter(model_.get());
        view->setModel(nullptr);
    }
}

QTableView* TableView::view() const {
    return static_cast<QTableView*>(object());
}

void TableView::setDataSource(TableDataSource* dataSource) {
    model_->setDataSource(dataSource);
    reloadData();
}

void TableView::reloadData() {
    const int selected = selectedRow();
    selectingFromCode_ = true;
    model_->reload();
    if (pendingSelection_) {
        // Qt's selection is set when the chosen row reaches it; until then it is the row index
        // that stays, as long as the row exists.
        if (*pendingSelection_ >= model_->rowCount()) {
            pendingSelection_ = -1;
        }
        selectingFromCode_ = false;
        return;
    }
    // The same row index stays selected if it still exists; otherwise no row is (the view
    // would otherwise select the row that became current when the selected one went away).
    if (selected >= 0 && selected < model_->rowCount()) {
        if (selectedRow() != selected) {
            selectFromCode(*view(), model_->index(selected, 0));
        }
    } else if (selectedRow() != -1) {
        view()->selectionModel()->clearSelection();
    }
    selectingFromCode_ = false;
}

int TableView::selectedRow() const {
    if (pendingSelection_) {
        return *pendingSelection_;
    }
    const QItemSelection selection = view()->selectionModel()->selection();
    for (const QItemSelectionRange& range : selection) {
        if (range.isValid() && !range.isEmpty()) {
            return range.top();
        }
    }
    return -1;
}

void TableView::selectRow(int row, bool byExtendingSelection) {
    // Single selection: extending the selection selects the row alone as well.
    (void)byExtendingSelection;
    if (row >= model_->rowCount()) {
        return;
    }
    // A run of adds, each selecting its new row, reaches Qt once, with the last row chosen.
    const bool queued = pendingSelection_.has_value();
    pendingSelection_ = std::max(row, -1);
    if (!queued) {
        QTimer::singleShot(0, context(), [this] { applyPendingSelection(); });
    }
}

void TableView::applyPendingSelection() {
    if (!pendingSelection_) {
        return;
    }
    const int row = *pendingSelection_;
    pendingSelection_.reset();
    QItemSelectionModel* selection = view()->selectionModel();
    selectingFromCode_ = true;
    if (row < 0 || row >= model_->rowCount()) {
        selection->clear();
    } else {
        selectFromCode(*view(), model_->index(row, 0));
    }
    selectingFromCode_ = false;
}

TableColumn* TableView::tableColumnWithIdentifier(std::string_view identifier) const {
    for (const auto& column : columns_) {
        if (column->identifier() == identifier) {
            return column.get();
        }
    }
    return nullptr;
}

void TableView::sizeLastColumnToFit() {
    view()->horizontalHeader()->setStretchLastSection(true);
    fitColumns();
}

// A table being set up is fitted once, when it is told to size its columns or is shown; one in
// sight at once.
void TableView::columnsChanged() {
    if (view()->isVisible()) {
        fitColumns();
    } else {
        fitPending_ = true;
    }
}

// Each row is as high as a line of the view's font needs. Each column is as wide as its title in
// bold (the selected row's titles are drawn bold), and as its image (an image column) or its widest
// text, with the style's margins; never narrower than the interface file made it, so a short title
// keeps the designed look. A stretched last column takes the rest, and the table is kept wide
// enough for all of them, title of the last included, so that the window grows rather than cut a
// column. Measured in the fonts in use, again whenever the view's or its header's font or style
// changes.
void TableView::fitColumns() {
    fitPending_ = false;
    QTableView* const table = view();
    QHeaderView* const header = table->horizontalHeader();
    const int count = static_cast<int>(columns_.size());
    if (header->count() != count) {
        return;
    }
    QFont bold = header->font();
    bold.setBold(true);
    QStyleOptionHeader title;
    title.initFrom(header);
    title.orientation = Qt::Horizontal;
    title.fontMetrics = QFontMetrics(bold);
    QStyleOptionViewItem cell;
    cell.initFrom(table);
    cell.font = table->font();
    cell.fontMetrics = table->fontMetrics();
    cell.decorationSize = table->iconSize();
    cell.decorationAlignment = Qt::AlignCenter;
    cell.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    cell.widget = table;

    const bool stretchesLast = header->stretchLastSection();
    int columnsWidth = 0;
    for (int i = 0; i < count; ++i) {
        const TableColumn& column = *columns_[static_cast<size_t>(i)];
        title.section = i;
        title.text = model_->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
        int width = header->style()
                        ->sizeFromContents(QStyle::CT_HeaderSection, &title, QSize(), header)
                        .width();
        const bool last = stretchesLast && i == count - 1;
        if (!last) {
            width = std::max(width, designedColumnWidth_);
            cell.features = {};
            cell.text.clear();
            if (column.dataCell() == DataCell::image) {
                cell.features = QStyleOptionViewItem::HasDecoration;
            } else if (!column.widestText().empty()) {
                cell.features = QStyleOptionViewItem::HasDisplay;
                cell.text = QString::fromStdString(column.widestText());
            }
            if (cell.features) {
                width = std::max(
                    width, table->style()
                               ->sizeFromContents(QStyle::CT_ItemViewItem, &cell, QSize(), table)
                               .width());
            }
            if (header->sectionSize(i) != width) {
                header->resizeSection(i, width);
            }
        }
        columnsWidth += width;
    }
    // Room for a vertical scroll bar too, which a long list brings.
    const int scrollBar = table->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, table);
    table->setMinimumWidth(columnsWidth + 2 * table->frameWidth() + scrollBar);
    if (QHeaderView* const rows = table->verticalHeader();
        rows->defaultSectionSize() != rowHeight(*table)) {
        rows->setDefaultSectionSize(rowHeight(*table));
    }
}

}  // namespace platform
