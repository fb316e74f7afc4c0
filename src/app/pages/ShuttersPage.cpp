/*
 * Builds the roller-shutter page as two tabs: a grid with one row per shutter (name, module,
 * driving output) plus two options shared by all shutters, and a group editor that shows one
 * shutter group at a time. FormPage's form_ binds the shown group's fields through keys built from
 * state_.group, while options_ binds the shared options and sends its edits into commit. The grid
 * cells are wired by hand: each user edit writes state_.rows and commits under the row's item key,
 * and commit then refills the rows so the output spin boxes follow the chosen module.
 * showConfiguration reads the shutter marks again before refreshing, so later stores build on the
 * records as now shown.
 */
#include "app/pages/ShuttersPage.h"

#include "app/shell/ConfigEditing.h"
#include "app/widgets/FieldWidgets.h"

#include "core/config/FieldRules.h"
#include "core/config/Layout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace dm::app {

namespace {

// Record key of one field of shutter `row` in the "shutters.shutters" list; the callers pass rows
// counted from 1, as the grid shows them.
std::string rowKey(int row, std::string_view field)
{
    return fields::itemKey("shutters.shutters", row, field);
}

// The events that raise or lower a group, in bit order.
constexpr const char* kEvents[] = {"DM_UI_SHUT_EV_DISARM_S1", "DM_UI_SHUT_EV_DISARM_S2", "DM_UI_SHUT_EV_ARM_S1",
                                   "DM_UI_SHUT_EV_ARM_S2",    "DM_UI_SHUT_EV_TIMER1",    "DM_UI_SHUT_EV_TIMER2",
                                   "DM_UI_SHUT_EV_TIMER3",    "DM_UI_SHUT_EV_TIMER4"};

// Fills the grid column by column, perColumn boxes to a column: with 8 boxes and perColumn 4,
// index 5 lands in row 1, column 1. The layout is owned by box, which is returned so the call can
// be used where a widget is expected.
QWidget* twoColumns(const std::vector<QCheckBox*>& boxes, int perColumn, QGroupBox* box)
{
    auto* g = new QGridLayout(box);
    for (std::size_t i = 0; i < boxes.size(); ++i)
        g->addWidget(boxes[i], static_cast<int>(i) % perColumn, static_cast<int>(i) / perColumn);
    return box;
}

} // namespace

// The key function handed to FormPage reads state_.group on every call, so form_ fields always
// address the group shown now, not the one shown at construction. options_ keys are fixed
// "shutters.<field>" keys, and its edits go with their merge key to this page's commit, which also
// refills the rows.
ShuttersPage::ShuttersPage(PageContext& ctx, QWidget* parent)
    : FormPage(
          ctx, "shutterspage",
          [this](std::string_view f) { return fields::itemKey("shutters.groups", state_.group, f); },
          parent)
    , options_(
          this, [](std::string_view f) { return "shutters." + std::string(f); },
          [this](const std::string& k, const QString& merge) { commit(k, merge); })
{
    // The tab order matters: retranslateOwn sets the tab texts by index, 0 for the shutters and 1
    // for the groups.
    tabs_ = new QTabWidget;
    tabs_->setObjectName(QStringLiteral("shuttertabs"));
    tabs_->addTab(buildShutters(), QString());
    tabs_->addTab(buildGroups(), QString());
    auto* v = new QVBoxLayout(this);
    v->addWidget(tabs_);
    // Read before any edit, so the first store marks the rows' outputs on top of the marks the
    // records hold now.
    marksShown_ = editors::shutterMarks(editing_.records());
    form_.onRetranslate([this] { options_.retranslate(); });
    // Each fill shows the rows, then the group combo with signals blocked, its index being group -
    // 1 because groups count from 1, then the shared options.
    form_.onFill([this] {
        fillRows();
        const QSignalBlocker b(groupCombo_);
        groupCombo_->setCurrentIndex(state_.group - 1);
        options_.fill();
    });
    // Run once every widget exists, since it sets texts and field limits on all of them.
    retranslate();
}

