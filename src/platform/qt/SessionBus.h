#pragma once

#include <functional>

class QDBusConnection;
class QObject;

namespace platform {

// The session bus, reached without the event loop waiting for it.
//
// Connecting to a bus waits for its daemon (the authentication, then Hello), and a daemon that
// hangs makes that wait D-Bus's whole timeout, 25 s, with the window frozen and reminders late.
// So the first request connects in a thread of its own, and every request is answered from the
// event loop, once the bus is connected or known to be out of reach; at once when that is
// already known. A session whose bus address is not set has none: D-Bus would otherwise try to
// start a bus of its own (X11 autolaunch). `ready` gets the bus, or null, unless `context` is
// gone by then. Made from the main thread only.
//
// Once connected, nothing here waits on the bus either: calls are asynchronous, and signals
// are subscribed to by path and interface alone: subscribing by service name makes QtDBus ask
// the bus for the name's owner and wait for the answer. Those signals are the service's own, as
// its path and interface are; what they are about (a notification's id) tells the receiver's
// from others'.
void reachSessionBus(QObject* context, std::function<void(QDBusConnection* bus)> ready);

}  // namespace platform
