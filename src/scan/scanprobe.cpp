#include "scan/scanprobe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

void ScanPause::Hold()
{
    std::lock_guard lock(m_Mutex);
    m_Held = true;
}

void ScanPause::Release()
{
    {
        std::lock_guard lock(m_Mutex);
        m_Held = false;
    }
    m_Changed.notify_all();
}

void ScanPause::Cancel()
{
    {
        std::lock_guard lock(m_Mutex);
        m_Cancelled = true;
    }
    m_Changed.notify_all();
}

void ScanPause::Reset()
{
    std::lock_guard lock(m_Mutex);
    m_Held = false;
    m_Cancelled = false;
}

bool ScanPause::Wait()
{
    std::unique_lock lock(m_Mutex);
    m_Changed.wait(lock, [this] { return !m_Held || m_Cancelled; });
    return !m_Cancelled;
}

CWallpaperEntry ProbeFoundFile(const std::string& path)
{
    CWallpaperEntry entry;
    entry.m_Path = path;
    // O_PATH opens nothing: no FIFO waits for a writer, no device sees an
    // open. The link, if it is one, is followed, so a link to a picture is
    // probed and a link to /dev/zero is not.
    const int fd = open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0)
        return entry;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return entry;
    }
    // The probe reads through the descriptor's own name, so what it reads is
    // the file just checked even if the name is replaced meanwhile.
    static const bool procFds = access("/proc/self/fd", X_OK) == 0;
    const ImageFacts facts = ProbeImageFile(procFds ? "/proc/self/fd/" + std::to_string(fd) : path);
    close(fd);
    entry.m_Width = facts.width;
    entry.m_Height = facts.height;
    entry.m_Size = facts.size;
    entry.m_BitsPerPixel = facts.bitsPerPixel;
    entry.m_ImageType = facts.imageType;
    return entry;
}

ScanProber::ScanProber(unsigned threads, ScanPause* pause) : m_Pause(pause)
{
    if (threads == 0)
        threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    for (unsigned i = 1; i < threads; ++i)
        m_Helpers.emplace_back([this] { Help(); });
}

ScanProber::~ScanProber()
{
    {
        std::lock_guard lock(m_Mutex);
        m_Quit = true;
    }
    m_Wake.notify_all();
    for (std::thread& t : m_Helpers)
        t.join();
}

void ScanProber::ProbeShare(std::vector<ScanReport>& batch)
{
    for (size_t i = m_Next++; i < batch.size(); i = m_Next++) {
        if (batch[i].kind != kScanItemFile)
            continue;
        // Abandoned: what is left stays unknown, and is dropped.
        if (m_Pause && !m_Pause->Wait()) {
            batch[i].entry.m_Path = batch[i].path;
            continue;
        }
        batch[i].entry = ProbeFoundFile(batch[i].path);
    }
}

void ScanProber::Help()
{
    unsigned seen = 0;
    std::unique_lock lock(m_Mutex);
    for (;;) {
        m_Wake.wait(lock, [&] { return m_Quit || m_Generation != seen; });
        if (m_Quit)
            return;
        seen = m_Generation;
        // Woken after the batch was done: nothing to help with.
        std::vector<ScanReport>* batch = m_Batch;
        if (!batch)
            continue;
        ++m_Busy;
        lock.unlock();
        ProbeShare(*batch);
        lock.lock();
        if (--m_Busy == 0)
            m_Done.notify_all();
    }
}

void ScanProber::Start(std::vector<ScanReport>& batch)
{
    m_Started = &batch;
    if (m_Helpers.empty())
        return;
    {
        std::lock_guard lock(m_Mutex);
        m_Batch = &batch;
        m_Next = 0;
        ++m_Generation;
    }
    m_Wake.notify_all();
}

void ScanProber::Finish()
{
    if (!m_Started)
        return;
    std::vector<ScanReport>& batch = *m_Started;
    m_Started = nullptr;
    if (m_Helpers.empty()) {
        m_Next = 0;
        ProbeShare(batch);
        return;
    }
    ProbeShare(batch);
    // Helpers that have not started by now find no batch; wait only for
    // those that are still probing.
    std::unique_lock lock(m_Mutex);
    m_Batch = nullptr;
    m_Done.wait(lock, [&] { return m_Busy == 0; });
}

void ScanProber::ProbeAll(std::vector<ScanReport>& batch)
{
    Start(batch);
    Finish();
}

bool ScanAndProbe(const std::string& start, const std::string& patterns, const ScanYieldProc& yield,
                  const std::function<void(std::vector<ScanReport>&&)>& emit, ScanProber& prober)
{
    using Clock = std::chrono::steady_clock;
    constexpr size_t kBatchFiles = 64;
    constexpr auto kMaxWait = std::chrono::milliseconds(10);

    // While one batch is probed the walk goes on and gathers the next.
    std::vector<ScanReport> pending, probing;
    bool inFlight = false;
    size_t files = 0;
    Clock::time_point firstFile, startedAt;
    const auto finishInFlight = [&] {
        if (!inFlight)
            return;
        prober.Finish();
        emit(std::move(probing));
        probing.clear();
        inFlight = false;
    };
    const auto flush = [&] {
        const bool old = inFlight && Clock::now() - startedAt >= kMaxWait;
        // Folders alone go out at once, unless they would pass files that
        // are still being probed (for a short while).
        if (files == 0 && inFlight && !old)
            return;
        finishInFlight();
        if (pending.empty())
            return;
        if (files > 0) {
            probing = std::move(pending);
            prober.Start(probing);
            inFlight = true;
            startedAt = Clock::now();
        } else {
            emit(std::move(pending));
        }
        pending.clear();
        files = 0;
    };
    const ScanItemProc item = [&](int kind, const std::string& path, const ScanDirEntry&) {
        ScanReport r;
        r.kind = kind;
        r.path = path;
        pending.push_back(std::move(r));
        if (kind == kScanItemFile && files++ == 0)
            firstFile = Clock::now();
        if (files == 0 || files >= kBatchFiles || Clock::now() - firstFile >= kMaxWait)
            flush();
    };
    // Files found before a long stretch without matches are not held back,
    // nor the reports of a batch whose probing is long done.
    const ScanYieldProc goOn = [&] {
        if (files > 0 || inFlight) {
            const Clock::time_point now = Clock::now();
            if ((files > 0 && now - firstFile >= kMaxWait) ||
                (inFlight && now - startedAt >= kMaxWait))
                flush();
        }
        return yield();
    };
    const bool result = ScanDirectory(start, patterns, item, goOn);
    finishInFlight();
    if (!pending.empty()) {
        prober.ProbeAll(pending);
        emit(std::move(pending));
    }
    return result;
}
