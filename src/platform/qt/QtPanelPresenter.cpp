#include "platform/qt/QtPanelPresenter.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtGlobal>

#include <qpa/qplatformwindow.h>

#include "platform/qt/WaylandTitleBars.h"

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

// A message up to this many characters may be shown in the box's own label, if it fits; a
// longer one always goes to the scrolling view, which lays out only what is on screen.
constexpr qsizetype kLongestLabelMessage = 2000;

// Whether `text`, wrapped at word boundaries, fits the label within half the screen's
// available height and no wider than the box's usual width.
bool fitsInLabel(const QLabel& label, const QString& text, const QRect& available) {
    if (text.size() > kLongestLabelMessage) {
        return false;
    }
    const int width = std::min(available.width() / 2, 500);
    const QRect needed = label.fontMetrics().boundingRect(QRect(0, 0, width, available.height()),
                                                          Qt::TextWordWrap, text);
    return needed.width() <= width && needed.height() <= available.height() / 2;
}

// Past this many characters without white space a text is no longer wrapped at words.
constexpr qsizetype kLongestWord = 1000;

qsizetype longestRunWithoutSpace(const QString& text) {
    qsizetype longest = 0;
    qsizetype run = 0;
    for (const QChar c : text) {
        run = c.isSpace() ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    return longest;
}

// Puts the message into the box. One that fits goes into the box's label; a longer one into
// a read-only plain-text view in the label's place, wrapped anywhere if need be, at most half
// the screen's available height and scrolling inside it, so the buttons stay on the screen and
// the whole text can still be read.
void showInFull(QMessageBox& box, const QString& message, const QRect& available) {
    auto* const label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (label == nullptr || fitsInLabel(*label, message, available)) {
        // The label is what a screen reader reads of the box: the message once, not also as
        // the box's description.
        box.setText(message);
        return;
    }
    auto* const view = new QPlainTextEdit(&box);
    view->setObjectName(QStringLiteral("panel_message"));
    view->setAccessibleName(QCoreApplication::translate("Panels", "Message"));
    view->setReadOnly(true);
    view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Words wrap at their boundaries; a long run without one would make the layout look for
    // one again on every line, which takes seconds, so such a text wraps anywhere.
    view->setWordWrapMode(longestRunWithoutSpace(message) > kLongestWord
                              ? QTextOption::WrapAnywhere
                              : QTextOption::WrapAtWordBoundaryOrAnywhere);
    view->setPlainText(message);
    view->setMinimumSize(std::min(available.width() * 3 / 5, 640), available.height() / 2);
    view->setMaximumHeight(available.height() / 2);
    // The layout hands back the label's old item, which is the caller's to delete.
    delete box.layout()->replaceWidget(label, view);
    label->hide();
}

// Gives the focus to the panel while its owner has it: one request to be activated. Qt's Wayland
// plugin before 6.5 asks for no token when the program has had no input event of its own (the
// user clicked the desktop's title bar or notification), and then sends nothing. A compositor
// focuses a window it maps for the program that has the focus, so there the panel's surface is
// mapped again instead, the widget staying shown and its modal loop running.
void handFocusTo(QWidget& panel) {
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
    QWindow* const window = panel.windowHandle();
    if (QPlatformWindow* const platformWindow = window ? window->handle() : nullptr;
        platformWindow && QGuiApplication::platformName() == QLatin1String("wayland")) {
        platformWindow->setVisible(false);
        platformWindow->setVisible(true);
        return;
    }
#endif
    panel.activateWindow();
}

// Whether the owner is mapped afresh before its panel opens while the program is not in front.
// GNOME's mutter accepts no activation token the program makes itself outside a click of its
// own (it names them with time 0 and only marks the window as wanting attention, which GNOME
// Shell announces as "is ready"), and activating the panel raises only the panel. What mutter
// does raise is a window newly mapped: it comes to the front with the focus, and a dialog
// mapped after it over it. So on mutter (which alone offers gtk_shell1), with a Qt that names
// the panel the owner's modal dialog (xdg_wm_dialog_v1, from Qt 6.8), the owner is mapped again
// first. Asked of the compositor once.
bool remapOwnerToRaiseIt() {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    static const bool remap = [] {
        if (QGuiApplication::platformName() != QLatin1String("wayland")) {
            return false;
        }
        auto* const native = qGuiApp->nativeInterface<QNativeInterface::QWaylandApplication>();
        const std::optional<std::vector<std::string>> globals =
            native ? advertisedWaylandGlobals(native->display()) : std::nullopt;
        const auto offers = [&globals](const char* name) {
            return std::find(globals->begin(), globals->end(), name) != globals->end();
        };
        return globals && offers("gtk_shell1") && offers("xdg_wm_dialog_v1");
    }();
    return remap;
#else
    return false;
#endif
}

// Maps the window's surface again, the widget staying shown, without the activation request Qt
// makes for a window it shows: the panel opening next makes the one request of this raise.
void remap(QWidget& window) {
    QWindow* const handle = window.windowHandle();
    QPlatformWindow* const platformWindow = handle ? handle->handle() : nullptr;
    if (platformWindow == nullptr) {
        return;
    }
    handle->setProperty("_q_showWithoutActivating", true);
    platformWindow->setVisible(false);
    platformWindow->setVisible(true);
    handle->setProperty("_q_showWithoutActivating", QVariant());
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
    box->setIcon(QMessageBox::NoIcon);
    if (const QIcon icon = QApplication::windowIcon(); !icon.isNull()) {
        box->setIconPixmap(icon.pixmap(48, 48));
    }
    box->setAccessibleName(fromUtf8(panel.title));

    struct Choice {
        QAbstractButton* button;
        int answer;
    };
    std::vector<Choice> choices;
    // Roles: the default button accepts; the others take the action role. Escape and the close
    // button are tied to one button below, whatever its role.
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

    // Escape and the close button press the button of the dismiss answer, or the first button
    // when the panel shows none with that answer.
    QAbstractButton* dismissButton = choices.front().button;
    for (const Choice& choice : choices) {
        if (choice.answer == panel.dismissAnswer) {
            dismissButton = choice.button;
        }
    }
    box->setEscapeButton(dismissButton);
    const auto answerOf = [&choices](const QAbstractButton* b) {
        for (const Choice& choice : choices) {
            if (choice.button == b) {
                return choice.answer;
            }
        }
        return kAlertDefaultReturn;
    };
    int answer = answerOf(dismissButton);
    QObject::connect(box, &QMessageBox::buttonClicked, box,
                     [&answer, &answerOf](QAbstractButton* b) { answer = answerOf(b); });

    const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    showInFull(*box, fromUtf8(panel.message),
               screen ? screen->availableGeometry() : QRect(0, 0, 800, 600));

    const bool wayland = QGuiApplication::platformName() == QLatin1String("wayland");
    // Mutter brings the owner up by mapping it again, and the panel over it takes the focus as
    // it opens; the panel's own request as Qt shows it is the one of this raise.
    const bool ownerRemapped =
        !programWasActive && owner != nullptr && owner->isVisible() && remapOwnerToRaiseIt();
    if (ownerRemapped) {
        remap(*owner);
    } else if (!programWasActive) {
        // Runs once the box is on screen, inside its modal loop. The panel alone asks to be
        // brought to the front, once: its owner asking as well would be announced by the
        // desktop as a second message ("is ready") beside the reminder's own notification.
        QTimer::singleShot(0, box, [box, wayland] {
            if (box->isActiveWindow()) {
                return;  // the desktop gave it the focus as it opened
            }
            // Wayland has no urgency hint: one activation request, with one token, raises the
            // panel where the compositor allows it and marks it as wanting attention where not.
            if (wayland) {
                box->activateWindow();
            } else {
                QApplication::alert(box);
            }
        });
    }
    // A compositor that does not know the panel is modal (Wayland without xdg-dialog) gives the
    // focus to its owner when the owner is restored or raised. The panel blocks every key to
    // the owner, so the focus goes on to the panel, as a desktop does for a modal dialog.
    if (owner) {
        QObject::connect(
            qApp, &QGuiApplication::focusWindowChanged, box, [box, owner](QWindow* focused) {
                if (focused != nullptr && focused == owner->windowHandle() && box->isVisible()) {
                    handFocusTo(*box);
                }
            });
    }
    box->exec();
    return answer;
}

}  // namespace platform
