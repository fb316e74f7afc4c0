/*
 * Edits the timers: one tab per element of timers_, each with mode radio buttons built from the
 * "timers[1].mode" enum and a grid of switching moments. refresh reads each timer's TimerState
 * from the records and refills only the tabs whose state changed. fillTimer sets the mode buttons
 * and rebuilds every row through fillRow, which creates the editors for the columns that
 * momentColumns(mode) allows. Each editor writes into that tab's state and calls commit, which
 * stores the whole timer with storeTimer as one ConfigEditing step and shows the first problem on
 * the status bar. retranslate refills everything, because the cell widgets carry texts in the
 * current language.
 */
#include "app/pages/TimersPage.h"

#include "app/shell/ConfigEditing.h"
#include "app/shell/StatusBar.h"
#include "app/widgets/FieldWidgets.h"

#include "core/config/FieldRules.h"
#include "core/config/Layout.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace dm::app {

using editors::TimerMoment;

namespace {

// What a column the mode does not use shows.
const QString kUnused = QStringLiteral("--");

// Builds indexed keys in the form seen in thisYear. timerKey(k, momentField(m, field)) addresses
// field of moment m of timer k, both counted from 1.
std::string timerKey(int k, const std::string& field) { return fields::itemKey("timers", k, field); }
std::string momentField(int m, const char* field) { return fields::itemKey("moments", m, field); }

// Only enabled: the item can be neither selected nor edited, so cell widgets do all the editing.
QTableWidgetItem* fixedItem(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

// The year a new fixed-date moment starts in: this year, within what the
// record can hold.
int thisYear()
{
    // Timer 1, moment 1's year definition supplies the limits for every moment. A current year
    // above year.max becomes year.max.
    const fields::FieldDef& year = *fieldAt("timers[1].moments[1].year").def;
    return static_cast<int>(std::clamp<int64_t>(QDate::currentDate().year(), year.min, year.max));
}

} // namespace

TimersPage::TimersPage(PageContext& ctx, QWidget* parent)
    : Page(parent)
    , editing_(ctx.editing)
    , statusBar_(ctx.statusBar)
{
    setObjectName(QStringLiteral("configtimerspage"));
    tabs_ = new QTabWidget;
    tabs_->setObjectName(QStringLiteral("timertabs"));
    // The mode definition of timer 1 builds the buttons of every tab.
    const fields::FieldRef mode = fieldAt("timers[1].mode");
    // k counts from 1, as the record keys do, and timers_ is indexed by k - 1.
    for (int k = 1; k <= static_cast<int>(timers_.size()); ++k) {
        TimerTab& t = timers_[static_cast<std::size_t>(k - 1)];
        auto* page = new QWidget;
        auto* v = new QVBoxLayout(page);

        t.modeBox = new QGroupBox;
        t.modeBox->setObjectName(QStringLiteral("timermode%1").arg(k));
        auto* modeGrid = new QGridLayout(t.modeBox);
        t.modes = new QButtonGroup(t.modeBox);
        int i = 0;
        for (const fields::EnumItem& item : mode.def->items) {
            auto* radio = new QRadioButton;
            radio->setObjectName(QStringLiteral("timermode%1_%2").arg(k).arg(item.raw));
            // The button id is the raw mode value, so idClicked hands over the value to store and
            // button(raw) finds the button again in retranslate.
            t.modes->addButton(radio, static_cast<int>(item.raw));
            // Three buttons per row, e.g. the fifth (i = 4) lands on row 1, column 1.
            modeGrid->addWidget(radio, i / 3, i % 3);
            ++i;
        }
        t.unknown = new QLabel;
        t.unknown->setWordWrap(true);
        t.unknown->hide();
        // (i + 2) / 3 is the number of button rows, so the unknown-mode note goes on the row below
        // them, e.g. 5 buttons → row 2.
        modeGrid->addWidget(t.unknown, (i + 2) / 3, 0, 1, 3);
        connect(t.modes, &QButtonGroup::idClicked, this, [this, k](int id) {
            TimerTab& tab = timers_[static_cast<std::size_t>(k - 1)];
            // Clicking the mode already set stores nothing, so no empty undo step is made.
            if (id == tab.state.mode)
                return;
            // The new mode may use other columns, so the grid is rebuilt after the mode is stored.
            // thisYear() is the start year that setTimerMode receives for fixed-date moments.
            editors::setTimerMode(tab.state, id, thisYear());
            commit(k, "mode");
            fillTimer(k);
        });
        v->addWidget(t.modeBox);

        // ColCount columns: the data columns plus the add and remove buttons, whose headers stay
        // empty.
        t.grid = new QTableWidget(0, ColCount);
        t.grid->setObjectName(QStringLiteral("timergrid%1").arg(k));
        t.grid->verticalHeader()->hide();
        t.grid->setSelectionMode(QAbstractItemView::NoSelection);
        t.grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        t.grid->setMinimumHeight(180);
        v->addWidget(t.grid, 1);
        tabs_->addTab(page, QString());
    }
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(tabs_);
    retranslate();
}

void TimersPage::fillTimer(int k)
{
    TimerTab& t = timers_[static_cast<std::size_t>(k - 1)];
    // Modes from 0 to kTimerModeCount - 1 have buttons. Any other value read from a record counts
    // as unknown.
    const bool known = t.state.mode >= 0 && t.state.mode < editors::kTimerModeCount;
    // No radio button stands for a mode the page does not know.
    t.modes->setExclusive(false);
    for (QAbstractButton* b : t.modes->buttons())
        b->setChecked(t.modes->id(b) == t.state.mode);
    t.modes->setExclusive(true);
    t.unknown->setVisible(!known);
    // The text is set even when hidden, so it is current when an unknown mode shows it.
    t.unknown->setText(QStringLiteral("????? (%1): ").arg(t.state.mode) + ui("DM_UI_TIMER_UNKNOWN_MODE"));

    const int rows = static_cast<int>(t.state.moments.size());
    // setRowCount drops the rows past the new count with their cell widgets, and every remaining
    // row is then rebuilt.
    t.grid->setRowCount(rows);
    for (int row = 0; row < rows; ++row)
        fillRow(k, row);
    t.grid->resizeColumnsToContents();
}

// Rebuilds one row from that tab's state: a fixed number, then for each column either an editor or
// "--". setCellWidget replaces a cell's previous widget, so a refill leaves no stale editor
// behind.
void TimersPage::fillRow(int k, int row)
{
    TimerTab& t = timers_[static_cast<std::size_t>(k - 1)];
    QTableWidget* g = t.grid;
    const TimerMoment& x = t.state.moments[static_cast<std::size_t>(row)];
    const bool known = t.state.mode >= 0 && t.state.mode < editors::kTimerModeCount;
    const bool off = t.state.mode == fields::kTimerModeOff;
    // Tells which of year, month, day, time and weekday the mode uses.
    const fields::MomentColumns used = fields::momentColumns(t.state.mode);
    const int m = row + 1;
    const Lang lang = language();
    auto ref = [k, m](const char* field) { return fieldAt(timerKey(k, momentField(m, field))); };
    // The row's moment; none when a refill made the grid shorter before this
    // row's old editors are gone.
    auto moment = [this, k, row]() -> TimerMoment* {
        auto& moments = timers_[static_cast<std::size_t>(k - 1)].state.moments;
        return static_cast<std::size_t>(row) < moments.size() ? &moments[static_cast<std::size_t>(row)] : nullptr;
    };
    // Removes any editor from the cell and shows the unused marker.
    auto unused = [g, row](int col) {
        g->removeCellWidget(row, col);
        g->setItem(row, col, fixedItem(kUnused));
    };
    // Deletes the cell's item first, so only the widget shows in that cell.
    auto place = [g, row](int col, QWidget* w) {
        delete g->takeItem(row, col);
        g->setCellWidget(row, col, w);
    };

    g->setItem(row, ColNumber, fixedItem(QString::number(m)));

    // The on/off column is used only by known modes other than off.
    if (known && !off) {
        auto* state = new QComboBox;
        state->setObjectName(QStringLiteral("state_%1").arg(m));
        setupComboBox(state, ref("state"), lang);
        // The combo's data values are 1 for on and 0 for off.
        state->setCurrentIndex(comboIndexOf(state, x.on ? 1 : 0));
        connect(state, &QComboBox::activated, this, [this, k, m, state, moment](int i) {
            TimerMoment* mo = moment();
            if (!mo)
                return;
            // Any nonzero item data counts as on.
            mo->on = state->itemData(i).toLongLong() != 0;
            commit(k, momentField(m, "state"));
        });
        place(ColState, state);
    } else {
        unused(ColState);
    }

    // The member pointer picks the field the spin box writes. The value is set before the signal
    // is connected, so building a row stores nothing.
    auto spin = [&](int col, const char* field, int value, int TimerMoment::*member) {
        auto* box = new QSpinBox;
        box->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(field)).arg(m));
        box->setKeyboardTracking(false);
        setupSpinBox(box, ref(field), lang);
        box->setValue(value);
        connect(box, &QSpinBox::valueChanged, this, [this, k, m, field, member, moment](int v) {
            TimerMoment* mo = moment();
            if (!mo)
                return;
            mo->*member = v;
            // Passing true as the merge flag makes repeated spins of the same field join one undo
            // step.
            commit(k, momentField(m, field), true);
        });
        place(col, box);
    };
    if (used.year)
        spin(ColYear, "year", x.year, &TimerMoment::year);
    else
        unused(ColYear);
    if (used.month)
        spin(ColMonth, "month", x.month, &TimerMoment::month);
    else
        unused(ColMonth);
    if (used.day)
        spin(ColDay, "day", x.day, &TimerMoment::day);
    else
        unused(ColDay);

    if (used.time) {
        auto* time = new QTimeEdit;
        time->setObjectName(QStringLiteral("time_%1").arg(m));
        time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        time->setToolTip(fieldToolTip(ref("hour"), lang));
        time->setKeyboardTracking(false);
        // A loaded time no clock has shows as the nearest one; the record
        // keeps it until it is edited.
        time->setTime(QTime(std::clamp(x.hour, 0, 23), std::clamp(x.minute, 0, 59), std::clamp(x.second, 0, 59)));
        // The whole time is committed under the moment's "hour" key, with merging, as the spin
        // boxes are.
        connect(time, &QTimeEdit::timeChanged, this, [this, k, m, moment](QTime v) {
            TimerMoment* mo = moment();
            if (!mo)
                return;
            mo->hour = v.hour();
            mo->minute = v.minute();
            mo->second = v.second();
            commit(k, momentField(m, "hour"), true);
        });
        place(ColTime, time);
    } else {
        unused(ColTime);
    }

    if (used.weekday) {
        auto* day = new QComboBox;
        day->setObjectName(QStringLiteral("weekday_%1").arg(m));
        setupComboBox(day, ref("weekday"), lang);
        // The weekday combo selects by stored value, not by position.
        day->setCurrentIndex(comboIndexOf(day, x.weekday));
        connect(day, &QComboBox::activated, this, [this, k, m, day, moment](int i) {
            TimerMoment* mo = moment();
            if (!mo)
                return;
            mo->weekday = static_cast<int>(day->itemData(i).toLongLong());
            commit(k, momentField(m, "weekday"));
        });
        place(ColWeekday, day);
    } else {
        unused(ColWeekday);
    }

    auto* add = new QToolButton;
    add->setObjectName(QStringLiteral("add_%1").arg(m));
    add->setText(QStringLiteral("+"));
    add->setToolTip(ui("DM_UI_TIMER_ADD"));
    // Unknown modes allow no adding or removing, and canAddMoment and canRemoveMoment set the
    // limits otherwise.
    add->setEnabled(known && editors::canAddMoment(t.state));
    connect(add, &QToolButton::clicked, this, [this, k, row] {
        // The row index tells addMoment where to act. When it returns false, nothing is committed
        // and the grid stays as it is.
        if (editors::addMoment(timers_[static_cast<std::size_t>(k - 1)].state, static_cast<std::size_t>(row))) {
            commit(k, "moment_count");
            fillTimer(k);
        }
    });
    place(ColAdd, add);

    auto* remove = new QToolButton;
    remove->setObjectName(QStringLiteral("remove_%1").arg(m));
    remove->setText(QStringLiteral("−"));
    remove->setToolTip(ui("DM_UI_TIMER_REMOVE"));
    remove->setEnabled(known && editors::canRemoveMoment(t.state));
    connect(remove, &QToolButton::clicked, this, [this, k, row] {
        if (editors::removeMoment(timers_[static_cast<std::size_t>(k - 1)].state, static_cast<std::size_t>(row))) {
            commit(k, "moment_count");
            fillTimer(k);
        }
    });
    place(ColRemove, remove);
}

