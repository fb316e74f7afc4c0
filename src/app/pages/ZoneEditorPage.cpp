/*
 * Builds one column of widgets for each zone plus a shared box, and keeps them in step with the
 * working records through a ZonesState copy in state_. Each widget handler writes its own field of
 * state_ and then calls edit(), whose change stores the whole of state_ with editors::storeZones
 * as one undoable step. showState() works the other way: it rebuilds state_ with
 * editors::showZones and pushes it into the widgets with their signals blocked, so showing never
 * records an edit. retranslate() fills labels, tooltips and field settings from the field table,
 * using zone numbers that start at 1.
 */
#include "app/pages/ZoneEditorPage.h"
#include "app/widgets/Scrolled.h"

#include "app/shell/ConfigEditing.h"
#include "app/widgets/FieldWidgets.h"

#include "core/config/Configuration.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>

namespace dm::app {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Zone numbers here start at 1. Callers pass z + 1, so the first zone's keys are built with 1.
std::string zoneKey(int zone, const std::string& field) { return fields::itemKey("zones", zone, field); }

void setCheck(QCheckBox* box, bool on)
{
    // Blocking toggled keeps a programmatic check from running the handler, which would write
    // state_ and record an undo step.
    const QSignalBlocker b(box);
    box->setChecked(on);
}

} // namespace

