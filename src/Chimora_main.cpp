// The entry: hands the arguments to the application's main loop, which loads the main
// interface file with the two controllers it may create, and returns its exit status.
#include <memory>

#include "InfoController.h"
#include "ReminderController.h"
#include "platform/Application.h"
#include "platform/Nib.h"

int main(int argc, char** argv) {
    const platform::ClassRegistry registry{
        {"ReminderController", [] { return std::make_unique<ReminderController>(); }},
        {"InfoController", [] { return std::make_unique<InfoController>(); }},
    };
    return platform::applicationMain(argc, argv, registry);
}
