// The monitoring station page "monitoringpage": the TCP/IP monitoring group
// (APN, the station's settings, protocol, event format, channels), the
// input events sent for each input and the system events sent. Every change
// goes through ConfigEditing at once; a text the rules refuse (an address,
// a port, a key of the wrong length) is not stored and its edit shows it.
#pragma once

#include "app/pages/FormPage.h"

#include "core/config/editors/MonitoringEditor.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QSpinBox;
class QTableWidget;

namespace dm::app {

class MonitoringPage : public FormPage {
    Q_OBJECT
public:
    explicit MonitoringPage(PageContext& ctx, QWidget* parent = nullptr);

    // The grid of input events: rows as kMonitoredInputEvents, columns inputs 1-32.
    QTableWidget* inputGrid() const { return inputGrid_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void load(const WorkingRecords& records) override { state_ = editors::showMonitoring(records); }
    std::vector<fields::Problem> save(WorkingRecords& records) override
    {
        return editors::storeMonitoring(state_, records);
    }
    void retranslateOwn() override;

    QGroupBox* buildApn();
    QGroupBox* buildSettings();
    QGroupBox* buildChoices();
    QGroupBox* buildInputGrid();
    QGroupBox* buildSystemEvents();

    QLineEdit* textEdit(const char* field, std::string editors::MonitoringState::*member, const char* objectName);
    // An edit whose text is stored only once `valid` accepts it; until then
    // it is marked as wrong.
    QLineEdit* checkedEdit(const char* field, std::string editors::MonitoringState::*member, const char* objectName,
                           std::function<bool(const QString&)> valid);
    QCheckBox* yesNo(const char* field, bool editors::MonitoringState::*member, const char* objectName);

    // The state changed by the user: stored as one undoable step.
    void commitField(const char* field, bool merge = false);
    void setupKeyEdit();
    void setupObjectCode();

    const dm::Configuration& config_;
    editors::MonitoringState state_;

    QWidget* content_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QGroupBox* enabled_ = nullptr;
    QGroupBox* apnBox_ = nullptr;
    QGroupBox* settingsBox_ = nullptr;
    QGroupBox* inputsBox_ = nullptr;
    QGroupBox* systemBox_ = nullptr;
    QButtonGroup* protocol_ = nullptr;
    QLineEdit* objectCode_ = nullptr;
    QLineEdit* key_ = nullptr;
    QCheckBox* keyHex_ = nullptr;
    QTableWidget* inputGrid_ = nullptr;
};

} // namespace dm::app
