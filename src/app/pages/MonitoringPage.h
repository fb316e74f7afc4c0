// The monitoring station page "monitoringpage": the TCP/IP monitoring group
// (APN, the station's settings, protocol, event format, channels), the
// input events sent for each input and the system events sent. Every change
// goes through ConfigEditing at once; a text the rules refuse (an address,
// a port, a key of the wrong length) is not stored and its edit shows it.
#pragma once

#include "app/shell/Page.h"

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

class ConfigEditing;
class StatusBar;

class MonitoringPage : public Page {
    Q_OBJECT
public:
    explicit MonitoringPage(PageContext& ctx, QWidget* parent = nullptr);

    void retranslate() override;
    void showConfiguration(const dm::Configuration& config) override;
    void storeConfiguration(dm::Configuration&) override {}

    // The grid of input events: rows as kMonitoredInputEvents, columns inputs 1-32.
    QTableWidget* inputGrid() const { return inputGrid_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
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
    QLabel* label(const char* field);
    void markWrong(QLineEdit* edit, bool wrong);

    // The state changed by the user: stored as one undoable step.
    void commit(const char* field, bool merge = false);
    void show();
    void setupKeyEdit();
    void setupObjectCode();

    ConfigEditing& editing_;
    StatusBar& statusBar_;
    const dm::Configuration& config_;
    editors::MonitoringState state_;
    bool filling_ = false;
    std::vector<std::function<void()>> fills_;
    std::vector<std::pair<QLabel*, std::string>> labels_;
    std::vector<std::pair<QWidget*, std::string>> setups_; // widgets set up from a field again on retranslate

    QWidget* content_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QGroupBox* enabled_ = nullptr;
    QGroupBox* apnBox_ = nullptr;
    QGroupBox* settingsBox_ = nullptr;
    QGroupBox* protocolBox_ = nullptr;
    QGroupBox* formatBox_ = nullptr;
    QGroupBox* inputsBox_ = nullptr;
    QGroupBox* systemBox_ = nullptr;
    QButtonGroup* protocol_ = nullptr;
    QButtonGroup* format_ = nullptr;
    QLineEdit* objectCode_ = nullptr;
    QLineEdit* key_ = nullptr;
    QCheckBox* keyHex_ = nullptr;
    QTableWidget* inputGrid_ = nullptr;
    std::array<QCheckBox*, editors::kMonitoredSystemEvents.size()> systemEvents_{};
};

} // namespace dm::app