QWidget* ShuttersPage::buildShutters()
{
    auto* page = new QWidget;
    grid_ = new QTableWidget(editors::kShutterCount, ColCount);
    grid_->setObjectName(QStringLiteral("shuttergrid"));
    grid_->verticalHeader()->hide();
    grid_->setSelectionMode(QAbstractItemView::NoSelection);
    // Items are never edited in place; all editing goes through the cell widgets set below.
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->horizontalHeader()->setSectionResizeMode(ColName, QHeaderView::Stretch);
    grid_->setMinimumHeight(220);
    for (int row = 1; row <= editors::kShutterCount; ++row) {
        const auto i = static_cast<std::size_t>(row - 1);
        auto* number = new QTableWidgetItem(QString::number(row));
        // Enabled only: the number can be neither selected nor edited.
        number->setFlags(Qt::ItemIsEnabled);
        number->setTextAlignment(Qt::AlignCenter);
        grid_->setItem(row - 1, ColNumber, number);

        auto* name = new QLineEdit;
        name->setObjectName(QStringLiteral("shutter_name_%1").arg(row));
        name->setFrame(false);
        // textEdited fires only for the user's typing, never for setText in fillRows; the field
        // key doubles as the merge key, so the keystrokes in one name can merge into one undo
        // step.
        connect(name, &QLineEdit::textEdited, this, [this, i, row](const QString& t) {
            state_.rows[i].name = t.toStdString();
            const std::string k = rowKey(row, "name");
            commit(k, QString::fromStdString(k));
        });
        // Ending the edit closes the merge, so typing in the name again starts a new undo step.
        connect(name, &QLineEdit::editingFinished, this, [this] { editing_.closeMerge(); });
        names_[i] = name;
        grid_->setCellWidget(row - 1, ColName, name);

        auto* module = new QComboBox;
        module->setObjectName(QStringLiteral("shutter_module_%1").arg(row));
        // activated fires only on a user's choice; the value stored is the item's data (the module
        // id), not its index.
        connect(module, &QComboBox::activated, this, [this, i, row, module](int index) {
            state_.rows[i].module = module->itemData(index).toLongLong();
            // An empty merge key: each module choice is an undo step of its own.
            commit(rowKey(row, "module"), QString());
        });
        modules_[i] = module;
        grid_->setCellWidget(row - 1, ColModule, module);

        auto* output = new QSpinBox;
        output->setObjectName(QStringLiteral("shutter_output_%1").arg(row));
        output->setFrame(false);
        // Typing "12" is output 12, not output 1 first.
        output->setKeyboardTracking(false);
        // valueChanged also fires on setValue and range changes; fillRows and retranslateOwn block
        // the box's signals around those so only the user's changes are committed.
        connect(output, &QSpinBox::valueChanged, this, [this, i, row](int v) {
            state_.rows[i].output = v;
            const std::string k = rowKey(row, "output");
            commit(k, typingMergeKey(k));
        });
        outputs_[i] = output;
        grid_->setCellWidget(row - 1, ColOutput, output);
    }

    optionsBox_ = new QGroupBox;
    auto* o = new QVBoxLayout(optionsBox_);
    auto& s = state_;
    // The accessors return references into state_ through s, so options_ reads and writes the live
    // state; replacing state_ by assignment in load keeps these references valid.
    o->addWidget(options_.check("raise_on_fire_alarm", [&s]() -> bool& { return s.raiseOnFire; },
                                QStringLiteral("open_when_fire")));
    o->addWidget(options_.check("no_local_control_when_armed", [&s]() -> bool& { return s.noLocalControlWhenArmed; },
                                QStringLiteral("lock_local_when_armed")));

    auto* v = new QVBoxLayout(page);
    v->addWidget(grid_, 1);
    v->addWidget(optionsBox_);
    return page;
}

