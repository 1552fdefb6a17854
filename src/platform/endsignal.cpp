#include "platform/endsignal.h"

#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <thread>

namespace platform {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

std::atomic<int> g_NotifyFd{-1};
// The backstop's thread waits on this pipe; the first signal wakes it.
int g_Backstop[2] = {-1, -1};
std::atomic<int> g_GraceMs{2500};

void OnEndSignal(int)
{
    const int saved = errno;
    RequestEnd();
    const char c = 1;
    if (const int fd = g_NotifyFd.load(); fd >= 0) [[maybe_unused]]
        ssize_t n = write(fd, &c, 1);
    if (g_Backstop[1] >= 0) [[maybe_unused]]
        ssize_t n = write(g_Backstop[1], &c, 1);
    errno = saved;
}

void RunBackstop()
{
    char c;
    while (read(g_Backstop[0], &c, 1) < 0 && errno == EINTR) {
    }
    const int ms = g_GraceMs.load();
    timespec left{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
    static const char kWord[] = "tavrel32: ended by a signal before it could finish\n";
    [[maybe_unused]] ssize_t n = write(STDERR_FILENO, kWord, sizeof kWord - 1);
    _exit(0);
}

void StartBackstop()
{
    if (g_Backstop[0] >= 0)
        return;
    if (pipe2(g_Backstop, O_CLOEXEC) != 0) {
        g_Backstop[0] = g_Backstop[1] = -1;
        return;
    }
    try {
        std::thread(RunBackstop).detach();
    } catch (const std::system_error&) {
        close(g_Backstop[0]);
        close(g_Backstop[1]);
        g_Backstop[0] = g_Backstop[1] = -1;
    }
}

} // namespace

void CatchEndSignals(int notifyFd, int graceMs)
{
    g_NotifyFd = notifyFd;
    g_GraceMs = graceMs;
    StartBackstop();
    struct sigaction sa {};
    sa.sa_handler = OnEndSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : kSignals)
        sigaddset(&sa.sa_mask, sig);
    sa.sa_flags = 0;
    for (int sig : kSignals)
        sigaction(sig, &sa, nullptr);
}

void DefaultEndSignals()
{
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    for (int sig : kSignals)
        sigaction(sig, &sa, nullptr);
}

} // namespace platform
