#pragma once

#include "scan/scanprobe.h"

#include <QObject>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class QEventLoop;

// Runs one walk, and the probe of every file it reports, on a thread of its
// own, and hands the reports to the interface thread in the walk's order.
// Run does not return until the walk has ended and every report has been
// handed over; the interface's events, the main window's timer and hot keys
// included, go on meanwhile.
class CScanWorker : public QObject {
    Q_OBJECT
public:
    using Report = ScanReport;
    // The reports that arrived since the last call, oldest first.
    using Deliver = std::function<void(std::vector<Report>& batch)>;

    explicit CScanWorker(QObject* parent = nullptr);
    ~CScanWorker() override;

    // ScanDirectory's result: false when yield asked to stop, or when the
    // event loop was ended under the walk (the application quits).
    bool Run(const std::string& start, const std::string& patterns, ScanYieldProc yield,
             Deliver deliver);

    // Holds the walk and the probing where they are (between two entries,
    // between two files) until Resume.
    void Pause();
    void Resume();
    // Ends a running walk at once, without waiting for a stop to be
    // confirmed: the dialog is going away. Run then returns false.
    void Abandon();

private:
    void Post(std::vector<Report>&& reports, bool ended, bool result);
    void Drain();
    void Join();

    std::mutex m_Mutex;
    std::vector<Report> m_Queue;
    bool m_DrainPosted = false;
    bool m_Ended = false; // the walk's end has been handed over
    bool m_EndPosted = false;
    bool m_Result = true;
    std::atomic<bool> m_Abort{false};
    std::thread m_Thread;
    ScanPause m_Pause;
    ScanProber m_Prober{0, &m_Pause};
    Deliver m_Deliver;
    QEventLoop* m_Loop = nullptr;
};
