// The wired input detection window ("Tsearch2EOLCWindow"): each of the 32
// inputs with its place, name, line measurement and what the measurement
// says of a 2EOL/NC line. The inputs that measure like one are checked;
// adopting makes the checked inputs 2EOL/NC and the other 2EOL/NC inputs
// "none", as one undoable step. Not modal.
#pragma once

#include "core/config/Modules.h"

#include <QDialog>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

namespace dm::app {

class ConfigEditing;

class LineDetectionWindow : public QDialog {
    Q_OBJECT
public:
    explicit LineDetectionWindow(ConfigEditing& editing, QWidget* parent = nullptr);

    // The window's question (yes/no); unset: a plain question box.
    std::function<bool(const QString& title, const QString& text)> ask;

    // Fills the list from the configuration and these measurements (ohm,
    // input 1 first).
    void setMeasurements(const std::array<uint16_t, modules::kPanelInputs>& lines);
    const std::array<uint16_t, modules::kPanelInputs>& measurements() const { return lines_; }
    void retranslate();

    QListWidget* sensorList() const { return list_; }
    QPushButton* adoptButton() const { return adopt_; }
    QPushButton* cancelButton() const { return cancel_; }

    void adopt();

signals:
    // For the status line, once the proposal has been adopted.
    void adopted(const QString& statusText);

private:
    void fill();

    ConfigEditing& editing_;
    std::array<uint16_t, modules::kPanelInputs> lines_{};

    QLabel* warning_;
    QListWidget* list_;
    QPushButton* adopt_;
    QPushButton* cancel_;
};

// The item text of input n (1..32): number, place, name, the measurement as
// the status view shows it, and the verdict.
QString lineItemText(const WorkingRecords& records, int input, uint16_t measurement, Lang lang);

} // namespace dm::app
