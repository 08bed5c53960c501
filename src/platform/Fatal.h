#pragma once

#include <string_view>

// What the program says on standard error, all in one form: one line, the name the program was
// started by (its command, without the directory), a colon, a space and the message.

namespace platform {

// Says `message` on standard error and goes on: for what the user should know and the program
// can do without (an image that cannot be shown, a change of the time zone it cannot watch, an
// interface file that stops it from starting).
void warn(std::string_view message);

// Stops the program at once: says `message` as warn() does, then aborts. For what cannot go on
// (the system refuses a timer) and for what cannot happen (a value outside an enumeration that a
// switch has covered in full); never for the user's input.
[[noreturn]] void fatal(std::string_view message);

}  // namespace platform
