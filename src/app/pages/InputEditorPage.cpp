/*
 * Edits one alarm input at a time, plus the options shared by all inputs. Each widget's signal
 * writes its member of state_ or options_ and calls editInput or editOptions, which store the
 * whole struct through the hub as one undo step labelled with the field's label. showConfiguration
 * loads the options, rebuilds the input list and shows the chosen input. showInput and showOptions
 * fill the widgets with signals blocked, so filling never stores. setupFields points limits,
 * tooltips and the notification editors at the keys of the input being shown, n_.
 */
#include "app/pages/InputEditorPage.h"
#include "app/widgets/Scrolled.h"

#include "app/shell/ConfigEditing.h"
#include "app/widgets/FieldWidgets.h"
#include "app/widgets/NotificationEditor.h"

#include "core/config/Configuration.h"
#include "core/config/Layout.h"
#include "core/config/editors/RecordAccess.h"

#include <QAction>
#include <QButtonGroup>
#include <QPushButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace dm::app {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Key of a field of input n in the inputs table. n counts from 1, as the list rows do.
std::string inKey(int n, const std::string& field) { return fields::itemKey("inputs", n, field); }
std::string optKey(const std::string& field) { return "options." + field; }

// With keyboard tracking on, each typed digit emits valueChanged and is stored. The merge key
// given in editInput and editOptions gathers those stores into one undo step.
QSpinBox* spin(const char* name)
{
    auto* box = new QSpinBox;
    box->setObjectName(QLatin1String(name));
    box->setKeyboardTracking(true);
    return box;
}

QCheckBox* check(const char* name)
{
    auto* box = new QCheckBox;
    box->setObjectName(QLatin1String(name));
    return box;
}

// Clamping to the box's range keeps the cast to int in range and puts an out-of-range stored value
// on the nearest limit: a stored 5000 in a box of 0..255 shows 255. Signals are blocked, so
// showing a value never stores it.
void setSpin(QSpinBox* box, int64_t v)
{
    const QSignalBlocker b(box);
    box->setValue(static_cast<int>(std::clamp<int64_t>(v, box->minimum(), box->maximum())));
}

void setCheck(QCheckBox* box, bool on)
{
    const QSignalBlocker b(box);
    box->setChecked(on);
}

// Selects the item that comboIndexOf finds for the raw stored value. Signals are blocked, so
// nothing is stored.
void setCombo(QComboBox* box, int64_t raw)
{
    const QSignalBlocker b(box);
    box->setCurrentIndex(comboIndexOf(box, raw));
}

} // namespace

InputEditorPage::InputEditorPage(ConfigEditing& editing, QWidget* parent)
    : Page(parent)
    , editing_(editing)
{
    setObjectName(QStringLiteral("inputeditorpage"));
    // build creates every widget before retranslate sets their texts and ranges. retranslate also
    // runs setupFields for input n_.
    build();
    retranslate();
}

