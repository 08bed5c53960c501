#include "platform/qt/PortalLogoutInhibitor.h"

#include <utility>

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QTimer>

#include "platform/qt/SessionBus.h"

namespace platform {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInhibit = QStringLiteral("org.freedesktop.portal.Inhibit");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");

// The Inhibit flag for logging out (1 logout, 2 user switch, 4 suspend, 8 idle).
constexpr uint kLogoutFlag = 1;
// The portal's session states: 1 running, 2 query end, 3 ending.
constexpr uint kQueryEnd = 2;

QDBusMessage inhibitCall(const QString& method) {
    return QDBusMessage::createMethodCall(kService, kPath, kInhibit, method);
}

}  // namespace

PortalLogoutInhibitor::PortalLogoutInhibitor(std::function<void()> sessionEndQueried)
    : sessionEndQueried_(std::move(sessionEndQueried)) {}

PortalLogoutInhibitor::~PortalLogoutInhibitor() {
    // The portal also drops the inhibitions of a program that leaves the bus.
    if (!heldRequest_.isEmpty()) {
        close(heldRequest_);
    }
}

void PortalLogoutInhibitor::inhibitLogout(const std::string& reason) {
    wantedReason_ = QString::fromStdString(reason);
    update();
}

void PortalLogoutInhibitor::releaseLogout() {
    wantedReason_.reset();
    update();
}

void PortalLogoutInhibitor::update() {
    if (callInFlight_) {
        return;
    }
    if (!wantedReason_) {
        if (!heldRequest_.isEmpty()) {
            close(std::exchange(heldRequest_, QString()));
            heldReason_.clear();
        }
        return;
    }
    if ((!heldRequest_.isEmpty() && heldReason_ == *wantedReason_) || unavailable_) {
        return;
    }
    if (!bus_) {
        if (!std::exchange(reachingBus_, true)) {
            reachSessionBus(this, [this](QDBusConnection* bus) {
                bus_ = bus;
                unavailable_ = bus == nullptr;
                update();
            });
        }
        return;
    }
    followSessionState();

    QDBusMessage inhibit = inhibitCall(QStringLiteral("Inhibit"));
    const QString reason = *wantedReason_;
    inhibit << QString() << kLogoutFlag << QVariantMap{{QStringLiteral("reason"), reason}};
    callInFlight_ = true;
    auto* watcher = new QDBusPendingCallWatcher(bus_->asyncCall(inhibit), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, reason](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                callInFlight_ = false;
                const QDBusPendingReply<QDBusObjectPath> reply = *call;
                if (reply.isError()) {
                    // An inhibition already held stays, with its reason, until released.
                    unavailable_ = true;
                    update();
                    return;
                }
                // The new inhibition holds: the one it replaces can go.
                if (!heldRequest_.isEmpty()) {
                    close(heldRequest_);
                }
                heldRequest_ = reply.value().path();
                heldReason_ = reason;
                update();
            });
}

void PortalLogoutInhibitor::close(const QString& requestPath) {
    if (!bus_) {
        return;
    }
    bus_->asyncCall(
        QDBusMessage::createMethodCall(kService, requestPath, kRequest, QStringLiteral("Close")));
}

void PortalLogoutInhibitor::followSessionState() {
    if (following_) {
        return;
    }
    following_ = true;
    // By path and interface, not by the portal's name (SessionBus.h): only the portal sends it.
    bus_->connect(QString(), kPath, kInhibit, QStringLiteral("StateChanged"), this,
                  SLOT(stateChanged(QDBusObjectPath, QVariantMap)));
    // Its answer comes as a Request's Response; the monitor's session needs nothing of it:
    // StateChanged names the session it is about. A portal without monitors just refuses.
    QDBusMessage monitor = inhibitCall(QStringLiteral("CreateMonitor"));
    monitor << QString() << QVariantMap{};
    bus_->asyncCall(monitor);
}

void PortalLogoutInhibitor::stateChanged(const QDBusObjectPath& session, const QVariantMap& state) {
    if (state.value(QStringLiteral("session-state")).toUInt() != kQueryEnd) {
        return;
    }
    // The portal wants an answer within a second; the user's takes longer. The inhibition
    // already holds the end of the session while the user is asked.
    QDBusMessage response = inhibitCall(QStringLiteral("QueryEndResponse"));
    response << QVariant::fromValue(session);
    bus_->asyncCall(response);
    if (heldRequest_.isEmpty() || !sessionEndQueried_) {
        return;
    }
    QTimer::singleShot(0, this, [this] { sessionEndQueried_(); });
}

}  // namespace platform
