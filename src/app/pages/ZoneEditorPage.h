// The zones page: both zones' names, entry and exit times, the timers that
// arm them and their options.
#pragma once

#include "app/shell/Page.h"

#include "core/config/editors/ZoneEditor.h"

#include <array>
#include <string>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace dm::app {

class ConfigEditing;

// Owns the zone widgets and a ZonesState copy that mirrors them; every edit goes through the
// ConfigEditing it is given.
class ZoneEditorPage : public Page {
    Q_OBJECT
public:
    explicit ZoneEditorPage(ConfigEditing& editing, QWidget* parent = nullptr);
    void retranslate() override;
    void showConfiguration(const dm::Configuration& config) override;

    // Accessors take zone numbers from 1 to kZoneCount and timer numbers from 1 to kZoneTimers;
    // zone 1 is widgets_[0].
    QLineEdit* nameEdit(int zone) const { return widgets_[zone - 1].name; }
    QSpinBox* entryTimeBox(int zone) const { return widgets_[zone - 1].entry; }
    QSpinBox* exitTimeBox(int zone) const { return widgets_[zone - 1].exit; }
    QCheckBox* fullTimerBox(int zone, int timer) const { return widgets_[zone - 1].full[timer - 1]; }
    QCheckBox* nightTimerBox(int zone, int timer) const { return widgets_[zone - 1].night[timer - 1]; }
    QCheckBox* deferBox() const { return defer_; }

private:
    void showState();
    void edit(int zone, const std::string& field);

    // The widgets of one zone column. The constructor creates them and the layouts attach them to
    // the page.
    struct ZoneWidgets {
        QGroupBox* group = nullptr;
        QLabel* nameLabel = nullptr;
        QLineEdit* name = nullptr;
        QLabel* entryLabel = nullptr;
        QSpinBox* entry = nullptr;
        QLabel* exitLabel = nullptr;
        QSpinBox* exit = nullptr;
        QGroupBox* fullGroup = nullptr;
        QGroupBox* nightGroup = nullptr;
        std::array<QCheckBox*, editors::kZoneTimers> full{};
        std::array<QCheckBox*, editors::kZoneTimers> night{};
        QCheckBox* timerOnlyArms = nullptr;
        QCheckBox* tamper24h = nullptr;
        QCheckBox* noEntryTimeNight = nullptr;
    };

    ConfigEditing& editing_;
    // Widget handlers write into this copy, and edit() stores it whole; showState() overwrites it
    // from the records.
    editors::ZonesState state_;
    std::array<ZoneWidgets, editors::kZoneCount> widgets_;
    // Holds defer_, the one option shared by both zones.
    QGroupBox* bothGroup_;
    QCheckBox* defer_;
};

} // namespace dm::app
