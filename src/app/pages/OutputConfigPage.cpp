/*
 * Builds the outputs page: a list of outputs beside tabs that edit one output, number_, at a time.
 * Every widget adds a Binding of `fill` (state_ to widget) and `setup` (field definitions of
 * output n to limits, items, labels and tooltips). showOutput reloads state_ from the records and
 * runs every fill, while setupFields runs every setup. A user edit writes state_ and calls commit,
 * which stores the whole OutputState through editing_.apply and, when the record refuses it, shows
 * the first problem and fills again. filling_ is set around each programmatic change, so widget
 * signals fired meanwhile commit nothing.
 */
#include "app/pages/OutputConfigPage.h"

#include "app/shell/ConfigEditing.h"
#include "app/shell/StatusBar.h"
#include "app/widgets/FieldWidgets.h"
#include "app/widgets/NotificationEditor.h"

#include "core/config/Layout.h"
#include "core/text/TextCodec.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTabWidget>
#include <QValidator>
#include <QVBoxLayout>

#include <algorithm>

namespace dm::app {

using editors::OutputState;
using editors::outputKey;

namespace {

// The explicit length makes this work for views that are not null-terminated.
QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Texts kept in the panel's 8-bit code page: a character it has no byte for
// cannot be typed at all, instead of being refused after the fact.
class CodePageValidator : public QValidator {
public:
    using QValidator::QValidator;
    // It answers only Acceptable or Invalid, never Intermediate, so a keystroke that adds an
    // unencodable character is rejected at once.
    State validate(QString& input, int&) const override
    {
        return cp1250CanEncode(input.toStdString()) ? Acceptable : Invalid;
    }
};

// Spin boxes of fields with a step (the switch-on delay goes in fives) land
// on the step whatever is typed.
int64_t onStep(const fields::FieldDef& d, int64_t v)
{
    // A step of 0 or 1 leaves the value as typed.
    if (d.step <= 1)
        return v;
    // Rounds to the nearest step counted from min, e.g. min 0 and step 5: 7 gives k = 9/5 = 1, so
    // 5, and 8 gives k = 2, so 10; the clamp keeps the result within min and max.
    const int64_t k = (v - d.min + d.step / 2) / d.step;
    return std::clamp(d.min + k * d.step, d.min, d.max);
}

} // namespace

// retranslate at the end also runs setupFields and showOutput, so the first output is filled on
// construction.
OutputConfigPage::OutputConfigPage(PageContext& ctx, QWidget* parent)
    : Page(parent)
    , editing_(ctx.editing)
    , statusBar_(ctx.statusBar)
{
    setObjectName(QStringLiteral("configoutputspage"));
    build();
    retranslate();
}

// ---------------------------------------------------------------- building

void OutputConfigPage::build()
{
    list_ = new QListWidget;
    list_->setObjectName(QStringLiteral("outputlist"));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setMinimumWidth(120);
    list_->setMaximumWidth(190);
    // Rows are 0-based and outputs 1-based. A row of -1 comes from a cleared list and is ignored,
    // and the filling_ guard skips the row changes made by fillList and selectOutput.
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!filling_ && row >= 0)
            selectOutput(row + 1);
    });

    tabs_ = new QTabWidget;
    tabs_->setObjectName(QStringLiteral("outputtabs"));
    // The tab texts are set by index in retranslate, so the order of these addTab calls must match
    // it.
    tabs_->addTab(buildGeneralTab(), QString());
    tabs_->addTab(buildSourcesTab(), QString());
    tabs_->addTab(buildControlTab(), QString());
    // Both notifications on one tab, one above the other: six tabs would not
    // fit beside the list in a small window, and on and off read best together.
    auto* notes = new QWidget;
    auto* nv = new QVBoxLayout(notes);
    // The returned editor's parent is its group box, which is the widget added here, and
    // retranslate titles it through parentWidget().
    switchedOn_ = notificationTab("switched_on", &OutputState::switchedOn);
    switchedOn_->setObjectName(QStringLiteral("outputs_sendgrid_on"));
    nv->addWidget(switchedOn_->parentWidget());
    switchedOff_ = notificationTab("switched_off", &OutputState::switchedOff);
    switchedOff_->setObjectName(QStringLiteral("outputs_sendgrid_off"));
    nv->addWidget(switchedOff_->parentWidget());
    nv->addStretch(1);
    tabs_->addTab(notes, QString());

    auto* outer = new QHBoxLayout(this);
    outer->addWidget(list_);
    outer->addWidget(tabs_, 1);
}

