// The window's look for a panel on the local network: every ten seconds the
// configured targets are asked (UDP, then the TCP probe); a panel's answer
// proposes its address for the direct connection. Runs only when LAN
// discovery is switched on and has targets.
#pragma once

#include "link/net/Discovery.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>

class QThread;

namespace dm::app {

class LanScanner : public QObject {
    Q_OBJECT
public:
    explicit LanScanner(LanDiscoveryOptions options, int pauseMs = 10000, QObject* parent = nullptr);
    ~LanScanner() override;

    void start();
    // Interrupts the pause and the look under way; returns once the thread has ended.
    void stop();
    bool running() const;

signals:
    // `answer` is plain text (discoveryAnswerText).
    void found(const QString& address, const QString& answer);

private:
    void run();

    LanDiscoveryOptions options_;
    int pauseMs_;
    QThread* thread_ = nullptr;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
};

} // namespace dm::app
