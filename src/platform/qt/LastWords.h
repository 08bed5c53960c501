#pragma once

#include <memory>
#include <string>

namespace platform {

// Where the process runs out of what it needs (memory, threads, open files: `ulimit -v`,
// `ulimit -n`), the toolkit and the libraries under it give up in their own ways: GLib ends
// with a breakpoint trap and a core dump, Qt waits for ever on a thread that never started, or
// takes a connection broken for want of memory for a dead X server. Installed once at start-up,
// these handlers turn each of them into one line, "<command>: cannot go on: ...", and exit status
// 1:
//   - a fatal GLib error (its message);
//   - a thread the toolkit cannot start (Qt would wait for it for ever);
//   - an X11 connection broken, or a window's image not mapped, for want of memory;
//   - memory that cannot be had (an uncaught std::bad_alloc).
// Every other message goes on as before. First of all, a limit on open files too low for the
// program (`ulimit -n`) is raised as far as its hard limit allows, or else said in one line,
// "<command>: cannot start: ...", with exit status 1.
void installLastWords();

// Made once the toolkit is connected to an X server, and gone before the toolkit: watches the
// connection from a thread of its own. A connection that breaks while the main thread waits for
// a reply (xcb, short of memory, can drop the reply it was reading and leave the waiting thread
// polling for ever) ends the program as the toolkit would have on its next pass: one line and
// status 1.
class XConnectionWatch {
  public:
    XConnectionWatch();
    ~XConnectionWatch();
    XConnectionWatch(const XConnectionWatch&) = delete;
    XConnectionWatch& operator=(const XConnectionWatch&) = delete;

  private:
    struct Thread;
    std::unique_ptr<Thread> thread_;
};

// Ends the process now: "<command>: cannot go on: <why>" on stderr, and exit status 1.
[[noreturn]] void cannotGoOn(const std::string& why);

}  // namespace platform