namespace {

QVBoxLayout* column(QWidget* w)
{
    auto* v = new QVBoxLayout(w);
    return v;
}

} // namespace

// fill copies the output's notification state into the editor, and setup points the editor at the
// record key for output n, e.g. outputKey(n, "switched_on").
NotificationEditor* OutputConfigPage::notificationTab(const char* record,
                                                     editors::NotificationState OutputState::*member)
{
    auto* editor = new NotificationEditor;
    const std::string r(record);
    bindings_.push_back({[this, editor, member] { editor->setState(state_.*member); },
                         [editor, r](int n) { editor->setRecord(outputKey(n, r)); }});
    connect(editor, &NotificationEditor::edited, this, [this, editor, member, r](const QString& field) {
        // The whole NotificationState is copied back, and the commit key is record plus field.
        state_.*member = editor->state();
        const std::string f = field.toStdString();
        // Typing into a text cell is one step.
        commit(r + "." + f, f == "text" || f == "tcp_code" || f == "speech_messages");
    });
    // Leaving a text cell shows what was stored ("1,2,3" for the speech messages).
    connect(editor, &NotificationEditor::editingFinished, this, [this] {
        // Ends the typing step, so the next edit starts a new one, before the stored form is
        // shown.
        editing_.closeMerge();
        showOutput();
    });
    auto* box = new QGroupBox;
    box->setObjectName(QStringLiteral("group_") + QString::fromStdString(r));
    auto* v = new QVBoxLayout(box);
    // Adding the editor to the box's layout makes the box its parent, which notificationTab's
    // callers rely on.
    v->addWidget(editor);
    return editor;
}

// A check box for a named source flag, read and written through state_.source and setSource.
QCheckBox* OutputConfigPage::sourceCheck(std::string_view key)
{
    auto* box = new QCheckBox;
    const std::string k(key);
    box->setObjectName(QStringLiteral("out_") + qs(key));
    bindings_.push_back({[this, box, k] { box->setChecked(state_.source(k)); },
                         [box, k](int n) { setupCheckBox(box, fieldAt(outputKey(n, k)), language()); }});
    // toggled also fires on setChecked during a fill, hence the guard.
    connect(box, &QCheckBox::toggled, this, [this, k](bool on) {
        if (filling_)
            return;
        state_.setSource(k, on);
        commit(k);
    });
    return box;
}

// Children added to this checkable box are greyed out by Qt while it is unchecked.
QGroupBox* OutputConfigPage::sourceGroup(std::string_view key)
{
    // The source's own switch is the group's check box: what belongs to a
    // source is greyed out while the source is off.
    auto* box = new QGroupBox;
    box->setCheckable(true);
    const std::string k(key);
    box->setObjectName(QStringLiteral("out_") + qs(key));
    bindings_.push_back({[this, box, k] { box->setChecked(state_.source(k)); },
                         [box, k](int n) {
                             // Title and tooltip are taken from output n's definition and set up
                             // again when the output changes.
                             const fields::FieldRef f = fieldAt(outputKey(n, k));
                             box->setTitle(fieldLabelText(*f.def, language()));
                             box->setToolTip(fieldToolTip(f, language()));
                         }});
    connect(box, &QGroupBox::toggled, this, [this, k](bool on) {
        if (filling_)
            return;
        state_.setSource(k, on);
        commit(k);
    });
    return box;
}

QLabel* OutputConfigPage::fieldLabel(const char* field)
{
    // The text is set in retranslate from output 1's definition of the field.
    auto* l = new QLabel;
    labels_.emplace_back(l, field);
    return l;
}

QComboBox* OutputConfigPage::makeCombo(const char* field, int64_t OutputState::*member, const char* objectName)
{
    auto* box = new QComboBox;
    box->setObjectName(QLatin1String(objectName));
    const std::string k(field);
    // fill selects the item whose data equals the member, and setup rebuilds the items from the
    // field's definition.
    bindings_.push_back({[this, box, member] { box->setCurrentIndex(comboIndexOf(box, state_.*member)); },
                         [box, k](int n) { setupComboBox(box, fieldAt(outputKey(n, k)), language()); }});
    // activated is emitted only by user choices, not by setCurrentIndex, so fills need no guard
    // here.
    connect(box, &QComboBox::activated, this, [this, box, member, k](int i) {
        state_.*member = box->itemData(i).toLongLong();
        commit(k);
        // The on-time binding depends on the action, so the page fills again.
        if (k == "action")
            showOutput(); // the on-time only counts for "MONO"
    });
    return box;
}

