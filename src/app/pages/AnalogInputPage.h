// The analog input "analogpage": its name, input type, alarms with their
// thresholds and notifications, gradient, hysteresis, unit, the two scaling
// points and the delay; and a gauge from the smaller to the larger of the
// two shown values, with the panel's live value on it while connected.
#pragma once

#include "app/pages/FormPage.h"
#include "app/widgets/NotificationDialog.h"

#include "core/config/editors/SensorEditors.h"

#include <array>
#include <optional>

class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace dm {
struct PanelStatus;
}

namespace dm::app {

// A horizontal scale from `low` to `high` with the unit, and a marker at
// the value when there is one.
class AnalogGauge : public QWidget {
    Q_OBJECT
public:
    explicit AnalogGauge(QWidget* parent = nullptr);

    void setScale(double low, double high, const QString& unit);
    void setValue(std::optional<double> value);

    double low() const { return low_; }
    double high() const { return high_; }
    std::optional<double> value() const { return value_; }
    // What the gauge writes under its scale ("12.5 bar", or "---").
    QString valueText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double low_ = 0, high_ = 0;
    QString unit_;
    std::optional<double> value_;
};

class AnalogInputPage : public FormPage {
    Q_OBJECT
public:
    explicit AnalogInputPage(PageContext& ctx, QWidget* parent = nullptr);

    void sessionChanged(bool connected) override;
    // The status record's analog value, on the gauge.
    void showStatus(const dm::PanelStatus& status);

private:
    void load(const WorkingRecords& records) override { state_ = editors::showAnalog(records); }
    std::vector<fields::Problem> save(WorkingRecords& records) override { return editors::storeAnalog(state_, records); }
    void retranslateOwn() override;
    // The unit after the values, and the gauge, from the state.
    void showUnitAndGauge();

    editors::AnalogState state_;
    // The panel's last value while connected (not a number: "---").
    std::optional<double> live_;

    QGroupBox* general_ = nullptr;
    QGroupBox* alarms_ = nullptr;
    QGroupBox* scaling_ = nullptr;
    QGroupBox* gaugeBox_ = nullptr;
    QLabel* gradientLabel_ = nullptr;
    QLabel* rawHeader_ = nullptr;
    QLabel* valueHeader_ = nullptr;
    std::array<QLabel*, 2> pointLabels_{};
    QLabel* liveLabel_ = nullptr;
    AnalogGauge* gauge_ = nullptr;
    NotificationButtons notify_;
    // The values shown in the unit.
    std::vector<QDoubleSpinBox*> inUnit_;
};

} // namespace dm::app
