#pragma once

// The walk with every matching file probed, as the Scan Disks dialog runs
// it off the interface thread. Probing (opening each file, decoding a GIF
// or PNG whole) costs more than the walk, so a few threads share it; the
// reports still come out in the walk's order.

#include "list/wallpaperentry.h"
#include "scan/scanengine.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Holds the walk and the probing while the user is asked whether to stop,
// and ends the probing for good when the scan is abandoned.
class ScanPause {
public:
    void Hold();
    void Release();
    // Releases for good: the scan is abandoned (the program ends).
    void Cancel();
    void Reset();
    // Returns once the scan may go on; false when it is abandoned.
    bool Wait();

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    bool m_Held = false;
    bool m_Cancelled = false;
};

// The file a walk reported, probed only when it is a regular file (or a
// link to one): a FIFO, a device or a socket with a picture's name is
// never opened for reading, so it can neither block the scan nor be
// disturbed by it. Its facts stay unknown, so it is dropped.
CWallpaperEntry ProbeFoundFile(const std::string& path);

struct ScanReport {
    int kind = kScanItemFolder;
    std::string path;
    CWallpaperEntry entry; // probed, for a file
};

// Probes the files of a batch of reports on a few threads, the caller's
// among them.
class ScanProber {
public:
    // threads: how many threads probe, the caller's included; 0 picks from
    // the processors there are (at most four: a disk gives no more).
    // pause: asked before every file, when given.
    explicit ScanProber(unsigned threads = 0, ScanPause* pause = nullptr);
    ~ScanProber();
    ScanProber(const ScanProber&) = delete;
    ScanProber& operator=(const ScanProber&) = delete;

    void ProbeAll(std::vector<ScanReport>& batch);
    // The same in two halves: the helpers start on the batch, and the
    // caller goes on with other work until it joins in and waits.
    void Start(std::vector<ScanReport>& batch);
    void Finish();

private:
    void Help();
    void ProbeShare(std::vector<ScanReport>& batch);

    std::mutex m_Mutex;
    std::condition_variable m_Wake, m_Done;
    ScanPause* m_Pause = nullptr;
    std::vector<std::thread> m_Helpers;
    std::vector<ScanReport>* m_Batch = nullptr;   // what the helpers work on
    std::vector<ScanReport>* m_Started = nullptr; // the caller's batch in flight
    std::atomic<size_t> m_Next{0};
    unsigned m_Generation = 0;
    unsigned m_Busy = 0;
    bool m_Quit = false;
};

// ScanDirectory with each matching file probed. emit gets the reports in
// the walk's order, in batches: a folder at once when no file waits before
// it, files a few dozen at a time or after a few milliseconds.
bool ScanAndProbe(const std::string& start, const std::string& patterns, const ScanYieldProc& yield,
                  const std::function<void(std::vector<ScanReport>&&)>& emit, ScanProber& prober);
