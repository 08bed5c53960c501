#pragma once

#include <functional>
#include <optional>

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include "platform/LogoutInhibitor.h"

namespace platform {

// Holds off logging out through the desktop portal's Inhibit interface
// (org.freedesktop.portal.Inhibit on the session bus), which desktops offer to sandboxed and
// Wayland programs alike: an inhibition is a request object of the portal, made by Inhibit
// with the "logout" flag and the reason, and released by closing that object.
//
// Every call is asynchronous, and the bus is reached at the first inhibition, not before,
// without waiting for it (SessionBus.h). A
// new reason while one is held takes a new inhibition first and then closes the old one, so
// the session is never free between the two; while a call is on its way, only the latest wish
// is sent after it. A portal that answers an Inhibit with an error (none on the bus, or no
// Inhibit) is asked for no other (what it holds is still released); a session with no session
// bus has none.
//
// Once it has inhibited, it also follows the portal's session state (a monitor made with
// CreateMonitor): when the desktop asks whether the session may end (the "query end" state),
// it acknowledges at once (QueryEndResponse) and, while it still holds the inhibition, calls
// `sessionEndQueried` from the event loop, where the application decides whether the session
// may end while the inhibition holds it (InhibitedSessionEnd in Application.h).
class PortalLogoutInhibitor final : public QObject, public LogoutInhibitor {
    Q_OBJECT

  public:
    explicit PortalLogoutInhibitor(std::function<void()> sessionEndQueried);
    ~PortalLogoutInhibitor() override;

    void inhibitLogout(const std::string& reason) override;
    void releaseLogout() override;

  private Q_SLOTS:
    // The portal's signal; QtDBus connects it by signature only.
    void stateChanged(const QDBusObjectPath& session, const QVariantMap& state);

  private:
    // Brings the portal in step with what is wanted, one call at a time.
    void update();
    void close(const QString& requestPath);
    void followSessionState();

    QDBusConnection* bus_ = nullptr;  // null until reached, and in a session without a bus
    bool reachingBus_ = false;
    const std::function<void()> sessionEndQueried_;
    std::optional<QString> wantedReason_;  // none: the session may end freely
    QString heldRequest_;                  // the portal's request object; empty: none held
    QString heldReason_;
    bool callInFlight_ = false;
    bool unavailable_ = false;  // the portal refused: no new inhibition is asked for
    bool following_ = false;
};

}  // namespace platform
