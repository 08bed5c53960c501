// Alert panels as real QMessageBoxes: the text exactly as given, the three answers, and what
// Escape and the close button do.
#include "platform/qt/QtPanelPresenter.h"

#include <functional>
#include <string>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using platform::AlertPanel;

// The presenter returns only an answer, so the tests find its box among the application's
// top-level widgets. Hidden boxes are skipped, and null tells runPanel's poll to try again at the
// next tick.
QMessageBox* openMessageBox() {
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible()) {
            return box;
        }
    }
    return nullptr;
}

// Matches the accessible name because text() doubles ampersands: the label "Expire & keep" has the
// text "Expire && keep". Gives null when no button matches, so callers assert before clicking.
QAbstractButton* buttonLabelled(QMessageBox& box, const QString& accessibleName) {
    const auto buttons = box.buttons();
    for (QAbstractButton* button : buttons) {
        if (button->accessibleName() == accessibleName) {
            return button;
        }
    }
    return nullptr;
}

// Runs `panel` through the presenter; once the box is on screen, `whileOpen` looks at it and
// answers. If the box is still open after that (a failed check), its first button closes it,
// so a failing test never hangs.
int runPanel(const AlertPanel& panel, std::function<void(QMessageBox&)> whileOpen) {
    QObject context;
    QTimer poll;
    QElapsedTimer waited;
    waited.start();
    // runAlertPanel returns only once the panel is answered, so the looking and clicking must
    // happen from a timer that fires inside the panel's own event loop. The callback may capture
    // locals by reference because they outlive that call.
    QObject::connect(&poll, &QTimer::timeout, &context, [&] {
        QMessageBox* box = openMessageBox();
        if (!box) {
            // Generous: a loaded machine may take long to show it; a pass never waits this.
            if (waited.elapsed() > 30'000) {
                poll.stop();
                ADD_FAILURE() << "no message box appeared";
            }
            return;
        }
        // Stopped before whileOpen runs, because whileOpen may process events itself, as
        // pressEscape does, and another tick would then enter this callback again.
        poll.stop();
        whileOpen(*box);
        // A failed ASSERT inside whileOpen returns only from that function, so control still
        // arrives here with the box open.
        if (box->isVisible() && !box->buttons().isEmpty()) {
            box->buttons().front()->click();
        }
    });
    // Must start before runAlertPanel, which does not return until something answers the box.
    poll.start(5);
    platform::QtPanelPresenter presenter;
    return presenter.runAlertPanel(panel);
}

// The key event goes straight to the box, so the result does not depend on which window has the
// keyboard focus. Pending events are then processed so that the closing takes effect before the
// caller looks.
void pressEscape(QMessageBox& box) {
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&box, &escape);
    QApplication::processEvents();
}

TEST(QtPanelPresenterTest, TheMessageIsShownExactlyAsGiven) {
    // Tags would vanish if the text were taken as rich text, and the percent signs would change if
    // it were used as a format string.
    const QString message = QStringLiteral("<b>50%</b> %s <img src=x>");
    const int answer =
        runPanel({"Chimora Reminder", message.toStdString(), "OK", std::nullopt, std::nullopt},
                 [&](QMessageBox& box) {
                     EXPECT_EQ(box.windowTitle(), QStringLiteral("Chimora Reminder"));
                     EXPECT_EQ(box.text(), message);
                     EXPECT_EQ(box.textFormat(), Qt::PlainText);
                     // Qt's own object name for the label inside a QMessageBox. Checking the label
                     // as well as the box shows that the text reaches the screen unchanged.
                     auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
                     ASSERT_NE(label, nullptr);
                     EXPECT_EQ(label->text(), message);
                     EXPECT_EQ(label->textFormat(), Qt::PlainText);
                     // Must stop here on a mismatch, since front() on an empty list is undefined.
                     ASSERT_EQ(box.buttons().size(), 1);
                     EXPECT_EQ(box.buttons().front()->text(), QStringLiteral("OK"));
                     box.buttons().front()->click();
                 });
    EXPECT_EQ(answer, platform::kAlertDefaultReturn);
}

TEST(QtPanelPresenterTest, EachButtonGivesItsAnswer) {
    const struct {
        const char* click;
        int answer;
    } cases[] = {
        {"Dismiss", platform::kAlertDefaultReturn},
        {"Expire & keep", platform::kAlertAlternateReturn},
        {"Delete", platform::kAlertOtherReturn},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.click);
        // All three panels are identical and only the clicked label differs, so a different answer
        // can come only from the button.
        const int answer = runPanel(
            {"Chimora Reminder", "Tea", "Dismiss", "Expire & keep", "Delete"},
            [&](QMessageBox& box) {
                EXPECT_EQ(box.buttons().size(), 3);
                ASSERT_NE(box.defaultButton(), nullptr);
                EXPECT_EQ(box.defaultButton()->accessibleName(), QStringLiteral("Dismiss"));
                // "&" is shown, not taken as a keyboard mnemonic.
                QAbstractButton* alternate = buttonLabelled(box, "Expire & keep");
                ASSERT_NE(alternate, nullptr);
                EXPECT_EQ(alternate->text(), QStringLiteral("Expire && keep"));
                QAbstractButton* button = buttonLabelled(box, c.click);
                ASSERT_NE(button, nullptr);
                button->click();
            });
        EXPECT_EQ(answer, c.answer);
    }
}