void InputEditorPage::build()
{
    list_ = new QListWidget;
    list_->setObjectName(QStringLiteral("inputList"));
    list_->setMinimumWidth(120);
    list_->setMaximumWidth(180);
    // List rows count from 0 and inputs from 1, so row 2 selects input 3. Row -1 means no current
    // item and is ignored.
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            selectInput(row + 1);
    });
    caption_ = new QLabel;
    caption_->setObjectName(QStringLiteral("inputCaption"));
    caption_->setTextFormat(Qt::PlainText);
    QFont f = caption_->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    caption_->setFont(f);

    // The input itself.
    name_ = new QLineEdit;
    name_->setObjectName(QStringLiteral("in_name"));
    // textEdited fires only for the user's typing, never for setText in showInput. nameTyped may
    // change the violation notification along with the name, so that editor is shown again from
    // state_. The list row and the caption take the new name before the store.
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& t) {
        editors::nameTyped(state_, n_, t.toStdString());
        violation_->setState(state_.violation);
        if (QListWidgetItem* item = list_->item(n_ - 1))
            item->setText(QStringLiteral("%1. %2").arg(n_).arg(t));
        showCaption();
        editInput("name");
    });
    // Ends the merge, so typing after leaving the field starts a new undo step.
    connect(name_, &QLineEdit::editingFinished, this, [this] { editing_.closeMerge(); });
    wiring_ = new QComboBox;
    wiring_->setObjectName(QStringLiteral("in_pol"));
    // activated fires only on the user's choice, and the item data holds the raw stored value. The
    // wiring is stored with showAgain, so the input is read back from the records and shown as
    // stored.
    connect(wiring_, &QComboBox::activated, this, [this](int i) {
        state_.wiring = wiring_->itemData(i).toLongLong();
        editInput("wiring", true);
    });
    type_ = new QComboBox;
    type_->setObjectName(QStringLiteral("in_type"));
    connect(type_, &QComboBox::activated, this, [this](int i) {
        state_.type = type_->itemData(i).toLongLong();
        editInput("type");
    });
    nameLabel_ = new QLabel;
    wiringLabel_ = new QLabel;
    typeLabel_ = new QLabel;
    inputGroup_ = new QGroupBox;
    auto* form = new QGridLayout(inputGroup_);
    form->addWidget(nameLabel_, 0, 0);
    form->addWidget(name_, 0, 1);
    form->addWidget(wiringLabel_, 1, 0);
    form->addWidget(wiring_, 1, 1);
    form->addWidget(typeLabel_, 2, 0);
    form->addWidget(type_, 2, 1);
    // The 2EOL/NC wiring can be found from the panel's line measurements.
    searchInputType_ = new QPushButton;
    searchInputType_->setObjectName(QStringLiteral("searchInputTypeButton"));
    searchInputTypeAct_ = new QAction(this);
    searchInputTypeAct_->setObjectName(QStringLiteral("searchInputTypeAction"));
    // The same request is also offered in the list's context menu through the action.
    list_->addAction(searchInputTypeAct_);
    list_->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(searchInputType_, &QPushButton::clicked, this, &InputEditorPage::lineDetectionRequested);
    connect(searchInputTypeAct_, &QAction::triggered, this, &InputEditorPage::lineDetectionRequested);
    // Disabled until setLineDetectionAvailable(true) is called.
    setLineDetectionAvailable(false);
    form->addWidget(searchInputType_, 3, 1, Qt::AlignLeft);
    form->setColumnStretch(1, 1);

    // Binds a check box to a bool member of state_ through a member pointer. toggled also fires on
    // setChecked, which is why showInput sets these boxes through setCheck with signals blocked.
    auto flag = [this](QCheckBox*& box, const char* name, bool editors::InputState::*member, const char* field) {
        box = check(name);
        connect(box, &QCheckBox::toggled, this, [this, member, field](bool on) {
            state_.*member = on;
            editInput(field);
        });
    };
    flag(nightLine_, "nightcheckbox", &editors::InputState::nightLine, "night_line");
    flag(checkWhenArming_, "checkwhenarm", &editors::InputState::checkWhenArming, "check_when_arming");
    flag(userCannotBlock_, "usercantlock", &editors::InputState::userCannotBlock, "user_cannot_block");
    flag(only3Alarms_, "alarms3", &editors::InputState::only3Alarms, "only_3_alarms");
    flagsGroup_ = new QGroupBox;
    auto* flags = new QVBoxLayout(flagsGroup_);
    for (QCheckBox* b : {nightLine_, checkWhenArming_, userCannotBlock_, only3Alarms_})
        flags->addWidget(b);

    // Zones, and the choice that only an input in both zones has.
    // A zone box changes what the choice below may be: show it again.
    zone1_ = check("s1checkbox");
    zone2_ = check("s2checkbox");
    connect(zone1_, &QCheckBox::toggled, this, [this](bool on) {
        state_.zone1 = on;
        editInput("zone_1", true);
    });
    connect(zone2_, &QCheckBox::toggled, this, [this](bool on) {
        state_.zone2 = on;
        editInput("zone_2", true);
    });
    activeWhen_ = new QGroupBox;
    activeWhen_->setObjectName(QStringLiteral("slogicradio"));
    activeWhenButtons_ = new QButtonGroup(this);
    auto* aw = new QVBoxLayout(activeWhen_);
    // Button ids 0 and 1 index the active_when field's items. retranslate labels the buttons from
    // the same items.
    for (int i = 0; i < 2; ++i) {
        activeWhenItems_[i] = new QRadioButton;
        activeWhenButtons_->addButton(activeWhenItems_[i], i);
        aw->addWidget(activeWhenItems_[i]);
    }
    connect(activeWhenButtons_, &QButtonGroup::idClicked, this, [this](int id) {
        // The clicked id picks items[id].raw from the current input's field, so the buttons follow
        // the order of the items.
        const auto& items = fieldAt(inKey(n_, "active_when")).def->items;
        state_.activeWhen = items[static_cast<std::size_t>(id)].raw;
        editInput("active_when");
    });
    zonesGroup_ = new QGroupBox;
    auto* zones = new QVBoxLayout(zonesGroup_);
    zones->addWidget(zone1_);
    zones->addWidget(zone2_);
    zones->addWidget(activeWhen_);

    // Times; the field at 26 is the sensitivity or, for an input driven by an
    // output, that output's number.
    auto number = [this](QSpinBox*& box, QLabel*& label, const char* name, int64_t editors::InputState::*member,
                         const char* field) {
        box = spin(name);
        label = new QLabel;
        label->setBuddy(box);
        connect(box, &QSpinBox::valueChanged, this, [this, member, field](int v) {
            state_.*member = v;
            editInput(field);
        });
    };
    number(sensitivity_, sensitivityLabel_, "in_sensivity", &editors::InputState::sensitivityMs, "sensitivity_ms");
    // The driving output is held in the same field as the sensitivity, so it stores under that key
    // and its undo step carries the sensitivity's label.
    number(drivingOutput_, drivingOutputLabel_, "outputid_inputs", &editors::InputState::drivingOutput,
           "sensitivity_ms");
    number(blockAfter_, blockAfterLabel_, "lockafteralarmtime", &editors::InputState::blockAfterAlarmMin,
           "block_after_alarm_min");
    number(maxViolation_, maxViolationLabel_, "max_viol", &editors::InputState::maxViolationMin, "max_violation_min");
    number(maxNoViolation_, maxNoViolationLabel_, "max_noviol", &editors::InputState::maxNoViolationMin,
           "max_no_violation_min");
    number(delay_, delayLabel_, "in_delay", &editors::InputState::delayS, "delay_s");
    // Output numbers run from 1 to the layout's output count. setupFields only sets a tooltip on
    // this box, so this range stays as set here.
    drivingOutput_->setRange(1, static_cast<int>(layout::out::Count));
    timesGroup_ = new QGroupBox;
    auto* times = new QGridLayout(timesGroup_);
    int row = 0;
    // Each label and its box share one row, in the order listed.
    for (auto [label, box] : {std::pair{sensitivityLabel_, sensitivity_}, std::pair{drivingOutputLabel_, drivingOutput_},
                              std::pair{blockAfterLabel_, blockAfter_}, std::pair{maxViolationLabel_, maxViolation_},
                              std::pair{maxNoViolationLabel_, maxNoViolation_}, std::pair{delayLabel_, delay_}}) {
        times->addWidget(label, row, 0);
        times->addWidget(box, row, 1);
        ++row;
    }
    times->setColumnStretch(2, 1);

    inputTab_ = new QWidget;
    auto* grid = new QGridLayout(inputTab_);
    // One column: it fits beside the list in a window of 800 pixels.
    grid->addWidget(inputGroup_, 0, 0);
    grid->addWidget(zonesGroup_, 1, 0);
    grid->addWidget(flagsGroup_, 2, 0);
    grid->addWidget(timesGroup_, 3, 0);
    grid->setRowStretch(4, 1);

    // The two notifications.
    violation_ = new NotificationEditor;
    violation_->setObjectName(QStringLiteral("violationEditor"));
    restore_ = new NotificationEditor;
    restore_->setObjectName(QStringLiteral("restoreEditor"));
    // The editor that sent the signal decides where its state goes: state_.violation or
    // state_.restore. The field name gets the prefix "violation." or "restore.", so an edit of
    // field f is stored under the key inKey(n_, "violation." + f).
    for (NotificationEditor* e : {violation_, restore_}) {
        connect(e, &NotificationEditor::edited, this, [this, e](const QString& field) {
            (e == violation_ ? state_.violation : state_.restore) = e->state();
            editInput((e == violation_ ? "violation." : "restore.") + field.toStdString());
        });
        // What was typed into a cell is shown as it was stored.
        connect(e, &NotificationEditor::editingFinished, this, [this, e] {
            editing_.closeMerge();
            // The whole input is read back from the records, but only the sending editor's part is
            // replaced and shown. That editor then shows the cell's value exactly as it was
            // stored.
            const editors::InputState now = editors::showInput(editing_.records(), n_);
            (e == violation_ ? state_.violation : state_.restore) = e == violation_ ? now.violation : now.restore;
            e->setState(e == violation_ ? state_.violation : state_.restore);
        });
    }

    // Options of all inputs.
    auto optNumber = [this](QSpinBox*& box, QLabel*& label, const char* name, int64_t editors::InputOptionsState::*member,
                            const char* field) {
        box = spin(name);
        label = new QLabel;
        label->setBuddy(box);
        connect(box, &QSpinBox::valueChanged, this, [this, member, field](int v) {
            options_.*member = v;
            editOptions(field);
        });
    };
    optNumber(counter_, counterLabel_, "counter", &editors::InputOptionsState::violationCounter, "violation_counter");
    optNumber(counterReset_, counterResetLabel_, "deleteafter", &editors::InputOptionsState::counterResetS,
              "counter_reset_s");
    optNumber(listed_, listedLabel_, "inputsListed", &editors::InputOptionsState::inputsListed, "inputs_in_tree");
    listed_->setKeyboardTracking(false); // "12" is not first a list of one
    impulseLine_ = check("impulseline");
    connect(impulseLine_, &QCheckBox::toggled, this, [this](bool on) {
        options_.impulseLine = on;
        editOptions("impulse_line");
    });
    noInfoEvents_ = check("infoevent");
    connect(noInfoEvents_, &QCheckBox::toggled, this, [this](bool on) {
        options_.noInfoEvents = on;
        editOptions("no_info_input_events");
    });
    countingGroup_ = new QGroupBox;
    auto* counting = new QGridLayout(countingGroup_);
    counting->addWidget(counterLabel_, 0, 0);
    counting->addWidget(counter_, 0, 1);
    counting->addWidget(counterResetLabel_, 1, 0);
    counting->addWidget(counterReset_, 1, 1);
    counting->addWidget(impulseLine_, 2, 0, 1, 2);
    counting->addWidget(noInfoEvents_, 3, 0, 1, 2);
    counting->addWidget(listedLabel_, 4, 0);
    counting->addWidget(listed_, 4, 1);
    counting->setColumnStretch(2, 1);

    // The input groups: input k is bit k-1.
    auto* groupsTab = new QWidget;
    auto* groupsLayout = new QVBoxLayout(groupsTab);
    groupsLayout->addWidget(countingGroup_);
    for (int g = 0; g < 2; ++g) {
        groupBoxes_[g] = new QGroupBox;
        auto* gl = new QGridLayout(groupBoxes_[g]);
        for (int k = 0; k < editors::kInputCount; ++k) {
            auto* box = new QCheckBox(QString::number(k + 1));
            box->setObjectName(QStringLiteral("group%1mask_%2").arg(g + 1).arg(k + 1));
            groups_[g][k] = box;
            // Eight check boxes per row: input k+1 sits at row k/8, column k%8, so input 12 (k =
            // 11) is at row 1, column 3. The block time row below them is placed at grid row 4.
            gl->addWidget(box, k / 8, k % 8);
            connect(box, &QCheckBox::toggled, this, [this, g, k](bool on) {
                uint32_t& mask = g == 0 ? options_.group1 : options_.group2;
                // Sets or clears bit k of the group's mask. Checking input 3 sets bit 2, that is
                // mask | 4.
                mask = on ? (mask | (1u << k)) : (mask & ~(1u << k));
                editOptions(g == 0 ? "input_group_1" : "input_group_2");
            });
        }
        blockTimeLabels_[g] = new QLabel;
        blockTimes_[g] = spin(g == 0 ? "lock1time" : "lock2time");
        blockTimeLabels_[g]->setBuddy(blockTimes_[g]);
        auto* timeRow = new QHBoxLayout;
        timeRow->addWidget(blockTimeLabels_[g]);
        timeRow->addWidget(blockTimes_[g]);
        timeRow->addStretch(1);
        gl->addLayout(timeRow, 4, 0, 1, 8);
        connect(blockTimes_[g], &QSpinBox::valueChanged, this, [this, g](int v) {
            (g == 0 ? options_.group1BlockS : options_.group2BlockS) = v;
            editOptions(g == 0 ? "group_1_block_time_s" : "group_2_block_time_s");
        });
        groupsLayout->addWidget(groupBoxes_[g]);
    }
    groupsLayout->addStretch(1);

    tabs_ = new QTabWidget;
    tabs_->setObjectName(QStringLiteral("inputTabs"));
    // In a narrow window the titles shorten rather than scroll away.
    tabs_->setUsesScrollButtons(false);
    tabs_->setElideMode(Qt::ElideRight);
    // Tab indices are fixed by this order: 0 input, 1 violation, 2 restore, 3 options. retranslate
    // sets the tab texts by these indices.
    tabs_->addTab(scrolled(inputTab_), QString());
    // The tabs say it short, the boxes in full.
    for (int i = 0; i < 2; ++i) {
        notificationGroups_[i] = new QGroupBox;
        auto* l = new QVBoxLayout(notificationGroups_[i]);
        l->addWidget(i == 0 ? violation_ : restore_);
        tabs_->addTab(scrolled(notificationGroups_[i]), QString());
    }
    tabs_->addTab(scrolled(groupsTab), QString());

    auto* right = new QVBoxLayout;
    right->addWidget(caption_);
    right->addWidget(tabs_, 1);
    auto* h = new QHBoxLayout(this);
    h->addWidget(list_);
    h->addLayout(right, 1);
}

