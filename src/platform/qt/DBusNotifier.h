#pragma once

#include <map>

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include "platform/Notifications.h"

namespace platform {

// Desktop notifications through the freedesktop notification service
// (org.freedesktop.Notifications) on the session bus.
//
// The bus is reached at the first notification, not before: a program whose reminders never
// fall due while the user is away never touches it. A session with no session bus has none.
// Nothing waits for the bus (SessionBus.h): a notification asked for while it is still being
// reached is posted once it is.
//
// Every call to the service is asynchronous: posting asks for the server's capabilities (to
// know whether bodies are markup), then sends the notification, and neither waits for an
// answer. A bus with no service, or no bus at all, simply answers with an error later, which
// ends that notification's life quietly. A withdrawal that comes before the server has
// answered with the notification's id closes it as soon as the id arrives.
//
// Activating the notification (its default action) brings the open modal panel, or else the
// program's first visible window, to the front; on Wayland the activation token the server
// hands over lets the compositor accept that.
class DBusNotifier final : public QObject, public Notifier {
    Q_OBJECT

  public:
    explicit DBusNotifier(QString appId);
    ~DBusNotifier() override;

    Handle notifyWhileAway(const std::string& title, const std::string& text) override;
    void withdraw(Handle handle) override;

  private Q_SLOTS:
    // Signals of the service; QtDBus connects them by signature only.
    void actionInvoked(uint id, const QString& actionKey);
    void activationToken(uint id, const QString& token);
    void notificationClosed(uint id, uint reason);

  private:
    struct Posted {
        uint serverId = 0;  // 0 until the server has answered
        bool withdrawn = false;
    };

    // Listens to the service's signals on the bus, once reached.
    void listen(QDBusConnection& bus);
    void post(Handle handle, const QString& title, const std::string& text);
    void send(Handle handle, const QString& title, const QString& body);
    void close(uint serverId);
    // Whether `serverId` is the server's id of a notification of ours.
    bool isOurs(uint serverId) const;

    QDBusConnection* bus_ = nullptr;  // null until reached, and in a session without a bus
    const QString appId_;
    std::map<Handle, Posted> posted_;
    Handle nextHandle_ = 1;
    QString activationToken_;
};

}  // namespace platform