ZoneEditorPage::ZoneEditorPage(ConfigEditing& editing, QWidget* parent)
    : Page(parent)
    , editing_(editing)
{
    setObjectName(QStringLiteral("zoneeditorpage"));
    auto* content = new QWidget;
    auto* columns = new QHBoxLayout;
    // z starts at 0 and indexes state_ and widgets_. Visible titles and object names use z + 1.
    for (int z = 0; z < editors::kZoneCount; ++z) {
        ZoneWidgets& w = widgets_[z];
        const QString s = QString::number(z + 1);
        // Gives the name handler this zone's entry of state_ at the moment it fires.
        auto zone = [this, z]() -> editors::ZoneState& { return state_.zones[z]; };
        w.group = new QGroupBox;
        w.nameLabel = new QLabel;
        w.name = new QLineEdit;
        w.name->setObjectName(QStringLiteral("strefa%1_name").arg(s));
        w.nameLabel->setBuddy(w.name);
        // textEdited fires only for user typing, not for setText in showState(). Keystrokes share
        // a merge key and become one undo step until editingFinished closes the merge.
        connect(w.name, &QLineEdit::textEdited, this, [this, z, zone](const QString& t) {
            zone().name = t.toStdString();
            edit(z, "name");
        });
        // Losing the focus or pressing Enter ends the typing run, so the next edit starts a step
        // of its own.
        connect(w.name, &QLineEdit::editingFinished, this, [this] { editing_.closeMerge(); });
        // Creates a spin box and its buddy label for one int64_t member of ZoneState. The handler
        // writes the box's int into that member through the member pointer.
        auto time = [this, z](QSpinBox*& box, QLabel*& label, const QString& name, int64_t editors::ZoneState::*member,
                              const char* field) {
            box = new QSpinBox;
            box->setObjectName(name);
            label = new QLabel;
            label->setBuddy(box);
            // valueChanged also fires on setValue, which is why showState() and retranslate()
            // block this box's signals before setting it.
            connect(box, &QSpinBox::valueChanged, this, [this, z, member, field](int v) {
                state_.zones[z].*member = v;
                edit(z, field);
            });
        };
        time(w.entry, w.entryLabel, QStringLiteral("entrytime%1").arg(s), &editors::ZoneState::entryTimeS, "entry_time_s");
        time(w.exit, w.exitLabel, QStringLiteral("exittime%1").arg(s), &editors::ZoneState::exitTimeS, "exit_time_s");
        // Creates a group of kZoneTimers check boxes. Box k writes element k of the given array
        // member.
        auto timers = [this, z](QGroupBox*& group, std::array<QCheckBox*, editors::kZoneTimers>& boxes,
                                std::array<bool, editors::kZoneTimers> editors::ZoneState::*member, const QString& suffix,
                                const char* field) {
            group = new QGroupBox;
            auto* row = new QHBoxLayout(group);
            for (int k = 0; k < editors::kZoneTimers; ++k) {
                boxes[k] = new QCheckBox;
                // Names come out as timer<k+1>s<zone><suffix>. For example, the second night timer
                // of zone 1 is timer2s1n, and the full timers have no suffix.
                boxes[k]->setObjectName(QStringLiteral("timer%1s%2%3").arg(k + 1).arg(z + 1).arg(suffix));
                row->addWidget(boxes[k]);
                connect(boxes[k], &QCheckBox::toggled, this, [this, z, k, member, field](bool on) {
                    (state_.zones[z].*member)[k] = on;
                    edit(z, field);
                });
            }
            row->addStretch(1);
        };
        timers(w.fullGroup, w.full, &editors::ZoneState::fullArmingTimers, QString(), "full_arming_timers");
        timers(w.nightGroup, w.night, &editors::ZoneState::nightArmingTimers, QStringLiteral("n"), "night_arming_timers");
        // One check box bound to one bool member of ZoneState.
        auto option = [this, z](QCheckBox*& box, const QString& name, bool editors::ZoneState::*member, const char* field) {
            box = new QCheckBox;
            box->setObjectName(name);
            connect(box, &QCheckBox::toggled, this, [this, z, member, field](bool on) {
                state_.zones[z].*member = on;
                edit(z, field);
            });
        };
        option(w.timerOnlyArms, QStringLiteral("s%1timeronlyarm").arg(s), &editors::ZoneState::timerOnlyArms,
               "timer_only_arms");
        option(w.tamper24h, QStringLiteral("s%1tamper24h").arg(s), &editors::ZoneState::tamper24h, "tamper_24h");
        option(w.noEntryTimeNight, QStringLiteral("s%1noentrytime").arg(s), &editors::ZoneState::noEntryTimeNight,
               "no_entry_time_night");

        // Rows 0 to 2 pair a label with its field, and rows 3 to 7 span both columns. The stretch
        // on row 8 keeps the rows packed at the top.
        auto* grid = new QGridLayout(w.group);
        grid->addWidget(w.nameLabel, 0, 0);
        grid->addWidget(w.name, 0, 1);
        grid->addWidget(w.entryLabel, 1, 0);
        grid->addWidget(w.entry, 1, 1, Qt::AlignLeft);
        grid->addWidget(w.exitLabel, 2, 0);
        grid->addWidget(w.exit, 2, 1, Qt::AlignLeft);
        grid->addWidget(w.fullGroup, 3, 0, 1, 2);
        grid->addWidget(w.nightGroup, 4, 0, 1, 2);
        grid->addWidget(w.timerOnlyArms, 5, 0, 1, 2);
        grid->addWidget(w.tamper24h, 6, 0, 1, 2);
        grid->addWidget(w.noEntryTimeNight, 7, 0, 1, 2);
        grid->setColumnStretch(1, 1);
        grid->setRowStretch(8, 1);
        columns->addWidget(w.group);
    }
    // One box for both zones.
    bothGroup_ = new QGroupBox;
    // The defer option is one flag of ZonesState, not of a zone. Its edit uses zone index
    // kZoneCount - 1, that is zone number kZoneCount, which matches the key retranslate() looks
    // up.
    defer_ = new QCheckBox;
    defer_->setObjectName(QStringLiteral("s1timern_readyreq"));
    connect(defer_, &QCheckBox::toggled, this, [this](bool on) {
        state_.deferArmingNotReady = on;
        edit(editors::kZoneCount - 1, "defer_arming_not_ready");
    });
    auto* both = new QVBoxLayout(bothGroup_);
    both->addWidget(defer_);

    auto* v = new QVBoxLayout(content);
    v->addLayout(columns);
    v->addWidget(bothGroup_);
    v->addStretch(1);
    setScrolledContent(this, content);

    // Must run after every widget exists, because it dereferences all pointers in widgets_ and
    // defer_.
    retranslate();
}

