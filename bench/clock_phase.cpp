// Measures, from outside a program, how soon after each wall-clock second its window shows the
// new time: the X server's DAMAGE extension reports every change of the window's pixels as the
// server makes it, and the first report in each second is the clock's new text reaching the
// screen. Its lateness is the report's arrival here (CLOCK_REALTIME, read as poll() returns)
// minus the whole second before it, so it holds everything between the second turning and the
// pixels changing: the program's timer waking, its tick, its layout and paint, the image sent
// to the server and drawn, and the report's way back (tens of microseconds).
//
//   clock_phase [--window ID] [--wait S] [--seconds S]
//
// The window defaults to $PROBE_WINDOW (window_probe --after sets it). Waits --wait seconds
// (default 0: time for a blinking caret to stop, which would change pixels too), then watches
// from the next whole second for --seconds (default 60). Prints one line of key=value pairs:
// the seconds watched, how many of them showed a change, the median, 90th percentile and worst
// lateness, and the rectangle most often changed first (the clock's text, if all is well).
#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include "ProcessProbe.h"

namespace {

using namespace probe;

double wallNow() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "clock_phase: %s\n", message.c_str());
    std::exit(2);
}

struct Options {
    xcb_window_t window = 0;
    double wait = 0.0;
    double seconds = 60.0;
};

Options parse(int argc, char** argv) {
    Options options;
    if (const char* fromProbe = std::getenv("PROBE_WINDOW")) {
        options.window = static_cast<xcb_window_t>(std::strtoul(fromProbe, nullptr, 0));
    }
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) {
            fail("option " + arg + " needs a value");
        }
        if (arg == "--window") {
            options.window = static_cast<xcb_window_t>(std::strtoul(argv[++i], nullptr, 0));
        } else if (arg == "--wait") {
            options.wait = std::atof(argv[++i]);
        } else if (arg == "--seconds") {
            options.seconds = std::atof(argv[++i]);
        } else {
            fail("unknown option " + arg);
        }
    }
    if (options.window == 0) {
        fail("usage: clock_phase [--window ID] [--wait S] [--seconds S] (or PROBE_WINDOW set)");
    }
    return options;
}

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const double rank = p * static_cast<double>(values.size() - 1);
    const auto below = static_cast<std::size_t>(std::floor(rank));
    const std::size_t above = std::min(below + 1, values.size() - 1);
    return values[below] + (values[above] - values[below]) * (rank - static_cast<double>(below));
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    sleepFor(options.wait);

    xcb_connection_t* const connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        fail("cannot connect to the X server named by DISPLAY");
    }
    const xcb_query_extension_reply_t* const damage =
        xcb_get_extension_data(connection, &xcb_damage_id);
    if (damage == nullptr || !damage->present) {
        fail("the X server has no DAMAGE extension");
    }
    // The version must be asked for before the extension may be used.
    std::free(xcb_damage_query_version_reply(
        connection,
        xcb_damage_query_version(connection, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
        nullptr));
    const xcb_damage_damage_t watch = xcb_generate_id(connection);
    // Raw rectangles: one report for every drawing, nothing to acknowledge in between.
    if (std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error{
            xcb_request_check(connection,
                              xcb_damage_create_checked(connection, watch, options.window,
                                                        XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES)),
            &std::free}) {
        fail("cannot watch window " + std::to_string(options.window));
    }
    const std::uint8_t damageNotify = damage->first_event + XCB_DAMAGE_NOTIFY;

    const double first = std::floor(wallNow()) + 1.0;
    const double end = first + std::floor(options.seconds);
    std::vector<double> lateness;
    std::map<std::tuple<int, int, int, int>, int> firstRectangles;
    double lastSecond = 0.0;
    bool windowGone = false;
    while (!windowGone) {
        const double now = wallNow();
        if (now >= end) {
            break;
        }
        pollfd fd{xcb_get_file_descriptor(connection), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(std::ceil((end - now) * 1000.0)));
        const double arrived = wallNow();
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            if (event->response_type == 0) {
                windowGone = true;  // an error: the window is gone
            } else if ((event->response_type & 0x7f) == damageNotify && arrived >= first &&
                       arrived < end) {
                const double second = std::floor(arrived);
                if (second != lastSecond) {
                    lastSecond = second;
                    lateness.push_back(arrived - second);
                    const auto* notify = reinterpret_cast<xcb_damage_notify_event_t*>(event);
                    ++firstRectangles[{notify->area.width, notify->area.height, notify->area.x,
                                       notify->area.y}];
                }
            }
            std::free(event);
        }
        if (xcb_connection_has_error(connection)) {
            break;
        }
    }
    xcb_disconnect(connection);

    const auto watched = static_cast<int>(end - first);
    std::printf("phase_s=%d phase_changed_s=%zu", watched, lateness.size());
    if (!lateness.empty()) {
        const auto common =
            std::max_element(firstRectangles.begin(), firstRectangles.end(),
                             [](const auto& a, const auto& b) { return a.second < b.second; });
        const auto& [w, h, x, y] = common->first;
        std::printf(
            " phase_median_ms=%.3f phase_p90_ms=%.3f phase_max_ms=%.3f phase_rect=%dx%d+%d+%d",
            percentile(lateness, 0.5) * 1e3, percentile(lateness, 0.9) * 1e3,
            *std::max_element(lateness.begin(), lateness.end()) * 1e3, w, h, x, y);
    }
    std::printf("\n");
    return lateness.empty() ? 1 : 0;
}
