#include "platform/qt/SessionBus.h"

#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QFileInfo>
#include <QObject>
#include <QPointer>

namespace platform {

namespace {

enum class State { unknown, connecting, reached };

struct Waiting {
    QPointer<QObject> context;
    std::function<void(QDBusConnection*)> ready;
};

State state = State::unknown;
// Kept for the life of the process, past the toolkit's end: the objects that used it may still
// close what they opened as they go.
QDBusConnection* sessionBus = nullptr;
std::vector<Waiting>* waiting = nullptr;
// Lives on the main thread, where the connecting thread hands the bus over.
QObject* mainThreadRelay = nullptr;

bool addressKnown() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        return true;
    }
    return !qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") &&
           QFileInfo::exists(qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/bus"));
}

void reached(QDBusConnection* bus) {
    state = State::reached;
    sessionBus = bus;
    const std::vector<Waiting> told = std::exchange(*waiting, {});
    for (const Waiting& w : told) {
        if (w.context) {
            w.ready(sessionBus);
        }
    }
}

}  // namespace

void reachSessionBus(QObject* context, std::function<void(QDBusConnection* bus)> ready) {
    // Asked each time, as each user of the bus once looked for itself: cheap, and a session
    // that has lost its address has no bus to use.
    if (!addressKnown()) {
        ready(nullptr);
        return;
    }
    if (state == State::reached) {
        ready(sessionBus);
        return;
    }
    if (!waiting) {
        waiting = new std::vector<Waiting>;
    }
    waiting->push_back({context, std::move(ready)});
    if (state == State::connecting) {
        return;
    }
    state = State::connecting;
    if (!mainThreadRelay) {
        mainThreadRelay = new QObject;
    }
    try {
        std::thread([] {
            auto* bus = new QDBusConnection(QDBusConnection::sessionBus());
            if (!bus->isConnected()) {
                delete bus;
                bus = nullptr;
            }
            QMetaObject::invokeMethod(
                mainThreadRelay, [bus] { reached(bus); }, Qt::QueuedConnection);
        }).detach();
    } catch (const std::system_error&) {
        // No thread to wait in: the session goes without its bus rather than the window
        // waiting for it.
        reached(nullptr);
    }
}

}  // namespace platform
