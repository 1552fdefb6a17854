#include "platform/split.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <unistd.h>

namespace platform {

namespace {

std::string ReadSmallFile(const std::string& path)
{
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || text.size() > 65536)
            break;
        text.append(buffer, size_t(got));
    }
    ::close(fd);
    return text;
}

// The tightest quota of the process's cgroup and the cgroups above it: a
// limit set on a parent (a systemd slice, a container) binds the children
// even where their own cpu.max says "max".
std::optional<int> QuotaCpus()
{
    std::string path;
    const std::string self = ReadSmallFile("/proc/self/cgroup");
    // cgroup v2 has the one line "0::/path".
    for (size_t at = 0; at < self.size();) {
        size_t end = self.find('\n', at);
        if (end == std::string::npos)
            end = self.size();
        const std::string_view line(self.data() + at, end - at);
        if (line.substr(0, 3) == "0::")
            path = std::string(line.substr(3));
        at = end + 1;
    }
    if (path.find("..") != std::string::npos)
        path.clear();
    std::optional<int> cpus;
    for (;;) {
        while (!path.empty() && path.back() == '/')
            path.pop_back();
        if (auto q = CpusOfQuota(ReadSmallFile("/sys/fs/cgroup" + path + "/cpu.max")))
            cpus = cpus ? std::min(*cpus, *q) : *q;
        if (path.empty())
            break;
        path.erase(path.rfind('/') == std::string::npos ? 0 : path.rfind('/'));
    }
    return cpus;
}

int AffinityCpus()
{
    // Machines with more CPUs than a cpu_set_t holds need a larger mask.
    for (int size = CPU_SETSIZE; size <= 1 << 16; size *= 2) {
        cpu_set_t* set = CPU_ALLOC(size_t(size));
        if (!set)
            return 1;
        const size_t bytes = CPU_ALLOC_SIZE(size_t(size));
        CPU_ZERO_S(bytes, set);
        if (sched_getaffinity(0, bytes, set) == 0) {
            const int count = CPU_COUNT_S(bytes, set);
            CPU_FREE(set);
            return std::max(1, count);
        }
        CPU_FREE(set);
        if (errno != EINVAL)
            break;
    }
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? int(online) : 1;
}

} // namespace

std::optional<int> CpusOfQuota(std::string_view cpuMax)
{
    while (!cpuMax.empty() && (cpuMax.back() == '\n' || cpuMax.back() == ' '))
        cpuMax.remove_suffix(1);
    const size_t space = cpuMax.find(' ');
    if (space == std::string_view::npos)
        return std::nullopt;
    const std::string_view quotaText = cpuMax.substr(0, space);
    const std::string_view periodText = cpuMax.substr(space + 1);
    long long quota = 0, period = 0;
    auto number = [](std::string_view t, long long& v) {
        auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
        return ec == std::errc() && end == t.data() + t.size() && v > 0;
    };
    if (quotaText == "max" || !number(quotaText, quota) || !number(periodText, period))
        return std::nullopt;
    const long long cpus = (quota + period - 1) / period;
    return int(std::clamp<long long>(cpus, 1, 1 << 16));
}

int AllowedCpus()
{
    static const std::optional<int> quota = QuotaCpus();
    const int affinity = AffinityCpus();
    return quota ? std::min(affinity, *quota) : affinity;
}

} // namespace platform
