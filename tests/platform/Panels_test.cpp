// Alert panels as real QMessageBoxes: the text exactly as given, the three answers, and what
// Escape and the close button do.
#include "platform/qt/QtPanels.h"

#include <functional>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using platform::AlertPanel;

QMessageBox* openMessageBox() {
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible()) {
            return box;
        }
    }
    return nullptr;
}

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
    QObject::connect(&poll, &QTimer::timeout, &context, [&] {
        QMessageBox* box = openMessageBox();
        if (!box) {
            if (waited.elapsed() > 5000) {
                poll.stop();
                ADD_FAILURE() << "no message box appeared";
            }
            return;
        }
        poll.stop();
        whileOpen(*box);
        if (box->isVisible() && !box->buttons().isEmpty()) {
            box->buttons().front()->click();
        }
    });
    poll.start(5);
    platform::QtPanelPresenter presenter;
    return presenter.runAlertPanel(panel);
}

void pressEscape(QMessageBox& box) {
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&box, &escape);
    QApplication::processEvents();
}

TEST(QtPanelPresenterTest, TheMessageIsShownExactlyAsGiven) {
    const QString message = QStringLiteral("<b>50%</b> %s <img src=x>");
    const int answer =
        runPanel({"Chimora Reminder", message.toStdString(), "OK", std::nullopt, std::nullopt},
                 [&](QMessageBox& box) {
                     EXPECT_EQ(box.windowTitle(), QStringLiteral("Chimora Reminder"));
                     EXPECT_EQ(box.text(), message);
                     EXPECT_EQ(box.textFormat(), Qt::PlainText);
                     auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
                     ASSERT_NE(label, nullptr);
                     EXPECT_EQ(label->text(), message);
                     EXPECT_EQ(label->textFormat(), Qt::PlainText);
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

TEST(QtPanelPresenterTest, EscapeAndCloseDoNothingWhenTheUserMustChoose) {
    const int answer =
        runPanel({"Chimora Warning", "Quit?", "Yes", "No", std::nullopt}, [](QMessageBox& box) {
            pressEscape(box);
            EXPECT_TRUE(box.isVisible());
            box.close();
            QApplication::processEvents();
            EXPECT_TRUE(box.isVisible());
            QAbstractButton* no = buttonLabelled(box, "No");
            ASSERT_NE(no, nullptr);
            no->click();
        });
    EXPECT_EQ(answer, platform::kAlertAlternateReturn);
}

TEST(QtPanelPresenterTest, EscapeOrCloseAnswerTheOnlyButton) {
    const struct {
        const char* name;
        std::function<void(QMessageBox&)> dismiss;
    } cases[] = {
        {"escape", pressEscape},
        {"close", [](QMessageBox& box) { box.close(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool closed = false;
        const int answer =
            runPanel({"Chimora Warning", "Give a delay.", "OK", std::nullopt, std::nullopt},
                     [&](QMessageBox& box) {
                         c.dismiss(box);
                         closed = !box.isVisible();
                     });
        EXPECT_TRUE(closed);
        EXPECT_EQ(answer, platform::kAlertDefaultReturn);
    }
}

TEST(QtPanelPresenterTest, APanelWithoutButtonsStillHasOneToCloseIt) {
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
