// The built-in virtual panel of the demo connection mode: a simulated panel
// inside this process, served on its own thread at one end of an in-memory
// cable; the communication task talks on the other end as it would on the
// panel's USB port. Everything the window does with a real panel works
// against it, on every platform the program builds on.
#pragma once

#include "core/protocol/MemoryChannel.h"
#include "sim/VirtualPanel.h"

#include <QString>

#include <memory>
#include <thread>

namespace dm::app {

class DemoPanel {
public:
    // `baudRate` paces the panel's bytes like the real USB link (0: as fast
    // as memory goes); `timeScale` shrinks every wait of the link on both
    // ends alike (tests; 1 for the real pace).
    explicit DemoPanel(int baudRate = 460800, double timeScale = 1.0);
    ~DemoPanel();
    DemoPanel(const DemoPanel&) = delete;
    DemoPanel& operator=(const DemoPanel&) = delete;

    bool start(QString* error = nullptr);
    // Ends the panel's thread. The tool's end of the cable stays valid (a
    // task still holding it reads nothing more) until the next start() or
    // the object's end.
    void stop();
    bool running() const { return thread_.joinable(); }
    // The tool's end of the cable, for the communication task; valid after
    // start().
    ByteChannel& toolEnd() { return *toolEnd_; }
    double timeScale() const { return timeScale_; }
    VirtualPanel& panel() { return *panel_; }

private:
    int baudRate_;
    double timeScale_;
    std::unique_ptr<VirtualPanel> panel_;
    std::unique_ptr<MemoryChannel> toolEnd_;
    std::unique_ptr<MemoryChannel> panelEnd_;
    std::thread thread_;
};

} // namespace dm::app