void InputEditorPage::retranslate()
{
    // Labels are read from input 1's field definitions, while the tooltips, which name the shown
    // input's keys, come from setupFields.
    const Lang lang = language();
    auto label = [lang](const std::string& key) {
        return fieldLabelText(*fieldAt(key).def, lang);
    };
    tabs_->setTabText(0, ui("DM_UI_INPUT_TAB"));
    tabs_->setTabText(1, ui("DM_UI_INPUT_VIOLATION_TAB"));
    tabs_->setTabText(2, ui("DM_UI_INPUT_RESTORE_TAB"));
    for (int i = 0; i < tabs_->count(); ++i)
        tabs_->setTabToolTip(i, tabs_->tabText(i));
    notificationGroups_[0]->setTitle(ui("DM_UI_INPUT_VIOLATION"));
    notificationGroups_[1]->setTitle(ui("DM_UI_INPUT_RESTORE"));
    tabs_->setTabText(3, ui("DM_UI_INPUT_OPTIONS"));
    inputGroup_->setTitle(ui("DM_UI_INPUT_TAB"));
    flagsGroup_->setTitle(ui("DM_UI_INPUT_FLAGS"));
    zonesGroup_->setTitle(ui("DM_UI_INPUT_ZONES"));
    timesGroup_->setTitle(ui("DM_UI_INPUT_TIMES"));
    nameLabel_->setText(label(inKey(1, "name")));
    wiringLabel_->setText(label(inKey(1, "wiring")));
    typeLabel_->setText(label(inKey(1, "type")));
    activeWhen_->setTitle(label(inKey(1, "active_when")));
    const auto& items = fieldAt(inKey(1, "active_when")).def->items;
    // Texts are set only for as many radio buttons as there are both buttons and items.
    for (std::size_t i = 0; i < activeWhenItems_.size() && i < items.size(); ++i)
        activeWhenItems_[i]->setText(qs(trFallback(items[i].labelKey, lang)));
    sensitivityLabel_->setText(label(inKey(1, "sensitivity_ms")));
    drivingOutputLabel_->setText(ui("DM_UI_INPUT_DRIVING_OUTPUT"));
    blockAfterLabel_->setText(label(inKey(1, "block_after_alarm_min")));
    maxViolationLabel_->setText(label(inKey(1, "max_violation_min")));
    maxNoViolationLabel_->setText(label(inKey(1, "max_no_violation_min")));
    delayLabel_->setText(label(inKey(1, "delay_s")));
    countingGroup_->setTitle(ui("DM_UI_INPUT_COUNTING"));
    counterLabel_->setText(label(optKey("violation_counter")));
    counterResetLabel_->setText(label(optKey("counter_reset_s")));
    listedLabel_->setText(label(optKey("inputs_in_tree")));
    for (int g = 0; g < 2; ++g) {
        groupBoxes_[g]->setTitle(ui(g == 0 ? "DM_UI_INPUT_GROUP_1" : "DM_UI_INPUT_GROUP_2"));
        blockTimeLabels_[g]->setText(label(optKey(g == 0 ? "group_1_block_time_s" : "group_2_block_time_s")));
    }
    violation_->retranslate();
    restore_->retranslate();
    searchInputType_->setText(ui("DM_UI_LINES_BUTTON"));
    searchInputType_->setToolTip(ui("DM_UI_LINES_BUTTON_HINT"));
    searchInputTypeAct_->setText(ui("DM_UI_LINES_MENU"));
    // setupFields sets the limits and combo items for input n_, then both combos select the stored
    // values again.
    setupFields();
    // The combo boxes' texts are set anew: show the current items again.
    setCombo(wiring_, state_.wiring);
    setCombo(type_, state_.type);
}

