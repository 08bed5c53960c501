#include "platform/qt/DisplayConnection.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <QGuiApplication>
#include <QRegularExpression>
#include <QString>
#include <QtGlobal>

#include "platform/Fatal.h"

namespace platform {

namespace {

DisplayConnectionWatch* watching = nullptr;
QtMessageHandler previousHandler = nullptr;

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

struct DisplayConnectionWatch::MessageHandler {
    static void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        DisplayConnectionWatch* const watch = watching;
        const QString category = QString::fromLatin1(context.category ? context.category : "");
        if (watch && type == QtFatalMsg) {
            // The toolkit gives up here, and would abort: nothing is lost by ending now.
            warn(watch->cannotStartLine(text.section(QLatin1Char('\n'), 0, 0).toStdString()));
            _exit(1);
        }
        // A platform plugin that could not connect: "Could not load the Qt platform plugin "xcb" in
        // "" even though it was found." after the plugin's own reason.
        static const QRegularExpression pluginFailed(
            QStringLiteral("Could not load the Qt platform plugin \"([^\"]+)\""));
        if (watch && category == QLatin1String("qt.qpa.plugin")) {
            if (const QRegularExpressionMatch match = pluginFailed.match(text); match.hasMatch()) {
                // Its reason is said in the line for the platform.
                Failed failed{match.captured(1).toStdString(), {}, false};
                for (const std::string& said : std::exchange(watch->heldBack_, {})) {
                    failed.reason += (failed.reason.empty() ? "" : "; ") + said;
                    failed.noServer =
                        failed.noServer ||
                        said.find("could not connect to display") != std::string::npos ||
                        said.find("Failed to create wl_display") != std::string::npos;
                }
                watch->failed_.push_back(std::move(failed));
                return;
            }
        }
        // The reasons the plugins give before they fail.
        if (watch && (type == QtWarningMsg || type == QtCriticalMsg) &&
            (category.startsWith(QLatin1String("qt.qpa.")) ||
             text.startsWith(QLatin1String("Failed to create wl_display")))) {
            watch->heldBack_.push_back((category.isEmpty() || category == QLatin1String("default")
                                            ? text
                                            : category + QStringLiteral(": ") + text)
                                           .toStdString());
            return;
        }
        if (previousHandler) {
            previousHandler(type, context, text);
        } else {
            warn(qFormatLogMessage(type, context, text).toStdString());
        }
    }
};

DisplayConnectionWatch::DisplayConnectionWatch(int argc, char** argv)
    : x11Display_(environmentValue("DISPLAY")) {
    // The toolkit's own argument takes the place of DISPLAY.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-display") == 0 || std::strcmp(argv[i], "--display") == 0) {
            x11Display_ = argv[i + 1];
        }
    }
    watching = this;
    previousHandler = qInstallMessageHandler(MessageHandler::onMessage);
}

DisplayConnectionWatch::~DisplayConnectionWatch() {
    qInstallMessageHandler(previousHandler);
    watching = nullptr;
    // Reasons no plugin failure followed are the toolkit's to say.
    for (const std::string& reason : heldBack_) {
        warn(reason);
    }
    if (QGuiApplication::instance()) {
        if (const std::string line = fellBackLine(QGuiApplication::platformName().toStdString());
            !line.empty()) {
            warn(line);
        }
    }
}

std::string DisplayConnectionWatch::describe(const Failed& failed) const {
    const std::string display = displayVariable(failed.platform);
    if (failed.noServer && failed.platform == "xcb") {
        return display.empty() ? std::string("no X display is set (DISPLAY)")
                               : "no X server answers at display \"" + display + "\"";
    }
    if (failed.noServer && failed.platform.rfind("wayland", 0) == 0) {
        return display.empty() ? std::string("no Wayland display is set (WAYLAND_DISPLAY)")
                               : "no Wayland compositor answers at \"" + display + "\"";
    }
    return "the toolkit's platform \"" + failed.platform + "\" did not start" +
           (failed.reason.empty() ? std::string() : " (" + failed.reason + ")");
}

std::string DisplayConnectionWatch::cannotStartLine(const std::string& toolkitMessage) const {
    std::string line = "cannot start: ";
    // A platform tried for want of its variable says little beside one that was named.
    std::vector<Failed> named;
    for (const Failed& failed : failed_) {
        if (!displayVariable(failed.platform).empty()) {
            named.push_back(failed);
        }
    }
    const std::vector<Failed>& told = named.empty() ? failed_ : named;
    if (told.empty()) {
        return line + toolkitMessage;
    }
    std::string said;
    for (const Failed& failed : told) {
        // "wayland-egl" after "wayland" tells nothing new.
        if (const std::string what = describe(failed); said.find(what) == std::string::npos) {
            said += (said.empty() ? "" : ", and ") + what;
        }
    }
    return line + said + ".";
}

std::string DisplayConnectionWatch::fellBackLine(const std::string& used) const {
    // Only a display that was named and did not answer is worth a word.
    for (const Failed& failed : failed_) {
        if (!displayVariable(failed.platform).empty()) {
            return describe(failed) + "; using " +
                   (used == "xcb" ? "the X server at display \"" + x11Display_ + "\"" : used) +
                   " instead.";
        }
    }
    return {};
}

std::string DisplayConnectionWatch::displayVariable(const std::string& platform) const {
    if (platform == "xcb") {
        return x11Display_;
    }
    if (platform.rfind("wayland", 0) == 0) {
        return environmentValue("WAYLAND_DISPLAY");
    }
    return {};
}

}  // namespace platform
