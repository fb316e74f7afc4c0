/*
 * For each bound widget, registers a pair of callbacks: one copies the page's state into the
 * widget, the other applies texts, limits and items from the field tables. fill and retranslate
 * run these callbacks in registration order. Field names go through key (keyOf_) each time a
 * callback runs, so one set of widgets can show whichever record the page has selected. A user
 * change writes the state through the bound reference or setter and reaches the page's commit with
 * a merge key. A depth counter held by Filling stops those commits while fill or retranslate runs,
 * nested runs included.
 */
#include "app/widgets/FormBinding.h"

#include "app/shell/UiText.h"
#include "app/widgets/FieldWidgets.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace dm::app {

namespace {

QString text(std::string_view key) { return QString::fromStdString(trFallback(key, language())); }

// Counts the fills and set-ups in progress (they may nest: a set-up shows
// the state again).
class Filling {
public:
    // The count goes up on construction and down on scope exit, so it returns to its earlier value
    // even if a callback throws. With nesting, filling() stays true until the outermost guard
    // ends.
    explicit Filling(int& n)
        : n_(n)
    {
        ++n_;
    }
    ~Filling() { --n_; }
    Filling(const Filling&) = delete;
    Filling& operator=(const Filling&) = delete;

private:
    int& n_;
};

} // namespace

FormBinding::FormBinding(QWidget* owner, KeyOf keyOf, Commit commit)
    : owner_(owner)
    , keyOf_(std::move(keyOf))
    , commit_(std::move(commit))
{
}

void FormBinding::commit(const std::string& key, const QString& mergeKey)
{
    // This is a second guard besides the checks in each handler: the combo and radio handlers call
    // it without testing filling() themselves.
    if (!filling())
        commit_(key, mergeKey);
}

QString FormBinding::nameOr(const QString& objectName, std::string_view field) const
{
    // The fallback name is the full key at creation time; it is not renamed when keyOf_ later
    // points at another record.
    return objectName.isEmpty() ? QString::fromStdString(key(field)) : objectName;
}

QCheckBox* FormBinding::check(std::string_view field, std::function<bool&()> value, const QString& objectName)
{
    // Both lambdas call value() on every access, so the reference is looked up afresh and follows
    // a changing record.
    return check(field, [value] { return value(); }, [value](bool on) { value() = on; }, objectName);
}

QCheckBox* FormBinding::check(std::string_view field, std::function<bool()> get, std::function<void(bool)> set,
                              const QString& objectName)
{
    auto* box = new QCheckBox;
    box->setObjectName(nameOr(objectName, field));
    const std::string f(field);
    // The fill callback sets the check state. The texts callback looks the field up by its full
    // key again, because that key can differ from one call to the next.
    items_.push_back({[box, get] { box->setChecked(get()); },
                      [this, box, f] { setupCheckBox(box, fieldAt(key(f)), language()); }});
    // setChecked during fill emits toggled, and the filling() check stops that from being written
    // back. The empty merge key makes each toggle its own undo step.
    QObject::connect(box, &QCheckBox::toggled, owner_, [this, set, f](bool on) {
        if (filling())
            return;
        set(on);
        commit(key(f), QString());
    });
    return box;
}

QGroupBox* FormBinding::checkGroup(std::string_view field, std::function<bool&()> value, const QString& objectName,
                                   std::string_view titleKey)
{
    auto* box = new QGroupBox;
    box->setObjectName(nameOr(objectName, field));
    box->setCheckable(true);
    const std::string f(field);
    items_.push_back({[box, value] { box->setChecked(value()); },
                      [this, box, f, titleKey] {
                          const fields::FieldRef ref = fieldAt(key(f));
                          // An empty titleKey titles the box with the field's label.
                          box->setTitle(titleKey.empty() ? fieldLabelText(*ref.def, language()) : text(titleKey));
                          box->setToolTip(fieldToolTip(ref, language()));
                      }});
    QObject::connect(box, &QGroupBox::toggled, owner_, [this, value, f](bool on) {
        if (filling())
            return;
        value() = on;
        commit(key(f), QString());
    });
    return box;
}

template <class Box, class T>
Box* FormBinding::committing(Box* box, std::function<T&()> value, const std::string& field)
{
    // auto v is int for QSpinBox and double for QDoubleSpinBox; for spin the int widens into the
    // int64_t reference. The merge key comes from typingMergeKey, so it depends on what has focus
    // at that moment.
    QObject::connect(box, &Box::valueChanged, owner_, [this, value, field](auto v) {
        if (filling())
            return;
        value() = v;
        const std::string k = key(field);
        commit(k, typingMergeKey(k));
    });
    return box;
}

