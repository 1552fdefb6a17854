#include "scan/scanworker.h"

#include <QEventLoop>

CScanWorker::CScanWorker(QObject* parent) : QObject(parent) {}

CScanWorker::~CScanWorker()
{
    Abandon();
    Join();
}

void CScanWorker::Pause()
{
    m_Pause.Hold();
}

void CScanWorker::Resume()
{
    m_Pause.Release();
}

void CScanWorker::Abandon()
{
    m_Abort = true;
    m_Pause.Cancel();
}

void CScanWorker::Join()
{
    if (m_Thread.joinable())
        m_Thread.join();
}

bool CScanWorker::Run(const std::string& start, const std::string& patterns, ScanYieldProc yield,
                      Deliver deliver)
{
    Join();
    m_Deliver = std::move(deliver);
    m_Ended = false;
    m_EndPosted = false;
    m_Result = true;
    m_Abort = false;
    m_Pause.Reset();
    m_Queue.clear();
    m_DrainPosted = false;

    m_Thread = std::thread([this, start, patterns, yield = std::move(yield)] {
        const ScanYieldProc goOn = [this, &yield] {
            return m_Pause.Wait() && !m_Abort.load() && yield();
        };
        const bool result = ScanAndProbe(
            start, patterns, goOn,
            [this](std::vector<Report>&& reports) { Post(std::move(reports), false, true); },
            m_Prober);
        Post({}, true, result);
    });

    QEventLoop loop;
    m_Loop = &loop;
    // The end of the walk arrives through Drain, which only this loop runs.
    loop.exec();
    m_Loop = nullptr;
    if (!m_Ended) {
        // The loop was ended from outside: the program is closing.
        Abandon();
        Join();
        return false;
    }
    Join();
    return m_Result;
}

void CScanWorker::Post(std::vector<Report>&& reports, bool ended, bool result)
{
    std::lock_guard lock(m_Mutex);
    for (Report& r : reports)
        m_Queue.push_back(std::move(r));
    if (ended) {
        m_EndPosted = true;
        m_Result = result;
    }
    // One queued call drains everything that piles up until it runs, so the
    // interface thread sees batches rather than one event per entry.
    if (!m_DrainPosted) {
        m_DrainPosted = true;
        QMetaObject::invokeMethod(this, &CScanWorker::Drain, Qt::QueuedConnection);
    }
}

void CScanWorker::Drain()
{
    std::vector<Report> batch;
    bool ended = false;
    {
        std::lock_guard lock(m_Mutex);
        batch.swap(m_Queue);
        m_DrainPosted = false;
        ended = m_EndPosted;
    }
    if (!batch.empty() && m_Deliver)
        m_Deliver(batch);
    if (ended) {
        m_Ended = true;
        if (m_Loop)
            m_Loop->exit(0);
    }
}