// Escape and the close button give the answer that loses nothing, each panel its own; a panel
// with one button answers with it.
TEST(QtPanelPresenterTest, EscapeOrCloseGiveThePanelsDismissAnswer) {
    // The last panel sets no dismissAnswer and so is checked against the default in AlertPanel.
    const struct {
        const char* name;
        AlertPanel panel;
    } panels[] = {
        {"due panel: OK, the reminder keeps running",
         {"Chimora Reminder", "Tea", "OK", "Expire", "Delete", platform::kAlertDefaultReturn}},
        {"quit panel: No, Chimora keeps running",
         {"Chimora Warning", "Quit?", "Quit", "No", std::nullopt, platform::kAlertAlternateReturn}},
        {"one-button warning: its button",
         {"Chimora Warning", "Give a delay.", "OK", std::nullopt, std::nullopt}},
    };
    const struct {
        const char* name;
        std::function<void(QMessageBox&)> dismiss;
    } gestures[] = {
        {"escape", pressEscape},
        {"close", [](QMessageBox& box) { box.close(); }},
    };
    for (const auto& p : panels) {
        for (const auto& g : gestures) {
            SCOPED_TRACE(std::string(p.name) + ", " + g.name);
            // Recorded before runPanel's fallback click can close the box. Without it a gesture
            // that did nothing could pass: on the one-button panel the fallback click gives the
            // same answer as the expected one.
            bool closed = false;
            const int answer = runPanel(p.panel, [&](QMessageBox& box) {
                g.dismiss(box);
                QApplication::processEvents();
                closed = !box.isVisible();
            });
            EXPECT_TRUE(closed);
            EXPECT_EQ(answer, p.panel.dismissAnswer);
        }
    }
}

// A message of 1 MB, lines of words and one run with no space: the panel and its buttons stay
// within the screen's available area, and the text shown, scrolling, is the whole message.
TEST(QtPanelPresenterTest, AVeryLongMessageScrollsAndLeavesTheButtonsOnTheScreen) {
    QString message;
    // Stops at the first whole line that reaches 524288 characters, so the size may overshoot by
    // part of a line. The run of x then fills up to exactly 1048576.
    for (int line = 0; message.size() < 512 * 1024; ++line) {
        message +=
            QStringLiteral("Line %1: remember to water the plants & <feed> the cat\n").arg(line);
    }
    message += QString(1024 * 1024 - message.size(), QLatin1Char('x'));
    // Holds because the text is all ASCII, where one QString character is one UTF-8 byte.
    ASSERT_EQ(message.toUtf8().size(), 1024 * 1024);

    const int answer = runPanel(
        {"Chimora Reminder", message.toStdString(), "OK", "Expire", "Delete"},
        [&](QMessageBox& box) {
            const QRect available = box.screen()->availableGeometry();
            // frameGeometry includes the title bar and borders, which also have to fit.
            EXPECT_TRUE(available.contains(box.frameGeometry()))
                << "box " << box.frameGeometry().height();
            ASSERT_EQ(box.buttons().size(), 3);
            for (QAbstractButton* button : box.buttons()) {
                // A button's position is relative to its parent, so its corner is mapped to global
                // coordinates before it is compared with the screen area.
                const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
                EXPECT_TRUE(available.contains(onScreen)) << button->accessibleName().toStdString();
            }
            // A message this long is shown in a text view, not only in the label that the short
            // message test inspects.
            auto* view = box.findChild<QPlainTextEdit*>();
            ASSERT_NE(view, nullptr);
            EXPECT_TRUE(view->isVisible());
            EXPECT_TRUE(view->isReadOnly());
            EXPECT_EQ(view->toPlainText(), message);
            // A maximum above zero means the text is taller than the view, so there is something
            // to scroll.
            EXPECT_GT(view->verticalScrollBar()->maximum(), 0);
            QAbstractButton* expire = buttonLabelled(box, "Expire");
            ASSERT_NE(expire, nullptr);
            expire->click();
        });
    EXPECT_EQ(answer, platform::kAlertAlternateReturn);
}

TEST(QtPanelPresenterTest, APanelWithoutButtonsStillHasOneToCloseIt) {
    // With all three labels absent the presenter supplies an "OK" button itself, and clicking it
    // counts as the default answer.
    const int answer =
        runPanel({"Chimora", "Nothing to choose", std::nullopt, std::nullopt, std::nullopt},
                 [](QMessageBox& box) {
                     ASSERT_EQ(box.buttons().size(), 1);
                     EXPECT_EQ(box.buttons().front()->text(), QStringLiteral("OK"));
                     box.buttons().front()->click();
                 });
    EXPECT_EQ(answer, platform::kAlertDefaultReturn);
}

}  // namespace