// Stores the whole of timer k, not only the named field. The field's label names the undo step.
void TimersPage::commit(int k, const std::string& field, bool merge)
{
    const fields::FieldRef ref = fieldAt(timerKey(k, field));
    const QString label = QString::fromStdString(fields::fieldLabel(ref, language()));
    std::vector<fields::Problem> problems;
    const editors::TimerState& state = timers_[static_cast<std::size_t>(k - 1)].state;
    // With merge, the field's full key becomes the merge key, so edits of the same field combine;
    // otherwise each edit is its own step.
    editing_.apply(
        label, [&](WorkingRecords& r) { problems = editors::storeTimer(state, r, k); }, this,
        merge ? QString::fromStdString(ref.key) : QString());
    // Only the first problem reaches the status bar.
    if (!problems.empty())
        statusBar_.showError(QString::fromStdString(fields::describeProblem(problems.front(), language())));
}

// The configuration passed in is not read: refresh takes everything from editing_.records().
void TimersPage::showConfiguration(const Configuration&) { refresh(false); }

void TimersPage::refresh(bool all)
{
    // Only the timers that changed are filled again (after an undo, say): a
    // grid is many widgets.
    for (int k = 1; k <= static_cast<int>(timers_.size()); ++k) {
        // Reads timer k as the records hold it now, e.g. after an undo.
        editors::TimerState now = editors::showTimer(editing_.records(), k);
        TimerTab& t = timers_[static_cast<std::size_t>(k - 1)];
        // A grid with no rows is always refilled, which covers the first showing and timers whose
        // state has no moments.
        if (all || !(now == t.state) || t.grid->rowCount() == 0) {
            t.state = std::move(now);
            fillTimer(k);
        }
    }
}

