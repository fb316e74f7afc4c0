// Widgets of a form page tied to values of the page's state. Each binding
// sets its widget up from the field table (limits, items, length, label,
// tooltip) and fills it from the state; a change by the user writes the
// state and calls the page's commit with the field's key and merge key.
// Nothing is committed while the binding fills or sets up its widgets.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QWidget;

namespace dm::app {

class FormBinding {
public:
    // The full key of a field ("humidity_sensors[2]." + field): the record
    // shown may change. None: the field is the full key.
    using KeyOf = std::function<std::string(std::string_view field)>;
    // `mergeKey`: edits with the same non-empty key in a row are one undo
    // step (typing into a text or number field).
    using Commit = std::function<void(const std::string& key, const QString& mergeKey)>;
    // A radio button: its value and the text key of its label.
    using Choice = std::pair<int64_t, std::string_view>;

    FormBinding(QWidget* owner, KeyOf keyOf, Commit commit);

    // An empty object name names the widget by the field's full key.
    QCheckBox* check(std::string_view field, std::function<bool&()> value, const QString& objectName = {});
    // A value the state keeps otherwise (a bit of a byte).
    QCheckBox* check(std::string_view field, std::function<bool()> get, std::function<void(bool)> set,
                     const QString& objectName = {});
    // A group box whose check box is the field, titled by the field's label
    // or by the window text `titleKey`.
    QGroupBox* checkGroup(std::string_view field, std::function<bool&()> value, const QString& objectName = {},
                          std::string_view titleKey = {});
    // Typing a number is one value, taken when the box is left or stepped.
    QSpinBox* spin(std::string_view field, std::function<int64_t&()> value, const QString& objectName = {});
    // A Float field: the table's limits when it has them, else `min`..`max`.
    QDoubleSpinBox* doubleSpin(std::string_view field, std::function<double&()> value, const QString& objectName,
                               double min, double max, double step, int decimals);
    QComboBox* combo(std::string_view field, std::function<int64_t&()> value, const QString& objectName = {});
    QLineEdit* line(std::string_view field, std::function<std::string&()> value, const QString& objectName = {});
    // Radio buttons of a choice put into `grid` one per row from `row` on,
    // named objectNamePrefix + "_" + value. With no `set`, a click stores
    // nothing: the page handles it.
    QButtonGroup* radios(std::string_view field, const std::vector<Choice>& choices, std::function<int64_t()> get,
                         std::function<void(int64_t)> set, const QString& objectNamePrefix, QGridLayout* grid,
                         int row = 0);
    // A group box titled by the field with a radio button for each of its
    // items (named objectName + "_" + the item's value).
    QGroupBox* radioGroup(std::string_view field, const QString& objectName, std::function<int64_t()> get,
                          std::function<void(int64_t)> set, QButtonGroup** buttons = nullptr);
    // The choices of a field's items, labelled by their texts.
    static std::vector<Choice> itemChoices(std::string_view key);
    // Each of the bits lo..hi of a mask field as a check box labelled by `text(bit)`.
    std::vector<QCheckBox*> bitChecks(std::string_view field, int lo, int hi, std::function<int64_t&()> value,
                                      const QString& objectNamePrefix, std::function<QString(int)> text);

    // The field's label, for a form row.
    QLabel* label(std::string_view field, QWidget* buddy = nullptr);
    // A group box titled by the field's label.
    QGroupBox* group(std::string_view field, const QString& objectName = {});
    // A label and a group box with a window text.
    QLabel* uiLabel(std::string_view textKey);
    QGroupBox* uiGroup(std::string_view titleKey, const QString& objectName = {});

    // More to do when the state is filled in, and when texts are set up.
    void onFill(std::function<void()> f) { items_.push_back({std::move(f), {}}); }
    void onRetranslate(std::function<void()> f) { items_.push_back({{}, std::move(f)}); }

    // State to widgets.
    void fill();
    // Texts, limits and items again from the tables in the active language.
    void retranslate();
    // True while the widgets are filled or set up: no change is the user's.
    bool filling() const { return filling_ > 0; }

    std::string key(std::string_view field) const { return keyOf_ ? keyOf_(field) : std::string(field); }

private:
    struct Item {
        std::function<void()> fill;
        std::function<void()> texts;
    };
    void commit(const std::string& key, const QString& mergeKey);
    // A spin box whose value, changed by the user, is stored (typing is one step).
    template <class Box, class T>
    Box* committing(Box* box, std::function<T&()> value, const std::string& field);
    // Titled (a group box) or labelled (a label) by the field, with its tooltip.
    template <class W>
    W* titled(W* widget, std::string_view field);
    QString nameOr(const QString& objectName, std::string_view field) const;

    QWidget* owner_;
    KeyOf keyOf_;
    Commit commit_;
    std::vector<Item> items_;
    int filling_ = 0;
};

} // namespace dm::app
