// The entry: hands the arguments to the application's main loop, which loads the main
// interface file with the two controllers it may create, and returns its exit status.
#include "MainInterface.h"
#include "platform/Application.h"

int main(int argc, char** argv) {
    return platform::applicationMain(argc, argv, chimoraApplication());
}
