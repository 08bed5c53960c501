#include "platform/qt/DBusNotifier.h"

#include <utility>

#include <QApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include "platform/qt/SessionBus.h"

namespace platform {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kDefaultAction = QStringLiteral("default");

QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QDBusMessage serviceCall(const QString& method) {
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}

// The user is looking at the program: one of its windows is active, on screen and not
// minimised (a toolkit may still name a window active that was just hidden or minimised).
bool programIsActive() {
    const QWidget* const window = QApplication::activeWindow();
    return window != nullptr && window->isVisible() && !window->isMinimized();
}

// What the user is answering: the open modal panel, else the first visible ordinary window.
QWidget* windowToRaise() {
    if (QWidget* panel = QApplication::activeModalWidget()) {
        return panel;
    }
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (window->isVisible() && window->windowType() == Qt::Window) {
            return window;
        }
    }
    return nullptr;
}

}  // namespace

DBusNotifier::DBusNotifier(QString appId) : appId_(std::move(appId)) {}

void DBusNotifier::listen(QDBusConnection& bus) {
    bus_ = &bus;
    // The service's signals go to every client; ids tell ours apart.
    bus.connect(QString(), kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                SLOT(actionInvoked(uint, QString)));
    bus.connect(QString(), kPath, kInterface, QStringLiteral("ActivationToken"), this,
                SLOT(activationToken(uint, QString)));
    bus.connect(QString(), kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                SLOT(notificationClosed(uint, uint)));
}

DBusNotifier::~DBusNotifier() {
    if (!bus_) {
        return;
    }
    for (const auto& [handle, posted] : posted_) {
        if (posted.serverId != 0) {
            close(posted.serverId);
        }
    }
}

Notifier::Handle DBusNotifier::notifyWhileAway(const std::string& title, const std::string& text) {
    if (programIsActive()) {
        return kNone;
    }
    const Handle handle = nextHandle_++;
    posted_[handle] = Posted{};
    reachSessionBus(this, [this, handle, title = fromUtf8(title), text](QDBusConnection* bus) {
        if (!bus) {
            posted_.erase(handle);
            return;
        }
        if (!bus_) {
            listen(*bus);
        }
        post(handle, title, text);
    });
    // A session without a bus is known at once: nothing was posted.
    return posted_.count(handle) != 0 ? handle : kNone;
}

void DBusNotifier::post(Handle handle, const QString& title, const std::string& text) {
    // Withdrawn while the bus was being reached: nothing to post.
    if (const auto it = posted_.find(handle); it != posted_.end() && it->second.withdrawn) {
        posted_.erase(it);
        return;
    }
    // Servers may change (restarted, replaced), so each notification asks afresh whether
    // bodies are markup.
    auto* watcher = new QDBusPendingCallWatcher(
        bus_->asyncCall(serviceCall(QStringLiteral("GetCapabilities"))), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, handle, title, text](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                const QDBusPendingReply<QStringList> reply = *call;
                const auto it = posted_.find(handle);
                if (it == posted_.end()) {
                    return;
                }
                if (reply.isError() || it->second.withdrawn) {
                    posted_.erase(it);
                    return;
                }
                const bool markup = reply.value().contains(QStringLiteral("body-markup"));
                send(handle, title, fromUtf8(notificationBody(text, markup)));
            });
}

void DBusNotifier::send(Handle handle, const QString& title, const QString& body) {
    QDBusMessage notify = serviceCall(QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), appId_);
    // A due reminder waits for an answer in its panel: the notification stays until then,
    // neither expiring nor, where the server keeps notifications in a list, removed by the
    // click that brings the panel back (the panel, answered, withdraws it).
    hints.insert(QStringLiteral("resident"), true);
    constexpr int kNeverExpires = 0;
    notify << QApplication::applicationName() << uint{0} << appId_ << title << body
           << QStringList{kDefaultAction, QApplication::tr("Show")} << hints << kNeverExpires;

    auto* watcher = new QDBusPendingCallWatcher(bus_->asyncCall(notify), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, handle](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                const QDBusPendingReply<uint> reply = *call;
                const auto it = posted_.find(handle);
                if (it == posted_.end()) {
                    return;
                }
                if (reply.isError()) {
                    posted_.erase(it);
                    return;
                }
                if (it->second.withdrawn) {
                    close(reply.value());
                    posted_.erase(it);
                    return;
                }
                it->second.serverId = reply.value();
            });
}

void DBusNotifier::withdraw(Handle handle) {
    const auto it = posted_.find(handle);
    if (it == posted_.end()) {
        return;
    }
    if (it->second.serverId == 0) {
        it->second.withdrawn = true;
        return;
    }
    close(it->second.serverId);
    posted_.erase(it);
}

void DBusNotifier::close(uint serverId) {
    QDBusMessage message = serviceCall(QStringLiteral("CloseNotification"));
    message << serverId;
    bus_->asyncCall(message);
}

bool DBusNotifier::isOurs(uint serverId) const {
    for (const auto& [handle, posted] : posted_) {
        if (posted.serverId == serverId) {
            return true;
        }
    }
    return false;
}

void DBusNotifier::activationToken(uint id, const QString& token) {
    // Sent just before ActionInvoked by servers that support it.
    if (isOurs(id)) {
        activationToken_ = token;
    }
}

void DBusNotifier::actionInvoked(uint id, const QString& actionKey) {
    if (!isOurs(id)) {
        return;
    }
    const QString token = std::exchange(activationToken_, QString());
    if (actionKey != kDefaultAction) {
        return;
    }
    QWidget* const window = windowToRaise();
    if (!window) {
        return;
    }
    QWidget* const owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    if (QGuiApplication::platformName() == QStringLiteral("wayland")) {
        // A Wayland client is not told that its window was minimised, and only the compositor
        // can restore one. The one activation, with the token of the user's click on the
        // notification, goes to the panel's owner: the compositor restores and raises it with
        // its panel above, and gives the focus to the panel, or to the owner, which the panel
        // then takes (see QtPanels.cpp).
        QWidget* const target = owner != nullptr && owner->isVisible() ? owner : window;
        // Qt's Wayland plugin takes the token for its next activation from this variable.
        if (!token.isEmpty()) {
            qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
        }
        target->raise();
        target->activateWindow();
        return;
    }
    // The panel's owner, minimised, is shown again first, so that the panel comes to the front
    // with its window behind it: the window manager is asked to restore the owner (a map
    // request) and to activate it (_NET_ACTIVE_WINDOW). One that hands the activation of a
    // window with a modal panel to the panel, and restores a minimised window only together
    // with its panel (openbox), would leave the owner minimised behind a panel shown on its
    // own: that panel is minimised with its owner first, and activating it below restores
    // both, in that order.
    if (owner && owner->isMinimized()) {
        owner->setWindowState(owner->windowState() & ~Qt::WindowMinimized);
        owner->raise();
        owner->activateWindow();
        if (window != owner && !window->isMinimized()) {
            window->setWindowState(window->windowState() | Qt::WindowMinimized);
        }
    }
    if (window->isMinimized()) {
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    }
    window->show();
    window->raise();
    window->activateWindow();
}

void DBusNotifier::notificationClosed(uint id, uint) {
    // Dismissed by the user or expired: nothing is left to withdraw.
    for (auto it = posted_.begin(); it != posted_.end(); ++it) {
        if (it->second.serverId == id) {
            posted_.erase(it);
            return;
        }
    }
}

}  // namespace platform
