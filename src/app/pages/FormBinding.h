// Widgets of a form page tied to values of the page's state. Each binding
// fills its widget from the state (signals blocked) and sets its limits,
// items, label and tooltip up from the field table; a change by the user
// writes the state and calls the page's commit with the field's key.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QWidget;

namespace dm::app {

class FormBinding {
public:
    // The full key of a field ("humidity_sensors[2]." + field): the record
    // shown may change.
    using KeyOf = std::function<std::string(std::string_view field)>;
    // `mergeKey`: edits with the same non-empty key in a row are one undo
    // step (typing into a text or number field).
    using Commit = std::function<void(const std::string& key, const QString& mergeKey)>;

    FormBinding(QWidget* owner, KeyOf keyOf, Commit commit);

    QCheckBox* check(std::string_view field, std::function<bool&()> value, const QString& objectName);
    // A group box whose check box is the field.
    QGroupBox* checkGroup(std::string_view field, std::function<bool&()> value, const QString& objectName);
    QSpinBox* spin(std::string_view field, std::function<int64_t&()> value, const QString& objectName);
    QComboBox* combo(std::string_view field, std::function<int64_t&()> value, const QString& objectName);
    QLineEdit* line(std::string_view field, std::function<std::string&()> value, const QString& objectName);
    // The field's label, for a form row.
    QLabel* label(std::string_view field, QWidget* buddy = nullptr);
    // Each of the bits lo..hi of a mask field as a check box labelled by `text(bit)`.
    std::vector<QCheckBox*> bitChecks(std::string_view field, int lo, int hi, std::function<int64_t&()> value,
                                      const QString& objectNamePrefix, std::function<QString(int)> text);

    // State to widgets.
    void fill();
    // Texts, limits and items again from the tables in the active language.
    void retranslate();

private:
    struct Item {
        std::function<void()> fill;
        std::function<void()> texts;
    };
    std::string key(std::string_view field) const { return keyOf_(field); }

    QWidget* owner_;
    KeyOf keyOf_;
    Commit commit_;
    std::vector<Item> items_;
};

} // namespace dm::app
