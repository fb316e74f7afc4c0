// The editor of one notification record (an input's violation or restore,
// an output's switching on or off): the recipient grid, the text grid and
// the push message. It holds the state the page gives it and says which
// field the user changed; the page stores it.
#pragma once

#include "core/config/editors/Notification.h"

#include <QString>
#include <QWidget>

#include <array>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace dm::app {

class NotificationEditor : public QWidget {
    Q_OBJECT
public:
    explicit NotificationEditor(QWidget* parent = nullptr);

    // The record shown ("inputs[3].violation"): limits, items and tooltips
    // come from its fields.
    void setRecord(const std::string& prefix);
    const std::string& record() const { return prefix_; }

    const editors::NotificationState& state() const { return state_; }
    // Shows the state without reporting it as an edit.
    void setState(const editors::NotificationState& state);
    void retranslate();

    QCheckBox* recipientBox(editors::Recipients row, int entry) const; // entry 1-8
    QLineEdit* textEdit() const { return text_; }
    QLineEdit* tcpCodeEdit() const { return tcpCode_; }
    QLineEdit* speechEdit() const { return speech_; }
    QCheckBox* flashBox() const { return flash_; }
    QCheckBox* attachStateBox() const { return attach_; }
    QGroupBox* pushBox() const { return push_; }
    QComboBox* pushClassBox() const { return pushClass_; }

signals:
    // The user changed the field with this key within the record
    // ("sms_to", "text", "push_class").
    void edited(const QString& field);
    // A text cell lost the focus: the page may show what was stored.
    void editingFinished();

private:
    void changed(const char* field);

    std::string prefix_ = "inputs[1].violation";
    editors::NotificationState state_;
    QLabel* recipientsHeader_;
    std::array<QLabel*, editors::kRecipientRows> rowLabels_{};
    std::array<std::array<QCheckBox*, editors::kRecipientColumns>, editors::kRecipientRows> boxes_{};
    QLabel* textLabel_;
    QLabel* tcpCodeLabel_;
    QLabel* speechLabel_;
    QLabel* flashLabel_;
    QLabel* attachLabel_;
    QLineEdit* text_;
    QLineEdit* tcpCode_;
    QLineEdit* speech_;
    QCheckBox* flash_;
    QCheckBox* attach_;
    QGroupBox* push_;
    QLabel* pushClassLabel_;
    QComboBox* pushClass_;
};

} // namespace dm::app
