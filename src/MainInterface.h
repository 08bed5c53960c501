#pragma once

#include "platform/Application.h"
#include "platform/Nib.h"

// The application as the platform's main loop starts it: its name, the main interface file and
// the classes that file may create (the window's controller and the info panel's).

// The classes the main interface file creates, by the names it gives them.
platform::ClassRegistry mainInterfaceClasses();

// Name, main interface file, icon and classes, for platform::applicationMain.
platform::ApplicationDescription chimoraApplication();
