#include "app/widgets/FieldWidgets.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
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
    State validate(QString& input, int&) const override
    {
        return input.toUtf8().size() <= maxBytes_ && !input.contains(QChar(0)) ? Acceptable : Invalid;
    }

private:
    int maxBytes_;
};
} // namespace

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
    QString tip = fieldLabelText(d, lang) + QStringLiteral("\n") + QString::fromStdString(field.key);
    if (!d.unitKey.empty())
        tip += QStringLiteral(" · ") + qs(trFallback(d.unitKey, lang));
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
    box->setRange(static_cast<int>(std::max<int64_t>(d.min, INT32_MIN)), static_cast<int>(std::min<int64_t>(d.max, INT32_MAX)));
    box->setSingleStep(static_cast<int>(std::max<int64_t>(d.step, 1)));
    if (!d.unitKey.empty())
        box->setSuffix(QStringLiteral(" ") + qs(trFallback(d.unitKey, lang)));
    box->setToolTip(fieldToolTip(field, lang));
}

void setupComboBox(QComboBox* box, const fields::FieldRef& field, Lang lang)
{
    if (!field.def)
        return;
    const int keep = box->currentIndex();
    const bool blocked = box->blockSignals(true);
    box->clear();
    for (const fields::EnumItem& item : field.def->items)
        box->addItem(qs(trFallback(item.labelKey, lang)), QVariant::fromValue<qlonglong>(item.raw));
    if (keep >= 0 && keep < box->count())
        box->setCurrentIndex(keep);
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
    if (field.def->kind == fields::Kind::Utf8Text) {
        // Pages set their fields up again for each record shown: one validator, replaced.
        if (auto* old = dynamic_cast<const Utf8BytesValidator*>(edit->validator()))
            const_cast<Utf8BytesValidator*>(old)->deleteLater();
        edit->setValidator(new Utf8BytesValidator(static_cast<int>(field.def->max), edit));
    }
    if (field.def->options & fields::Secret)
        edit->setEchoMode(QLineEdit::Password);
    edit->setToolTip(fieldToolTip(field, lang));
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
    QWidget* f = QApplication::focusWidget();
    return qobject_cast<QLineEdit*>(f) || qobject_cast<QAbstractSpinBox*>(f) ? QString::fromStdString(key) : QString();
}

int comboIndexOf(const QComboBox* box, int64_t raw)
{
    for (int i = 0; i < box->count(); ++i)
        if (box->itemData(i).toLongLong() == raw)
            return i;
    return -1;
}

} // namespace dm::app
