// The program's main loop: the toolkit, the real environment, the main interface file and its
// delegate. Kept apart from Application.cpp so that tests of the application's quit logic do
// not link the real sound and panels.
#include "platform/Application.h"

#include <optional>
#include <string>

#include <QApplication>
#include <QIcon>

#include "platform/Bundle.h"
#include "platform/Clock.h"
#include "platform/Controls.h"
#include "platform/Environment.h"
#include "platform/Fatal.h"
#include "platform/Image.h"
#include "platform/Nib.h"
#include "platform/qt/CanberraBeeper.h"
#include "platform/qt/ClockChangeWatch.h"
#include "platform/qt/DBusNotifier.h"
#include "platform/qt/DisplayConnection.h"
#include "platform/qt/FormatNamedStyle.h"
#include "platform/qt/LastWords.h"
#include "platform/qt/PortalLogoutInhibitor.h"
#include "platform/qt/QtPanelPresenter.h"
#include "platform/qt/SignalEnd.h"
#include "platform/qt/TimerFdWakeUp.h"
#include "platform/qt/Translations.h"
#include "platform/qt/WaylandTitleBars.h"

namespace platform {

int applicationMain(int argc, char** argv, const ApplicationDescription& description) {
    // Without a display QApplication would abort with a core dump; say why in plain words.
    if (const Result<void> display = haveDisplay(); !display) {
        warn(display.error());
        return 1;
    }

    // Running out of memory, threads or files: one line and status 1 (LastWords.h).
    installLastWords();
    // A signal to end ends the event loop, and the program then dies of it (SignalEnd.h).
    SignalEnd signalEnd;
    QApplication::setApplicationName(QString::fromStdString(description.name));
    QApplication::setDesktopFileName(QString::fromStdString(description.desktopFileName));
    // On GNOME with an older Qt, Xwayland, where mutter treats the panels as dialogs
    // (WaylandTitleBars.h).
    const bool platformChosen = choosePlatformForDesktop();
    std::optional<DisplayConnectionWatch> displayWatch(std::in_place, argc, argv);
    QApplication qtApplication(argc, argv);
    displayWatch.reset();
    if (platformChosen) {
        restorePlatformChoice();
    }
    const XConnectionWatch xConnectionWatch;
    signalEnd.listen();
    // On Wayland with Qt 6.4, the compositor's title bars where it offers them, so that Qt
    // loads no GPU stack to decide on its own (WaylandTitleBars.h).
    leaveTitleBarsToCompositorWhereOffered();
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
    // Pending work holds off logging out through the desktop portal; when the desktop then asks
    // whether the session may end, the application decides as it does for its session manager,
    // with the inhibition holding the session while the user is asked. Made before the
    // environment, which refers to it until its end.
    PortalLogoutInhibitor logoutInhibitor([] {
        if (Application* const application = Application::current()) {
            InhibitedSessionEnd request;
            application->sessionWillEnd(request);
        }
    });
    Environment environment(clock, makeTimerFdWakeUp(), panels, beeper);
    environment.setNotifier(&notifier);
    environment.setLogoutInhibitor(&logoutInhibitor);
    // A time of day and the clock follow the wall clock when it is set and the zone when it
    // changes.
    environment.setClockChangeSource(makeClockChangeWatch());

    const std::string& mainFile = description.mainInterfaceFile;
    const std::string cannotStart = "cannot start: ";
    const Result<std::unique_ptr<Nib>> loaded = Nib::load(mainFile, {}, description.classes);
    if (!loaded) {
        warn(cannotStart + loaded.error());
        return 1;
    }
    const std::unique_ptr<Nib>& nib = *loaded;
    auto* const delegate = dynamic_cast<ApplicationDelegate*>(nib->applicationDelegate());
    if (!delegate) {
        warn(cannotStart + Bundle::resourcePath() + "/" + mainFile +
             ": names no application delegate among the objects it creates.");
        return 1;
    }

    Application application(delegate);
    application.followSession();
    if (Window* const window = nib->topLevelWindow()) {
        application.watchLastWindow(*window);
    }
    delegate->applicationDidFinishLaunching();
    return QApplication::exec();
}

}  // namespace platform
