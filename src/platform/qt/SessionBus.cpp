#include "platform/qt/SessionBus.h"

#include <QFileInfo>
#include <QString>

namespace platform {

QDBusConnection sessionBusIfAny() {
    // The bus's address, or else its socket where the session's runtime directory keeps it.
    const QString runtimeBus = qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/bus");
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") &&
        (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") || !QFileInfo::exists(runtimeBus))) {
        return QDBusConnection(QString());
    }
    return QDBusConnection::sessionBus();
}

}  // namespace platform
