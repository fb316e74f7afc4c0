// The notification dialog of the system events, the humidity and the
// temperature sensors: the notification editor of the input and output
// pages in a modal window, captioned "Powiadomienie dla: <button>". OK
// stores the record as one undoable step; Cancel leaves it as it was.
#pragma once

#include "app/widgets/NotificationEditor.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QDialogButtonBox;
class QLabel;
class QPushButton;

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

// The buttons of a page that open the dialog on its notification records.
// Button i is named objectPrefix + names[i] and edits the record
// prefix(field[i]) — the record the page shows when it is clicked.
class NotificationButtons {
public:
    struct Button {
        const char* name;  // end of its object name ("a", "failure")
        const char* field; // its notification record within the page's record
    };
    NotificationButtons(QWidget* owner, ConfigEditing& editing, const QString& objectPrefix, std::vector<Button> buttons,
                        std::function<std::string(std::string_view field)> key, std::function<QString()> caption);

    QPushButton* operator[](std::size_t i) const { return widgets_[i]; }
    // Each button's text is `text(i)`; its tooltip names what its record is for.
    void retranslate(const std::function<QString(std::size_t)>& text);

private:
    std::vector<Button> buttons_;
    std::vector<QPushButton*> widgets_;
    std::function<std::string(std::string_view)> key_;
};

} // namespace dm::app
