// The program's main loop: the toolkit, the real environment, the main interface file and its
// delegate. Kept apart from Application.cpp so that tests of the application's quit logic do
// not link the real sound and panels.
#include "platform/Application.h"

#include <cstdio>
#include <optional>
#include <string>

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QVersionNumber>

#include "platform/Bundle.h"
#include "platform/Clock.h"
#include "platform/Controls.h"
#include "platform/Environment.h"
#include "platform/Image.h"
#include "platform/Nib.h"
#include "platform/qt/DBusNotifier.h"
#include "platform/qt/FormatNamedStyle.h"
#include "platform/qt/QtBeep.h"
#include "platform/qt/QtPanels.h"
#include "platform/qt/TimerFdWakeUp.h"
#include "platform/qt/Translations.h"

namespace platform {

namespace {

void report(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
}

// Every window of the program is a raster widget window that Qt paints into shared-memory
// buffers; nothing of it uses the GPU. Qt 6.4's Wayland plugin still loads its EGL client buffer
// integration, and with it Mesa, libgbm and LLVM (about 55 MB resident, 40-70 ms), at the first
// window shown: before it decorates a window it asks that integration whether it may draw a
// title bar (QWaylandDisplay::supportsWindowDecoration). That question is the only one asked,
// and Qt 6.4 offers no way to skip it but to turn its own title bars off, which it reads at the
// first window shown. Newer Qt no longer loads the integration for that question, so nothing is
// set there. A desktop that draws title bars itself (xdg-decoration: Plasma, sway and the other
// wlroots desktops) still draws them; one that leaves them to the program (GNOME, weston) shows
// the window without one. The user's own choice wins: with any of these variables set, nothing
// is changed (QT_WAYLAND_DISABLE_WINDOWDECORATION=0 brings Qt's title bars and the GPU stack
// back). A window that needs OpenGL still gets it: Qt loads the integration when such a window
// is made.
void keepGpuStackUnloaded() {
    if (QGuiApplication::platformName() != QLatin1String("wayland") ||
        QLibraryInfo::version() >= QVersionNumber(6, 5)) {
        return;
    }
    for (const char* const chosen :
         {"QT_WAYLAND_DISABLE_WINDOWDECORATION", "QT_WAYLAND_CLIENT_BUFFER_INTEGRATION",
          "QT_WAYLAND_DECORATION"}) {
        if (qEnvironmentVariableIsSet(chosen)) {
            return;
        }
    }
    qputenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1");
}

}  // namespace

int applicationMain(int argc, char** argv, const ApplicationDescription& description) {
    // Without a display QApplication would abort with a core dump; say why in plain words.
    if (const Result<void> display = haveDisplay(); !display) {
        report(description.name + " " + display.error());
        return 1;
    }

    QApplication::setApplicationName(QString::fromStdString(description.name));
    QApplication::setDesktopFileName(QString::fromStdString(description.desktopFileName));
    QApplication qtApplication(argc, argv);
    keepGpuStackUnloaded();
    // The application ends through its delegate only: closing the main window asks it, and
    // the info panel only hides when closed.
    QApplication::setQuitOnLastWindowClosed(false);
    // The style the user or the desktop chose, reading its own images without image plugins.
    QApplication::setStyle(new FormatNamedStyle(nullptr));
    // Every window, the taskbar and the desktop's switcher show the application's icon. Its
    // pixels, not its SVG: reading SVG brings in Qt's SVG libraries before the first paint.
    if (const auto icon = description.iconResource.empty()
                              ? nullptr
                              : Image::fromFile(description.iconResource)) {
        QApplication::setWindowIcon(icon->icon());
    }

    // The user's language, before the first window is made: the interface files' texts are
    // translated as they load.
    const Translations translations;

    SystemClock clock;
    QtPanelPresenter panels;
    CanberraBeeper beeper;
    // Due reminders reach a user away from the window through the desktop's notifications.
    DBusNotifier notifier(QString::fromStdString(description.desktopFileName));
    Environment environment(clock, makeTimerFdWakeUp(), panels, beeper);
    environment.setNotifier(&notifier);

    const std::string& mainFile = description.mainInterfaceFile;
    const std::string cannotStart = description.name + " cannot start: ";
    const Result<std::unique_ptr<Nib>> loaded = Nib::load(mainFile, {}, description.classes);
    if (!loaded) {
        report(cannotStart + loaded.error());
        return 1;
    }
    const std::unique_ptr<Nib>& nib = *loaded;
    auto* const delegate = dynamic_cast<ApplicationDelegate*>(nib->applicationDelegate());
    if (!delegate) {
        report(cannotStart + Bundle::resourcePath() + "/" + mainFile +
               ": names no application delegate among the objects it creates.");
        return 1;
    }

    Application application(delegate);
    if (Window* const window = nib->topLevelWindow()) {
        application.watchLastWindow(*window);
    }
    delegate->applicationDidFinishLaunching();
    return QApplication::exec();
}

}  // namespace platform