// Limits, items and tooltips of the fields shown; the tooltips name the
// shown input's keys.
void InputEditorPage::setupFields()
{
    const Lang lang = language();
    // Signals are blocked because new limits can move the value and emit valueChanged, and that
    // would store it.
    auto quietSpin = [lang](QSpinBox* box, const std::string& key) {
        const QSignalBlocker b(box);
        setupSpinBox(box, fieldAt(key), lang);
    };
    setupLineEdit(name_, fieldAt(inKey(n_, "name")), lang);
    setupComboBox(wiring_, fieldAt(inKey(n_, "wiring")), lang);
    setupComboBox(type_, fieldAt(inKey(n_, "type")), lang);
    for (auto [box, field] : {std::pair{nightLine_, "night_line"}, std::pair{checkWhenArming_, "check_when_arming"},
                              std::pair{userCannotBlock_, "user_cannot_block"}, std::pair{only3Alarms_, "only_3_alarms"},
                              std::pair{zone1_, "zone_1"}, std::pair{zone2_, "zone_2"}})
        setupCheckBox(box, fieldAt(inKey(n_, field)), lang);
    activeWhen_->setToolTip(fieldToolTip(fieldAt(inKey(n_, "active_when")), lang));
    quietSpin(sensitivity_, inKey(n_, "sensitivity_ms"));
    // The driving output box shares the sensitivity field, so it takes that field's tooltip.
    drivingOutput_->setToolTip(fieldToolTip(fieldAt(inKey(n_, "sensitivity_ms")), lang));
    quietSpin(blockAfter_, inKey(n_, "block_after_alarm_min"));
    quietSpin(maxViolation_, inKey(n_, "max_violation_min"));
    quietSpin(maxNoViolation_, inKey(n_, "max_no_violation_min"));
    quietSpin(delay_, inKey(n_, "delay_s"));
    // Points the notification editors at the records of the input being shown.
    violation_->setRecord(inKey(n_, "violation"));
    restore_->setRecord(inKey(n_, "restore"));
}

