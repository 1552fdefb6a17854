#pragma once

// Work cut into runs on a few threads, for the loops that a large picture
// or list makes long.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace platform {

// The CPUs this process may run on: those of its affinity mask (taskset,
// a container's cpuset), fewer when its cgroup's CPU quota allows less time
// than that, and at least 1. The quota is read once; the mask at each call.
int AllowedCpus();

// The CPUs a cgroup v2 cpu.max line ("QUOTA PERIOD", or "max PERIOD")
// grants, rounded up; nothing for no limit or a line that is no such thing.
std::optional<int> CpusOfQuota(std::string_view cpuMax);

// How many threads `work` units want at `perThread` units each: 1 to 8,
// and no more than the CPUs the process may use. A positive `asked` wins.
inline int ThreadsFor(size_t work, size_t perThread, int asked = 0)
{
    if (asked > 0)
        return asked;
    const size_t cpus = size_t(AllowedCpus());
    return int(std::clamp<size_t>(work / perThread, 1, std::min<size_t>(cpus, 8)));
}

// Runs fn(part, begin, end) over [0, n) cut into `parts` runs, the last run
// on the calling thread; a run whose thread cannot be started runs there too.
template <class Fn> void Split(int64_t n, int parts, Fn fn)
{
    parts = int(std::clamp<int64_t>(parts, 1, std::max<int64_t>(1, n)));
    auto begin = [&](int part) { return n * part / parts; };
    std::vector<std::thread> pool;
    pool.reserve(size_t(parts - 1));
    for (int part = 0; part < parts - 1; ++part) {
        try {
            pool.emplace_back(fn, part, begin(part), begin(part + 1));
        } catch (const std::system_error&) {
            fn(part, begin(part), begin(part + 1));
        }
    }
    fn(parts - 1, begin(parts - 1), n);
    for (auto& th : pool)
        th.join();
}

} // namespace platform
