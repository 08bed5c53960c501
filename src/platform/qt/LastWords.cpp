#include "platform/qt/LastWords.h"

#include <dlfcn.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <new>

#include <QRegularExpression>
#include <QString>
#include <QtGlobal>

namespace platform {

namespace {

std::string* name = nullptr;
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
    static const QRegularExpression brokenForMemory(
        QStringLiteral("^The X11 connection broke \\(error 3\\)"));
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

void installLastWords(const std::string& applicationName) {
    name = new std::string(applicationName);
    // A soft limit below what is needed is raised as far as the hard limit allows.
    if (rlimit files{};
        getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < kOpenFilesNeeded) {
        files.rlim_cur = std::min(files.rlim_max, kOpenFilesNeeded);
        setrlimit(RLIMIT_NOFILE, &files);
        if (files.rlim_cur < kOpenFilesNeeded) {
            std::fprintf(stderr,
                         "%s cannot start: it may have only %llu files open at once (ulimit -n), "
                         "and needs %llu.\n",
                         applicationName.c_str(), static_cast<unsigned long long>(files.rlim_cur),
                         static_cast<unsigned long long>(kOpenFilesNeeded));
            std::fflush(stderr);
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

void cannotGoOn(const std::string& why) {
    const std::string line = (name ? *name : std::string("Chimora")) + " cannot go on: " + why;
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    // Nothing is saved, and what the toolkit left half done is better not run on.
    _exit(1);
}

}  // namespace platform