QWidget* ShuttersPage::buildGroups()
{
    auto* page = new QWidget;
    // g refers to a member of state_; load assigns state_ rather than replacing the object, so the
    // lambdas below keep pointing at the group now shown.
    auto& g = state_.groupState;

    groupLabel_ = new QLabel;
    groupCombo_ = new QComboBox;
    groupCombo_->setObjectName(QStringLiteral("shuttergroup_select"));
    groupLabel_->setBuddy(groupCombo_);
    // Combo index 0 is group 1.
    connect(groupCombo_, &QComboBox::activated, this, [this](int i) { selectGroup(i + 1); });
    QLineEdit* name = form_.line("name", [&g]() -> std::string& { return g.name; }, QStringLiteral("groupname"));
    connect(name, &QLineEdit::editingFinished, this, [this] { editing_.closeMerge(); });
    auto* top = new QGridLayout;
    top->addWidget(groupLabel_, 0, 0);
    top->addWidget(groupCombo_, 0, 1);
    top->addWidget(form_.label("name", name), 1, 0);
    top->addWidget(name, 1, 1);
    top->setColumnStretch(2, 1);

    membersBox_ = new QGroupBox;
    membersBox_->setObjectName(QStringLiteral("checkshuttergroup"));
    // Bits 0 to kShutterCount - 1, labelled bit + 1, so bit 0 is shutter 1; eight to a row, so bit
    // 10 goes to row 1, column 2.
    const auto members = form_.bitChecks("members", 0, editors::kShutterCount - 1, [&g]() -> int64_t& { return g.members; },
                                         QStringLiteral("member_"), [](int bit) { return QString::number(bit + 1); });
    auto* m = new QGridLayout(membersBox_);
    for (std::size_t i = 0; i < members.size(); ++i)
        m->addWidget(members[i], static_cast<int>(i) / 8, static_cast<int>(i) % 8);

    // Builds one direction, raise or lower: it sets the caller's box pointers through references,
    // puts the eight event checks in two columns of four, and puts the keyfob button combo inside
    // the keyfob check group; the member pointers pick which ShutterGroupState fields are bound.
    auto side = [&](QGroupBox*& box, QGroupBox*& events, QGroupBox*& keyfob, const char* eventsField,
                    int64_t editors::ShutterGroupState::*eventsM, const char* keyfobField,
                    bool editors::ShutterGroupState::*keyfobM, const char* buttonField,
                    int64_t editors::ShutterGroupState::*buttonM, const QString& prefix) {
        box = new QGroupBox;
        events = new QGroupBox;
        events->setObjectName(prefix);
        // Event bits 0-7 follow kEvents by index; prefix names the events box and, followed by
        // "_", its check boxes.
        twoColumns(form_.bitChecks(eventsField, 0, 7, [this, eventsM]() -> int64_t& { return state_.groupState.*eventsM; },
                                   prefix + QLatin1Char('_'), [](int bit) { return ui(kEvents[bit]); }),
                   4, events);
        keyfob = form_.checkGroup(keyfobField, [this, keyfobM]() -> bool& { return state_.groupState.*keyfobM; },
                                  prefix + QStringLiteral("keyfob"));
        QComboBox* button = form_.combo(buttonField, [this, buttonM]() -> int64_t& { return state_.groupState.*buttonM; },
                                        prefix + QStringLiteral("keyfobbutton"));
        auto* k = new QHBoxLayout(keyfob);
        k->addWidget(form_.label(buttonField, button));
        k->addWidget(button);
        k->addStretch(1);
        auto* v = new QVBoxLayout(box);
        v->addWidget(events);
        v->addWidget(keyfob);
    };
    side(raiseBox_, raiseEventsBox_, raiseKeyfob_, "raise_events", &editors::ShutterGroupState::raiseEvents,
         "keyfob_raises", &editors::ShutterGroupState::keyfobRaises, "raise_button",
         &editors::ShutterGroupState::raiseButton, QStringLiteral("signalup"));
    side(lowerBox_, lowerEventsBox_, lowerKeyfob_, "lower_events", &editors::ShutterGroupState::lowerEvents,
         "keyfob_lowers", &editors::ShutterGroupState::keyfobLowers, "lower_button",
         &editors::ShutterGroupState::lowerButton, QStringLiteral("signaldown"));

    // The local input spin box sits inside the local-control check group.
    QGroupBox* local = form_.checkGroup("local_control", [&g]() -> bool& { return g.localControl; },
                                        QStringLiteral("grouplocal"));
    QSpinBox* input = form_.spin("local_input", [&g]() -> int64_t& { return g.localInput; }, QStringLiteral("localid"));
    auto* l = new QHBoxLayout(local);
    l->addWidget(form_.label("local_input", input));
    l->addWidget(input);
    l->addStretch(1);

    auto* sides = new QHBoxLayout;
    sides->addWidget(raiseBox_);
    sides->addWidget(lowerBox_);
    auto* v = new QVBoxLayout(page);
    v->addLayout(top);
    v->addWidget(membersBox_);
    v->addLayout(sides);
    v->addWidget(local);
    v->addStretch(1);
    return page;
}

