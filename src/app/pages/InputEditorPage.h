// The inputs page: the list of inputs, the editor of the one selected (its
// record, its violation and restore notifications) and the options and
// groups of all inputs. Every change goes into the records at once, through
// the window's editing hub.
#pragma once

#include "app/shell/Page.h"

#include "core/config/editors/InputEditor.h"

#include <array>
#include <string>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QAction;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace dm::app {

class ConfigEditing;
class NotificationEditor;

class InputEditorPage : public Page {
    Q_OBJECT
public:
    explicit InputEditorPage(ConfigEditing& editing, QWidget* parent = nullptr);
    void retranslate() override;
    void showConfiguration(const dm::Configuration& config) override;

    // The input shown, 1-32; kept across loads.
    int currentInput() const { return n_; }
    void selectInput(int n);

    QListWidget* inputList() const { return list_; }
    QLabel* caption() const { return caption_; }
    QTabWidget* tabs() const { return tabs_; }
    QLineEdit* nameEdit() const { return name_; }
    QComboBox* wiringBox() const { return wiring_; }
    QComboBox* typeBox() const { return type_; }
    QCheckBox* zoneBox(int zone) const { return zone == 1 ? zone1_ : zone2_; }
    QGroupBox* activeWhenBox() const { return activeWhen_; }
    QSpinBox* sensitivityBox() const { return sensitivity_; }
    QSpinBox* drivingOutputBox() const { return drivingOutput_; }
    NotificationEditor* violationEditor() const { return violation_; }
    NotificationEditor* restoreEditor() const { return restore_; }
    QCheckBox* groupBox(int group, int input) const { return groups_[group - 1][input - 1]; }

    // The wired input detection: its button and the list's menu item, usable
    // while a connected panel's status is at hand.
    QPushButton* lineDetectionButton() const { return searchInputType_; }
    QAction* lineDetectionAction() const { return searchInputTypeAct_; }
    void setLineDetectionAvailable(bool on);

signals:
    void lineDetectionRequested();

private:
    void build();
    void rebuildList();
    void showInput();
    void showOptions();
    void setupFields();
    // Stores the page's state of the input, as one step labelled by the field.
    void editInput(const std::string& field, bool showAgain = false);
    void editOptions(const std::string& field);
    void showCaption();

    ConfigEditing& editing_;
    int n_ = 1;      // shown
    int chosen_ = 1; // selected by the user; kept when the list is shorter for a while
    editors::InputState state_;
    editors::InputOptionsState options_;

    QListWidget* list_;
    QLabel* caption_;
    QTabWidget* tabs_;
    QWidget* inputTab_;
    QGroupBox* inputGroup_;
    QGroupBox* flagsGroup_;
    QGroupBox* zonesGroup_;
    QGroupBox* timesGroup_;
    QLabel* nameLabel_;
    QLineEdit* name_;
    QLabel* wiringLabel_;
    QComboBox* wiring_;
    QLabel* typeLabel_;
    QComboBox* type_;
    QCheckBox* nightLine_;
    QCheckBox* checkWhenArming_;
    QCheckBox* userCannotBlock_;
    QCheckBox* only3Alarms_;
    QCheckBox* zone1_;
    QCheckBox* zone2_;
    QGroupBox* activeWhen_;
    QButtonGroup* activeWhenButtons_;
    std::array<QRadioButton*, 2> activeWhenItems_{};
    QLabel* sensitivityLabel_;
    QSpinBox* sensitivity_;
    QLabel* drivingOutputLabel_;
    QSpinBox* drivingOutput_;
    QLabel* blockAfterLabel_;
    QSpinBox* blockAfter_;
    QLabel* maxViolationLabel_;
    QSpinBox* maxViolation_;
    QLabel* maxNoViolationLabel_;
    QSpinBox* maxNoViolation_;
    QLabel* delayLabel_;
    QSpinBox* delay_;
    NotificationEditor* violation_;
    NotificationEditor* restore_;
    std::array<QGroupBox*, 2> notificationGroups_{};
    // Options of all inputs.
    QGroupBox* countingGroup_;
    QLabel* counterLabel_;
    QSpinBox* counter_;
    QLabel* counterResetLabel_;
    QSpinBox* counterReset_;
    QCheckBox* impulseLine_;
    QCheckBox* noInfoEvents_;
    QLabel* listedLabel_;
    QSpinBox* listed_;
    std::array<QGroupBox*, 2> groupBoxes_{};
    std::array<QLabel*, 2> blockTimeLabels_{};
    std::array<QSpinBox*, 2> blockTimes_{};
    std::array<std::array<QCheckBox*, editors::kInputCount>, 2> groups_{};
    QPushButton* searchInputType_;
    QAction* searchInputTypeAct_;
};

} // namespace dm::app
