/*
 * Turns a field's table entry (limits, step, unit, enum items, byte length, options) into the
 * settings of a Qt widget, and builds the tooltip that every set-up call attaches. Each set-up
 * function returns at once when the field has no definition, so a default FieldRef from fieldAt
 * leaves the widget as it was. A line edit gets at most one validator owned by the edit, replaced
 * on each set-up. A Secret field also gets a reveal action that is created once and only
 * re-labelled afterwards. The wrong-input mark lives in a dynamic property, so it can be read back
 * without any other state.
 */
#include "app/widgets/FieldWidgets.h"

#include "core/text/TextCodec.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QIcon>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QStyle>
#include <QValidator>

#include <cassert>

namespace dm::app {

namespace {
QString qs(const std::string& s) { return QString::fromStdString(s); }

// A UTF-8 name is stored cut to its bytes: refuse at the keyboard what
// would not be stored (Polish letters take two bytes each).
class Utf8BytesValidator : public QValidator {
public:
    Utf8BytesValidator(int maxBytes, QObject* parent)
        : QValidator(parent)
        , maxBytes_(maxBytes)
    {
    }
    // Never answers Intermediate, so a keystroke that would push the encoded length past maxBytes_
    // or insert a NUL is refused outright. With maxBytes_ 16, eight Polish letters (16 bytes) pass
    // and a ninth is refused.
    State validate(QString& input, int&) const override
    {
        return input.toUtf8().size() <= maxBytes_ && !input.contains(QChar(0)) ? Acceptable : Invalid;
    }

private:
    // The limit in UTF-8 bytes, taken from the field's max.
    int maxBytes_;
};

// An 8-bit text goes to the panel in its code page: refuse at the keyboard
// what it cannot hold, so nothing turns into "?" unseen. Notification texts
// are transliterated first, so Polish letters are welcome there.
class CodePageValidator : public QValidator {
public:
    CodePageValidator(bool transliterate, QObject* parent)
        : QValidator(parent)
        , transliterate_(transliterate)
    {
    }
    State validate(QString& input, int&) const override
    {
        // The check runs on the text as it would be sent, so with transliterate_ it tests the
        // letters after transliteratePolish has replaced them; the input itself is left unchanged.
        const std::string text = transliterate_ ? transliteratePolish(input.toStdString()) : input.toStdString();
        // The NUL test looks at the original input; either failure refuses the whole edit.
        return cp1250CanEncode(text) && !input.contains(QChar(0)) ? Acceptable : Invalid;
    }

private:
    bool transliterate_;
};

// Pages set their fields up again for each record shown: one validator, replaced.
void replaceValidator(QLineEdit* edit, QValidator* validator)
{
    // Only a validator parented to this edit is deleted, so one owned elsewhere stays alive;
    // deleteLater defers the deletion to the event loop, after setValidator has already swapped it
    // out.
    if (const QValidator* old = edit->validator(); old && old->parent() == edit)
        const_cast<QValidator*>(old)->deleteLater();
    edit->setValidator(validator);
}
} // namespace

// With the assert compiled out, an unknown key gives a default-constructed FieldRef, which the
// set-up functions below check through field.def before any use.
fields::FieldRef fieldAt(std::string_view key)
{
    fields::Lookup l = fields::findField(key);
    assert(l.ref && "no field with this key in the tables");
    return l.ref ? *l.ref : fields::FieldRef{};
}

QString fieldLabelText(const fields::FieldDef& def, Lang lang)
{
    return qs(trFallback(def.labelKey, lang));
}

QString fieldToolTip(const fields::FieldRef& field, Lang lang)
{
    if (!field.def)
        return {};
    const fields::FieldDef& d = *field.def;
    // The label goes on the first line and the raw key on the second; unit and range follow as " ·
    // " parts. A U16 with min 0, max 65535, step 5 and a unit gives "label\nkey · unit · 0–65535
    // (5)".
    QString tip = fieldLabelText(d, lang) + QStringLiteral("\n") + QString::fromStdString(field.key);
    if (!d.unitKey.empty())
        tip += QStringLiteral(" · ") + qs(trFallback(d.unitKey, lang));
    // Only the integer kinds and Bits show a range; every other kind stops after key and unit.
    switch (d.kind) {
    case fields::Kind::U8: case fields::Kind::U16: case fields::Kind::U32:
    case fields::Kind::I8: case fields::Kind::I16: case fields::Kind::I32: case fields::Kind::Bits:
        tip += QStringLiteral(" · %1–%2").arg(d.min).arg(d.max);
        if (d.step > 1)
            tip += QStringLiteral(" (%1)").arg(d.step);
        break;
    default:
        break;
    }
    return tip;
}

void setupSpinBox(QSpinBox* box, const fields::FieldRef& field, Lang lang)
{
    if (!field.def)
        return;
    const fields::FieldDef& d = *field.def;
    // The table limits are 64-bit but QSpinBox holds int, so they are clamped to the int32 range
    // before the cast: a U32 max of 4294967295 shows as 2147483647.
    box->setRange(static_cast<int>(std::max<int64_t>(d.min, INT32_MIN)), static_cast<int>(std::min<int64_t>(d.max, INT32_MAX)));
    // A table step of 0 or less becomes 1.
    box->setSingleStep(static_cast<int>(std::max<int64_t>(d.step, 1)));
    if (!d.unitKey.empty())
        box->setSuffix(QStringLiteral(" ") + qs(trFallback(d.unitKey, lang)));
    box->setToolTip(fieldToolTip(field, lang));
}

void setupDoubleSpinBox(QDoubleSpinBox* box, const fields::FieldRef& field, Lang lang, double min, double max,
                        double step, int decimals)
{
    if (!field.def)
        return;
    const fields::FieldDef& d = *field.def;
    // Decimals go first, because changing them can round the range and value; a range set
    // afterwards stays as given.
    box->setDecimals(decimals);
    // Limits with min not below max (both 0, say) count as absent, and the caller's min..max is
    // used instead.
    if (d.min < d.max)
        box->setRange(static_cast<double>(d.min), static_cast<double>(d.max));
    else
        box->setRange(min, max);
    box->setSingleStep(step);
    if (!d.unitKey.empty())
        box->setSuffix(QStringLiteral(" ") + qs(trFallback(d.unitKey, lang)));
    box->setToolTip(fieldToolTip(field, lang));
}

void setupComboBox(QComboBox* box, const fields::FieldRef& field, Lang lang)
{
    if (!field.def)
        return;
    // Rebuilding the list resets the selection, so the index is remembered and signals are
    // blocked: a retranslate must not look like a pick. The old index is restored only if it is
    // still in range.
    const int keep = box->currentIndex();
    const bool blocked = box->blockSignals(true);
    box->clear();
    for (const fields::EnumItem& item : field.def->items)
        box->addItem(qs(trFallback(item.labelKey, lang)), QVariant::fromValue<qlonglong>(item.raw));
    if (keep >= 0 && keep < box->count())
        box->setCurrentIndex(keep);
    // This restores the earlier blocked state rather than false, so a caller that had blocked
    // signals keeps them blocked.
    box->blockSignals(blocked);
    box->setToolTip(fieldToolTip(field, lang));
}

void setupLineEdit(QLineEdit* edit, const fields::FieldRef& field, Lang lang)
{
    if (!field.def)
        return;
    // Characters, at most the field's bytes; the store cuts UTF-8 at a
    // character boundary when Polish letters take two bytes each.
    edit->setMaxLength(static_cast<int>(field.def->max));
    // Only the two text kinds get a validator; every other kind keeps whatever validator it had.
    if (field.def->kind == fields::Kind::Utf8Text)
        replaceValidator(edit, new Utf8BytesValidator(static_cast<int>(field.def->max), edit));
    else if (field.def->kind == fields::Kind::CpText)
        replaceValidator(edit, new CodePageValidator((field.def->options & fields::Transliterate) != 0, edit));
    if (field.def->options & fields::Secret)
        addRevealToggle(edit, lang);
    edit->setToolTip(fieldToolTip(field, lang));
}

QValidator* makeCodePageValidator(bool transliterate, QObject* parent)
{
    return new CodePageValidator(transliterate, parent);
}

void markWrongInput(QLineEdit* edit, bool wrong)
{
    // Returns early when nothing changes, so the style sheet is not reset on every keystroke. The
    // whole style sheet of the edit is replaced, and cleared when the input is no longer wrong.
    if (isMarkedWrong(edit) == wrong)
        return;
    edit->setProperty("wrongInput", wrong);
    edit->setStyleSheet(wrong ? QStringLiteral("QLineEdit { background: #f6c9c9; color: black; }") : QString());
}

bool isMarkedWrong(const QLineEdit* edit) { return edit->property("wrongInput").toBool(); }

void addRevealToggle(QLineEdit* edit, Lang lang)
{
    // The action is found by its object name, so repeated set-ups of one edit (one per record
    // shown) add a single toggle and only refresh its texts.
    QAction* toggle = edit->findChild<QAction*>(QStringLiteral("revealSecret"));
    if (!toggle) {
        edit->setEchoMode(QLineEdit::Password);
        // Uses the theme icon when there is one, and otherwise the style's standard icon.
        toggle = edit->addAction(QIcon::fromTheme(QStringLiteral("view-reveal-symbolic"),
                                                  edit->style()->standardIcon(QStyle::SP_FileDialogContentsView)),
                                 QLineEdit::TrailingPosition);
        toggle->setObjectName(QStringLiteral("revealSecret"));
        toggle->setCheckable(true);
        // With edit as the context object, the connection ends when the edit is destroyed.
        QObject::connect(toggle, &QAction::toggled, edit, [edit](bool shown) {
            edit->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
        });
    }
    const std::string tip = trFallback("DM_UI_SHOW_SECRET", lang);
    toggle->setText(qs(tip));
    toggle->setToolTip(qs(tip));
}

void setupCheckBox(QCheckBox* box, const fields::FieldRef& field, Lang lang)
{
    if (!field.def)
        return;
    box->setText(fieldLabelText(*field.def, lang));
    box->setToolTip(fieldToolTip(field, lang));
}

QString typingMergeKey(const std::string& key)
{
    // This looks at what has focus when the change arrives, not at the sender: with focus on a
    // line edit or spin box the key merges, and with focus anywhere else the empty key makes the
    // change a step of its own.
    QWidget* f = QApplication::focusWidget();
    return qobject_cast<QLineEdit*>(f) || qobject_cast<QAbstractSpinBox*>(f) ? QString::fromStdString(key) : QString();
}

int comboIndexOf(const QComboBox* box, int64_t raw)
{
    // A linear search on item data; when raw values repeat, the first match wins. Passing -1 to
    // setCurrentIndex leaves no item selected.
    for (int i = 0; i < box->count(); ++i)
        if (box->itemData(i).toLongLong() == raw)
            return i;
    return -1;
}

} // namespace dm::app
