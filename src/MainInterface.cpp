/*
 * Maps class names to factories that make a new controller on each call, and hands that table to
 * the main loop as part of the application's description.
 */
#include "MainInterface.h"

#include <memory>

#include "InfoController.h"
#include "ReminderController.h"

platform::ClassRegistry mainInterfaceClasses() {
    return {
        {"ReminderController", [] { return std::make_unique<ReminderController>(); }},
        {"InfoController", [] { return std::make_unique<InfoController>(); }},
    };
}

platform::ApplicationDescription chimoraApplication() {
    return {.name = "Chimora",
            .desktopFileName = CHIMORA_APP_ID,
            .mainInterfaceFile = "MainWindow.ui",
            .iconResource = "icons/chimora-48.png",
            .classes = mainInterfaceClasses()};
}