void ZoneEditorPage::retranslate()
{
    const Lang lang = language();
    for (int z = 0; z < editors::kZoneCount; ++z) {
        ZoneWidgets& w = widgets_[z];
        const int n = z + 1;
        // Only two titles exist, so any zone number other than 1 gets the second one.
        w.group->setTitle(ui(n == 1 ? "DM_UI_ZONE_1" : "DM_UI_ZONE_2"));
        w.nameLabel->setText(fieldLabelText(*fieldAt(zoneKey(n, "name")).def, lang));
        setupLineEdit(w.name, fieldAt(zoneKey(n, "name")), lang);
        for (auto [label, box, field] : {std::tuple{w.entryLabel, w.entry, "entry_time_s"},
                                         std::tuple{w.exitLabel, w.exit, "exit_time_s"}}) {
            label->setText(fieldLabelText(*fieldAt(zoneKey(n, field)).def, lang));
            // setupSpinBox may change the box's value. Without the blocker that would emit
            // valueChanged and record an edit.
            const QSignalBlocker b(box);
            setupSpinBox(box, fieldAt(zoneKey(n, field)), lang);
        }
        w.fullGroup->setTitle(ui("DM_UI_ZONE_FULL_TIMERS"));
        w.nightGroup->setTitle(ui("DM_UI_ZONE_NIGHT_TIMERS"));
        w.fullGroup->setToolTip(fieldToolTip(fieldAt(zoneKey(n, "full_arming_timers")), lang));
        w.nightGroup->setToolTip(fieldToolTip(fieldAt(zoneKey(n, "night_arming_timers")), lang));
        for (int k = 0; k < editors::kZoneTimers; ++k) {
            // The same text labels timer k in both the full and the night group. For example, the
            // timer word followed by 3 labels both third boxes.
            const QString t = ui("DM_UI_ZONE_TIMER") + QLatin1Char(' ') + QString::number(k + 1);
            w.full[k]->setText(t);
            w.night[k]->setText(t);
        }
        setupCheckBox(w.timerOnlyArms, fieldAt(zoneKey(n, "timer_only_arms")), lang);
        setupCheckBox(w.tamper24h, fieldAt(zoneKey(n, "tamper_24h")), lang);
        setupCheckBox(w.noEntryTimeNight, fieldAt(zoneKey(n, "no_entry_time_night")), lang);
    }
    bothGroup_->setTitle(ui("DM_UI_ZONE_BOTH"));
    setupCheckBox(defer_, fieldAt(zoneKey(editors::kZoneCount, "defer_arming_not_ready")), lang);
}

void ZoneEditorPage::showConfiguration(const dm::Configuration& config)
{
    Q_UNUSED(config); // the hub holds the same configuration
    showState();
}

void ZoneEditorPage::showState()
{
    // Replaces the whole of state_ from the working records, and every widget below is then
    // brought in line with it.
    state_ = editors::showZones(editing_.records());
    for (int z = 0; z < editors::kZoneCount; ++z) {
        ZoneWidgets& w = widgets_[z];
        const editors::ZoneState& s = state_.zones[z];
        {
            const QSignalBlocker b(w.name);
            // Comparing first avoids setText, which moves the cursor, when the text is already the
            // same, for example right after this page's own edit.
            if (w.name->text() != qs(s.name))
                w.name->setText(qs(s.name));
        }
        for (auto [box, v] : {std::pair{w.entry, s.entryTimeS}, std::pair{w.exit, s.exitTimeS}}) {
            const QSignalBlocker b(box);
            // The stored value is int64_t but the box holds int. Clamping to the box's range first
            // keeps the cast in range: a stored 100000 in a box whose maximum is 255 shows 255.
            // The blocker keeps that clamped value from being written back.
            box->setValue(static_cast<int>(std::clamp<int64_t>(v, box->minimum(), box->maximum())));
        }
        for (int k = 0; k < editors::kZoneTimers; ++k) {
            setCheck(w.full[k], s.fullArmingTimers[k]);
            setCheck(w.night[k], s.nightArmingTimers[k]);
        }
        setCheck(w.timerOnlyArms, s.timerOnlyArms);
        setCheck(w.tamper24h, s.tamper24h);
        setCheck(w.noEntryTimeNight, s.noEntryTimeNight);
    }
    setCheck(defer_, state_.deferArmingNotReady);
}

void ZoneEditorPage::edit(int zone, const std::string& field)
{
    // zone starts at 0, so zone index 0 builds its key with zone number 1.
    const std::string key = zoneKey(zone + 1, field);
    // The field's localized label becomes the undo step's label.
    const QString label = qs(fields::fieldLabel(fieldAt(key), language()));
    // The change stores all of state_, not only this field. The merge key derived from the field's
    // key lets a run of edits to one field, such as typing a name or stepping a spin box, become a
    // single undo step. Passing this as origin lets ConfigEditing pass this page on as the source
    // of the change.
    editing_.apply(label, [this](WorkingRecords& r) { editors::storeZones(state_, r); }, this, typingMergeKey(key));
}

} // namespace dm::app
