#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

// Thin wrappers over the real Qt widgets of an interface file, saying in the app's own words
// what it does with each control. Code that changes a control (selects a cell or a row, sets a
// slider) never sends that control's action; only the user's own use of it does.
//
// Controls are told apart by identity: two pointers name the same control only if they are
// equal. The wrappers are created and owned by the interface file that holds their widgets
// (see Nib.h); the app holds them through non-owning pointers (outlets).

class QObject;
class QWidget;
class QAbstractButton;
class QLineEdit;
class QLabel;
class QSlider;
class QAction;
class QMenuBar;
class QTableView;

namespace platform {

class Image;
class Control;

// What a control sends when the user uses it: the action, with the control as sender.
using ActionHandler = std::function<void(Control* sender)>;

class Control {
  public:
    explicit Control(QObject* object);
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    void setEnabled(bool enabled);
    bool isEnabled() const;
    // A control that refuses first responder never takes the keyboard focus; clicking it still
    // works.
    void setRefusesFirstResponder(bool refuses);
    // What a screen reader reads after the control's name and role; empty lets it read the
    // control's tool tip, if any.
    void setAccessibilityDescription(std::string_view description);
    // Has a screen reader say `words` at once, from the control's window, while the keyboard
    // focus stays where it is: for a command whose effect shows away from the focus.
    void announce(std::string_view words);

    // Set by the interface file's loader from the control's action name.
    void setAction(ActionHandler action) { action_ = std::move(action); }
    // Sends the action as the user's use of the control does.
    void sendAction();

    QObject* object() const { return object_; }

  protected:
    // The context of the wrapper's own signal connections: they end with the wrapper, even
    // while its widget lives on.
    QObject* context() const { return context_.get(); }

  private:
    QObject* const object_;
    const std::unique_ptr<QObject> context_;
    ActionHandler action_;
    // The focus policy the widget had before it was made to refuse the focus; -1 while it has
    // not been changed.
    int focusPolicyBeforeRefusing_ = -1;
};

// One radio cell of a Matrix: a QAbstractButton carrying the integer property "tag", which is
// read once, when the cell is made.
class Cell final : public Control {
  public:
    explicit Cell(QAbstractButton* button);
    int tag() const { return tag_; }
    // The label the cell shows, as read: without the marker of its keyboard mnemonic.
    std::string title() const;

  private:
    const int tag_;
};

// Two or more radio cells told apart by tag. Its widget is the container of the cells.
class Matrix final : public Control {
  public:
    explicit Matrix(QWidget* container);
    ~Matrix() override;

    Cell* selectedCell() const;
    // The cell with that tag, or null.
    Cell* cellWithTag(int tag) const;
    // Leaves only `cell` selected; sends no action. A disabled cell can be selected this way.
    void selectCell(Cell* cell);
    const std::vector<std::unique_ptr<Cell>>& cells() const { return cells_; }

  private:
    std::vector<std::unique_ptr<Cell>> cells_;
    QAbstractButton* toggledBeforeClick_ = nullptr;  // its click is the same choice
};

class TextField;

// What a text field tells its delegate. `userInfo` holds the edited field under "NSFieldEditor".
struct Notification {
    std::unordered_map<std::string, Control*> userInfo;
};

class TextDelegate {
  public:
    virtual ~TextDelegate() = default;
    virtual void textDidEndEditing(const Notification& notification) = 0;
};

// A QLineEdit (editable) or a QLabel (display only). Text is always plain: never markup.
class TextField final : public Control {
  public:
    explicit TextField(QLineEdit* edit);
    explicit TextField(QLabel* label);

    // The signed 32-bit integer the text spells: decimal digits of any script (ASCII,
    // Arabic-Indic, full-width...), each read as its value, an optional sign before them and
    // white space around. None for any other text ("1e1", "0x10", "2 3", "" or junk) and for a
    // number beyond 32 bits.
    std::optional<int> intValue() const;
    std::string stringValue() const;
    void setStringValue(std::string_view text);
    // Selects all of the text and takes the keyboard focus.
    void selectText();
    // Told when editing ends: Return, or the focus leaving a field the user has typed in. Not
    // owned.
    void setDelegate(TextDelegate* delegate);
    // Ends an edit in progress (typing since editing last ended) exactly as Return would: the
    // field's action, then the delegate's textDidEndEditing. Does nothing otherwise.
    void endEditing();
    // How long the caret of an editable field blinks after the user's last input in one, or
    // after a field takes the focus (10 seconds unless set); then it stays on until the next.
    static void setCaretBlinkTimeout(std::chrono::milliseconds timeout);

  private:
    // Editing has ended: tells the delegate if the user typed since it last ended.
    void editingEnded();

