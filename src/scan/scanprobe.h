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
    explicit ScanProber(unsigned threads = 0);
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
