// The entry: hands the arguments to the application's main loop, which loads the main
// interface file with the two controllers it may create, and returns its exit status. The main
// window is built from the code compiled from its file while that file is unchanged.
#include "CompiledMainWindow.h"
#include "MainInterface.h"
#include "platform/Application.h"
#include "platform/Nib.h"

int main(int argc, char** argv) {
    platform::Nib::registerCompiled(compiledMainWindow());
    return platform::applicationMain(argc, argv, chimoraApplication());
}