void InputEditorPage::setLineDetectionAvailable(bool on)
{
    searchInputType_->setEnabled(on);
    searchInputTypeAct_->setEnabled(on);
}

void InputEditorPage::showConfiguration(const dm::Configuration& config)
{
    Q_UNUSED(config); // the hub holds the same configuration
    // The options are read first. rebuildList then takes the listed count from the records and
    // clamps n_ to it, before showInput reads input n_.
    options_ = editors::showInputOptions(editing_.records());
    rebuildList();
    showOptions();
    showInput();
}

void InputEditorPage::rebuildList()
{
    // The list shows only as many inputs as the options' listed count.
    const int count = editors::inputsListed(editing_.records());
    // The chosen number stays: a shorter list shows its last input meanwhile.
    n_ = std::clamp(chosen_, 1, count);
    // Blocked so that adding, removing or selecting rows does not call selectInput.
    const QSignalBlocker b(list_);
    while (list_->count() > count)
        delete list_->takeItem(list_->count() - 1);
    while (list_->count() < count)
        list_->addItem(QString());
    for (int i = 1; i <= count; ++i) {
        // Each row's name is read straight from input i's record, not from state_.
        const std::string name = editors::RecordAccess(inKey(i, "")).text(editing_.records(), "name");
        list_->item(i - 1)->setText(QStringLiteral("%1. %2").arg(i).arg(qs(name)));
    }
    list_->setCurrentRow(n_ - 1);
}

