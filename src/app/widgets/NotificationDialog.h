// The notification dialog of the system events, the humidity and the
// temperature sensors: the notification editor of the input and output
// pages in a modal window, captioned "Powiadomienie dla: <button>". OK
// stores the record as one undoable step; Cancel leaves it as it was.
#pragma once

#include "app/widgets/NotificationEditor.h"

#include <QDialog>
#include <QString>

#include <string>

class QDialogButtonBox;
class QLabel;

namespace dm::app {

class ConfigEditing;

class NotificationDialog : public QDialog {
    Q_OBJECT
public:
    NotificationDialog(ConfigEditing& editing, QWidget* parent = nullptr);

    // Shows the record at `prefix` ("events.alarm.start") for the button
    // captioned `caption`; the dialog is then opened with exec() or open().
    void setRecord(const std::string& prefix, const QString& caption);
    const std::string& record() const { return editor_->record(); }
    NotificationEditor* editor() const { return editor_; }
    QDialogButtonBox* buttons() const { return buttons_; }

    // Stores what the editor shows into the record (OK does this).
    // Returns false when nothing changed.
    bool store();

    void accept() override;
    // OK stored a change.
    bool stored() const { return stored_; }

private:
    void retranslate();

    ConfigEditing& editing_;
    QString caption_;
    QLabel* title_;
    NotificationEditor* editor_;
    QDialogButtonBox* buttons_;
    bool stored_ = false;
};

// Opens the dialog modally on `prefix`; true when OK stored a change.
bool editEventNotification(ConfigEditing& editing, QWidget* parent, const std::string& prefix,
                           const QString& caption);

} // namespace dm::app
