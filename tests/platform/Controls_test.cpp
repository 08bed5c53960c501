// The control wrappers on real Qt widgets: code that changes a control sends no action, the
// user's use of it does, with the control as sender.
#include "platform/Controls.h"

#include <chrono>
#include <optional>
#include <vector>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyleHints>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include "support/RealEnvironment.h"

namespace {

using platform::Control;

// Records the sender of every action a control sends.
struct ActionLog {
    platform::ActionHandler handler() {
        return [this](Control* sender) { senders.push_back(sender); };
    }
    std::vector<Control*> senders;
};

void pressKey(QWidget* widget, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// A matrix of two radio cells tagged 0 and 1, plus a button without a tag that is not a cell.
class MatrixTest : public ::testing::Test {
  protected:
    MatrixTest() {
        auto* layout = new QVBoxLayout(&container);
        for (int tag : {0, 1}) {
            auto* radio = new QRadioButton(QStringLiteral("cell %1").arg(tag), &container);
            radio->setProperty("tag", tag);
            layout->addWidget(radio);
            radios.push_back(radio);
        }
        layout->addWidget(new QPushButton(QStringLiteral("not a cell"), &container));
        matrix = std::make_unique<platform::Matrix>(&container);
        matrix->setAction(log.handler());
    }

    QWidget container;
    std::vector<QRadioButton*> radios;
    std::unique_ptr<platform::Matrix> matrix;
    ActionLog log;
};

TEST_F(MatrixTest, CellsAreTheTaggedButtonsFoundByTag) {
    ASSERT_EQ(matrix->cells().size(), 2u);
    ASSERT_NE(matrix->cellWithTag(0), nullptr);
    ASSERT_NE(matrix->cellWithTag(1), nullptr);
    EXPECT_EQ(matrix->cellWithTag(0)->tag(), 0);
    EXPECT_EQ(matrix->cellWithTag(1)->object(), radios[1]);
    EXPECT_EQ(matrix->cellWithTag(2), nullptr);
    EXPECT_EQ(matrix->selectedCell(), nullptr);
}

TEST_F(MatrixTest, SelectCellLeavesOnlyThatCellSelectedAndSendsNoAction) {
    matrix->selectCell(matrix->cellWithTag(0));
    matrix->selectCell(matrix->cellWithTag(1));
    EXPECT_EQ(matrix->selectedCell(), matrix->cellWithTag(1));
    EXPECT_FALSE(radios[0]->isChecked());
    EXPECT_TRUE(radios[1]->isChecked());
    EXPECT_TRUE(log.senders.empty());
}

TEST_F(MatrixTest, CodeSelectsADisabledCellButTheUserCannot) {
    matrix->selectCell(matrix->cellWithTag(1));
    matrix->cellWithTag(0)->setEnabled(false);
    EXPECT_FALSE(matrix->cellWithTag(0)->isEnabled());

    radios[0]->click();  // what the user's click does; ignored on a disabled button
    EXPECT_EQ(matrix->selectedCell(), matrix->cellWithTag(1));
    EXPECT_TRUE(log.senders.empty());

    matrix->selectCell(matrix->cellWithTag(0));
    EXPECT_EQ(matrix->selectedCell(), matrix->cellWithTag(0));
    EXPECT_FALSE(radios[1]->isChecked());
}

TEST_F(MatrixTest, UserClickSelectsTheCellAndSendsTheMatrixAction) {
    matrix->selectCell(matrix->cellWithTag(0));
    radios[1]->click();
    EXPECT_EQ(matrix->selectedCell(), matrix->cellWithTag(1));
    EXPECT_FALSE(radios[0]->isChecked());
    ASSERT_EQ(log.senders.size(), 1u);
    EXPECT_EQ(log.senders[0], matrix.get());

    // A click on the cell that is selected already is sent too, once per click.
    radios[1]->click();
    EXPECT_EQ(log.senders.size(), 2u);
    QApplication::processEvents();
    radios[1]->click();
    radios[0]->click();
    EXPECT_EQ(log.senders.size(), 4u);
}

// A screen reader picks a radio cell through its "toggle" action, which checks the button
// without clicking it: that is the user's choice too.
TEST_F(MatrixTest, AnAssistiveToggleSendsTheMatrixActionOnce) {
    matrix->selectCell(matrix->cellWithTag(0));
    QAccessibleInterface* cell = QAccessible::queryAccessibleInterface(radios[1]);
    ASSERT_NE(cell, nullptr);
    ASSERT_NE(cell->actionInterface(), nullptr);
    cell->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(matrix->selectedCell(), matrix->cellWithTag(1));
    ASSERT_EQ(log.senders.size(), 1u);
    EXPECT_EQ(log.senders[0], matrix.get());
}

TEST_F(MatrixTest, RefusingFirstResponderKeepsCellsOutOfFocusButClickable) {
    const Qt::FocusPolicy before = radios[0]->focusPolicy();
    ASSERT_NE(before, Qt::NoFocus);
    matrix->setRefusesFirstResponder(true);
    for (QRadioButton* radio : radios) {
        EXPECT_EQ(radio->focusPolicy(), Qt::NoFocus);
    }
    radios[1]->click();
    EXPECT_EQ(log.senders.size(), 1u);

    matrix->setRefusesFirstResponder(false);
    EXPECT_EQ(radios[0]->focusPolicy(), before);
}

TEST(SliderTest, SetIntValueSendsNoActionTheUserMovingItDoes) {
    QSlider widget(Qt::Horizontal);
    widget.setRange(0, 23);
    platform::Slider slider(&widget);
    ActionLog log;
    slider.setAction(log.handler());

    slider.setIntValue(5);
    EXPECT_EQ(slider.intValue(), 5);
    EXPECT_TRUE(log.senders.empty());

    // Keyboard and mouse moves of the slider come down to its actions.
    widget.triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(slider.intValue(), 6);
    ASSERT_EQ(log.senders.size(), 1u);
    EXPECT_EQ(log.senders[0], &slider);
}

TEST(TextFieldTest, IntValueIsTheNumberTheTextSpells) {
    const struct {
        const char* text;
        std::optional<int> value;
    } cases[] = {
        {" 12 ", 12},
        {"-7", -7},
        {"\xEF\xBC\x91\xEF\xBC\x92", 12},  // full-width
        {"\xD9\xA3", 3},                   // Arabic-Indic
        {" 12abc", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"99999999999", std::nullopt},
    };
    QLineEdit edit;
    platform::TextField field(&edit);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        field.setStringValue(c.text);
        EXPECT_EQ(field.intValue(), c.value);
    }
}

TEST(TextFieldTest, StringValueRoundTripsUtf8AndLabelsShowMarkupLiterally) {
    QLineEdit edit;
    platform::TextField editable(&edit);
    editable.setStringValue("Zürich ✓");
    EXPECT_EQ(editable.stringValue(), "Zürich ✓");

    QLabel label;
    platform::TextField display(&label);
    display.setStringValue("<b>bold</b>");
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    EXPECT_EQ(label.text(), QStringLiteral("<b>bold</b>"));
    EXPECT_EQ(display.stringValue(), "<b>bold</b>");
}

// Remembers every end-of-editing notice.
struct EndEditingLog final : platform::TextDelegate {
    void textDidEndEditing(const platform::Notification& notification) override {
        const auto editor = notification.userInfo.find("NSFieldEditor");
        editors.push_back(editor == notification.userInfo.end() ? nullptr : editor->second);
    }
    std::vector<Control*> editors;
};

TEST(TextFieldTest, ReturnTellsTheDelegateWithTheFieldAsEditorAndSendsTheAction) {
    QLineEdit edit;
    platform::TextField field(&edit);
    EndEditingLog delegate;
    ActionLog log;
    field.setDelegate(&delegate);
    field.setAction(log.handler());

    field.setStringValue("12");
    EXPECT_TRUE(delegate.editors.empty());

    pressKey(&edit, Qt::Key_Return);
    ASSERT_EQ(delegate.editors.size(), 1u);
    EXPECT_EQ(delegate.editors[0], &field);
    ASSERT_EQ(log.senders.size(), 1u);
    EXPECT_EQ(log.senders[0], &field);
}

// A field and a second one to move the focus to, in an active window.
class TextFieldFocusTest : public ::testing::Test {
  protected:
    TextFieldFocusTest() : edit(new QLineEdit(&window)), other(new QLineEdit(&window)) {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(edit);
        layout->addWidget(other);
        field.setDelegate(&delegate);
    }
    void SetUp() override {
        window.show();
        window.activateWindow();
        QApplication::processEvents();
        ASSERT_TRUE(window.isActiveWindow());
    }
    void type(const QString& text) {
        QKeyEvent typed(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, text);
        QApplication::sendEvent(edit, &typed);
    }

