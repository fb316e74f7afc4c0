#include "app/shell/DemoPanel.h"

#include "sim/PanelServers.h"

#include <pthread.h>

namespace dm::app {

DemoPanel::DemoPanel(int baudRate)
    : baudRate_(baudRate)
{
}

DemoPanel::~DemoPanel() { stop(); }

bool DemoPanel::start(QString* error)
{
    if (running())
        return true;
    VirtualPanelOptions o;
    o.baudRate = baudRate_;
    o.seed = 7;
    panel_ = std::make_unique<VirtualPanel>(o);
    pty_ = std::make_unique<PtyPort>();
    if (!pty_->ok()) {
        if (error)
            *error = QString::fromStdString(pty_->error());
        pty_.reset();
        return false;
    }
    thread_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "demo-panel"); // tells its CPU apart from the tool's
        servePty(*panel_, *pty_, false);
    });
    return true;
}

void DemoPanel::stop()
{
    if (!thread_.joinable())
        return;
    panel_->stop();
    thread_.join();
    pty_.reset();
}

QString DemoPanel::portPath() const { return pty_ ? QString::fromStdString(pty_->slavePath()) : QString(); }

} // namespace dm::app
