// The system events page "systemeventspage": a group per event group of
// EVNT with a button per event that opens the notification dialog on its
// record, the group's option boxes, and the dynamic battery test of OPT.
#pragma once

#include "app/pages/FormPage.h"

#include "core/config/editors/SystemEventsEditor.h"

#include <string>
#include <vector>

class QGroupBox;
class QPushButton;

namespace dm::app {

class SystemEventsPage : public FormPage {
    Q_OBJECT
public:
    explicit SystemEventsPage(PageContext& ctx, QWidget* parent = nullptr);

    // The button of a record ("events.alarm.start").
    QPushButton* button(const std::string& record) const;

private:
    void load(const WorkingRecords& records) override { state_ = editors::showSystemEvents(records); }
    std::vector<fields::Problem> save(WorkingRecords& records) override
    {
        return editors::storeSystemEvents(state_, records);
    }
    void retranslateOwn() override;

    struct Button {
        QPushButton* button;
        std::string record;
    };

    editors::SystemEventsState state_;
    std::vector<QGroupBox*> groups_;
    std::vector<Button> buttons_;
};

} // namespace dm::app
