/*
 * Builds the system events form: one titled box per entry of kSystemEventGroups, two boxes to a
 * row. Each box holds a row of buttons for its event records and a grid of option check boxes
 * bound to state_.options. Clicking a button opens the notification editor on that event's record
 * key. groups_ and buttons_ are filled in construction order, and retranslateOwn walks them again
 * to take titles and button texts from the labels of the EVNT section's record tree.
 */
#include "app/pages/SystemEventsPage.h"
#include "app/widgets/Scrolled.h"

#include "app/shell/ConfigEditing.h"
#include "app/widgets/FieldWidgets.h"
#include "app/widgets/NotificationDialog.h"

#include "core/config/Fields.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace dm::app {

using editors::kSystemEventGroups;
using editors::systemEventKey;

namespace {

// Converts with an explicit length, so the view needs no terminating null.
QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

// The label key of a child record of `record` ("alarm", then "start").
std::string_view childLabel(const fields::RecordDef& record, std::string_view key, const fields::RecordDef** child = nullptr)
{
    // Linear search for the first child with this key; on a match *child gets its record when a
    // pointer is given. With no match the result is empty and *child keeps whatever the caller
    // set, so callers start it at nullptr.
    for (const fields::Child& c : record.children)
        if (c.key == key) {
            if (child)
                *child = c.record;
            return c.labelKey;
        }
    return {};
}

const fields::RecordDef& eventsRecord() { return *fields::sectionTable(Sec::EVNT).record; }

} // namespace

SystemEventsPage::SystemEventsPage(PageContext& ctx, QWidget* parent)
    : FormPage(ctx, "systemeventspage", {}, parent)
{
    auto* content = new QWidget;
    auto* grid = new QGridLayout(content);
    // Group g sits at row g / 2, column g % 2, so the fifth group (g = 4) lands at row 2, column
    // 0. groups_ keeps the order of kSystemEventGroups, which retranslateOwn relies on when it
    // indexes groups_[g].
    for (std::size_t g = 0; g < kSystemEventGroups.size(); ++g) {
        const editors::SystemEventGroup& group = kSystemEventGroups[g];
        auto* box = new QGroupBox;
        box->setObjectName(QStringLiteral("events_") + qs(group.key));
        groups_.push_back(box);
        auto* v = new QVBoxLayout(box);

        auto* row = new QHBoxLayout;
        for (std::string_view record : group.records) {
            if (record.empty())
                continue; // the second record of groups 7-9 has no button
            auto* b = new QPushButton;
            // The prefix is both the key the dialog edits and the key button() searches for.
            const std::string prefix = systemEventKey(group.key, record);
            b->setObjectName(QStringLiteral("event_%1_%2").arg(qs(group.key), qs(record)));
            buttons_.push_back({b, prefix});
            // b->text() is read at click time, so the dialog gets the button's current translated
            // label.
            connect(b, &QPushButton::clicked, this, [this, b, prefix] {
                editing_.closeMerge();
                editEventNotification(editing_, this, prefix, b->text());
            });
            row->addWidget(b);
        }
        row->addStretch(1);
        v->addLayout(row);

        auto* opts = new QGridLayout;
        int n = 0;
        for (std::size_t i = 0; i < group.options.size(); ++i) {
            if (group.options[i].empty())
                continue;
            // The binding keeps the indexes g and i and reads state_.options when called, so it
            // follows each load that assigns state_.
            QCheckBox* c = form_.check(systemEventKey(group.key, group.options[i]),
                                       [this, g, i]() -> bool& { return state_.options[g][i]; },
                                       QStringLiteral("%1_%2").arg(qs(group.key), qs(group.options[i])));
            // The zone boxes side by side below the others.
            const bool zone = group.options[i].starts_with("zone_");
            // Non-zone options stack one per row in column 0, spanning both columns; zone options
            // all go to row 10, in column i % 2, so a zone option at i = 5 takes column 1.
            opts->addWidget(c, zone ? 10 : n, zone ? static_cast<int>(i % 2) : 0, 1, zone ? 1 : 2);
            if (!zone)
                ++n;
        }
        if (group.key == "battery") {
            // Only the battery group gets this extra box, bound to options.dynamic_battery_test
            // and placed in the row after its stacked options.
            opts->addWidget(form_.check("options.dynamic_battery_test",
                                        [this]() -> bool& { return state_.dynamicBatteryTest; },
                                        QStringLiteral("env_akutest")),
                            n++, 0, 1, 2);
        }
        v->addLayout(opts);
        v->addStretch(1);
        grid->addWidget(box, static_cast<int>(g / 2), static_cast<int>(g % 2));
    }
    // The stretch goes on the first row past the boxes: with 9 groups the boxes fill rows 0 to 4
    // and row 5 stretches, keeping them at the top.
    grid->setRowStretch(static_cast<int>((kSystemEventGroups.size() + 1) / 2), 1);

    setScrolledContent(this, content);
    // Sets the texts once every box and button exists.
    retranslate();
}

QPushButton* SystemEventsPage::button(const std::string& record) const
{
    // First match wins; nullptr when no button has this record key.
    for (const Button& b : buttons_)
        if (b.record == record)
            return b.button;
    return nullptr;
}

void SystemEventsPage::retranslateOwn()
{
    const Lang lang = language();
    for (std::size_t g = 0; g < kSystemEventGroups.size(); ++g) {
        const fields::RecordDef* record = nullptr;
        // A group's title is the translated label of the EVNT child whose key is the group's key.
        groups_[g]->setTitle(qs(trFallback(childLabel(eventsRecord(), kSystemEventGroups[g].key, &record), lang)));
    }
    for (const Button& b : buttons_) {
        // "events.alarm.start": the group's record, then the event's.
        const std::string_view rest = std::string_view(b.record).substr(7);
        const std::string_view group = rest.substr(0, rest.find('.'));
        const std::string_view event = rest.substr(rest.find('.') + 1);
        const fields::RecordDef* groupRecord = nullptr;
        childLabel(eventsRecord(), group, &groupRecord);
        // When EVNT has no child record for the group, the button text is left empty instead of
        // showing a key.
        b.button->setText(groupRecord ? qs(trFallback(childLabel(*groupRecord, event), lang)) : QString());
        b.button->setToolTip(ui("DM_UI_EVENTS_BUTTON_TIP", lang));
    }
}

} // namespace dm::app
