// Measures a GUI program from the outside as a client of a Wayland compositor, without changing
// it; the Wayland counterpart of window_probe:
//   - start-up: from just before exec until the program attaches its first buffer to the
//     surface of its first top-level window (xdg_toplevel), read from its own protocol log
//     (WAYLAND_DEBUG=client, which libwayland writes unbuffered to its stderr, here a pipe read
//     at once);
//   - CPU time while idle: utime + stime from /proc/<pid>/stat, and the scheduler's own count
//     (nanoseconds, every thread) from /proc/<pid>/task/*/schedstat, over a given span;
//   - peak resident memory: VmHWM just before it is stopped, and ru_maxrss from wait4().
//
//   wayland_probe [--settle S] [--quiet S] [--idle S] [--after COMMAND] [--timeout S]
//                 [--no-protocol-log] -- PROGRAM [ARGS...]
//
// Formatting the protocol log costs the program CPU time at every frame, so an idle measurement
// is taken with --no-protocol-log: then nothing is read from the program, start-up is not
// measured, and --settle (default 1 s) counts from exec instead of from the first buffer. After
// --settle it runs --after (through /bin/sh, with PROBE_PID in its environment) if given, waits
// --quiet seconds, measures --idle seconds of CPU if given, then sends SIGTERM (SIGKILL 5 s
// later) and reaps it. Prints one line of key=value pairs; exit status 0 when the program showed
// its window (or, without the log, was still running after --settle).
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ProcessProbe.h"

namespace {

using namespace probe;

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "wayland_probe: %s\n", message.c_str());
    std::exit(2);
}

struct Options {
    double settle = 1.0;
    double quiet = 0.0;
    double idle = 0.0;
    double timeout = 30.0;
    bool protocolLog = true;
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
        if (arg == "--no-protocol-log") {
            options.protocolLog = false;
            continue;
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
            "usage: wayland_probe [--settle S] [--quiet S] [--idle S] [--after CMD] "
            "[--timeout S] [--no-protocol-log] -- PROGRAM [ARGS...]");
    }
    options.command.push_back(nullptr);
    return options;
}

// The object id after the interface name `marker` in a protocol log line (21 in "new id
// xdg_surface@21"), or 0. libwayland writes "name@id" up to 1.22 and "name#id" from 1.23.
unsigned idAfter(const std::string& line, const std::string& marker, std::size_t from = 0) {
    for (std::size_t at = line.find(marker, from); at != std::string::npos;
         at = line.find(marker, at + 1)) {
        const std::size_t separator = at + marker.size();
        if (separator < line.size() && (line[separator] == '@' || line[separator] == '#')) {
            return static_cast<unsigned>(std::strtoul(line.c_str() + separator + 1, nullptr, 10));
        }
    }
    return 0U;
}

// Follows the client's requests until it attaches a buffer to its first top-level window:
//   -> xdg_wm_base@7.get_xdg_surface(new id xdg_surface@20, wl_surface@14)
//   -> xdg_surface@20.get_toplevel(new id xdg_toplevel@21)
//   -> wl_surface@14.attach(wl_buffer@25, 0, 0)
class FirstBufferWatch {
  public:
    // True at the line that attaches the first buffer to the first top-level's surface.
    bool feed(const std::string& line) {
        if (line.find(" -> ") == std::string::npos) {
            return false;  // an event, or the program's own output
        }
        if (line.find(".get_xdg_surface(") != std::string::npos) {
            const std::size_t args = line.find('(');
            surfaceOf_[idAfter(line, "xdg_surface", args)] = idAfter(line, "wl_surface", args);
        } else if (line.find(".get_toplevel(") != std::string::npos && toplevelSurface_ == 0) {
            const auto found = surfaceOf_.find(idAfter(line, "xdg_surface"));
            if (found != surfaceOf_.end()) {
                toplevelSurface_ = found->second;
            }
        } else if (toplevelSurface_ != 0 && line.find(".attach(wl_buffer") != std::string::npos) {
            return idAfter(line, "wl_surface") == toplevelSurface_;
        }
        return false;
    }