void InputEditorPage::selectInput(int n)
{
    // If n is already shown and its row is already current, nothing happens, so the merge stays
    // open.
    n = std::clamp(n, 1, list_->count());
    if (n == n_ && list_->currentRow() == n - 1)
        return;
    // Ends the merge so that edits in the next input start a new undo step.
    editing_.closeMerge();
    // chosen_ keeps the user's choice, so rebuildList can restore it when a shorter list grows
    // back.
    n_ = chosen_ = n;
    {
        const QSignalBlocker b(list_);
        list_->setCurrentRow(n_ - 1);
    }
    showInput();
}

void InputEditorPage::showCaption() { caption_->setText(qs(editors::inputCaption(n_, state_.name))); }

void InputEditorPage::showInput()
{
    state_ = editors::showInput(editing_.records(), n_);
    // The limits are set for the new input's keys before its values are put into the widgets, so
    // the values are clamped to that input's limits.
    setupFields();
    {
        const QSignalBlocker b(name_);
        // The text is set only when the name differs, so the cursor and any selection stay put
        // when the name is unchanged.
        if (name_->text() != qs(state_.name))
            name_->setText(qs(state_.name));
    }
    setCombo(wiring_, state_.wiring);
    setCombo(type_, state_.type);
    setCheck(nightLine_, state_.nightLine);
    setCheck(checkWhenArming_, state_.checkWhenArming);
    setCheck(userCannotBlock_, state_.userCannotBlock);
    setCheck(only3Alarms_, state_.only3Alarms);
    setCheck(zone1_, state_.zone1);
    setCheck(zone2_, state_.zone2);
    // The active_when choice is enabled or disabled from the loaded state, which is updated after
    // a zone change through editInput's showAgain.
    activeWhen_->setEnabled(state_.activeWhenEnabled);
    {
        const QSignalBlocker b(activeWhenButtons_);
        const auto& items = fieldAt(inKey(n_, "active_when")).def->items;
        for (std::size_t i = 0; i < items.size() && i < activeWhenItems_.size(); ++i)
            activeWhenItems_[i]->setChecked(items[i].raw == state_.activeWhen);
    }
    // Field 26 is shown either as the sensitivity or as the driving output, never both.
    sensitivityLabel_->setVisible(!state_.drivenByOutput);
    sensitivity_->setVisible(!state_.drivenByOutput);
    drivingOutputLabel_->setVisible(state_.drivenByOutput);
    drivingOutput_->setVisible(state_.drivenByOutput);
    setSpin(sensitivity_, state_.sensitivityMs);
    setSpin(drivingOutput_, state_.drivingOutput);
    setSpin(blockAfter_, state_.blockAfterAlarmMin);
    setSpin(maxViolation_, state_.maxViolationMin);
    setSpin(maxNoViolation_, state_.maxNoViolationMin);
    setSpin(delay_, state_.delayS);
    violation_->setState(state_.violation);
    restore_->setState(state_.restore);
    if (QListWidgetItem* item = list_->item(n_ - 1))
        item->setText(QStringLiteral("%1. %2").arg(n_).arg(qs(state_.name)));
    showCaption();
}

