#include "platform/qt/LastWords.h"

#include <dlfcn.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <new>

#include <QGuiApplication>
#include <QRegularExpression>
#include <QString>
#include <QtGlobal>

#include "platform/Fatal.h"

namespace platform {

namespace {

QtMessageHandler toolkitHandler = nullptr;

// GLib's log interface, looked up in the process (Qt's event loop brings GLib): no build
// dependency for a handler.
using GLogFunc = void (*)(const char* domain, int level, const char* message, void* data);
using GLogSetDefaultHandler = GLogFunc (*)(GLogFunc handler, void* data);
constexpr int kGLogFlagFatal = 1 << 1;
constexpr int kGLogLevelError = 1 << 2;
GLogFunc glibHandler = nullptr;

void onGLibMessage(const char* domain, int level, const char* message, void* data) {
    if ((level & (kGLogLevelError | kGLogFlagFatal)) != 0) {
        cannotGoOn(std::string(domain ? domain : "GLib") + ": " + (message ? message : ""));
    }
    if (glibHandler) {
        glibHandler(domain, level, message, data);
    }
}

void onToolkitMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    // Qt's thread start says why it failed ("... error (Resource temporarily unavailable)"),
    // then its caller waits for the thread for ever.
    static const QString threadFailed = QStringLiteral("QThread::start: Thread creation error");
    if (text.startsWith(threadFailed)) {
        cannotGoOn("cannot start a thread" + text.mid(threadFailed.size()).toStdString() + ".");
    }
    // xcb's error 3 (XCB_CONN_CLOSED_MEM_INSUFFICIENT): the connection is fine, memory is not.
    // "The X11 connection broke: Out of memory (code 3)" (Qt 6.4); "... (error 3). Did the X11
    // server die?" (later).
    static const QRegularExpression brokenForMemory(
        QStringLiteral("^The X11 connection broke.*\\((code|error) 3\\)"));
    // The window's image, shared with the X server, cannot be mapped: the window cannot be
    // drawn, and Qt goes on to paint with no paint engine and crashes.
    static const QRegularExpression imageForMemory(
        QStringLiteral("^failed to mmap segment from X server \\(12: Cannot allocate memory\\)"));
    if (brokenForMemory.match(text).hasMatch() || imageForMemory.match(text).hasMatch()) {
        cannotGoOn("out of memory.");
    }
    if (toolkitHandler) {
        toolkitHandler(type, context, text);
    } else {
        std::fprintf(stderr, "%s\n", qFormatLogMessage(type, context, text).toLocal8Bit().data());
    }
}

[[noreturn]] void onTerminate() {
    if (const std::exception_ptr thrown = std::current_exception()) {
        try {
            std::rethrow_exception(thrown);
        } catch (const std::bad_alloc&) {
            cannotGoOn("out of memory.");
        } catch (...) {
        }
    }
    std::abort();
}

// The files the program has open at once: about 20 with the window, a panel, a beep and a
// notification up, the session and accessibility buses connected. With fewer allowed, start-up
// fails in a different library at each limit, several of them saying so.
constexpr rlim_t kOpenFilesNeeded = 32;

}  // namespace

void installLastWords() {
    // A soft limit below what is needed is raised as far as the hard limit allows.
    if (rlimit files{};
        getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < kOpenFilesNeeded) {
        files.rlim_cur = std::min(files.rlim_max, kOpenFilesNeeded);
        setrlimit(RLIMIT_NOFILE, &files);
        if (files.rlim_cur < kOpenFilesNeeded) {
            warn("cannot start: it may have only " + std::to_string(files.rlim_cur) +
                 " files open at once (ulimit -n), and needs " + std::to_string(kOpenFilesNeeded) +
                 ".");
            _exit(1);
        }
    }
    toolkitHandler = qInstallMessageHandler(onToolkitMessage);
    std::set_terminate(onTerminate);
    if (const auto setDefault = reinterpret_cast<GLogSetDefaultHandler>(
            dlsym(RTLD_DEFAULT, "g_log_set_default_handler"))) {
        glibHandler = setDefault(onGLibMessage, nullptr);
    }
}

struct XConnectionWatch::Thread {
    using HasError = int (*)(void*);
    HasError hasError;
    void* connection;
    std::mutex mutex;
    std::condition_variable stopped;
    bool stop = false;
    pthread_t thread{};

    void run() {
        std::unique_lock lock(mutex);
        int error = 0;
        while (!stopped.wait_for(lock, std::chrono::milliseconds(500), [this] { return stop; })) {
            if ((error = hasError(connection)) != 0) {
                break;
            }
        }
        // The toolkit says so and ends on its next pass, if its main thread still runs.
        if (error == 0 ||
            stopped.wait_for(lock, std::chrono::seconds(3), [this] { return stop; })) {
            return;
        }
        cannotGoOn(error == 3 ? "out of memory." : "the connection to the X server broke.");
    }
};

XConnectionWatch::XConnectionWatch() {
    auto* const x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // libxcb came with Qt's X11 plugin; it is looked up there rather than linked.
    void* const xcb = x11 ? dlopen("libxcb.so.1", RTLD_NOW | RTLD_NOLOAD) : nullptr;
    if (!xcb) {
        return;
    }
    auto watch = std::make_unique<Thread>();
    watch->hasError = reinterpret_cast<Thread::HasError>(dlsym(xcb, "xcb_connection_has_error"));
    watch->connection = x11->connection();
    if (!watch->hasError || !watch->connection) {
        return;
    }
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // A small stack: the watch must not be what address space runs out for.
    pthread_attr_setstacksize(&attributes, 64 * 1024);
    const int started = pthread_create(
        &watch->thread, &attributes,
        [](void* data) -> void* {
            static_cast<Thread*>(data)->run();
            return nullptr;
        },
        watch.get());
    pthread_attr_destroy(&attributes);
    if (started == 0) {
        thread_ = std::move(watch);
    }
}

XConnectionWatch::~XConnectionWatch() {
    if (!thread_) {
        return;
    }
    {
        const std::lock_guard lock(thread_->mutex);
        thread_->stop = true;
    }
    thread_->stopped.notify_one();
    pthread_join(thread_->thread, nullptr);
}

void cannotGoOn(const std::string& why) {
    warn("cannot go on: " + why);
    // Nothing is saved, and what the toolkit left half done is better not run on.
    _exit(1);
}

}  // namespace platform
