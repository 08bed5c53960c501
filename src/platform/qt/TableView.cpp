// TableView over a QTableView: a model that asks the data source for every cell it is asked
// for, a delegate that centres images, and the click action.
//
// Cost: a reload of an unchanged row count only tells the view that its cells changed, so
// the view repaints what is visible and asks for nothing else; a changed row count resets the
// model. Rows have one fixed height, so the view never measures rows it does not show.
#include "platform/Controls.h"

#include <algorithm>

#include <QAbstractTableModel>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>

#include "platform/Image.h"

namespace platform {

// The view's model. It keeps only the row count, which a Qt model must not change between
// the signals that announce a change: the count is taken afresh on each reload.
class TableView::Model final : public QAbstractTableModel {
  public:
    Model(TableView& table, QTableView* view) : table_(table), view_(view) {}

    // Draws `column` with the image cell, or with the view's own delegate.
    void setImageColumn(int column, bool images);

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : rows_;
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(table_.columns_.size());
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!isCellRole(role)) {
            return {};
        }
        return valueForRole(cellValue(index), role);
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
        for (QModelRoleData& roleData : roleDataSpan) {
            if (isCellRole(roleData.role())) {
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

    // Asks the data source for the row count, and has the view ask for its visible cells again.
    void reload() {
        const int rows = source_ ? std::max(0, source_->numberOfRowsInTableView(table_)) : 0;
        // A changed count grows or shrinks the table at its end rather than resetting it: a reset
        // makes the view forget and rebuild every row (its cost grows with the list), while the
        // rows' contents are asked for again below anyway. Rows keep their indexes, and so does
        // the selection.
        if (rows > rows_) {
            beginInsertRows(QModelIndex(), rows_, rows - 1);
            rows_ = rows;
            endInsertRows();
        } else if (rows < rows_) {
            beginRemoveRows(QModelIndex(), rows, rows_ - 1);
            rows_ = rows;
            endRemoveRows();
        }
        if (rows_ > 0 && columnCount() > 0) {
            // One change over the whole table costs the same as one cell: the view repaints its
            // viewport, which asks only for the visible cells.
            emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1));
        }
    }

    // The left button is down in the viewport: a selection change now is a click's, whose action
    // is sent when the button goes up.
    bool isMouseDown() const { return mouseDown_; }

    QPointer<QTableView> view() const { return view_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
                if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                    mouseDown_ = true;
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
            image && *image) {
            if (role == Qt::DecorationRole) {
                return (*image)->icon();
            }
            // What a screen reader reads for the image: its name, such as "Valid", in the
            // user's language.
            if (role == Qt::AccessibleTextRole) {
                return QCoreApplication::translate("Image", (*image)->name().c_str());
            }
        }
        return {};
    }

    TableView& table_;
    const QPointer<QTableView> view_;
    TableDataSource* source_ = nullptr;
    QStringList titles_;
    int rows_ = 0;
    bool mouseDown_ = false;
    QPointer<QStyledItemDelegate> imageCell_;  // owned by the view; made for the first image column
};

namespace {

// An image column's cells: one that holds only an image shows it centred; any other as the
// style draws it.
class CenteredImageDelegate final : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        if (!(opt.features & QStyleOptionViewItem::HasDecoration) ||
            (opt.features & QStyleOptionViewItem::HasDisplay)) {
            QStyledItemDelegate::paint(painter, option, index);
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
};

}  // namespace

void TableView::Model::setImageColumn(int column, bool images) {
    if (!view_) {
        return;
    }
    if (images && !imageCell_) {
        imageCell_ = new CenteredImageDelegate(view_);
    }
    view_->setItemDelegateForColumn(column, images ? imageCell_.data() : nullptr);
}

void TableColumn::setDataCell(DataCell cell) {
    if (table_ != nullptr) {
        table_->model_->setImageColumn(index_, cell == DataCell::image);
    }
}

// The column headers, whose size hint is measured once and kept until the columns, the font
// or the style change (the titles are set once, before the model). QTableView asks for it every
// time it lays its rows out, which a growing list makes it do on every added row, and measuring the
// seven titles anew each time cost more than all the rest of adding a reminder.
class ColumnHeader final : public QHeaderView {
  public:
    explicit ColumnHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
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
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
            cached_ = {};
        }
        QHeaderView::changeEvent(event);
    }

  private:
    mutable QSize cached_;
};

TableView::TableView(QTableView* view)
    : Control(view), model_(std::make_unique<Model>(*this, view)) {
    const QStringList identifiers = view->property("columnIdentifiers").toStringList();
    for (int i = 0; i < identifiers.size(); ++i) {
        columns_.push_back(std::make_unique<TableColumn>(identifiers.at(i).toStdString(), i, this));
    }
    model_->setTitles(view->property("columnTitles").toStringList());
    QHeaderView* const designed = view->horizontalHeader();
    auto* const header = new ColumnHeader(view);
    header->setStretchLastSection(designed->stretchLastSection());
    header->setDefaultSectionSize(designed->defaultSectionSize());
    header->setMinimumSectionSize(designed->minimumSectionSize());
    header->setHighlightSections(designed->highlightSections());
    header->setSectionsClickable(designed->sectionsClickable());
    header->setVisible(!designed->isHidden());
    view->setHorizontalHeader(header);
    view->setModel(model_.get());

    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSortingEnabled(false);
    view->setWordWrap(false);
    view->setTextElideMode(Qt::ElideRight);

    // One fixed row height: the view then places rows by arithmetic, never by measuring them.
    QHeaderView* rows = view->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(std::max(view->fontMetrics().height() + 6, 20));
    rows->hide();

    view->viewport()->installEventFilter(model_.get());
    // A selection that the user moves with the keyboard sends the action; a click sends it on
    // release (see the event filter); changes from code and reloads send nothing.
    QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, context(),
                     [this] {
                         if (!selectingFromCode_ && !model_->isMouseDown()) {
                             sendAction();
                         }
                     });
}

TableView::~TableView() {
    selectingFromCode_ = true;
    // The view may outlive this wrapper; it must not keep pointing at the model that goes.
    if (const QPointer<QTableView> view = model_->view()) {
        view->viewport()->removeEventFilter(model_.get());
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
    // The same row index stays selected if it still exists; otherwise no row is (the view
    // would otherwise select the row that became current when the selected one went away).
    if (selected >= 0 && selected < model_->rowCount()) {
        if (selectedRow() != selected) {
            view()->selectionModel()->setCurrentIndex(
                model_->index(selected, 0),
                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
    } else if (selectedRow() != -1) {
        view()->selectionModel()->clearSelection();
    }
    selectingFromCode_ = false;
}

int TableView::selectedRow() const {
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
    QItemSelectionModel* selection = view()->selectionModel();
    selectingFromCode_ = true;
    if (row < 0) {
        selection->clear();
    } else {
        selection->setCurrentIndex(model_->index(row, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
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
}

}  // namespace platform
