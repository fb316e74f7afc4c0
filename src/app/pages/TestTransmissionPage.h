// The test transmission page "testpage": the type of test, how it is sent
// (a period in hours and minutes, a time of day, or by timer 1), its
// recipients, its text, and what the state report holds.
#pragma once

#include "app/pages/FormPage.h"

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

class TestTransmissionPage : public FormPage {
    Q_OBJECT
public:
    explicit TestTransmissionPage(PageContext& ctx, QWidget* parent = nullptr);

private:
    void load(const WorkingRecords& records) override { state_ = editors::showTest(records); }
    std::vector<fields::Problem> save(WorkingRecords& records) override { return editors::storeTest(state_, records); }
    QSpinBox* spin(const char* field, int64_t editors::TestState::*member, const char* objectName);

    editors::TestState state_;
    QWidget* period_ = nullptr; // the two spins and their labels
    QTimeEdit* time_ = nullptr;
};

} // namespace dm::app
