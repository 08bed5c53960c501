#pragma once

#include <QDBusConnection>

namespace platform {

// The desktop session's bus, or a connection that is not connected where the session has none.
// With no bus address, D-Bus would try to start a bus of its own (X11 autolaunch); a session
// without a bus has no desktop service to reach, so none is started.
QDBusConnection sessionBusIfAny();

}  // namespace platform
