// The built-in virtual panel of the demo connection mode: a simulated panel
// on a pseudo-terminal inside this process, which the window then opens like
// the panel's USB port. Everything the window does with a real panel works
// against it.
#pragma once

#include "sim/PtyPort.h"
#include "sim/VirtualPanel.h"

#include <QString>

#include <memory>
#include <thread>

namespace dm::app {

class DemoPanel {
public:
    // `baudRate` paces the panel's bytes like the real USB link (0: as fast
    // as the pty goes).
    explicit DemoPanel(int baudRate = 460800);
    ~DemoPanel();
    DemoPanel(const DemoPanel&) = delete;
    DemoPanel& operator=(const DemoPanel&) = delete;

    bool start(QString* error = nullptr);
    void stop();
    bool running() const { return thread_.joinable(); }
    // The device the window opens ("/dev/pts/N").
    QString portPath() const;
    VirtualPanel& panel() { return *panel_; }

private:
    int baudRate_;
    std::unique_ptr<VirtualPanel> panel_;
    std::unique_ptr<PtyPort> pty_;
    std::thread thread_;
};

} // namespace dm::app
