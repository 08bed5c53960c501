#include "platform/Fatal.h"

#include <errno.h>

#include <cstdio>
#include <cstdlib>

namespace platform {

void warn(std::string_view message) {
    // glibc's copy of argv[0] without its directory, set before main.
    std::fprintf(stderr, "%s: %.*s\n", program_invocation_short_name,
                 static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
}

void fatal(std::string_view message) {
    warn(message);
    std::abort();
}

}  // namespace platform