QSpinBox* FormBinding::spin(std::string_view field, std::function<int64_t&()> value, const QString& objectName)
{
    auto* box = new QSpinBox;
    box->setObjectName(nameOr(objectName, field));
    // With keyboard tracking off, valueChanged does not fire for each digit typed.
    box->setKeyboardTracking(false);
    const std::string f(field);
    // A loaded value no spin box can show keeps its place in the record
    // until the box is changed.
    items_.push_back({[box, value] {
                          // The clamped value emits valueChanged while filling is set, so the
                          // clamp changes only what is shown: a state of 70000 in a box limited to
                          // 65535 stays 70000.
                          box->setValue(static_cast<int>(std::clamp<int64_t>(value(), box->minimum(), box->maximum())));
                      },
                      [this, box, f] { setupSpinBox(box, fieldAt(key(f)), language()); }});
    return committing(box, std::move(value), f);
}

QDoubleSpinBox* FormBinding::doubleSpin(std::string_view field, std::function<double&()> value,
                                        const QString& objectName, double min, double max, double step, int decimals)
{
    auto* box = new QDoubleSpinBox;
    box->setObjectName(nameOr(objectName, field));
    box->setKeyboardTracking(false);
    const std::string f(field);
    // A NaN or infinite state value shows as 0 and leaves the state unchanged.
    items_.push_back({[box, value] { box->setValue(std::isfinite(value()) ? value() : 0.0); },
                      [this, box, f, min, max, step, decimals] {
                          setupDoubleSpinBox(box, fieldAt(key(f)), language(), min, max, step, decimals);
                      }});
    return committing(box, std::move(value), f);
}

QComboBox* FormBinding::combo(std::string_view field, std::function<int64_t&()> value, const QString& objectName)
{
    auto* box = new QComboBox;
    box->setObjectName(nameOr(objectName, field));
    const std::string f(field);
    // A value no item has shows as no item, and is kept.
    items_.push_back({[box, value] { box->setCurrentIndex(comboIndexOf(box, value())); },
                      [this, box, f] { setupComboBox(box, fieldAt(key(f)), language()); }});
    // activated fires only on the user's choice, not on setCurrentIndex from fill or on the
    // rebuild in setupComboBox, so this handler needs no filling() check.
    QObject::connect(box, &QComboBox::activated, owner_, [this, box, value, f](int i) {
        // The stored value is the item's raw value, read back from its item data.
        value() = box->itemData(i).toLongLong();
        commit(key(f), QString());
    });
    return box;
}

QLineEdit* FormBinding::line(std::string_view field, std::function<std::string&()> value, const QString& objectName)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(nameOr(objectName, field));
    const std::string f(field);
    items_.push_back({[edit, value] {
                          // Left alone when equal, so the cursor stays where the user types.
                          const QString text = QString::fromStdString(value());
                          if (edit->text() != text)
                              edit->setText(text);
                      },
                      [this, edit, f] { setupLineEdit(edit, fieldAt(key(f)), language()); }});
    // setText does not emit textEdited, so a fill never comes back through this handler.
    QObject::connect(edit, &QLineEdit::textEdited, owner_, [this, value, f](const QString& t) {
        value() = t.toStdString();
        // Only typing edits the text: one undo step however it is typed.
        const std::string k = key(f);
        commit(k, QString::fromStdString(k));
    });
    return edit;
}

QButtonGroup* FormBinding::radios(std::string_view field, const std::vector<Choice>& choices,
                                  std::function<int64_t()> get, std::function<void(int64_t)> set,
                                  const QString& objectNamePrefix, QGridLayout* grid, int row)
{
    // The group is parented to the grid's widget when there is one, else to owner_, so Qt deletes
    // it along with that object.
    auto* group = new QButtonGroup(grid->parentWidget() ? static_cast<QObject*>(grid->parentWidget()) : owner_);
    const std::string f(field);
    for (const auto& [id, textKey] : choices) {
        auto* radio = new QRadioButton;
        radio->setObjectName(QStringLiteral("%1_%2").arg(objectNamePrefix).arg(id));
        // The choice's value becomes the button id, narrowed to int.
        group->addButton(radio, static_cast<int>(id));
        // Each button takes a full row spanning two columns, and row moves down one per choice.
        grid->addWidget(radio, row++, 0, 1, 2);
        // A texts-only item for each button, with the label key captured per choice and the
        // tooltip taken from the field.
        items_.push_back({{}, [this, radio, f, k = textKey] {
                              radio->setText(text(k));
                              radio->setToolTip(fieldToolTip(fieldAt(key(f)), language()));
                          }});
    }
    // A single fill item serves the whole group and is registered after the buttons' text items.
    // Exclusivity is switched off while setting because an exclusive group cannot uncheck its
    // checked button; get() is called once per button.
    items_.push_back({[group, get] {
                          // A value no button stands for checks none.
                          group->setExclusive(false);
                          for (QAbstractButton* b : group->buttons())
                              b->setChecked(group->id(b) == get());
                          group->setExclusive(true);
                      },
                      {}});
    // setChecked in fill does not emit clicked, so only user clicks reach idClicked. With no set,
    // no connection is made.
    if (set)
        QObject::connect(group, &QButtonGroup::idClicked, owner_, [this, f, set](int id) {
            set(id);
            commit(key(f), QString());
        });
    return group;
}

