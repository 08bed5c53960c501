// The control wrappers of Controls.h over real Qt widgets (the table view is in TableView.cpp).
//
// Each wrapper connects its widget's *user* signal (clicked, triggered, returnPressed, a
// slider's valueChanged) to sendAction(); code that changes a control does so with the
// widget's signals blocked or through a setter that emits no user signal, so it never sends
// the action.
#include "platform/Controls.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QChar>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QList>
#include <QMenuBar>
#include <QPointer>
#include <QShortcutEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QString>
#include <QStyleHints>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include "platform/Image.h"

namespace platform {

// ---- Control

Control::Control(QObject* object) : object_(object), context_(std::make_unique<QObject>()) {}

Control::~Control() = default;

void Control::setEnabled(bool enabled) {
    if (auto* widget = qobject_cast<QWidget*>(object_)) {
        widget->setEnabled(enabled);
    } else if (auto* action = qobject_cast<QAction*>(object_)) {
        action->setEnabled(enabled);
    }
}

bool Control::isEnabled() const {
    if (auto* widget = qobject_cast<QWidget*>(object_)) {
        return widget->isEnabled();
    }
    if (auto* action = qobject_cast<QAction*>(object_)) {
        return action->isEnabled();
    }
    return false;
}

void Control::setRefusesFirstResponder(bool refuses) {
    // A matrix is the container and its cells: the cells are what would take the focus.
    if (auto* matrix = dynamic_cast<Matrix*>(this)) {
        for (const auto& cell : matrix->cells()) {
            cell->setRefusesFirstResponder(refuses);
        }
    }
    auto* widget = qobject_cast<QWidget*>(object_);
    if (!widget) {
        return;
    }
    if (refuses) {
        if (focusPolicyBeforeRefusing_ < 0) {
            focusPolicyBeforeRefusing_ = widget->focusPolicy();
        }
        widget->clearFocus();
        widget->setFocusPolicy(Qt::NoFocus);
    } else if (focusPolicyBeforeRefusing_ >= 0) {
        widget->setFocusPolicy(static_cast<Qt::FocusPolicy>(focusPolicyBeforeRefusing_));
        focusPolicyBeforeRefusing_ = -1;
    }
}

void Control::setAccessibilityDescription(std::string_view description) {
    if (auto* widget = qobject_cast<QWidget*>(object_)) {
        widget->setAccessibleDescription(
            QString::fromUtf8(description.data(), static_cast<qsizetype>(description.size())));
    }
}

namespace {

// A window's announcements are told through a child no one sees, which a screen reader knows
// as a notification: Orca reads a notification as it shows, without moving its focus.
constexpr QLatin1String kAnnouncement("platform_announcement");

QAccessibleInterface* announcementAccessible(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget != nullptr && widget->objectName() == kAnnouncement) {
        return new QAccessibleWidget(widget, QAccessible::Notification);
    }
    return nullptr;
}

}  // namespace

void Control::announce(std::string_view words) {
    auto* widget = qobject_cast<QWidget*>(object_);
    if (widget == nullptr) {
        return;
    }
    static const bool installed = [] {
        QAccessible::installFactory(announcementAccessible);
        return true;
    }();
    (void)installed;
    QWidget* const window = widget->window();
    auto* note = window->findChild<QWidget*>(kAnnouncement, Qt::FindDirectChildrenOnly);
    if (note == nullptr) {
        note = new QWidget(window);
        note->setObjectName(kAnnouncement);
        note->setFocusPolicy(Qt::NoFocus);
        note->setAttribute(Qt::WA_TransparentForMouseEvents);
        note->setGeometry(0, 0, 0, 0);
    }
    // Hidden and shown again, so that the same words said twice are heard twice.
    note->hide();
    note->setAccessibleName(QString::fromUtf8(words.data(), static_cast<qsizetype>(words.size())));
    note->show();
}

void Control::sendAction() {
    // A copy: the action may replace this control's action while it runs.
    const ActionHandler action = action_;
    if (action) {
        action(this);
    }
}