QSpinBox* OutputConfigPage::makeSpin(const char* field, int64_t OutputState::*member, const char* objectName)
{
    auto* box = new QSpinBox;
    box->setObjectName(QLatin1String(objectName));
    // With keyboard tracking off, valueChanged waits for Enter, focus loss or the arrows.
    box->setKeyboardTracking(false); // one step when the number is complete
    const std::string k(field);
    bindings_.push_back({[this, box, member] { box->setValue(static_cast<int>(state_.*member)); },
                         [box, k](int n) { setupSpinBox(box, fieldAt(outputKey(n, k)), language()); }});
    connect(box, &QSpinBox::valueChanged, this, [this, box, member, k](int value) {
        if (filling_)
            return;
        // The step comes from output number_'s definition, and spin commits merge into one step
        // per field.
        const int64_t v = onStep(*fieldAt(outputKey(number_, k)).def, value);
        state_.*member = v;
        commit(k, true);
        // A rounded value is shown under filling_, so the valueChanged of setValue commits nothing
        // a second time.
        if (v != value) {
            filling_ = true;
            box->setValue(static_cast<int>(v));
            filling_ = false;
        }
    });
    return box;
}

// An accessor that returns a pointer can reach array elements such as timers[i], which a member
// pointer cannot.
QCheckBox* OutputConfigPage::makeFlag(const char* field, bool* (*member)(OutputState&), const char* objectName)
{
    auto* box = new QCheckBox;
    box->setObjectName(QLatin1String(objectName));
    const std::string k(field);
    bindings_.push_back({[this, box, member] { box->setChecked(*member(state_)); },
                         [box, k](int n) { setupCheckBox(box, fieldAt(outputKey(n, k)), language()); }});
    connect(box, &QCheckBox::toggled, this, [this, member, k](bool on) {
        if (filling_)
            return;
        *member(state_) = on;
        commit(k);
    });
    return box;
}

QLineEdit* OutputConfigPage::makeText(const char* field, std::string OutputState::*member, const char* objectName)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(QLatin1String(objectName));
    // Decided once at build time from output 1's definition: code-page texts get
    // CodePageValidator.
    if (fieldAt(outputKey(1, field)).def->kind == fields::Kind::CpText)
        edit->setValidator(new CodePageValidator(edit));
    const std::string k(field);
    bindings_.push_back({[this, edit, member] {
                             // Left alone when equal, so the cursor stays where the user types.
                             const QString t = QString::fromStdString(state_.*member);
                             if (edit->text() != t)
                                 edit->setText(t);
                         },
                         [edit, k](int n) { setupLineEdit(edit, fieldAt(outputKey(n, k)), language()); }});
    // Emitted for user typing only; the list entry follows a name as it is typed, e.g. output 3
    // named "Gate" reads "3. Gate".
    connect(edit, &QLineEdit::textEdited, this, [this, member, k](const QString& t) {
        state_.*member = t.toStdString();
        commit(k, true);
        if (k == "name")
            if (QListWidgetItem* item = list_->item(number_ - 1))
                item->setText(QStringLiteral("%1. %2").arg(number_).arg(t));
    });
    return edit;
}

