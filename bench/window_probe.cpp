// Measures a GUI program from the outside, under a real X server, without changing it:
//   - start-up: from just before exec until the X server reports its first top-level window
//     mapped (a MapNotify on the root window for a window whose _NET_WM_PID is the program,
//     or for a window manager's frame holding one);
//   - CPU time while idle: utime + stime from /proc/<pid>/stat, and the scheduler's own count
//     (nanoseconds, every thread) from /proc/<pid>/task/*/schedstat, over a given span;
//   - peak resident memory: VmHWM just before it is stopped, and ru_maxrss from wait4().
//
//   window_probe [--settle S] [--quiet S] [--idle S] [--after COMMAND] -- PROGRAM [ARGS...]
//
// After the window is mapped it waits --settle seconds (default 1) so the first paint is done,
// runs --after (through /bin/sh, with PROBE_PID and PROBE_WINDOW in its environment) if given,
// waits --quiet seconds more (default 0: time for what the last input started, such as a
// blinking caret, to stop), measures --idle seconds of CPU if given, then sends SIGTERM (SIGKILL 5
// s later) and reaps it. Prints one line of key=value pairs; exit status 0 when the window
// appeared.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <xcb/xcb.h>

#include "ProcessProbe.h"

namespace {

using namespace probe;

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "window_probe: %s\n", message.c_str());
    std::exit(2);
}

struct Options {
    double settle = 1.0;
    double quiet = 0.0;
    double idle = 0.0;
    double timeout = 30.0;
    std::string after;
    std::vector<char*> command;  // null-terminated, for execvp
};

Options parse(int argc, char** argv) {
    Options options;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (i + 1 >= argc) {
            fail("option " + arg + " needs a value");
        }
        if (arg == "--settle") {
            options.settle = std::atof(argv[++i]);
        } else if (arg == "--quiet") {
            options.quiet = std::atof(argv[++i]);
        } else if (arg == "--idle") {
            options.idle = std::atof(argv[++i]);
        } else if (arg == "--timeout") {
            options.timeout = std::atof(argv[++i]);
        } else if (arg == "--after") {
            options.after = argv[++i];
        } else {
            fail("unknown option " + arg);
        }
    }
    for (; i < argc; ++i) {
        options.command.push_back(argv[i]);
    }
    if (options.command.empty()) {
        fail(
            "usage: window_probe [--settle S] [--quiet S] [--idle S] [--after CMD] -- PROGRAM "
            "[ARGS...]");
    }
    options.command.push_back(nullptr);
    return options;
}

// The X connection and the root window, watched for its children being mapped.
class Display {
  public:
    Display() {
        int screenNumber = 0;
        connection_ = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(connection_)) {
            fail("cannot connect to the X server named by DISPLAY");
        }
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
        for (int s = 0; s < screenNumber; ++s) {
            xcb_screen_next(&screens);
        }
        root_ = screens.data->root;
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        // Checked, so the selection is in effect before the program starts.
        if (std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error{
                xcb_request_check(connection_, xcb_change_window_attributes_checked(
                                                   connection_, root_, XCB_CW_EVENT_MASK, &mask)),
                &std::free}) {
            fail("cannot watch the root window");
        }
        pidAtom_ = internAtom("_NET_WM_PID");
    }
    ~Display() { xcb_disconnect(connection_); }
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    int fd() const { return xcb_get_file_descriptor(connection_); }

    // The top-level window of `pid` that this batch of events reports mapped, if any.
    std::optional<xcb_window_t> mappedWindowOf(pid_t pid) {
        std::optional<xcb_window_t> found;
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY && !found) {
                const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
                if (!map->override_redirect &&
                    (windowPid(map->window) == pid || framesWindowOf(map->window, pid))) {
                    found = map->window;
                }
            }
            std::free(event);
        }
        return found;
    }

  private:
    xcb_atom_t internAtom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection_,
            xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return atom;
    }

    // A window manager that reparents (mutter, on GNOME's Xwayland) maps its frame on the
    // root window, with the program's window, already mapped, inside it.
    bool framesWindowOf(xcb_window_t frame, pid_t pid) {
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(connection_, xcb_query_tree(connection_, frame), nullptr);
        bool found = false;
        if (tree) {
            const xcb_window_t* children = xcb_query_tree_children(tree);
            for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
                found = windowPid(children[i]) == pid;
            }
        }
        std::free(tree);
        return found;
    }

    long windowPid(xcb_window_t window) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection_,
            xcb_get_property(connection_, 0, window, pidAtom_, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        long pid = -1;
        if (reply && xcb_get_property_value_length(reply) >= 4) {
            pid = *static_cast<std::uint32_t*>(xcb_get_property_value(reply));
        }
        std::free(reply);
        return pid;
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_atom_t pidAtom_ = XCB_ATOM_NONE;
};

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    Display display;

    const double start = monotonicNow();
    const pid_t pid = fork();
    if (pid < 0) {
        fail("cannot fork");
    }
    if (pid == 0) {
        execvp(options.command[0], options.command.data());
        std::perror("window_probe: exec");
        _exit(127);
    }

    int status = 0;
    rusage usage{};
    std::optional<xcb_window_t> window;
    double shown = 0;
    while (!window) {
        pollfd watch{display.fd(), POLLIN, 0};
        poll(&watch, 1, 50);
        // Checked on every wake-up: the events may already sit in the connection's buffer.
        window = display.mappedWindowOf(pid);
        if (window) {
            shown = monotonicNow();
        } else if (exited(pid, status, usage)) {
            std::printf("error=exited_before_window status=%d\n", status);
            return 1;
        } else if (monotonicNow() - start > options.timeout) {
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &usage);
            std::printf("error=no_window_within_%gs\n", options.timeout);
            return 1;
        }
    }

    sleepFor(options.settle);
    if (!options.after.empty()) {
        setenv("PROBE_PID", std::to_string(pid).c_str(), 1);
        setenv("PROBE_WINDOW", std::to_string(*window).c_str(), 1);
        if (std::system(options.after.c_str()) != 0) {
            std::fprintf(stderr, "window_probe: the --after command failed\n");
        }
    }

    sleepFor(options.quiet);
    double idleStat = -1;
    double idleSched = -1;
    if (options.idle > 0) {
        const double stat0 = statCpuSeconds(pid);
        const double sched0 = schedCpuSeconds(pid);
        sleepFor(options.idle);
        idleStat = statCpuSeconds(pid) - stat0;
        idleSched = schedCpuSeconds(pid) - sched0;
    }

    const long hwm = statusKib(pid, "VmHWM");
    kill(pid, SIGTERM);
    const double termSent = monotonicNow();
    while (!exited(pid, status, usage)) {
        if (monotonicNow() - termSent > 5.0) {
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &usage);
            break;
        }
        sleepFor(0.01);
    }

    std::printf("startup_s=%.6f vmhwm_kib=%ld maxrss_kib=%ld", shown - start, hwm, usage.ru_maxrss);
    if (options.idle > 0) {
        std::printf(" idle_s=%g idle_cpu_stat_s=%.3f idle_cpu_sched_s=%.6f", options.idle, idleStat,
                    idleSched);
    }
    std::printf("\n");
    return 0;
}
