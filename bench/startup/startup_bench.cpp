// The whole program's start, as a user starts it: from the start of
// tavrel32 to its main window mapped on the screen by the window manager,
// with a list of N entries whose files exist (the test for missing files
// runs). Needs $DISPLAY with a window manager; bench/startup/run.sh makes
// one.
//   bench_startup [--entries N] [--runs R] [--program PATH]

#include "common/benchhome.h"
#include "common/biglist.h"

#include "platform/registry.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Waits for the first window the manager maps on the root (the frame of
// the program's window; pop-ups are override-redirect and do not count).
bool WaitForMappedWindow(xcb_connection_t* c, int timeoutMs)
{
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
    for (;;) {
        while (xcb_generic_event_t* ev = xcb_poll_for_event(c)) {
            const bool mapped = (ev->response_type & 0x7f) == XCB_MAP_NOTIFY &&
                                !reinterpret_cast<xcb_map_notify_event_t*>(ev)->override_redirect;
            std::free(ev);
            if (mapped)
                return true;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0 || xcb_connection_has_error(c))
            return false;
        poll(&p, 1, static_cast<int>(left));
    }
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    int entries = 100000;
    int runs = 11;
    std::string program = TAVREL32_PROGRAM;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--entries")
            entries = std::atoi(argv[i + 1]);
        else if (a == "--runs")
            runs = std::atoi(argv[i + 1]);
        else if (a == "--program")
            program = argv[i + 1];
    }

    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    BenchHome home;
    std::string list;
    if (entries > 0)
        list = MakeBigList(home.dir, entries);
    {
        CRegistryKey key(HKEY_CURRENT_USER, kProgramKey, true);
        key.WriteDword("StartMinimized", 0);
        key.WriteDword("IgnoreNotFound", 0);
        key.WriteDword("ChangeAtStartup", 0);
        key.WriteString("DataFile", list);
        key.Flush();
    }

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "bench_startup: no X display\n");
        return 1;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);

    std::vector<double> times;
    for (int r = 0; r < runs + 1; ++r) {
        // Drop what earlier runs left in the queue.
        while (xcb_generic_event_t* ev = xcb_poll_for_event(c))
            std::free(ev);
        const auto start = Clock::now();
        pid_t pid = 0;
        char* const args[] = {program.data(), nullptr};
        if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, args, environ) != 0) {
            std::fprintf(stderr, "bench_startup: cannot start %s\n", program.c_str());
            return 1;
        }
        const bool shown = WaitForMappedWindow(c, 20000);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        if (!shown) {
            std::fprintf(stderr, "bench_startup: no window within 20 s\n");
            return 1;
        }
        if (r > 0) // the first run warms the caches
            times.push_back(ms);
        std::printf("run %d: %.1f ms\n", r, ms);
    }
    std::printf("entries %d: median %.1f ms, min %.1f ms, max %.1f ms (%d runs)\n", entries,
                Median(times), *std::min_element(times.begin(), times.end()),
                *std::max_element(times.begin(), times.end()), runs);
    return 0;
}
