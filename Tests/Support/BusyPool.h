#pragma once

#include <QSemaphore>
#include <QThreadPool>

namespace testsupport {

// Keeps every thread of Qt's global pool busy until destroyed. Qt tests only.
class BusyPool {
public:
    BusyPool() : m_threads(QThreadPool::globalInstance()->maxThreadCount())
    {
        QThreadPool::globalInstance()->waitForDone();
        for (int i = 0; i < m_threads; ++i)
            QThreadPool::globalInstance()->start([this] {
                m_started.release();
                m_gate.acquire();
            });
        m_started.acquire(m_threads);
    }
    ~BusyPool()
    {
        m_gate.release(m_threads);
        QThreadPool::globalInstance()->waitForDone();
    }
    BusyPool(const BusyPool&) = delete;
    BusyPool& operator=(const BusyPool&) = delete;

private:
    const int m_threads;
    QSemaphore m_started, m_gate;
};

} // namespace testsupport