QWidget* OutputConfigPage::buildGeneralTab()
{
    auto* tab = new QWidget;
    auto* v = column(tab);

    auto* behaviour = new QGroupBox;
    titled_.emplace_back(behaviour, "DM_UI_OUT_GROUP_OUTPUT");
    auto* form = new QFormLayout(behaviour);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->addRow(fieldLabel("name"), makeText("name", &OutputState::name, "out_name"));
    form->addRow(fieldLabel("polarity"), makeCombo("polarity", &OutputState::polarity, "out_pol"));
    form->addRow(fieldLabel("action"), makeCombo("action", &OutputState::action, "out_type"));
    auto* onTime = makeSpin("on_time_s", &OutputState::onTimeS, "out_time");
    // A binding with only a fill: the on-time is editable only while the action is 0. Its empty
    // setup is skipped by setupFields.
    bindings_.push_back({[this, onTime] { onTime->setEnabled(state_.action == 0); }, {}});
    form->addRow(fieldLabel("on_time_s"), onTime);
    form->addRow(fieldLabel("delay_on_s"), makeSpin("delay_on_s", &OutputState::delayOnS, "delay_on_time"));
    // A single widget in addRow spans both columns of the form.
    form->addRow(sourceCheck("pulse"));
    v->addWidget(behaviour);

    auto* zones = new QGroupBox;
    titled_.emplace_back(zones, "DM_UI_OUT_GROUP_ZONES");
    auto* zh = new QHBoxLayout(zones);
    // Captureless lambdas convert to the function pointer makeFlag takes.
    zh->addWidget(makeFlag("zone_1", [](OutputState& s) { return &s.zone1; }, "s1"));
    zh->addWidget(makeFlag("zone_2", [](OutputState& s) { return &s.zone2; }, "s2"));
    zh->addStretch(1);
    v->addWidget(zones);

    auto* timers = new QGroupBox;
    titled_.emplace_back(timers, "DM_UI_OUT_GROUP_TIMERS");
    auto* th = new QHBoxLayout(timers);
    th->addWidget(makeFlag("timer_1", [](OutputState& s) { return &s.timers[0]; }, "en_timer1"));
    th->addWidget(makeFlag("timer_2", [](OutputState& s) { return &s.timers[1]; }, "en_timer2"));
    th->addWidget(makeFlag("timer_3", [](OutputState& s) { return &s.timers[2]; }, "en_timer3"));
    th->addWidget(makeFlag("timer_4", [](OutputState& s) { return &s.timers[3]; }, "en_timer4"));
    th->addStretch(1);
    v->addWidget(timers);
    v->addStretch(1);
    return tab;
}

QWidget* OutputConfigPage::buildSourcesTab()
{
    auto* tab = new QWidget;
    auto* v = column(tab);

    // The burglary group's own check box is the burglary_alarm source; the night variant sits
    // inside it.
    auto* burglary = sourceGroup("burglary_alarm");
    auto* bv = new QVBoxLayout(burglary);
    bv->addWidget(sourceCheck("burglary_alarm_night"));
    v->addWidget(burglary);

    // Groups whose title comes from a UI key and which hold one check box per source; unlike
    // sourceGroup they are not checkable.
    auto plain = [this, v](const char* titleKey, std::initializer_list<std::string_view> keys) {
        auto* box = new QGroupBox;
        titled_.emplace_back(box, titleKey);
        auto* l = new QVBoxLayout(box);
        for (std::string_view k : keys)
            l->addWidget(sourceCheck(k));
        v->addWidget(box);
    };
    plain("DM_UI_OUT_GROUP_ARMING", {"full_arming_indicator", "night_arming_indicator", "entry_time", "exit_time",
                                     "confirm_arming_pulses", "tamper_alarm"});
    plain("DM_UI_OUT_GROUP_TROUBLES",
          {"collective_failure", "no_ac_power", "no_internet", "gsm_jamming", "smoke_detector_supply"});
    plain("DM_UI_OUT_GROUP_OTHER", {"mobile_app", "logic_processor", "shutter_module"});
    v->addStretch(1);
    return tab;
}