    QWidget window;
    QLineEdit* const edit;
    QLineEdit* const other;
    platform::TextField field{edit};
    EndEditingLog delegate;
};

// Tabbing through a field, or a field's text set by code, is no edit: the delegate (which
// beeps for every end of editing) hears nothing until the user types.
TEST_F(TextFieldFocusTest, FocusPassingThroughAnUntouchedFieldTellsTheDelegateNothing) {
    edit->setFocus();
    field.setStringValue("05");
    other->setFocus();
    edit->setFocus();
    other->setFocus();
    EXPECT_TRUE(delegate.editors.empty());

    edit->setFocus();
    type(QStringLiteral("7"));
    other->setFocus();
    edit->setFocus();
    other->setFocus();
    EXPECT_EQ(delegate.editors.size(), 1u);
}

TEST_F(TextFieldFocusTest, FocusLeavingAnEditedFieldTellsTheDelegate) {
    edit->setFocus();
    type(QStringLiteral("7"));
    other->setFocus();
    ASSERT_EQ(delegate.editors.size(), 1u);
    EXPECT_EQ(delegate.editors[0], &field);
    EXPECT_EQ(field.stringValue(), "7");
}

// Counts the events of one type that reach a widget.
struct EventCounter final : QObject {
    explicit EventCounter(QEvent::Type type) : type(type) {}
    bool eventFilter(QObject*, QEvent* event) override {
        count += event->type() == type ? 1 : 0;
        return false;
    }
    const QEvent::Type type;
    int count = 0;
};

// Runs the event loop for `milliseconds`, or until `done` says so; whether `done` said so.
template <typename Done>
bool runEventLoop(int milliseconds, Done done) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) {
        if (done()) {
            return true;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return done();
}

TEST_F(TextFieldFocusTest, TheCaretStopsBlinkingAWhileAfterTheLastInputAndBlinksAgainOnIt) {
    QStyleHints* hints = QGuiApplication::styleHints();
    const int desktopPeriod = hints->cursorFlashTime();
    hints->setCursorFlashTime(100);
    platform::TextField::setCaretBlinkTimeout(std::chrono::milliseconds(1000));
    EventCounter paints(QEvent::Paint);
    edit->installEventFilter(&paints);
    constexpr int kPatienceMs = 30'000;
    // Counts from here on only what the field paints by itself: the repaints that the last
    // input or change asked for are done first.
    const auto startCounting = [&] {
        QApplication::sendPostedEvents();
        QApplication::processEvents();
        paints.count = 0;
    };
    // Two repaints with no input between them: the caret blinks. Waits for them for as long as
    // it takes, or until the blinking stops.
    const auto blinks = [&] {
        startCounting();
        runEventLoop(kPatienceMs,
                     [&] { return paints.count >= 2 || hints->cursorFlashTime() == 0; });
        return paints.count;
    };

    edit->setFocus();
    type(QStringLiteral("7"));
    EXPECT_GE(blinks(), 2) << "the caret blinks while the user types";
    EXPECT_TRUE(runEventLoop(kPatienceMs, [hints] { return hints->cursorFlashTime() == 0; }));
    startCounting();
    runEventLoop(300, [] { return false; });
    EXPECT_EQ(paints.count, 0) << "the caret stopped blinking";

    type(QStringLiteral("8"));
    EXPECT_EQ(hints->cursorFlashTime(), 100);
    EXPECT_GE(blinks(), 2) << "input makes the caret blink again";

    edit->removeEventFilter(&paints);
    platform::TextField::setCaretBlinkTimeout(std::chrono::seconds(10));
    hints->setCursorFlashTime(desktopPeriod);
}

// A label that code writes (a clock ticking every second) keeps its size while its texts fit,
// so a new text repaints the label and lays out nothing; a text that does not fit grows it.
TEST(TextFieldTest, ALabelKeepsItsSizeForATextThatFitsAndGrowsForOneThatDoesNot) {
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* label = new QLabel(QStringLiteral("--:--:--"), &window);
    QFont font(QStringLiteral("Monospace"), 26);
    font.setBold(true);
    label->setFont(font);
    layout->addStretch();
    layout->addWidget(label);
    layout->addStretch();
    platform::TextField clock(label);
    window.show();
    clock.setStringValue("09:05:03");
    QApplication::processEvents();
    const QSize kept = label->size();
    EXPECT_GE(kept.width(), label->sizeHint().width());

    EventCounter layouts(QEvent::LayoutRequest);
    window.installEventFilter(&layouts);
    EventCounter windowPaints(QEvent::Paint);
    window.installEventFilter(&windowPaints);
    EventCounter labelPaints(QEvent::Paint);
    label->installEventFilter(&labelPaints);
    for (const char* time : {"09:05:04", "11:11:11", "00:00:00", "23:59:59", "9:5:3"}) {
        clock.setStringValue(time);
        QApplication::processEvents();
        EXPECT_GE(label->width(), label->sizeHint().width()) << time << " is cut";
    }
    EXPECT_EQ(layouts.count, 0);
    EXPECT_EQ(windowPaints.count, 0) << "what lies behind the label is painted again";
    EXPECT_GE(labelPaints.count, 5);
    EXPECT_EQ(label->size(), kept);
    EXPECT_EQ(clock.stringValue(), "9:5:3");

    clock.setStringValue("a much longer text than a time");
    QApplication::processEvents();
    EXPECT_GE(label->width(), label->sizeHint().width()) << "the text is cut";
    EXPECT_GE(label->height(), kept.height());
    window.removeEventFilter(&layouts);
    window.removeEventFilter(&windowPaints);
    label->removeEventFilter(&labelPaints);
}

TEST(TextFieldTest, SelectTextSelectsEverythingAndTakesTheFocus) {
    QWidget window;
    auto* edit = new QLineEdit(&window);
    new QLineEdit(&window);
    platform::TextField field(edit);
    field.setStringValue("42");
    field.selectText();
    EXPECT_EQ(edit->selectedText(), QStringLiteral("42"));
    EXPECT_EQ(window.focusWidget(), edit);
}

TEST(ButtonTest, ClickSendsTheActionUnlessDisabled) {
    QPushButton widget(QStringLiteral("Add"));
    platform::Button button(&widget);
    ActionLog log;
    button.setAction(log.handler());

    widget.click();
    ASSERT_EQ(log.senders.size(), 1u);
    EXPECT_EQ(log.senders[0], &button);

    button.setEnabled(false);
    EXPECT_FALSE(widget.isEnabled());
    widget.click();
    EXPECT_EQ(log.senders.size(), 1u);

    button.setRefusesFirstResponder(true);
    EXPECT_EQ(widget.focusPolicy(), Qt::NoFocus);
}

TEST(MenuItemTest, TriggeringSendsTheActionAndEnablingHolds) {
    QAction action(QStringLiteral("Delete"));
    platform::MenuItem item(&action);
    ActionLog log;
    item.setAction(log.handler());

    action.trigger();
    ASSERT_EQ(log.senders.size(), 1u);
    EXPECT_EQ(log.senders[0], &item);

    item.setEnabled(false);
    EXPECT_FALSE(action.isEnabled());
    EXPECT_FALSE(item.isEnabled());
    item.setEnabled(true);
    EXPECT_TRUE(action.isEnabled());
}

}  // namespace

