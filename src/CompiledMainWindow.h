#pragma once

#include "platform/Nib.h"

// The main interface file, MainWindow.ui, as uic compiled it when the program was built, for
// the loader to build the window from code while the file it reads is still the one compiled
// (platform::Nib::registerCompiled). Start-up then needs no run-time interface loader.
platform::CompiledInterface compiledMainWindow();