QWidget* OutputConfigPage::buildControlTab()
{
    auto* tab = new QWidget;
    auto* v = column(tab);

    auto* sms = sourceGroup("sms_control");
    auto* sf = new QFormLayout(sms);
    sf->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    sf->addRow(sourceCheck("sms_needs_code"));
    sf->addRow(fieldLabel("sms_on"), makeText("sms_on", &OutputState::smsOn, "sms_on"));
    sf->addRow(fieldLabel("sms_off"), makeText("sms_off", &OutputState::smsOff, "sms_off"));
    v->addWidget(sms);

    auto* dtmf = sourceGroup("dtmf_control");
    auto* df = new QFormLayout(dtmf);
    df->addRow(fieldLabel("dtmf_on"), makeText("dtmf_on", &OutputState::dtmfOn, "dtmf_on"));
    df->addRow(fieldLabel("dtmf_off"), makeText("dtmf_off", &OutputState::dtmfOff, "dtmf_off"));
    v->addWidget(dtmf);

    // CLIP: phone-book entries 1-8 and any caller.
    auto* clip = sourceGroup("clip_control");
    // Caller box e stands for bit e of clipCallers, e.g. box "3" is e = 2, bit 4; the cast keeps
    // the mask to 8 bits.
    auto* cg = new QGridLayout(clip);
    for (int e = 0; e < 8; ++e) {
        auto* box = new QCheckBox(QString::number(e + 1));
        box->setObjectName(QStringLiteral("clip_%1").arg(e + 1));
        bindings_.push_back({[this, box, e] { box->setChecked((state_.clipCallers >> e) & 1); },
                             [box](int n) { box->setToolTip(fieldToolTip(fieldAt(outputKey(n, "clip_callers")), language())); }});
        connect(box, &QCheckBox::toggled, this, [this, e](bool on) {
            if (filling_)
                return;
            state_.clipCallers = static_cast<uint8_t>(on ? state_.clipCallers | (1u << e) : state_.clipCallers & ~(1u << e));
            commit("clip_callers");
        });
        cg->addWidget(box, 0, e);
    }
    auto* any = new QCheckBox;
    any->setObjectName(QStringLiteral("clip_any"));
    bindings_.push_back({[this, any] { any->setChecked(state_.clipAny); },
                         [any](int n) { setupCheckBox(any, fieldAt(outputKey(n, "clip_any")), language()); }});
    connect(any, &QCheckBox::toggled, this, [this](bool on) {
        if (filling_)
            return;
        state_.clipAny = on;
        commit("clip_any");
    });
    // The any-caller box takes row 1 across all 8 columns.
    cg->addWidget(any, 1, 0, 1, 8);
    v->addWidget(clip);

    // The lambda captures `v` and the page by reference and is used only inside this function.
    auto choiceGroup = [&](const char* source, const char* field, int64_t OutputState::*member, const char* objectName) {
        auto* box = sourceGroup(source);
        auto* f = new QFormLayout(box);
        f->addRow(fieldLabel(field), makeCombo(field, member, objectName));
        v->addWidget(box);
    };
    choiceGroup("keyfobs", "keyfob_button", &OutputState::keyfobButton, "en_button_id");
    choiceGroup("thermostat_control", "thermostat", &OutputState::thermostat, "en_termo");
    choiceGroup("humidity_thresholds", "humidity_threshold", &OutputState::humidityThreshold, "en_hum");
    v->addWidget(buildInputsGroup());
    v->addStretch(1);
    return tab;
}

// 32 boxes, 8 per row: input i is bit i of controlInputs, e.g. i = 10 is "I11" at row 1, column 2.
QGroupBox* OutputConfigPage::buildInputsGroup()
{
    auto* group = sourceGroup("control_inputs");
    auto* gv = new QVBoxLayout(group);
    auto* f = new QFormLayout;
    f->addRow(fieldLabel("control_inputs_logic"), makeCombo("control_inputs_logic", &OutputState::inputsLogic, "en_inputs_logic"));
    gv->addLayout(f);
    auto* grid = new QGridLayout;
    for (int i = 0; i < 32; ++i) {
        auto* box = new QCheckBox(QStringLiteral("I%1").arg(i + 1));
        box->setObjectName(QStringLiteral("inputsmask_%1").arg(i + 1));
        bindings_.push_back({[this, box, i] { box->setChecked((state_.controlInputs >> i) & 1u); },
                             [box](int n) {
                                 box->setToolTip(fieldToolTip(fieldAt(outputKey(n, "control_inputs_mask")), language()));
                             }});
        connect(box, &QCheckBox::toggled, this, [this, i](bool on) {
            if (filling_)
                return;
            // uint32_t{1} keeps the shift unsigned up to bit 31.
            const uint32_t bit = uint32_t{1} << i;
            state_.controlInputs = on ? state_.controlInputs | bit : state_.controlInputs & ~bit;
            commit("control_inputs_mask");
        });
        grid->addWidget(box, i / 8, i % 8);
    }
    gv->addLayout(grid);
    return group;
}

// ---------------------------------------------------------------- data flow

void OutputConfigPage::commit(std::string_view field, bool merge)
{
    // Fills never commit. The label names the step, and with merge the field's full key lets
    // successive edits of one field join it; `n` is copied so the callback stores into the output
    // chosen at commit time.
    if (filling_)
        return;
    const fields::FieldRef ref = fieldAt(outputKey(number_, field));
    const QString label = QString::fromStdString(fields::fieldLabel(ref, language()));
    std::vector<fields::Problem> problems;
    const int n = number_;
    editing_.apply(
        label, [&](WorkingRecords& r) { problems = editors::storeOutput(state_, r, n); }, this,
        merge ? QString::fromStdString(ref.key) : QString());
    // The refused value is replaced in the widgets by what the record holds.
    if (!problems.empty()) {
        // What the record refused is shown as it stands.
        statusBar_.showError(QString::fromStdString(fields::describeProblem(problems.front(), language())));
        showOutput();
    }
}