  private:
    std::map<unsigned, unsigned> surfaceOf_;  // xdg_surface id -> wl_surface id
    unsigned toplevelSurface_ = 0;
};

// Reads the program's stderr line by line; the program's own lines (not protocol) go on to
// this probe's stderr. Returns the time of the first buffer, or nothing at end of file.
std::optional<double> readUntilFirstBuffer(int fd, double deadline) {
    FirstBufferWatch watch;
    std::string pending;
    char buffer[65536];
    while (monotonicNow() < deadline) {
        pollfd readable{fd, POLLIN, 0};
        if (poll(&readable, 1, 50) <= 0) {
            continue;
        }
        const ssize_t got = read(fd, buffer, sizeof buffer);
        const double now = monotonicNow();
        if (got <= 0) {
            return std::nullopt;
        }
        pending.append(buffer, static_cast<std::size_t>(got));
        std::size_t end = 0;
        while ((end = pending.find('\n')) != std::string::npos) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (watch.feed(line)) {
                return now;
            }
            if (line.find_first_of("@#") == std::string::npos ||
                line.find('(') == std::string::npos) {
                std::fprintf(stderr, "%s\n", line.c_str());
            }
        }
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);

    int logPipe[2] = {-1, -1};
    if (options.protocolLog && pipe2(logPipe, O_CLOEXEC) != 0) {
        fail("cannot make a pipe");
    }
    const double start = monotonicNow();
    const pid_t pid = fork();
    if (pid < 0) {
        fail("cannot fork");
    }
    if (pid == 0) {
        if (options.protocolLog) {
            setenv("WAYLAND_DEBUG", "client", 1);
            dup2(logPipe[1], STDERR_FILENO);
        } else {
            unsetenv("WAYLAND_DEBUG");
        }
        execvp(options.command[0], options.command.data());
        std::perror("wayland_probe: exec");
        _exit(127);
    }

    int status = 0;
    rusage usage{};
    double shown = -1;
    std::thread drain;
    std::atomic<bool> stopDraining{false};
    if (options.protocolLog) {
        close(logPipe[1]);
        const std::optional<double> firstBuffer =
            readUntilFirstBuffer(logPipe[0], start + options.timeout);
        if (!firstBuffer) {
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &usage);
            std::printf("error=no_buffer_within_%gs\n", options.timeout);
            return 1;
        }
        shown = *firstBuffer - start;
        // The program blocks once the pipe is full: keep reading what it logs, and drop it.
        drain = std::thread([fd = logPipe[0], &stopDraining] {
            char sink[65536];
            while (!stopDraining) {
                pollfd readable{fd, POLLIN, 0};
                if (poll(&readable, 1, 100) > 0 && read(fd, sink, sizeof sink) <= 0) {
                    return;
                }
            }
        });
    }

    sleepFor(options.settle);
    if (exited(pid, status, usage)) {
        std::printf("error=exited status=%d\n", status);
        return 1;
    }
    if (!options.after.empty()) {
        setenv("PROBE_PID", std::to_string(pid).c_str(), 1);
        if (std::system(options.after.c_str()) != 0) {
            std::fprintf(stderr, "wayland_probe: the --after command failed\n");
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
    if (drain.joinable()) {
        stopDraining = true;
        drain.join();
    }

    if (shown >= 0) {
        std::printf("startup_s=%.6f ", shown);
    }
    std::printf("vmhwm_kib=%ld maxrss_kib=%ld", hwm, usage.ru_maxrss);
    if (options.idle > 0) {
        std::printf(" idle_s=%g idle_cpu_stat_s=%.3f idle_cpu_sched_s=%.6f", options.idle, idleStat,
                    idleSched);
    }
    std::printf("\n");
    return 0;
}
