/*
 * Creates form widgets, each tied to a field name and a reference accessor. Each widget keeps two
 * closures in items_: fill copies the value into the widget, and texts sets labels, tooltips and
 * widget setup from the field's definition in the current language. fill and retranslate run these
 * closures in creation order. A user edit writes through the accessor and calls commit_ with the
 * field's key and a merge key, which is empty for check boxes, groups and combos. Every fill
 * closure blocks the widget's signals, so loading never commits.
 */
#include "app/pages/FormBinding.h"

#include "app/shell/UiText.h"
#include "app/widgets/FieldWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>

namespace dm::app {

// owner_ becomes the context of every edit connection, and those connections capture this, so the
// binding must live at least as long as the owner.
FormBinding::FormBinding(QWidget* owner, KeyOf keyOf, Commit commit)
    : owner_(owner)
    , keyOf_(std::move(keyOf))
    , commit_(std::move(commit))
{
}

QCheckBox* FormBinding::check(std::string_view field, std::function<bool&()> value, const QString& objectName)
{
    auto* box = new QCheckBox;
    box->setObjectName(objectName);
    const std::string f(field);
    // value is called on every fill and edit, so the reference it returns must stay valid as long
    // as the widget does.
    items_.push_back({[box, value] {
                          const QSignalBlocker b(box);
                          box->setChecked(value());
                      },
                      [this, box, f] { setupCheckBox(box, fieldAt(key(f)), language()); }});
    QObject::connect(box, &QCheckBox::toggled, owner_, [this, value, f](bool on) {
        value() = on;
        // A toggle is one complete edit, so it commits with an empty merge key.
        commit_(key(f), QString());
    });
    return box;
}

QGroupBox* FormBinding::checkGroup(std::string_view field, std::function<bool&()> value, const QString& objectName)
{
    auto* box = new QGroupBox;
    box->setObjectName(objectName);
    // A checkable group box: its check state is the bound bool.
    box->setCheckable(true);
    const std::string f(field);
    items_.push_back({[box, value] {
                          const QSignalBlocker b(box);
                          box->setChecked(value());
                      },
                      [this, box, f] {
                          const fields::FieldRef ref = fieldAt(key(f));
                          box->setTitle(fieldLabelText(*ref.def, language()));
                          box->setToolTip(fieldToolTip(ref, language()));
                      }});
    QObject::connect(box, &QGroupBox::toggled, owner_, [this, value, f](bool on) {
        value() = on;
        commit_(key(f), QString());
    });
    return box;
}

QSpinBox* FormBinding::spin(std::string_view field, std::function<int64_t&()> value, const QString& objectName)
{
    auto* box = new QSpinBox;
    box->setObjectName(objectName);
    const std::string f(field);
    items_.push_back({[box, value] {
                          // A loaded value no spin box can show keeps its place
                          // in the record until it is edited.
                          const QSignalBlocker b(box);
                          // Clamped to the box's range at fill time. Example: 300 in a 0..255 box
                          // shows 255, while the stored value stays 300. A box whose texts closure
                          // has not run still has the spin box default of 0..99.
                          box->setValue(static_cast<int>(std::clamp<int64_t>(value(), box->minimum(), box->maximum())));
                      },
                      [this, box, f] {
                          // Setting up the range can clamp the value and emit valueChanged, which
                          // would commit without a user edit.
                          const QSignalBlocker b(box);
                          setupSpinBox(box, fieldAt(key(f)), language());
                      }});
    // valueChanged fires on each keystroke and step, so one edit can produce many commits; they
    // share the merge key from typingMergeKey.
    QObject::connect(box, &QSpinBox::valueChanged, owner_, [this, value, f](int v) {
        value() = v;
        const std::string k = key(f);
        commit_(k, typingMergeKey(k));
    });
    return box;
}

QComboBox* FormBinding::combo(std::string_view field, std::function<int64_t&()> value, const QString& objectName)
{
    auto* box = new QComboBox;
    box->setObjectName(objectName);
    const std::string f(field);
    items_.push_back({[box, value] {
                          // A value no item has shows as no item, and is kept.
                          const QSignalBlocker b(box);
                          box->setCurrentIndex(comboIndexOf(box, value()));
                      },
                      [this, box, f] { setupComboBox(box, fieldAt(key(f)), language()); }});
    // activated fires only for user choices, so fill's setCurrentIndex never commits. The item's
    // data, not its index, becomes the value.
    QObject::connect(box, &QComboBox::activated, owner_, [this, box, value, f](int i) {
        value() = box->itemData(i).toLongLong();
        commit_(key(f), QString());
    });
    return box;
}

QLineEdit* FormBinding::line(std::string_view field, std::function<std::string&()> value, const QString& objectName)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(objectName);
    const std::string f(field);
    items_.push_back({[edit, value] {
                          const QString text = QString::fromStdString(value());
                          // Text is set only when it differs, so a refill while the user types
                          // leaves the cursor in place.
                          if (edit->text() != text) {
                              const QSignalBlocker b(edit);
                              edit->setText(text);
                          }
                      },
                      [this, edit, f] { setupLineEdit(edit, fieldAt(key(f)), language()); }});
    // textEdited, unlike textChanged, ignores setText, so only typing commits; the key itself
    // serves as the merge key.
    QObject::connect(edit, &QLineEdit::textEdited, owner_, [this, value, f](const QString& t) {
        value() = t.toStdString();
        const std::string k = key(f);
        commit_(k, QString::fromStdString(k));
    });
    return edit;
}

QLabel* FormBinding::label(std::string_view field, QWidget* buddy)
{
    auto* l = new QLabel;
    l->setBuddy(buddy);
    const std::string f(field);
    // A label has no fill closure; fill skips it and retranslate sets its text.
    items_.push_back({{}, [this, l, f] { l->setText(fieldLabelText(*fieldAt(key(f)).def, language())); }});
    return l;
}

std::vector<QCheckBox*> FormBinding::bitChecks(std::string_view field, int lo, int hi, std::function<int64_t&()> value,
                                               const QString& objectNamePrefix, std::function<QString(int)> text)
{
    std::vector<QCheckBox*> boxes;
    const std::string f(field);
    for (int bit = lo; bit <= hi; ++bit) {
        auto* box = new QCheckBox;
        box->setObjectName(objectNamePrefix + QString::number(bit - lo + 1));
        // Example: lo 2 and hi 4 make three boxes named with suffixes 1 to 3, for masks 4, 8 and
        // 16.
        const int64_t mask = int64_t{1} << bit;
        items_.push_back({[box, value, mask] {
                              const QSignalBlocker b(box);
                              box->setChecked((value() & mask) != 0);
                          },
                          [this, box, f, text, bit] {
                              box->setText(text(bit));
                              box->setToolTip(fieldToolTip(fieldAt(key(f)), language()));
                          }});
        QObject::connect(box, &QCheckBox::toggled, owner_, [this, value, mask, f](bool on) {
            // Only this box's bit changes and the other bits keep their values: 5 with bit 1
            // ticked becomes 7.
            value() = on ? (value() | mask) : (value() & ~mask);
            commit_(key(f), QString());
        });
        boxes.push_back(box);
    }
    return boxes;
}

void FormBinding::fill()
{
    // Items run in creation order; those without a fill closure are skipped.
    for (const Item& i : items_)
        if (i.fill)
            i.fill();
}

void FormBinding::retranslate()
{
    // Every item with a texts closure runs, in creation order.
    for (const Item& i : items_)
        if (i.texts)
            i.texts();
}

} // namespace dm::app