void OutputConfigPage::selectOutput(int n)
{
    // Clamped to 1 through layout::out::Count; choosing the output already shown and selected does
    // nothing.
    n = std::clamp(n, 1, static_cast<int>(layout::out::Count));
    if (n == number_ && list_->currentRow() == n - 1)
        return;
    // Closing the merge keeps typing in one output from joining a step of the next.
    editing_.closeMerge();
    // chosen_ remembers the user's pick, so fillList can return to it after a load.
    number_ = chosen_ = n;
    filling_ = true;
    // Under filling_, so the list's currentRowChanged does not call back into selectOutput.
    list_->setCurrentRow(n - 1);
    filling_ = false;
    // setupFields runs first so combo items and limits exist before showOutput sets values.
    setupFields();
    showOutput();
}

void OutputConfigPage::showOutput()
{
    // state_ is reread from the records every time, so widgets show what was stored, not what was
    // typed.
    state_ = editors::showOutput(editing_.records(), number_);
    filling_ = true;
    for (const Binding& b : bindings_)
        if (b.fill)
            b.fill();
    if (QListWidgetItem* item = list_->item(number_ - 1))
        item->setText(QStringLiteral("%1. %2").arg(number_).arg(QString::fromStdString(state_.name)));
    filling_ = false;
}

void OutputConfigPage::fillList()
{
    const WorkingRecords& r = editing_.records();
    // Only the first outputsShown outputs are listed, each as "n. name".
    const int shown = editors::outputsShown(r);
    filling_ = true;
    list_->clear();
    for (int n = 1; n <= shown; ++n) {
        const editors::OutputState s = editors::showOutput(r, n);
        list_->addItem(QStringLiteral("%1. %2").arg(n).arg(QString::fromStdString(s.name)));
    }
    // The chosen output stays chosen across loads, as long as it is listed.
    const int keep = std::clamp(chosen_, 1, shown);
    list_->setCurrentRow(keep - 1);
    filling_ = false;
    // Limits and items are set up again only when the shown output changes.
    if (keep != number_) {
        number_ = keep;
        setupFields();
    }
}

void OutputConfigPage::setupFields()
{
    // Under filling_, because setting up a widget can change its value and fire its signals.
    filling_ = true;
    for (const Binding& b : bindings_)
        if (b.setup)
            b.setup(number_);
    filling_ = false;
}

void OutputConfigPage::showConfiguration(const Configuration&)
{
    // Reads from editing_.records(), not from the argument.
    fillList();
    showOutput();
}

void OutputConfigPage::retranslate()
{
    const Lang lang = language();
    // Labels use output 1's definitions, so they do not change when the output does.
    for (auto& [label, field] : labels_)
        label->setText(fieldLabelText(*fieldAt(outputKey(1, field)).def, lang));
    for (auto& [widget, key] : titled_)
        if (auto* box = qobject_cast<QGroupBox*>(widget))
            box->setTitle(ui(key));
    tabs_->setTabText(0, ui("DM_UI_OUT_TAB_GENERAL"));
    tabs_->setTabText(1, ui("DM_UI_OUT_TAB_SOURCES"));
    tabs_->setTabText(2, ui("DM_UI_OUT_TAB_CONTROL"));
    tabs_->setTabText(3, ui("DM_UI_OUT_TAB_NOTIFICATIONS"));
    // The casts rely on notificationTab having put each editor in a QGroupBox.
    static_cast<QGroupBox*>(switchedOn_->parentWidget())->setTitle(ui("DM_UI_OUT_NOTE_ON"));
    static_cast<QGroupBox*>(switchedOff_->parentWidget())->setTitle(ui("DM_UI_OUT_NOTE_OFF"));
    switchedOn_->retranslate();
    switchedOff_->retranslate();
    // Setups carry texts in the current language, and rebuilt combos can lose their selection, so
    // the values are filled again after them.
    setupFields();
    showOutput();
}

} // namespace dm::app
