#include "platform/qt/QtPanels.h"

#include <vector>

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <QWidget>

namespace platform {

namespace {

QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A button label is shown as given: "&" is a character, not a keyboard mnemonic.
QString literalLabel(const QString& label) {
    QString escaped = label;
    escaped.replace(QLatin1Char('&'), QLatin1String("&&"));
    return escaped;
}

// The window the panel belongs to: the active one, else the first visible ordinary window.
QWidget* ownerWindow() {
    if (QWidget* active = QApplication::activeWindow()) {
        return active;
    }
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        const Qt::WindowType type = window->windowType();
        if (window->isVisible() && (type == Qt::Window || type == Qt::Dialog)) {
            return window;
        }
    }
    return nullptr;
}

}  // namespace

int QtPanelPresenter::runAlertPanel(const AlertPanel& panel) {
    const bool programWasActive = QApplication::activeWindow() != nullptr;
    QWidget* const owner = ownerWindow();

    // The box deletes itself when exec() ends, which also covers its owner window going away
    // while it is open.
    auto* box = new QMessageBox(owner);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->setWindowTitle(fromUtf8(panel.title));
    box->setTextFormat(Qt::PlainText);
    box->setText(fromUtf8(panel.message));
    box->setIcon(QMessageBox::NoIcon);
    if (const QIcon icon = QApplication::windowIcon(); !icon.isNull()) {
        box->setIconPixmap(icon.pixmap(48, 48));
    }
    box->setAccessibleName(fromUtf8(panel.title));
    box->setAccessibleDescription(fromUtf8(panel.message));

    struct Choice {
        QAbstractButton* button;
        int answer;
    };
    std::vector<Choice> choices;
    // Roles: the default button accepts; the others take the action role, which QMessageBox
    // never picks as the Escape button, so with more than one button Escape and the close
    // button do nothing.
    const auto add = [&](const std::optional<std::string>& label, QMessageBox::ButtonRole role,
                         int answer) -> QPushButton* {
        if (!label) {
            return nullptr;
        }
        const QString text = fromUtf8(*label);
        QPushButton* button = box->addButton(literalLabel(text), role);
        button->setAccessibleName(text);
        choices.push_back({button, answer});
        return button;
    };
    const bool noButtons = !panel.defaultButton && !panel.alternateButton && !panel.otherButton;
    QPushButton* defaultButton =
        add(noButtons ? std::optional<std::string>("OK") : panel.defaultButton,
            QMessageBox::AcceptRole, kAlertDefaultReturn);
    add(panel.alternateButton, QMessageBox::ActionRole, kAlertAlternateReturn);
    add(panel.otherButton, QMessageBox::ActionRole, kAlertOtherReturn);
    if (defaultButton) {
        box->setDefaultButton(defaultButton);
    }

    // A box closed by its close button when it has a single button answers as that button.
    int answer = choices.size() == 1 ? choices.front().answer : kAlertDefaultReturn;
    QObject::connect(box, &QMessageBox::buttonClicked, box,
                     [&answer, &choices](QAbstractButton* b) {
                         for (const Choice& choice : choices) {
                             if (choice.button == b) {
                                 answer = choice.answer;
                             }
                         }
                     });

    if (!programWasActive) {
        // Runs once the box is on screen, inside its modal loop.
        QTimer::singleShot(0, box, [box, owner] {
            QApplication::alert(box);
            if (owner) {
                QApplication::alert(owner);
            }
            // Wayland has no urgency hint; a request to be activated goes through the
            // compositor's activation protocol, which raises the panel or marks it as
            // wanting attention.
            if (QGuiApplication::platformName() == QLatin1String("wayland")) {
                box->activateWindow();
            }
        });
    }
    box->exec();
    return answer;
}

}  // namespace platform
