// Widgets set up from the field tables: the limits, step and unit of a spin
// box, the items of a combo box, the length of a line edit, and a tooltip
// naming the field's key and unit. Pages lay their widgets out by hand and
// call these, so no limit or item list is written twice.
#pragma once

#include "core/config/Fields.h"
#include "core/text/Texts.h"

#include <QString>

#include <string_view>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;
class QValidator;
class QObject;
class QWidget;

namespace dm::app {

// The field at `key` ("inputs[1].delay_s"); the program's tables are fixed,
// so an unknown key is a programming error: it aborts in debug builds.
fields::FieldRef fieldAt(std::string_view key);

// Its label in the language ("Czas opóźnienia wejścia").
QString fieldLabelText(const fields::FieldDef& def, Lang lang);
// "Key: inputs[1].delay_s · unit: s · 0–65535".
QString fieldToolTip(const fields::FieldRef& field, Lang lang);

void setupSpinBox(QSpinBox* box, const fields::FieldRef& field, Lang lang);
// A Float field: the table's limits when it has them, else `min`..`max`;
// `step` per click, shown with `decimals` decimals.
void setupDoubleSpinBox(QDoubleSpinBox* box, const fields::FieldRef& field, Lang lang, double min, double max,
                        double step, int decimals);
// Items in table order with the raw value as item data.
void setupComboBox(QComboBox* box, const fields::FieldRef& field, Lang lang);
void setupLineEdit(QLineEdit* edit, const fields::FieldRef& field, Lang lang);
void setupCheckBox(QCheckBox* box, const fields::FieldRef& field, Lang lang);
// Passwords and keys: typed unseen, with a toggle in the edit that shows
// them ("revealSecret"). setupLineEdit adds it to every Secret field.
void addRevealToggle(QLineEdit* edit, Lang lang);

// Refuses what the panel's 8-bit code page cannot hold (after turning
// Polish letters into plain ones when `transliterate`).
QValidator* makeCodePageValidator(bool transliterate, QObject* parent);

// An edit whose text is not (yet) what its field can store: shaded, and
// the property "wrongInput" set, until it is right again.
void markWrongInput(QLineEdit* edit, bool wrong);
bool isMarkedWrong(const QLineEdit* edit);

// The merge key of an edit of `key`: typing into a text or number field is
// one undo step (the key), each click on a box or list a step of its own
// (empty).
QString typingMergeKey(const std::string& key);

// The combo box's index of a raw value; -1 when no item has it.
int comboIndexOf(const QComboBox* box, int64_t raw);

} // namespace dm::app
