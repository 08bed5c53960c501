#pragma once

#include <string_view>

namespace platform {

// Stops the program at once: writes "chimora: " and `message` as one line to standard error,
// then aborts. For what cannot go on (the system refuses a timer) and for what cannot happen
// (a value outside an enumeration that a switch has covered in full); never for the user's input.
[[noreturn]] void fatal(std::string_view message);

}  // namespace platform
