// The system events page "systemeventspage": a group per event group of
// EVNT with a button per event that opens the notification dialog on its
// record, the group's option boxes, and the dynamic battery test of OPT.
#pragma once

#include "app/shell/Page.h"

#include "core/config/editors/SystemEventsEditor.h"

#include <string>
#include <vector>

class QCheckBox;
class QGroupBox;
class QPushButton;

namespace dm::app {

class ConfigEditing;
class StatusBar;

class SystemEventsPage : public Page {
    Q_OBJECT
public:
    explicit SystemEventsPage(PageContext& ctx, QWidget* parent = nullptr);

    void retranslate() override;
    void showConfiguration(const dm::Configuration& config) override;
    void storeConfiguration(dm::Configuration&) override {}

    // The button of a record ("events.alarm.start").
    QPushButton* button(const std::string& record) const;

private:
    void commit(const std::string& key);
    void show();

    struct Option {
        QCheckBox* box;
        std::size_t group, index;
        std::string key;
    };
    struct Button {
        QPushButton* button;
        std::string record;
    };

    ConfigEditing& editing_;
    StatusBar& statusBar_;
    editors::SystemEventsState state_;
    bool filling_ = false;
    std::vector<QGroupBox*> groups_;
    std::vector<Option> options_;
    std::vector<Button> buttons_;
    QCheckBox* batteryTest_ = nullptr;
};

} // namespace dm::app
