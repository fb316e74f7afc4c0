/*
 * Runs LAN discovery on its own low-priority thread. Each round waits pauseMs_ on the condition
 * variable, then calls lanDiscover once, passing stop_ so the look can be cut short, and emits
 * found for a hit. start does nothing while a thread exists. stop wakes, joins and deletes that
 * thread, and the destructor calls stop.
 */
#include "app/shell/LanScanner.h"

#include <QThread>

#include <chrono>

namespace dm::app {

LanScanner::LanScanner(LanDiscoveryOptions options, int pauseMs, QObject* parent)
    : QObject(parent)
    , options_(std::move(options))
    , pauseMs_(pauseMs)
{
}

LanScanner::~LanScanner() { stop(); }

void LanScanner::start()
{
    if (thread_)
        return;
    stop_ = false;
    thread_ = QThread::create([this] { run(); });
    thread_->setObjectName(QStringLiteral("lan-scanner"));
    thread_->start(QThread::LowestPriority);
}

void LanScanner::stop()
{
    if (!thread_)
        return;
    {
        // The flag is set under the mutex so the waiting predicate cannot miss it between its
        // check and its sleep.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
}

bool LanScanner::running() const { return thread_ && thread_->isRunning(); }

void LanScanner::run()
{
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            if (wake_.wait_for(lock, std::chrono::milliseconds(pauseMs_), [this] { return stop_.load(); }))
                return;
        }
        const auto hit = lanDiscover(options_, &stop_);
        if (stop_)
            return;
        if (hit)
            emit found(hit->address.toString(), hit->answer);
    }
}

} // namespace dm::app