// ---- Cell and Matrix

Cell::Cell(QAbstractButton* button) : Control(button), tag_(button->property("tag").toInt()) {}

std::string Cell::title() const {
    // "&" marks the mnemonic's letter and "&&" stands for "&" itself.
    const QString text = static_cast<QAbstractButton*>(object())->text();
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&')) {
            if (++i == text.size()) {
                break;
            }
        }
        shown += text.at(i);
    }
    return shown.toStdString();
}

namespace {

// The line edit whose editing just ended because the focus left it, while its delegate is
// being told; null otherwise.
const QLineEdit* fieldBeingLeft = nullptr;

QAbstractButton* buttonOf(const Cell& cell) {
    return static_cast<QAbstractButton*>(cell.object());
}

// Stops the text caret blinking once the user has left the fields alone for a while, and
// starts it again at their next input, as the desktop's own cursor-blink timeout does: a
// blinking caret repaints its field twice a second for as long as the window is open. The
// blink period is the application's one style hint, which every line edit follows; the
// desktop's period is put back as it was, and a desktop that does not blink stays so.
class CaretBlink final : public QObject {
  public:
    static CaretBlink& instance() {
        static QPointer<CaretBlink> blink;
        if (!blink) {
            blink = new CaretBlink(QCoreApplication::instance());
        }
        return *blink;
    }

    void setTimeout(std::chrono::milliseconds timeout) {
        timer_.setInterval(timeout);
        if (timer_.isActive()) {
            timer_.start();
        }
    }