// Offers a key press to the application's shortcuts as a key from the keyboard is offered
// (QtTest presses keys through it too); true when a shortcut took it.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* receiver, ulong timestamp, int key,
                                               Qt::KeyboardModifiers modifiers, const QString& text,
                                               bool autoRepeat, ushort count);

namespace {

// A key held down, as the keyboard delivers it: the press, then a repeat now and then until it
// is let go. Wayland, and X when Qt sees it coming, marks each repeat as one; otherwise an X
// repeat is only a release and a press at the same instant.
class HeldKeyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(edit);
        layout->addWidget(addButton);
        addShortcut.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
        window.addAction(&addShortcut);
        window.show();
        window.activateWindow();
        QApplication::processEvents();
        ASSERT_TRUE(window.isActiveWindow());
        edit->setFocus();
        ASSERT_TRUE(edit->hasFocus());
    }
    void press(ulong time, int key, Qt::KeyboardModifiers modifiers, bool marked) {
        if (qt_sendShortcutOverrideEvent(edit, time, key, modifiers, {}, marked, 1)) {
            return;
        }
        QKeyEvent event(QEvent::KeyPress, key, modifiers, {}, marked);
        event.setTimestamp(time);
        QApplication::sendEvent(edit, &event);
    }
    void release(ulong time, int key, Qt::KeyboardModifiers modifiers, bool marked) {
        QKeyEvent event(QEvent::KeyRelease, key, modifiers, {}, marked);
        event.setTimestamp(time);
        QApplication::sendEvent(edit, &event);
    }
    // Held from `time` for a second, repeating every 40 ms from 500 ms on.
    void hold(ulong time, int key, Qt::KeyboardModifiers modifiers, bool marked) {
        press(time, key, modifiers, false);
        for (ulong repeat = time + 500; repeat < time + 1000; repeat += 40) {
            release(repeat, key, modifiers, marked);
            press(repeat, key, modifiers, marked);
        }
        release(time + 1000, key, modifiers, false);
    }

    QWidget window;
    QLineEdit* const edit = new QLineEdit(&window);
    QPushButton* const addButton = new QPushButton(QStringLiteral("&Add"), &window);
    QAction addShortcut{QStringLiteral("Add")};
    platform::MenuItem item{&addShortcut};
    platform::Button button{addButton};
};

