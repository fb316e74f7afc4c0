// The clock options "clockpage": correction, offset from GMT, summer time,
// the time from the GSM network, and the NTP synchronisation with its
// server's address.
#pragma once

#include "app/pages/FormBinding.h"
#include "app/shell/Page.h"

#include "core/config/editors/HomeEditors.h"

class QGroupBox;

namespace dm::app {

class ConfigEditing;
class StatusBar;

class ClockPage : public Page {
    Q_OBJECT
public:
    explicit ClockPage(PageContext& ctx, QWidget* parent = nullptr);

    void retranslate() override;
    void showConfiguration(const dm::Configuration& config) override;

private:
    void showState();
    void commit(const std::string& key, const QString& merge);

    ConfigEditing& editing_;
    StatusBar& statusBar_;
    editors::ClockState state_;
    FormBinding form_;
    QGroupBox* clock_ = nullptr;
};

} // namespace dm::app