std::vector<FormBinding::Choice> FormBinding::itemChoices(std::string_view key)
{
    std::vector<Choice> choices;
    for (const fields::EnumItem& item : fieldAt(key).def->items)
        choices.emplace_back(item.raw, item.labelKey);
    return choices;
}

std::vector<QCheckBox*> FormBinding::bitChecks(std::string_view field, int lo, int hi, std::function<int64_t&()> value,
                                               const QString& objectNamePrefix, std::function<QString(int)> text)
{
    std::vector<QCheckBox*> boxes;
    const std::string f(field);
    // lo and hi are both inclusive, and names count from 1: bits 3..5 with prefix "in" give in1,
    // in2, in3.
    for (int bit = lo; bit <= hi; ++bit) {
        auto* box = new QCheckBox;
        box->setObjectName(objectNamePrefix + QString::number(bit - lo + 1));
        const int64_t mask = int64_t{1} << bit;
        items_.push_back({[box, value, mask] { box->setChecked((value() & mask) != 0); },
                          [this, box, f, text, bit] {
                              box->setText(text(bit));
                              box->setToolTip(fieldToolTip(fieldAt(key(f)), language()));
                          }});
        QObject::connect(box, &QCheckBox::toggled, owner_, [this, value, mask, f](bool on) {
            if (filling())
                return;
            // Only this bit changes; value() is read again, so the other bits set by other boxes
            // are kept.
            value() = on ? (value() | mask) : (value() & ~mask);
            commit(key(f), QString());
        });
        boxes.push_back(box);
    }
    return boxes;
}

template <class W>
W* FormBinding::titled(W* widget, std::string_view field)
{
    const std::string f(field);
    items_.push_back({{}, [this, widget, f] {
                          const fields::FieldRef ref = fieldAt(key(f));
                          // if constexpr picks setText for QLabel and setTitle for every other W,
                          // so any other W must have setTitle.
                          if constexpr (std::is_same_v<W, QLabel>)
                              widget->setText(fieldLabelText(*ref.def, language()));
                          else
                              widget->setTitle(fieldLabelText(*ref.def, language()));
                          widget->setToolTip(fieldToolTip(ref, language()));
                      }});
    return widget;
}

QLabel* FormBinding::label(std::string_view field, QWidget* buddy)
{
    auto* l = new QLabel;
    // The buddy may be null, in which case the label has none.
    l->setBuddy(buddy);
    return titled(l, field);
}

QGroupBox* FormBinding::group(std::string_view field, const QString& objectName)
{
    auto* box = new QGroupBox;
    box->setObjectName(objectName);
    return titled(box, field);
}

QGroupBox* FormBinding::radioGroup(std::string_view field, const QString& objectName, std::function<int64_t()> get,
                                   std::function<void(int64_t)> set, QButtonGroup** buttons)
{
    QGroupBox* box = group(field, objectName);
    // objectName also serves as the radio prefix, so the buttons are named objectName_value. The
    // grid is created on the box, and the group's title item comes before the buttons' items.
    QButtonGroup* g = radios(field, itemChoices(key(field)), std::move(get), std::move(set), objectName,
                             new QGridLayout(box));
    // The out parameter is optional; a null pointer skips it.
    if (buttons)
        *buttons = g;
    return box;
}

QLabel* FormBinding::uiLabel(std::string_view textKey)
{
    auto* l = new QLabel;
    items_.push_back({{}, [l, textKey] { l->setText(text(textKey)); }});
    return l;
}

QGroupBox* FormBinding::uiGroup(std::string_view titleKey, const QString& objectName)
{
    auto* box = new QGroupBox;
    box->setObjectName(objectName);
    items_.push_back({{}, [box, titleKey] { box->setTitle(text(titleKey)); }});
    return box;
}

void FormBinding::fill()
{
    // Every fill callback runs under the guard, so the signals raised by setChecked, setValue and
    // the like make no commits.
    const Filling guard(filling_);
    for (const Item& i : items_)
        if (i.fill)
            i.fill();
}

void FormBinding::retranslate()
{
    // New limits may move a spin box's value: that is no edit.
    const Filling guard(filling_);
    // Items that only have a fill part are skipped here, just as fill skips items that only have
    // texts.
    for (const Item& i : items_)
        if (i.texts)
            i.texts();
}

} // namespace dm::app