    // Input in a field, or the focus reaching one: the caret blinks again, for a while.
    void inputArrived() {
        if (blinkPeriod_ >= 0) {
            QGuiApplication::styleHints()->setCursorFlashTime(blinkPeriod_);
            blinkPeriod_ = -1;
        }
        timer_.start();
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::KeyPress:
            case QEvent::InputMethod:
            case QEvent::MouseButtonPress:
            case QEvent::FocusIn:
                inputArrived();
                break;
            default:
                break;
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    explicit CaretBlink(QObject* parent) : QObject(parent) {
        timer_.setSingleShot(true);
        timer_.setInterval(std::chrono::seconds(10));
        connect(&timer_, &QTimer::timeout, this, [this] {
            blinkPeriod_ = QGuiApplication::styleHints()->cursorFlashTime();
            QGuiApplication::styleHints()->setCursorFlashTime(0);
        });
    }

    QTimer timer_;
    // The desktop's blink period while the blinking is stopped; -1 while the caret blinks.
    int blinkPeriod_ = -1;
};

// Tells whether the key being handled is one the keyboard repeats because it is held down. A
// shortcut is tried while its key press is handled, after the press has been offered to the
// focused widget as a shortcut override; each passes the application's event filters first.
// Qt marks a repeat only when it finds the X server's next press already queued as it reads
// the release before it; the X server gives a repeat's release and press the same time, so a
// press at the very time its key was released is a repeat too.
class KeyRepeatWatch final : public QObject {
  public:
    static const KeyRepeatWatch& instance() {
        static QPointer<KeyRepeatWatch> watch;
        if (!watch) {
            watch = new KeyRepeatWatch(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(watch);
        }
        return *watch;
    }

    bool repeating() const { return repeating_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::ShortcutOverride:
            case QEvent::KeyPress: {
                const auto* key = static_cast<const QKeyEvent*>(event);
                // Events made without a time (by a program, not a keyboard) all have 0.
                repeating_ = key->isAutoRepeat() ||
                             (key->timestamp() != 0 && key->timestamp() == releaseTime_ &&
                              key->key() == releasedKey_);
                break;
            }
            case QEvent::KeyRelease: {
                const auto* key = static_cast<const QKeyEvent*>(event);
                repeating_ = key->isAutoRepeat();
                releasedKey_ = key->key();
                releaseTime_ = key->timestamp();
                break;
            }
            default:
                break;
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    using QObject::QObject;
    bool repeating_ = false;
    int releasedKey_ = 0;
    quint64 releaseTime_ = 0;
};

// Lets a shortcut (Ctrl+N) or a button's keyboard mnemonic (Alt+A) act once however long it is
// held: Qt repeats them with the key.
class ActOncePerPress final : public QObject {
  public:
    explicit ActOncePerPress(QObject* parent) : QObject(parent) { KeyRepeatWatch::instance(); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Shortcut && KeyRepeatWatch::instance().repeating()) {
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

// Waits for a window's first paint and runs an action once that frame is done. The action is
// queued from the paint, so it runs when the event loop is back, after the frame has been
// handed to the display server. Owned by the window; gone once the action has run.
class FirstFrameWatch final : public QObject {
  public:
    FirstFrameWatch(QWidget& window, std::function<void()> action)
        : QObject(&window), action_(std::move(action)) {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QMetaObject::invokeMethod(
                this,
                [this] {
                    const std::function<void()> action = std::move(action_);
                    deleteLater();
                    action();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

  private:
    std::function<void()> action_;
};

// A cell chosen with its keyboard mnemonic is clicked at once and then takes the keyboard
// focus, so that a screen reader reads the choice: the cell, its box's title and its new
// state. Tab and a click still pass the cells by when they refuse the focus.
class MnemonicFocusesCell final : public QObject {
  public:
    explicit MnemonicFocusesCell(QObject* parent) : QObject(parent) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* const button = qobject_cast<QAbstractButton*>(watched);
        if (event->type() != QEvent::Shortcut || button == nullptr || !button->isEnabled() ||
            static_cast<QShortcutEvent*>(event)->isAmbiguous()) {
            return false;
        }
        button->click();
        // A radio button taking the focus puts itself in the Tab order, and its group's others
        // out of it: the cells keep the focus policies they had.
        std::vector<std::pair<QAbstractButton*, Qt::FocusPolicy>> policies;
        const auto cells = button->group() ? button->group()->buttons() : QList{button};
        for (QAbstractButton* cell : cells) {
            policies.emplace_back(cell, cell->focusPolicy());
        }
        button->setFocus(Qt::ShortcutFocusReason);
        for (const auto& [cell, policy] : policies) {
            cell->setFocusPolicy(policy);
        }
        return true;
    }
};

}  // namespace

Matrix::Matrix(QWidget* container) : Control(container) {
    // The group makes the cells exclusive whatever kind of button they are; the container
    // owns it.
    auto* group = new QButtonGroup(container);
    group->setExclusive(true);
    auto* const mnemonics = new MnemonicFocusesCell(context());
    const auto buttons = container->findChildren<QAbstractButton*>();
    for (QAbstractButton* button : buttons) {
        if (!button->property("tag").isValid()) {
            continue;
        }
        button->setCheckable(true);
        button->installEventFilter(mnemonics);
        group->addButton(button);
        cells_.push_back(std::make_unique<Cell>(button));
        // Every click on a cell sends the matrix's action, with the matrix as sender, also a
        // click on the cell that is selected already. An assistive tool's "toggle" checks the
        // button without clicking it: that is the user's choice too. A click that checks a cell
        // toggles it first, so a toggle marks its button until the click that follows at once.
        // Code selects cells with the button's signals blocked, so it sends nothing.
        QObject::connect(
            button, &QAbstractButton::toggled, context(), [this, button](bool checked) {
                if (!checked) {
                    return;
                }
                toggledBeforeClick_ = button;
                QTimer::singleShot(0, context(), [this] { toggledBeforeClick_ = nullptr; });
                sendAction();
            });
        QObject::connect(button, &QAbstractButton::clicked, context(), [this, button] {
            if (toggledBeforeClick_ == button) {
                toggledBeforeClick_ = nullptr;
                return;
            }
            sendAction();
        });
    }
}

Matrix::~Matrix() = default;

Cell* Matrix::selectedCell() const {
    for (const auto& cell : cells_) {
        if (buttonOf(*cell)->isChecked()) {
            return cell.get();
        }
    }
    return nullptr;
}

Cell* Matrix::cellWithTag(int tag) const {
    for (const auto& cell : cells_) {
        if (cell->tag() == tag) {
            return cell.get();
        }
    }
    return nullptr;
}

void Matrix::selectCell(Cell* cell) {
    if (cell) {
        bool mine = false;
        for (const auto& own : cells_) {
            mine = mine || own.get() == cell;
        }
        if (!mine) {
            return;
        }
    }
    QButtonGroup* group = cells_.empty() ? nullptr : buttonOf(*cells_.front())->group();
    const QSignalBlocker groupBlocker(group);
    if (!cell) {
        // An exclusive group never lets its last checked button go.
        if (group) {
            group->setExclusive(false);
        }
        for (const auto& own : cells_) {
            const QSignalBlocker blocker(buttonOf(*own));
            buttonOf(*own)->setChecked(false);
        }
        if (group) {
            group->setExclusive(true);
        }
        return;
    }
    // setChecked works on a disabled button too: code may select a cell the user cannot.
    const QSignalBlocker blocker(buttonOf(*cell));
    buttonOf(*cell)->setChecked(true);
}

// ---- TextField

TextField::TextField(QLineEdit* edit) : Control(edit), edit_(edit), label_(nullptr) {
    edit->installEventFilter(&CaretBlink::instance());
    // Return ends editing whether or not the text changed (Qt says so just before it reports
    // the end of editing).
    QObject::connect(edit, &QLineEdit::returnPressed, context(), [this] {
        edited_ = true;
        sendAction();
    });
    // Editing ends on Return, or when the focus leaves a field the user has typed in since it
    // last ended. Merely passing through a field (Tab, a click elsewhere) edits nothing, so the
    // delegate hears nothing of it.
    QObject::connect(edit, &QLineEdit::textEdited, context(), [this] { edited_ = true; });
    QObject::connect(edit, &QLineEdit::editingFinished, context(), [this] { editingEnded(); });
}

void TextField::editingEnded() {
    if (!edited_) {
        return;
    }
    edited_ = false;
    if (delegate_) {
        // An edit that ended because the focus moved on: while the delegate hears of it,
        // selecting the field's text must not pull the focus back (see selectText).
        const QLineEdit* const outer = fieldBeingLeft;
        if (!edit_->hasFocus()) {
            fieldBeingLeft = edit_;
        }
        delegate_->textDidEndEditing(Notification{{{"NSFieldEditor", this}}});
        fieldBeingLeft = outer;
    }
}

void TextField::endEditing() {
    if (edit_ == nullptr || !edited_) {
        return;
    }
    sendAction();
    editingEnded();
}

TextField::TextField(QLabel* label) : Control(label), edit_(nullptr), label_(label) {
    // User text is never read as markup.
    label->setTextFormat(Qt::PlainText);
}

std::optional<int> TextField::intValue() const {
    return intValueOfText(stringValue());
}

std::string TextField::stringValue() const {
    return (edit_ ? edit_->text() : label_->text()).toStdString();
}

void TextField::setStringValue(std::string_view text) {
    const QString value = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (edit_) {
        edit_->setText(value);
        return;
    }
    label_->setText(value);
    // A label keeps the largest size its texts have needed: a text that fits repaints the label
    // alone, while a label free to change size makes its whole window lay itself out again (a
    // clock that ticks every second would do so every second). A text that needs more room
    // grows it, so nothing is cut. A label that wraps its lines sizes to its width as usual.
    if (label_->wordWrap() || !label_->parentWidget()) {
        return;
    }
    // Measuring text costs as much as painting it. The size is made to fit the text with each
    // of its digits as wide as the font's widest, so a text that differs only in its digits
    // (the next second) fits without being measured.
    std::string shape(text);
    std::replace_if(shape.begin(), shape.end(), [](char c) { return c >= '1' && c <= '9'; }, '0');
    if (shape == measuredShape_) {
        return;
    }
    measuredShape_ = std::move(shape);
    const QFontMetrics metrics(label_->font());
    QChar widestDigit = u'0';
    for (char16_t digit = u'1'; digit <= u'9'; ++digit) {
        if (metrics.horizontalAdvance(QChar(digit)) > metrics.horizontalAdvance(widestDigit)) {
            widestDigit = QChar(digit);
        }
    }
    QString widest = value;
    for (QChar& c : widest) {
        if (c >= u'0' && c <= u'9') {
            c = widestDigit;
        }
    }
    QSize needed = label_->sizeHint();
    needed.rwidth() +=
        std::max(0, metrics.horizontalAdvance(widest) - metrics.horizontalAdvance(value));
    const QSize kept =
        label_->minimumSize() == label_->maximumSize() ? label_->minimumSize() : QSize(0, 0);
    if (needed.width() > kept.width() || needed.height() > kept.height()) {
        label_->setFixedSize(needed.expandedTo(kept));
    }
    // Over a plain background of the same colour, the label paints that background itself, so
    // a new text repaints the label and not what lies behind it as well.
    const QWidget* const parent = label_->parentWidget();
    const QBrush& behind = parent->palette().brush(parent->backgroundRole());
    if (!label_->autoFillBackground() && behind.isOpaque() &&
        behind == label_->palette().brush(label_->backgroundRole())) {
        label_->setAutoFillBackground(true);
    }
}

void TextField::setCaretBlinkTimeout(std::chrono::milliseconds timeout) {
    CaretBlink::instance().setTimeout(timeout);
}

void TextField::selectText() {
    if (edit_) {
        edit_->selectAll();
        // The user's move of the focus wins over a selection made as the field is left;
        // taking the focus back would make every field hold on to it once edited.
        if (edit_ != fieldBeingLeft) {
            edit_->setFocus(Qt::OtherFocusReason);
        }
    } else if (label_->textInteractionFlags() & Qt::TextSelectableByMouse) {
        label_->setSelection(0, static_cast<int>(label_->text().size()));
        label_->setFocus(Qt::OtherFocusReason);
    }
}

void TextField::setDelegate(TextDelegate* delegate) {
    delegate_ = delegate;
}

// ---- Slider, Button, MenuItem, Menu

Slider::Slider(QSlider* slider) : Control(slider) {
    // valueChanged also follows setValue; setIntValue blocks it, so what remains is the user's.
    QObject::connect(slider, &QSlider::valueChanged, context(), [this] { sendAction(); });
}

int Slider::intValue() const {
    return static_cast<QSlider*>(object())->value();
}

void Slider::setIntValue(int value) {
    auto* slider = static_cast<QSlider*>(object());
    const QSignalBlocker blocker(slider);
    slider->setValue(value);
}

Button::Button(QAbstractButton* button) : Control(button) {
    // A held mnemonic is one click.
    button->installEventFilter(new ActOncePerPress(context()));
    QObject::connect(button, &QAbstractButton::clicked, context(), [this] { sendAction(); });
}

MenuItem::MenuItem(QAction* action) : Control(action) {
    // A held shortcut is one command: the keyboard's repeats of a key held down (Ctrl+N leant
    // on) trigger nothing more.
    action->setAutoRepeat(false);
    action->installEventFilter(new ActOncePerPress(context()));
    QObject::connect(action, &QAction::triggered, context(), [this] { sendAction(); });
}

Menu::Menu(QMenuBar* menuBar) : Control(menuBar) {}

// ---- Window

namespace {

// Keeps a window at least as large as its contents need, and never smaller than the interface
// file made it: a larger font or a longer translation grows the window rather than cut what it
// shows. Qt's layout does this only for a window without a minimum size of its own.
class GrowsToFitContents final : public QObject {
  public:
    GrowsToFitContents(QWidget* window, QObject* owner)
        : QObject(owner), window_(window), designedMinimum_(window->minimumSize()) {
        window->installEventFilter(this);
    }

    void fit() const {
        // A layout with a size constraint of its own sets the window's size itself.
        const QLayout* const layout = window_->layout();
        if (layout == nullptr || layout->sizeConstraint() != QLayout::SetDefaultConstraint) {
            return;
        }
        const QSize needed = window_->minimumSizeHint();
        if (!needed.isValid()) {
            return;
        }
        const QSize minimum = designedMinimum_.expandedTo(needed);
        // A window smaller than its new minimum is resized to it.
        if (window_->minimumSize() != minimum) {
            window_->setMinimumSize(minimum);
        }
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The window's layout has taken the change by the time its filters see the request.
        if (watched == window_ && event->type() == QEvent::LayoutRequest) {
            fit();
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    QWidget* const window_;
    const QSize designedMinimum_;
};

}  // namespace

Window::Window(QWidget* window)
    : Control(window), fitter_(new GrowsToFitContents(window, context())) {}

QWidget* Window::widget() const {
    return static_cast<QWidget*>(object());
}

void Window::makeKeyAndOrderFront() {
    QWidget* window = widget();
    if (window->isMinimized()) {
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    }
    // A screen reader reads a dialog's title and description as it opens, then the focused
    // button. A dialog that sets no description of its own is described by what its labels
    // say, in their order, so that the whole panel is heard (the info panel's version and
    // licence), not only its title and its Close button.
    if (qobject_cast<QDialog*>(window) != nullptr && window->accessibleDescription().isEmpty()) {
        QStringList said;
        for (const QLabel* label : window->findChildren<QLabel*>()) {
            if (!label->text().isEmpty() && label->buddy() == nullptr && !label->isHidden()) {
                said.append(label->text());
            }
        }
        window->setAccessibleDescription(said.join(QLatin1Char('\n')));
    }
    // Big enough for its contents before it is first drawn.
    window->ensurePolished();
    static_cast<const GrowsToFitContents*>(fitter_)->fit();
    window->show();
    window->raise();
    window->activateWindow();
}

void Window::afterFirstFrame(std::function<void()> action) {
    new FirstFrameWatch(*widget(), std::move(action));
}

void Window::setMiniwindowImage(std::shared_ptr<const Image> image) {
    widget()->setWindowIcon(image ? image->icon() : QIcon());
}

// The number a text field's text spells, as TextField::intValue reads it.
std::optional<int> intValueOfText(std::string_view text) {
    // Code points, so that a digit beyond the first plane (such as a mathematical digit) is one
    // character like any other. Bytes that are not UTF-8 become U+FFFD, which is no digit.
    const QList<uint> characters =
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUcs4();
    qsizetype begin = 0;
    qsizetype end = characters.size();
    // White space of any kind around the number: a space, a tab, the no-break space, the
    // ideographic space that an East Asian input method types.
    while (begin < end && QChar::isSpace(char32_t{characters[begin]})) {
        ++begin;
    }
    while (end > begin && QChar::isSpace(char32_t{characters[end - 1]})) {
        --end;
    }
    bool negative = false;
    if (begin < end && (characters[begin] == U'+' || characters[begin] == U'-')) {
        negative = characters[begin] == U'-';
        ++begin;
    }
    if (begin == end) {
        return std::nullopt;
    }
    // The magnitude of the smallest 32-bit value is one more than that of the largest.
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t magnitude = 0;
    for (qsizetype i = begin; i < end; ++i) {
        // Every script's decimal digits, each its own value: "٣" and "３" are 3. A digit of
        // another kind ("²", "Ⅻ") is no decimal digit.
        if (QChar::category(char32_t{characters[i]}) != QChar::Number_DecimalDigit) {
            return std::nullopt;
        }
        magnitude = magnitude * 10 + QChar::digitValue(char32_t{characters[i]});
        if (magnitude > kLimit) {
            return std::nullopt;
        }
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

}  // namespace platform