    QLineEdit* const edit_;
    QLabel* const label_;
    TextDelegate* delegate_ = nullptr;
    bool edited_ = false;  // typed in since editing last ended
    // A label's text, digits as '0', that its size was last made to fit.
    std::string measuredShape_;
};

// The reading behind TextField::intValue, on UTF-8 text.
std::optional<int> intValueOfText(std::string_view text);

class Slider final : public Control {
  public:
    explicit Slider(QSlider* slider);
    int intValue() const;
    // Sends no action.
    void setIntValue(int value);
};

class Button final : public Control {
  public:
    explicit Button(QAbstractButton* button);
};

class MenuItem final : public Control {
  public:
    explicit MenuItem(QAction* action);
};

class Menu final : public Control {
  public:
    explicit Menu(QMenuBar* menuBar);
};

class Window final : public Control {
  public:
    explicit Window(QWidget* window);
    // Shows the window, raises it and makes it the active window.
    void makeKeyAndOrderFront();
    // Runs `action` once, when the window's next frame (its first, right after
    // makeKeyAndOrderFront) has been painted and handed to the display server: for work that
    // frame does not show.
    void afterFirstFrame(std::function<void()> action);
    // The image that stands for the window when minimised: its window icon here. Null clears it.
    void setMiniwindowImage(std::shared_ptr<const Image> image);
    QWidget* widget() const;

  private:
    // Grows the window to what its contents need (see Controls.cpp); owned by the wrapper.
    QObject* const fitter_;
};

class TableView;

// What a table cell shows: nothing, a string (always plain text) or an image.
using CellValue = std::variant<std::monostate, std::string, std::shared_ptr<const Image>>;

class TableColumn;

class TableDataSource {
  public:
    virtual ~TableDataSource() = default;
    virtual int numberOfRowsInTableView(TableView& tableView) = 0;
    virtual CellValue objectValueForTableColumn(TableView& tableView, const TableColumn& column,
                                                int row) = 0;
    // What a screen reader reads for the cell: the words for what its image stands for. Empty
    // (the default) reads a text as shown and an image by its name.
    virtual std::string accessibleTextForTableColumn(TableView& tableView,
                                                     const TableColumn& column, int row) {
        (void)tableView;
        (void)column;
        (void)row;
        return {};
    }
};

// How a column draws its values: as text (the default) or as images, each centred in its cell.
enum class DataCell { text, image };

class TableColumn {
  public:
    // A column of `table`; one outside any table (null) only answers its identifier and index.
    TableColumn(std::string identifier, int index, TableView* table = nullptr)
        : table_(table), identifier_(std::move(identifier)), index_(index) {}
    const std::string& identifier() const { return identifier_; }
    int index() const { return index_; }
    void setDataCell(DataCell cell);
    DataCell dataCell() const { return dataCell_; }
    // The widest text the column shows, such as "00:00:00": the column is kept wide enough for
    // it in the table's font. An image column fits its images without being told.
    void setWidestText(std::string text);
    const std::string& widestText() const { return widestText_; }

  private:
    TableView* table_;
    std::string identifier_;
    int index_;
    DataCell dataCell_ = DataCell::text;
    std::string widestText_;
};

// A QTableView whose columns come from its "columnIdentifiers" and "columnTitles" string-list
// properties. Its cells are asked of the data source whenever the view draws them; nothing is
// cached. A click, or moving the selection with the keyboard, sends the action.
class TableView final : public Control {
  public:
    explicit TableView(QTableView* view);
    ~TableView() override;

    // Not owned.
    void setDataSource(TableDataSource* dataSource);
    // Asks the data source again for the row count and the visible cells; keeps the selected row.
    void reloadData();
    // -1 when no row is selected.
    int selectedRow() const;
    // Leaves only `row` selected (-1: none); sends no action. `extend` is accepted as false only.
    // selectedRow() tells the new row at once; the view shows it from the next pass of the event
    // loop, unless the user chooses a row first.
    void selectRow(int row, bool byExtendingSelection);
    // Null when there is no such column.
    TableColumn* tableColumnWithIdentifier(std::string_view identifier) const;
    // Stretches or shrinks the last column so that the columns fill the view's width.
    void sizeLastColumnToFit();

    QTableView* view() const;

  private:
    friend class TableColumn;
    class Model;
    // Hands the row chosen from code, if any, to the view's selection.
    void applyPendingSelection();
    // Makes each column as wide as what it shows needs, in the fonts in use (see TableView.cpp).
    void fitColumns();
    // A column's contents changed: fits the columns now, or once the table is shown.
    void columnsChanged();

    std::unique_ptr<Model> model_;
    std::vector<std::unique_ptr<TableColumn>> columns_;
    // The columns' width in the interface file: the narrowest a column is made.
    int designedColumnWidth_ = 0;
    bool fitPending_ = false;
    bool selectingFromCode_ = false;
    // The row chosen from code (-1: none) that the view's selection has yet to get.
    std::optional<int> pendingSelection_;
};

}  // namespace platform
