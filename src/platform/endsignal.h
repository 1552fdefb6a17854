#pragma once

// SIGTERM, SIGHUP and SIGINT end the program as the end of the session
// does, and always within a few seconds. The handler only notes the
// request; the program saves and ends from its own loop, long reads look at
// EndRequested() and stop early, and a backstop ends the process when it is
// still running a little later, whatever it was stuck in.

#include <atomic>

namespace platform {

inline std::atomic<bool> g_EndRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

inline bool EndRequested()
{
    return g_EndRequested.load(std::memory_order_relaxed);
}

// Async-signal-safe.
inline void RequestEnd()
{
    g_EndRequested.store(true, std::memory_order_relaxed);
}

// Catches the three signals: each notes the request and writes a byte to
// notifyFd (when it is not -1) for the event loop. From the first one on,
// the process ends with status 0 after graceMs, unless it has ended by
// then. No SA_RESTART: a blocking call returns with EINTR.
void CatchEndSignals(int notifyFd, int graceMs);

// The default handling again (the signal ends the process at once), for a
// message box that nobody waits for. The backstop stays armed if a signal
// came already.
void DefaultEndSignals();

} // namespace platform