void TimersPage::retranslate()
{
    const Lang lang = language();
    const fields::FieldRef mode = fieldAt("timers[1].mode");
    static const char* const headers[] = {"DM_UI_TIMER_COL_NO",   "DM_UI_TIMER_COL_STATE", "DM_UI_TIMER_COL_YEAR",
                                          "DM_UI_TIMER_COL_MONTH", "DM_UI_TIMER_COL_DAY",   "DM_UI_TIMER_COL_TIME",
                                          "DM_UI_TIMER_COL_WEEKDAY"};
    for (int k = 1; k <= static_cast<int>(timers_.size()); ++k) {
        TimerTab& t = timers_[static_cast<std::size_t>(k - 1)];
        // The tab text is the translated word followed by the timer number.
        tabs_->setTabText(k - 1, ui("DM_UI_TIMER_TAB") + QStringLiteral(" %1").arg(k));
        t.modeBox->setTitle(fieldLabelText(*mode.def, lang));
        t.modeBox->setToolTip(fieldToolTip(fieldAt(timerKey(k, "mode")), lang));
        for (const fields::EnumItem& item : mode.def->items)
            t.modes->button(static_cast<int>(item.raw))->setText(QString::fromStdString(trFallback(item.labelKey, lang)));
        QStringList labels;
        for (const char* h : headers)
            labels << ui(h);
        // The add and remove columns have empty headers.
        labels << QString() << QString();
        t.grid->setHorizontalHeaderLabels(labels);
    }
    // The pick lists and tooltips in the cells, in the new language.
    refresh(true);
}

} // namespace dm::app
