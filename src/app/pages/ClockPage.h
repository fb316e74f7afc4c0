// The clock options "clockpage": correction, offset from GMT, summer time,
// the time from the GSM network, and the NTP synchronisation with its
// server's address.
#pragma once

#include "app/pages/FormPage.h"

#include "core/config/editors/HomeEditors.h"

class QGroupBox;

namespace dm::app {

class ClockPage : public FormPage {
    Q_OBJECT
public:
    explicit ClockPage(PageContext& ctx, QWidget* parent = nullptr);

private:
    void load(const WorkingRecords& records) override { state_ = editors::showClock(records); }
    std::vector<fields::Problem> save(WorkingRecords& records) override { return editors::storeClock(state_, records); }

    editors::ClockState state_;
};

} // namespace dm::app