TEST_F(HeldKeyTest, AHeldShortcutOrMnemonicActsOnceAndEachNewPressAgain) {
    ActionLog log;
    item.setAction(log.handler());
    button.setAction(log.handler());
    for (const bool marked : {true, false}) {
        SCOPED_TRACE(marked ? "repeats marked" : "repeats unmarked");
        const ulong start = marked ? 10'000 : 20'000;
        log.senders.clear();
        hold(start, Qt::Key_N, Qt::ControlModifier, marked);
        hold(start + 2000, Qt::Key_N, Qt::ControlModifier, marked);
        ASSERT_EQ(log.senders.size(), 2u) << "each press of Ctrl+N, held or not, is one Add";
        EXPECT_EQ(log.senders[0], &item);

        log.senders.clear();
        hold(start + 4000, Qt::Key_A, Qt::AltModifier, marked);
        // The mnemonic's click comes a moment after the press, once the button is drawn down.
        QElapsedTimer waited;
        waited.start();
        while (log.senders.empty() && waited.elapsed() < 10'000) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        // Time enough for any further click.
        waited.restart();
        while (waited.elapsed() < 300) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        ASSERT_EQ(log.senders.size(), 1u) << "a held Alt+A is one click";
        EXPECT_EQ(log.senders[0], &button);
    }
}

TEST(ControlTest, AWrapperGoneBeforeItsWidgetSendsNothing) {
    QPushButton widget(QStringLiteral("Add"));
    ActionLog log;
    {
        platform::Button button(&widget);
        button.setAction(log.handler());
    }
    widget.click();
    EXPECT_TRUE(log.senders.empty());
}

TEST(WindowTest, MakeKeyAndOrderFrontShowsTheWindow) {
    QWidget widget;
    platform::Window window(&widget);
    EXPECT_EQ(window.widget(), &widget);
    window.makeKeyAndOrderFront();
    EXPECT_TRUE(widget.isVisible());
    widget.showMinimized();
    window.makeKeyAndOrderFront();
    EXPECT_FALSE(widget.isMinimized());
}

// Counts the paint events a widget receives.
class PaintCounter final : public QObject {
  public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

TEST(WindowTest, AfterFirstFrameRunsOnceTheFirstFrameIsPaintedAndOnlyOnce) {
    QWidget widget;
    widget.resize(200, 100);
    PaintCounter counter;
    widget.installEventFilter(&counter);
    platform::Window window(&widget);
    std::vector<int> paintsSeen;  // paints counted when the action ran, once per run
    window.makeKeyAndOrderFront();
    window.afterFirstFrame([&] { paintsSeen.push_back(counter.paints); });
    EXPECT_TRUE(paintsSeen.empty()) << "ran before the event loop painted the window";

    testing_support::runEventLoopUntil([&] { return !paintsSeen.empty(); }, 10000);
    ASSERT_EQ(paintsSeen.size(), 1U);
    EXPECT_GE(paintsSeen[0], 1);
    widget.repaint();
    testing_support::runEventLoopUntil([] { return false; }, 100);
    EXPECT_EQ(paintsSeen.size(), 1U) << "ran again at a later frame";
}

}  // namespace
