// The output editor "configoutputspage": the list of outputs (number and
// name) and the editor of the chosen one in tabs: how it works, what switches
// it, the SMS/DTMF/CLIP/keyfob controls, its control inputs and the two
// notifications. Every change goes through ConfigEditing at once; the shell
// shows the page again when another page, undo or redo changed the outputs.
#pragma once

#include "app/shell/Page.h"

#include "core/config/editors/OutputEditor.h"

#include <QString>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QSpinBox;
class QTabWidget;

namespace dm::app {

class ConfigEditing;
class NotificationEditor;
class StatusBar;

class OutputConfigPage : public Page {
    Q_OBJECT
public:
    explicit OutputConfigPage(PageContext& ctx, QWidget* parent = nullptr);
    NotificationEditor* switchedOnEditor() const { return switchedOn_; }
    NotificationEditor* switchedOffEditor() const { return switchedOff_; }

    void retranslate() override;
    void showConfiguration(const dm::Configuration& config) override;
    // The records are always current: every change was applied when made.
    void storeConfiguration(dm::Configuration&) override {}

    // The output shown (1-24); selecting one in the list shows it.
    int output() const { return number_; }
    void selectOutput(int n);

private:
    // A control bound to the state: `fill` shows the state in it, `setup`
    // gives it the table's limits, items and texts for output n.
    struct Binding {
        std::function<void()> fill;
        std::function<void(int n)> setup;
    };

    void build();
    QWidget* buildGeneralTab();
    QWidget* buildSourcesTab();
    QWidget* buildControlTab();
    QGroupBox* buildInputsGroup();
    QCheckBox* sourceCheck(std::string_view key);
    QGroupBox* sourceGroup(std::string_view key);
    QLabel* fieldLabel(const char* field);
    QComboBox* makeCombo(const char* field, int64_t editors::OutputState::*member, const char* objectName);
    QSpinBox* makeSpin(const char* field, int64_t editors::OutputState::*member, const char* objectName);
    QCheckBox* makeFlag(const char* field, bool* (*member)(editors::OutputState&), const char* objectName);
    QLineEdit* makeText(const char* field, std::string editors::OutputState::*member, const char* objectName);

    // The state changed by the user: store it as one undoable step.
    void commit(std::string_view field, bool merge = false);
    void showOutput();
    void fillList();
    void setupFields();
    NotificationEditor* notificationTab(const char* record, editors::NotificationState editors::OutputState::*member);

    ConfigEditing& editing_;
    StatusBar& statusBar_;
    editors::OutputState state_;
    int number_ = 1;
    int chosen_ = 1; // what the user chose; shown again once the list is long enough
    bool filling_ = false;
    std::vector<Binding> bindings_;
    std::vector<std::pair<QLabel*, std::string>> labels_;     // label, its field
    std::vector<std::pair<QWidget*, std::string>> titled_;    // group boxes and tabs: ui key or field

    QListWidget* list_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    NotificationEditor* switchedOn_ = nullptr;
    NotificationEditor* switchedOff_ = nullptr;
};

} // namespace dm::app