void ShuttersPage::retranslateOwn()
{
    const Lang lang = language();
    tabs_->setTabText(0, ui("DM_UI_PAGE_SHUTTERS"));
    tabs_->setTabText(1, ui("DM_UI_SHUT_GROUPS"));
    // The column headers take their labels from row 1's field definitions.
    grid_->setHorizontalHeaderLabels({ui("DM_UI_SHUT_COL_NO"), fieldLabelText(*fieldAt(rowKey(1, "name")).def, lang),
                                      fieldLabelText(*fieldAt(rowKey(1, "module")).def, lang),
                                      fieldLabelText(*fieldAt(rowKey(1, "output")).def, lang)});
    for (int row = 1; row <= editors::kShutterCount; ++row) {
        const auto i = static_cast<std::size_t>(row - 1);
        setupLineEdit(names_[i], fieldAt(rowKey(row, "name")), lang);
        setupComboBox(modules_[i], fieldAt(rowKey(row, "module")), lang);
        // The blocker keeps setupSpinBox and setRange, which can clamp the value, from committing
        // through valueChanged.
        const QSignalBlocker b(outputs_[i]);
        setupSpinBox(outputs_[i], fieldAt(rowKey(row, "output")), lang);
        // Outputs 1-24 drive a KRLT-S; 0 is none chosen.
        outputs_[i]->setRange(0, static_cast<int>(layout::out::Count));
        outputs_[i]->setSpecialValueText(QStringLiteral("–"));
    }
    // Resized after headers and widgets got their texts, so the widths fit the current language.
    grid_->resizeColumnToContents(ColNumber);
    grid_->resizeColumnToContents(ColModule);
    grid_->resizeColumnToContents(ColOutput);
    optionsBox_->setTitle(ui("DM_UI_SHUT_OPTIONS"));

    groupLabel_->setText(QString::fromStdString(trFallback("DM_F_SHUT_GROUP", lang)));
    {
        // Rebuilt with signals blocked; the first item added becomes current.
        const QSignalBlocker b(groupCombo_);
        groupCombo_->clear();
        for (int k = 1; k <= editors::kShutterGroupCount; ++k)
            groupCombo_->addItem(QString::number(k));
    }
    // The group box titles use group 1's field definitions.
    membersBox_->setTitle(fieldLabelText(*fieldAt("shutters.groups[1].members").def, lang));
    raiseBox_->setTitle(ui("DM_UI_SHUT_RAISING"));
    lowerBox_->setTitle(ui("DM_UI_SHUT_LOWERING"));
    raiseEventsBox_->setTitle(fieldLabelText(*fieldAt("shutters.groups[1].raise_events").def, lang));
    lowerEventsBox_->setTitle(fieldLabelText(*fieldAt("shutters.groups[1].lower_events").def, lang));
    raiseKeyfob_->setTitle(ui("DM_UI_SHUT_KEYFOBS"));
    lowerKeyfob_->setTitle(ui("DM_UI_SHUT_KEYFOBS"));
}

// Loads group g (counted from 1) from the working records into state_, then retranslates because
// form_ keys and tooltips now contain g.
void ShuttersPage::selectGroup(int g)
{
    editors::showShutterGroup(state_, editing_.records(), g);
    // Tooltips name the group's keys.
    retranslate();
}

// The passed configuration is not used; the marks come from editing_.records().
void ShuttersPage::showConfiguration(const dm::Configuration&)
{
    // Shown after a load, an undo or another page's edit (of the outputs too).
    marksShown_ = editors::shutterMarks(editing_.records());
    refresh();
}

void ShuttersPage::fillRows()
{
    // Each name is set only when it differs: commit refills the rows after every keystroke, and
    // setText on the name being typed would move its cursor to the end.
    for (std::size_t i = 0; i < state_.rows.size(); ++i) {
        const editors::ShutterRow& x = state_.rows[i];
        const QString name = QString::fromStdString(x.name);
        if (names_[i]->text() != name) {
            const QSignalBlocker b(names_[i]);
            names_[i]->setText(name);
        }
        {
            // A module the list does not have (from a file) shows as none
            // chosen and stays as loaded.
            const QSignalBlocker b(modules_[i]);
            modules_[i]->setCurrentIndex(comboIndexOf(modules_[i], x.module));
        }
        const QSignalBlocker b(outputs_[i]);
        // Clamped as int64_t before the cast, so a loaded 300 shows as the maximum and a value
        // past int's range does not wrap; with signals blocked the shown value is not written
        // back.
        outputs_[i]->setValue(static_cast<int>(std::clamp<int64_t>(x.output, outputs_[i]->minimum(), outputs_[i]->maximum())));
        // Only a KRLT-S is driven by an output.
        outputs_[i]->setEnabled(x.module == fields::kShutterKrltS);
    }
}

// Returns what FormPage stored, but refills the rows either way, so a module change enables or
// disables that row's output box at once.
bool ShuttersPage::commit(const std::string& key, const QString& mergeKey)
{
    const bool stored = FormPage::commit(key, mergeKey);
    fillRows();
    return stored;
}

} // namespace dm::app