void InputEditorPage::showOptions()
{
    const Lang lang = language();
    // Limits for the options come from their fields, with signals blocked so that a clamped value
    // is not stored.
    for (auto [box, field] : {std::pair{counter_, "violation_counter"}, std::pair{counterReset_, "counter_reset_s"},
                              std::pair{listed_, "inputs_in_tree"}, std::pair{blockTimes_[0], "group_1_block_time_s"},
                              std::pair{blockTimes_[1], "group_2_block_time_s"}}) {
        const QSignalBlocker b(box);
        setupSpinBox(box, fieldAt(optKey(field)), lang);
    }
    setupCheckBox(impulseLine_, fieldAt(optKey("impulse_line")), lang);
    setupCheckBox(noInfoEvents_, fieldAt(optKey("no_info_input_events")), lang);
    setSpin(counter_, options_.violationCounter);
    setSpin(counterReset_, options_.counterResetS);
    setSpin(listed_, options_.inputsListed);
    setSpin(blockTimes_[0], options_.group1BlockS);
    setSpin(blockTimes_[1], options_.group2BlockS);
    setCheck(impulseLine_, options_.impulseLine);
    setCheck(noInfoEvents_, options_.noInfoEvents);
    for (int k = 0; k < editors::kInputCount; ++k) {
        // Bit k of each mask checks the box for input k+1.
        setCheck(groups_[0][k], (options_.group1 >> k) & 1u);
        setCheck(groups_[1][k], (options_.group2 >> k) & 1u);
    }
}

// Stores all of state_ for input n_ as one step labelled with the edited field's label. The merge
// key comes from typingMergeKey for that field's key. With showAgain the input is read back, so
// values that depend on the change are shown as stored.
void InputEditorPage::editInput(const std::string& field, bool showAgain)
{
    const std::string key = inKey(n_, field);
    const QString label = qs(fields::fieldLabel(fieldAt(key), language()));
    editing_.apply(label, [this](WorkingRecords& r) { editors::storeInput(state_, r, n_); }, this, typingMergeKey(key));
    if (showAgain)
        showInput();
}

void InputEditorPage::editOptions(const std::string& field)
{
    const std::string key = optKey(field);
    const QString label = qs(fields::fieldLabel(fieldAt(key), language()));
    editing_.apply(label, [this](WorkingRecords& r) { editors::storeInputOptions(options_, r); }, this, typingMergeKey(key));
    // Only the listed count changes the list. It is rebuilt, which may clamp n_, and that input is
    // shown.
    if (field == "inputs_in_tree") {
        rebuildList();
        showInput();
    }
}

} // namespace dm::app
