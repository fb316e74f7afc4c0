#include "app/shell/DemoPanel.h"

#include <pthread.h>

namespace dm::app {

DemoPanel::DemoPanel(int baudRate, double timeScale)
    : baudRate_(baudRate)
    , timeScale_(timeScale)
{
}

DemoPanel::~DemoPanel() { stop(); }

bool DemoPanel::start(QString*)
{
    if (running())
        return true;
    VirtualPanelOptions o;
    o.baudRate = baudRate_;
    o.seed = 7;
    o.restartMs = static_cast<int>(o.restartMs * timeScale_); // its restart keeps pace with the link
    panel_ = std::make_unique<VirtualPanel>(o);
    auto [tool, panelEnd] = makeMemoryChannelPair();
    tool->setTimeScale(timeScale_);
    panelEnd->setTimeScale(timeScale_);
    toolEnd_ = std::move(tool);
    panelEnd_ = std::move(panelEnd);
    thread_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "demo-panel"); // tells its CPU apart from the tool's
        // A restart ends a session and the panel comes back on the same
        // cable; a cable cut at the tool's end ends the panel.
        for (;;) {
            const SessionEnd end = panel_->serve(*panelEnd_);
            if (end != SessionEnd::Restarted)
                break;
        }
    });
    return true;
}

void DemoPanel::stop()
{
    if (!thread_.joinable())
        return;
    panel_->stop();
    thread_.join();
}

} // namespace dm::app
