// The test transmission page "testpage": the type of test, how it is sent
// (a period in hours and minutes, a time of day, or by timer 1), its
// recipients, its text, and what the state report holds.
#pragma once

#include "app/shell/Page.h"

#include "core/config/editors/SystemEventsEditor.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTimeEdit;

namespace dm::app {

class ConfigEditing;
class StatusBar;

class TestTransmissionPage : public Page {
    Q_OBJECT
public:
    explicit TestTransmissionPage(PageContext& ctx, QWidget* parent = nullptr);

    void retranslate() override;
    void showConfiguration(const dm::Configuration& config) override;
    void storeConfiguration(dm::Configuration&) override {}

private:
    QGroupBox* radios(const char* field, const char* name, QButtonGroup*& group, int64_t editors::TestState::*member);
    QSpinBox* spin(const char* field, int64_t editors::TestState::*member, const char* objectName);
    QLabel* label(const char* field);
    void commit(const char* field, bool merge = false);
    void show();

    ConfigEditing& editing_;
    StatusBar& statusBar_;
    editors::TestState state_;
    bool filling_ = false;
    std::vector<std::function<void()>> fills_;
    std::vector<std::pair<QLabel*, std::string>> labels_;
    std::vector<std::pair<QWidget*, std::string>> setups_;

    QGroupBox* typeBox_ = nullptr;
    QGroupBox* sendingBox_ = nullptr;
    QGroupBox* recipientsBox_ = nullptr;
    QGroupBox* reportBox_ = nullptr;
    QButtonGroup* type_ = nullptr;
    QButtonGroup* sending_ = nullptr;
    QWidget* period_ = nullptr; // the two spins and their labels
    QTimeEdit* time_ = nullptr;
    QLabel* recipientsLabel_ = nullptr;
};

} // namespace dm::app
