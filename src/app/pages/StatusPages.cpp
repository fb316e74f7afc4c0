/*
 * Builds the live status pages (inputs, outputs, zones and power, modem and network, troubles) as
 * fixed grids and lists that other code fills from a StatusView. Each page's constructor creates
 * every cell up front, puts the no-reading text in with clearLive, and sets captions with
 * retranslate. After that, showStatus and the other setters only change cell texts and icons
 * through setCell, so unchanged cells are not touched. The output page turns its per-row on and
 * off buttons into switchRequested(row, on) signals. The modem page also re-lays itself out on
 * every resize, choosing side-by-side or stacked boxes by width.
 */
#include "app/pages/StatusPages.h"

#include "app/pages/ConfigLabels.h"
#include "app/widgets/StatusIcons.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace dm::app {
namespace {

// The placeholder shown in every value cell that has no reading, both at construction and after
// clearLive; it is converted as Latin-1 with an explicit length.
const QString kNoReading = QString::fromLatin1(kFixedText.data(), static_cast<qsizetype>(kFixedText.size()));

// Converts with an explicit size, so the whole string is taken even if it holds a NUL, and bytes
// are read as UTF-8.
QString qs(const std::string& s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Row height is the font height plus an 8 pixel margin, so a 16 pixel font gives 24 pixel rows.
int rowHeight(const QWidget* w)
{
    return w->fontMetrics().height() + 8;
}

// A read-only grid whose cells all exist from the start; the live updates
// only change their texts.
QTableWidget* makeGrid(QWidget* parent, const char* name, int rows, int columns)
{
    // Every cell gets a QTableWidgetItem here; setCell, showStatus and clearLive call item()
    // without a null check and rely on this.
    auto* t = new QTableWidget(rows, columns, parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setWordWrap(false);
    t->setCornerButtonEnabled(false);
    t->setAlternatingRowColors(true);
    t->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    t->verticalHeader()->setDefaultSectionSize(rowHeight(t));
    t->verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    t->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    t->horizontalHeader()->setHighlightSections(false);
    t->verticalHeader()->setHighlightSections(false);
    // Icons are two pixels smaller than the font height, so a state icon fits inside the row
    // height from rowHeight.
    const int icon = t->fontMetrics().height() - 2;
    t->setIconSize(QSize(icon, icon));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            auto* item = new QTableWidgetItem;
            // Leaving out ItemIsEditable keeps cells read-only even if edit triggers are turned
            // back on later.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            t->setItem(r, c, item);
        }
    }
    return t;
}

// A two-column table of row captions and values, the captions in the
// vertical header; `sample` is as wide as the values it will show.
QTableWidget* makeRowTable(QWidget* parent, const char* name, int rows, const QString& sample)
{
    // Only one real column is made; the captions live in vertical header items, which
    // setRowHeaders later fills.
    QTableWidget* t = makeGrid(parent, name, rows, 1);
    // The sample is kept as a dynamic property because fitWidth reads it back on every later
    // refit.
    t->setProperty("valueSample", sample);
    t->horizontalHeader()->hide();
    t->horizontalHeader()->setStretchLastSection(true);
    t->setAlternatingRowColors(false);
    for (int r = 0; r < rows; ++r) {
        t->setVerticalHeaderItem(r, new QTableWidgetItem);
        // Rows start with the placeholder so the first fitWidth measures something even before any
        // reading arrives.
        t->item(r, 0)->setText(kNoReading);
    }
    return t;
}

// Small tables show every row without a scroll bar.
void fitRows(QTableWidget* t)
{
    // Height is the frames plus every row at the fixed section size, plus the column header only
    // when it is visible; a hidden-header table of 8 rows with 24 pixel sections and a 1 pixel
    // frame gets 2 + 192 = 194 pixels.
    int h = 2 * t->frameWidth() + t->rowCount() * t->verticalHeader()->defaultSectionSize();
    if (!t->horizontalHeader()->isHidden())
        h += t->horizontalHeader()->sizeHint().height();
    t->setFixedHeight(h);
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// A caption-and-value table is at least as wide as its captions and its
// longest value (or its sample value, whichever is wider), so no value is cut;
// the page scrolls or rearranges when it has less room.
void fitWidth(QTableWidget* t)
{
    // Reads the sample stored by makeRowTable; tables made without one give an empty string, whose
    // width is zero.
    const QString sample = t->property("valueSample").toString();
    // Takes the wider of the real column contents and the sample plus 12 pixels of padding, so a
    // table sized on the placeholder already has room for a full-width value.
    const int widest = std::max(static_cast<const QAbstractItemView*>(t)->sizeHintForColumn(0),
                                t->fontMetrics().horizontalAdvance(sample) + 12);
    const int w = 2 * t->frameWidth() + t->verticalHeader()->sizeHint().width() + widest;
    // Only ever raises the minimum width, so values that briefly get shorter do not make the table
    // jump; retranslate sets it to zero first when it must allow shrinking.
    if (w > t->minimumWidth())
        t->setMinimumWidth(w);
}

bool setCell(QTableWidget* t, int row, int column, const QString& text)
{
    // Returns whether the text changed; comparing first skips a redundant setText and lets callers
    // such as showColumn react only to real changes.
    QTableWidgetItem* item = t->item(row, column);
    if (item->text() == text)
        return false;
    item->setText(text);
    return true;
}

// Creates header items on first use, then reuses them on each retranslate; a null or empty key
// gives a blank caption, as used for the button columns.
void setHeaders(QTableWidget* t, std::initializer_list<const char*> keys)
{
    int c = 0;
    for (const char* key : keys) {
        QTableWidgetItem* h = t->horizontalHeaderItem(c);
        if (!h) {
            h = new QTableWidgetItem;
            t->setHorizontalHeaderItem(c, h);
        }
        // Header keys are read in order, so the number of keys given decides how many columns get
        // captions.
        h->setText(key && *key ? ui(key) : QString());
        ++c;
    }
}

template <std::size_t N>
void setRowHeaders(QTableWidget* t, const std::array<const char*, N>& keys)
{
    // Assumes the table has N rows with vertical header items, which makeRowTable creates; the
    // static_asserts below keep the key counts in step with the row-header arrays.
    for (std::size_t r = 0; r < N; ++r)
        t->verticalHeaderItem(static_cast<int>(r))->setText(ui(keys[r]));
}

template <std::size_t N>
void showColumn(QTableWidget* t, const std::array<std::string, N>& values)
{
    // Writes value r into row r and refits width only when at least one text actually changed, so
    // steady readings cost no layout work.
    bool changed = false;
    for (std::size_t r = 0; r < N; ++r)
        changed |= setCell(t, static_cast<int>(r), 0, qs(values[r]));
    if (changed)
        fitWidth(t);
}

void blankColumn(QTableWidget* t)
{
    // Unlike showColumn this does not refit; the placeholder is never wider than the width already
    // reached, since fitWidth only grows.
    for (int r = 0; r < t->rowCount(); ++r)
        setCell(t, r, 0, kNoReading);
}

QGroupBox* makeBox(QWidget* parent, QWidget* content)
{
    // Wraps one widget in an untitled group box; the titles are set later by retranslate so they
    // follow language changes.
    auto* box = new QGroupBox(parent);
    auto* l = new QVBoxLayout(box);
    l->addWidget(content);
    return box;
}

// Row captions of the tables, by key; the Polish texts are the status record's headers.
constexpr std::array<const char*, 8> kPowerKeys = {
    "DM_VIEW_POWER_DC", "DM_VIEW_POWER_AC",    "DM_VIEW_POWER_T1",      "DM_VIEW_POWER_T2",
    "DM_VIEW_POWER_AI", "DM_VIEW_POWER_CLOCK", "DM_VIEW_POWER_SENSORS", "DM_VIEW_POWER_MODEM"};
// Caption keys for the modem table, one per row in display order.
constexpr std::array<const char*, 7> kModemKeys = {
    "DM_VIEW_MODEM_STATUS", "DM_VIEW_MODEM_OPERATOR", "DM_VIEW_MODEM_RSSI",   "DM_VIEW_MODEM_GPRS",
    "DM_VIEW_MODEM_STATE",  "DM_VIEW_MODEM_TYPE",     "DM_VIEW_MODEM_VERSION"};
// Caption keys for the network table; ten rows, matched against kNetworkRowHeaders below.
constexpr std::array<const char*, 10> kNetworkKeys = {
    "DM_VIEW_NET_IP",       "DM_VIEW_NET_WIFI_STATUS", "DM_VIEW_NET_WIFI_MODE", "DM_VIEW_NET_WIFI_LEVEL",
    "DM_VIEW_NET_WIFI_MAC", "DM_VIEW_NET_INTERNET",    "DM_VIEW_NET_LAN",       "DM_VIEW_NET_CABLE",
    "DM_VIEW_NET_LAN_MAC",  "DM_VIEW_NET_VERSION"};
// Caption keys for the remote connection rows, which get the full page width in arrange.
constexpr std::array<const char*, 4> kRemoteKeys = {"DM_VIEW_REMOTE_BRIDGE", "DM_VIEW_REMOTE_APP_BRIDGE",
                                                    "DM_VIEW_REMOTE_APP_LOCAL", "DM_VIEW_REMOTE_STATION"};
// A compile-time check that each key list has exactly as many entries as the matching row-header
// array, so adding a row in one place without the other fails to build.
static_assert(kPowerKeys.size() == kPowerRowHeaders.size());
static_assert(kModemKeys.size() == kModemRowHeaders.size());
static_assert(kNetworkKeys.size() == kNetworkRowHeaders.size());
static_assert(kRemoteKeys.size() == kRemoteRowHeaders.size());

QString memoText(const std::string& report)
{
    // Modem lines end in CR LF; the memo wants plain line feeds and no other controls.
    QString t = qs(report);
    // CR LF pairs are replaced first so each becomes a single line feed; doing the per-character
    // pass first would turn them into two line breaks.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // A lone CR also becomes a line feed, and any other control character except line feed and tab
    // becomes a space; "A\r\nB\rC" followed by a bell character ends as "A\nB\nC ".
    for (QChar& c : t) {
        if (c == u'\r')
            c = u'\n';
        else if (c != u'\n' && c != u'\t' && c.category() == QChar::Other_Control)
            c = u' ';
    }
    return t;
}

} // namespace

// ---- inputs ------------------------------------------------------------------

InputsPage::InputsPage(QWidget* parent) : Page(parent)
{
    // The object name and the grid name identify the widgets for lookup by name.
    setObjectName(QStringLiteral("inputspage"));
    // Four columns: number, name, state with icon, resistance.
    grid_ = makeGrid(this, "online_wejscia", kLiveInputs, 4);
    grid_->verticalHeader()->hide();
    QHeaderView* h = grid_->horizontalHeader();
    h->setSectionResizeMode(QHeaderView::Interactive);
    h->setSectionResizeMode(1, QHeaderView::Stretch);
    // Column widths are in multiples of the width of an M, so they scale with the font; the name
    // column stretches to take the rest.
    const int em = fontMetrics().horizontalAdvance(QLatin1Char('M'));
    grid_->setColumnWidth(0, em * 3);
    grid_->setColumnWidth(2, em * 11);
    grid_->setColumnWidth(3, em * 7);
    for (int r = 0; r < kLiveInputs; ++r) {
        // The number column shows one-based numbers while rows and signals stay zero-based.
        grid_->item(r, 0)->setText(QString::number(r + 1));
        grid_->item(r, 0)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid_->item(r, 3)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    auto* l = new QVBoxLayout(this);
    l->addWidget(grid_);
    // Starting the cache at -2, a value no input uses, makes clearLive's check against -1 fail for
    // every row, so each row gets its first no-reading icon drawn.
    icons_.fill(-2); // nothing drawn yet
    clearLive();
    retranslate();
}

void InputsPage::retranslate()
{
    // Re-setting captions on every language change, then resizing column 0 to fit the possibly
    // longer caption.
    setHeaders(grid_, {"DM_VIEW_COL_NUMBER", "DM_VIEW_COL_NAME", "DM_VIEW_COL_STATE", "DM_VIEW_COL_RESISTANCE"});
    grid_->resizeColumnToContents(0);
}

void InputsPage::setNames(const std::array<QString, 32>& names)
{
    // Reads only the first kLiveInputs names of the 32 given; setCell skips rows whose name is
    // unchanged.
    for (int r = 0; r < kLiveInputs; ++r)
        setCell(grid_, r, 1, names[static_cast<std::size_t>(r)]);
}

void InputsPage::showStatus(const StatusView& view)
{
    for (int r = 0; r < kLiveInputs; ++r) {
        const InputRow& in = view.inputs[static_cast<std::size_t>(r)];
        // icons_ caches the icon number drawn in each row, so the icon is rebuilt only when the
        // state number changes.
        int& shown = icons_[static_cast<std::size_t>(r)];
        if (shown != in.icon) {
            shown = in.icon;
            grid_->item(r, 2)->setIcon(inputStateIcon(in.icon));
            // The icon number is also stored under UserRole, so the shown state can be read back
            // from the item.
            grid_->item(r, 2)->setData(Qt::UserRole, in.icon);
        }
        setCell(grid_, r, 2, qs(in.state));
        setCell(grid_, r, 3, qs(in.resistance));
    }
}

void InputsPage::clearLive()
{
    for (int r = 0; r < kLiveInputs; ++r) {
        int& shown = icons_[static_cast<std::size_t>(r)];
        // Uses -1 as the no-reading icon; rows already showing it are left alone.
        if (shown != -1) {
            shown = -1;
            grid_->item(r, 2)->setIcon(inputStateIcon(-1));
            grid_->item(r, 2)->setData(Qt::UserRole, -1);
        }
        setCell(grid_, r, 2, kNoReading);
        setCell(grid_, r, 3, kNoReading);
    }
}

// ---- outputs -----------------------------------------------------------------

OutputsPage::OutputsPage(QWidget* parent) : Page(parent)
{
    setObjectName(QStringLiteral("outputspage"));
    // Six columns: number, location, name, lamp, and two columns holding the on and off buttons as
    // cell widgets.
    grid_ = makeGrid(this, "online_wyjscia", kLiveOutputs, 6);
    grid_->verticalHeader()->hide();
    // No selection, so clicking the row around a button does not highlight it.
    grid_->setSelectionMode(QAbstractItemView::NoSelection);
    const int em = fontMetrics().horizontalAdvance(QLatin1Char('M'));
    for (int r = 0; r < kLiveOutputs; ++r) {
        grid_->item(r, 0)->setText(QString::number(r + 1));
        grid_->item(r, 0)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid_->item(r, 3)->setTextAlignment(Qt::AlignCenter);
        auto* on = new QPushButton(grid_);
        auto* off = new QPushButton(grid_);
        on->setObjectName(QStringLiteral("output_on_%1").arg(r + 1));
        off->setObjectName(QStringLiteral("output_off_%1").arg(r + 1));
        // Tab focus only, so a mouse click on a button does not move keyboard focus.
        on->setFocusPolicy(Qt::TabFocus);
        off->setFocusPolicy(Qt::TabFocus);
        // Each lambda captures its zero-based row, so the button in displayed row 5 emits
        // switchRequested(4, ...).
        connect(on, &QPushButton::clicked, this, [this, r] { emit switchRequested(r, true); });
        connect(off, &QPushButton::clicked, this, [this, r] { emit switchRequested(r, false); });
        grid_->setCellWidget(r, 4, on);
        grid_->setCellWidget(r, 5, off);
        onButtons_[static_cast<std::size_t>(r)] = on;
        offButtons_[static_cast<std::size_t>(r)] = off;
    }
    // Rows tall enough for the buttons.
    const int buttonHeight = onButtons_[0]->sizeHint().height();
    // The row is the taller of the text height and the button hint plus two pixels, so the cell
    // widgets are not clipped.
    grid_->verticalHeader()->setDefaultSectionSize(std::max(rowHeight(grid_), buttonHeight + 2));
    QHeaderView* h = grid_->horizontalHeader();
    h->setSectionResizeMode(QHeaderView::Interactive);
    h->setSectionResizeMode(2, QHeaderView::Stretch);
    grid_->setColumnWidth(0, em * 3);
    grid_->setColumnWidth(1, em * 12);
    grid_->setColumnWidth(3, em * 4);
    grid_->setColumnWidth(4, em * 7);
    grid_->setColumnWidth(5, em * 7);

    auto* l = new QVBoxLayout(this);
    l->addWidget(grid_);
    // The first clearLive finds no UserRole data in any lamp cell and so draws every lamp off.
    clearLive();
    // setSwitchesEnabled returns early when the state is unchanged; setting the flag to true first
    // forces the next call to really disable every button.
    switchesEnabled_ = true;
    setSwitchesEnabled(false);
    retranslate();
}

void OutputsPage::retranslate()
{
    // The two button columns get blank captions through the empty keys.
    setHeaders(grid_, {"DM_VIEW_COL_NUMBER", "DM_VIEW_COL_LOCATION", "DM_VIEW_COL_NAME", "DM_VIEW_COL_STATE", "", ""});
    grid_->resizeColumnToContents(0);
    // Button texts are taken once per retranslate and applied to every row.
    const QString on = ui("IDS_711");
    const QString off = ui("IDS_712");
    for (int r = 0; r < kLiveOutputs; ++r) {
        onButtons_[static_cast<std::size_t>(r)]->setText(on);
        offButtons_[static_cast<std::size_t>(r)]->setText(off);
    }
}

// Writes the first kLiveOutputs entries of each 24-entry array.
void OutputsPage::setLabels(const std::array<QString, 24>& locations, const std::array<QString, 24>& names)
{
    for (int r = 0; r < kLiveOutputs; ++r) {
        setCell(grid_, r, 1, locations[static_cast<std::size_t>(r)]);
        setCell(grid_, r, 2, names[static_cast<std::size_t>(r)]);
    }
}

void OutputsPage::showLamps(const std::array<bool, 24>& on, uint32_t changed)
{
    for (int r = 0; r < kLiveOutputs; ++r) {
        // Bit r of changed selects row r; with changed 0x5 only rows 0 and 2 are redrawn and the
        // rest keep their lamps.
        if (!(changed & (1u << r)))
            continue;
        const bool lit = on[static_cast<std::size_t>(r)];
        QTableWidgetItem* item = grid_->item(r, 3);
        item->setIcon(lampIcon(lit));
        // The lit state is kept under UserRole so clearLive can tell which lamps are already off.
        item->setData(Qt::UserRole, lit);
    }
}

void OutputsPage::clearLive()
{
    for (int r = 0; r < kLiveOutputs; ++r) {
        QTableWidgetItem* item = grid_->item(r, 3);
        // Skips lamps known to be off; a cell with no data yet, or one that is lit, is set to off.
        if (item->data(Qt::UserRole).isValid() && !item->data(Qt::UserRole).toBool())
            continue;
        item->setIcon(lampIcon(false));
        item->setData(Qt::UserRole, false);
    }
}

void OutputsPage::setSwitchesEnabled(bool enabled)
{
    // Skips when nothing changes, which spares touching 48 buttons on every repeated call.
    if (switchesEnabled_ == enabled)
        return;
    switchesEnabled_ = enabled;
    for (int r = 0; r < kLiveOutputs; ++r) {
        onButtons_[static_cast<std::size_t>(r)]->setEnabled(enabled);
        offButtons_[static_cast<std::size_t>(r)]->setEnabled(enabled);
    }
}

// ---- zones and power ---------------------------------------------------------

ZonesPowerPage::ZonesPowerPage(QWidget* parent) : Page(parent)
{
    setObjectName(QStringLiteral("zonespowerpage"));
    // Three columns: zone number, name and state; the name column stretches.
    zones_ = makeGrid(this, "online_strefy", kLiveZones, 3);
    zones_->verticalHeader()->hide();
    zones_->setAlternatingRowColors(false);
    QHeaderView* h = zones_->horizontalHeader();
    h->setSectionResizeMode(QHeaderView::Interactive);
    h->setSectionResizeMode(1, QHeaderView::Stretch);
    const int em = fontMetrics().horizontalAdvance(QLatin1Char('M'));
    zones_->setColumnWidth(0, em * 3);
    zones_->setColumnWidth(2, em * 16);
    for (int r = 0; r < kLiveZones; ++r) {
        zones_->item(r, 0)->setText(QString::number(r + 1));
        zones_->item(r, 0)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    // Zones and power are short tables, sized to show every row with no scroll bar.
    fitRows(zones_);

    // The sample sets the least value width of the power table before any reading arrives.
    power_ = makeRowTable(this, "online_status", static_cast<int>(kPowerKeys.size()), QStringLiteral("0000-00-00 00:00:00"));
    fitRows(power_);

    zonesBox_ = makeBox(this, zones_);
    powerBox_ = makeBox(this, power_);
    auto* l = new QVBoxLayout(this);
    l->addWidget(zonesBox_);
    l->addWidget(powerBox_);
    // The trailing stretch keeps both boxes at the top when the page is taller than they need.
    l->addStretch(1);
    clearLive();
    retranslate();
}

void ZonesPowerPage::retranslate()
{
    zonesBox_->setTitle(ui("DM_VIEW_GROUP_ZONES"));
    powerBox_->setTitle(ui("DM_VIEW_GROUP_POWER"));
    setHeaders(zones_, {"DM_VIEW_COL_ZONE", "DM_VIEW_COL_NAME", "DM_VIEW_COL_STATE"});
    zones_->resizeColumnToContents(0);
    // Power row captions come from the keys; fitWidth then sizes the table to the new captions.
    setRowHeaders(power_, kPowerKeys);
    power_->setMinimumWidth(0); // captions of another language may be shorter
    fitWidth(power_);
}

void ZonesPowerPage::setZoneNames(const std::array<QString, 2>& names)
{
    // Reads only the first kLiveZones names.
    for (int r = 0; r < kLiveZones; ++r)
        setCell(zones_, r, 1, names[static_cast<std::size_t>(r)]);
}

void ZonesPowerPage::showStatus(const StatusView& view)
{
    for (int r = 0; r < kLiveZones; ++r)
        setCell(zones_, r, 2, qs(view.zones[static_cast<std::size_t>(r)]));
    // Power values are written by row; the table widens only when a text changed.
    showColumn(power_, view.power);
}

void ZonesPowerPage::clearLive()
{
    for (int r = 0; r < kLiveZones; ++r)
        setCell(zones_, r, 2, kNoReading);
    // Power rows go back to the placeholder without shrinking the table.
    blankColumn(power_);
}

// ---- modem and network -------------------------------------------------------

ModemNetworkPage::ModemNetworkPage(QWidget* parent) : Page(parent)
{
    setObjectName(QStringLiteral("modemnetworkpage"));
    // Addresses and version strings; the remote rows hold words.
    const QString address = QStringLiteral("00:00:00:00:00:00");
    // The modem and network tables share one sample width; the remote table uses a shorter one.
    modem_ = makeRowTable(this, "modem_stat", static_cast<int>(kModemKeys.size()), address);
    network_ = makeRowTable(this, "wifi_status", static_cast<int>(kNetworkKeys.size()), address);
    remote_ = makeRowTable(this, "remoteconnections", static_cast<int>(kRemoteKeys.size()), QStringLiteral("0000000000"));
    fitRows(modem_);
    fitRows(network_);
    fitRows(remote_);

    // Both bar widgets are made with 5 as their argument.
    signal_ = new SignalBars(5, this);
    signal_->setObjectName(QStringLiteral("signal_bar"));
    wifi_ = new SignalBars(5, this);
    wifi_->setObjectName(QStringLiteral("wifi_bar"));
    signalLabel_ = new QLabel(this);
    wifiLabel_ = new QLabel(this);
    // Plain text format so caption texts are never read as rich text.
    signalLabel_->setTextFormat(Qt::PlainText);
    wifiLabel_->setTextFormat(Qt::PlainText);

    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName(QStringLiteral("monitor_memo"));
    memo_->setReadOnly(true);
    // The memo uses the system fixed-width font so reports keep their column alignment.
    memo_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    memo_->setLineWrapMode(QPlainTextEdit::WidgetWidth);

    // Puts a caption and its bars in one row, with a stretch after them so the bars keep to the
    // left.
    auto barRow = [](QLabel* label, SignalBars* bars) {
        auto* row = new QHBoxLayout;
        row->addWidget(label);
        row->addWidget(bars);
        row->addStretch(1);
        return row;
    };

    modemBox_ = new QGroupBox(this);
    auto* ml = new QVBoxLayout(modemBox_);
    ml->addWidget(modem_);
    ml->addLayout(barRow(signalLabel_, signal_));

    networkBox_ = new QGroupBox(this);
    auto* nl = new QVBoxLayout(networkBox_);
    nl->addWidget(network_);
    nl->addLayout(barRow(wifiLabel_, wifi_));

    remoteBox_ = makeBox(this, remote_);
    monitorBox_ = makeBox(this, memo_);

    grid_ = new QGridLayout(this);
    // sideBySideWidth adds this spacing between the modem and network boxes, so it must have a
    // known value.
    grid_->setHorizontalSpacing(8); // set, so the arrangement can count on it
    // The first arrange call always lays out, because the grid is still empty.
    arrange(true);

    clearLive();
    retranslate();
}

void ModemNetworkPage::arrange(bool sideBySide)
{
    // Side by side the modem and the network tables; one under the other when
    // the page is narrower than the two need. The remote rows have long
    // captions: they get the full width either way.
    if (grid_->count() > 0 && sideBySide_ == sideBySide)
        return;
    // Each call removes all four boxes and adds them again, so the grid never holds one twice.
    sideBySide_ = sideBySide;
    for (QWidget* w : {modemBox_, networkBox_, remoteBox_, monitorBox_})
        grid_->removeWidget(w);
    // Side by side the network box sits in row 0, column 1; stacked it moves to row 1, column 0,
    // and the remote and monitor rows move down by one.
    const int r = sideBySide ? 0 : 1;
    grid_->addWidget(modemBox_, 0, 0, Qt::AlignTop);
    grid_->addWidget(networkBox_, r, sideBySide ? 1 : 0, Qt::AlignTop);
    // The remote and monitor boxes span both columns side by side and the one column when stacked.
    grid_->addWidget(remoteBox_, r + 1, 0, 1, sideBySide ? 2 : 1);
    grid_->addWidget(monitorBox_, r + 2, 0, 1, sideBySide ? 2 : 1);
    grid_->setColumnStretch(0, 1);
    grid_->setColumnStretch(1, sideBySide ? 1 : 0);
    // Only the monitor row stretches; rows 0 to 3 are covered because the stacked layout uses up
    // to row 3.
    for (int row = 0; row < 4; ++row)
        grid_->setRowStretch(row, row == r + 2 ? 1 : 0);
    // Asks the parent to query the size hints again, since the new arrangement needs a different
    // width.
    updateGeometry();
}

int ModemNetworkPage::sideBySideWidth() const
{
    const QMargins m = grid_->contentsMargins();
    // The pair needs both boxes at their least width plus the spacing; the full width rows may be
    // wider still, so the largest of the three is taken.
    const int pair = modemBox_->minimumSizeHint().width() + grid_->horizontalSpacing() + networkBox_->minimumSizeHint().width();
    return m.left() + m.right()
         + std::max({pair, remoteBox_->minimumSizeHint().width(), monitorBox_->minimumSizeHint().width()});
}

QSize ModemNetworkPage::minimumSizeHint() const
{
    // As narrow as the tables one under the other; resizeEvent picks the arrangement.
    const QMargins m = grid_->contentsMargins();
    int w = 0;
    // The widest single box sets the floor, so the page can be as narrow as the stacked layout
    // allows.
    for (QWidget* b : {modemBox_, networkBox_, remoteBox_, monitorBox_})
        w = std::max(w, b->minimumSizeHint().width());
    // Height comes from the base class.
    return {m.left() + m.right() + w, Page::minimumSizeHint().height()};
}

void ModemNetworkPage::resizeEvent(QResizeEvent* event)
{
    // The mode is chosen before the base handler runs; arrange returns at once when the mode is
    // unchanged.
    arrange(width() >= sideBySideWidth());
    Page::resizeEvent(event);
}

void ModemNetworkPage::retranslate()
{
    modemBox_->setTitle(ui("DM_VIEW_GROUP_MODEM"));
    networkBox_->setTitle(ui("DM_VIEW_GROUP_NETWORK"));
    remoteBox_->setTitle(ui("DM_VIEW_GROUP_REMOTE"));
    monitorBox_->setTitle(ui("DM_VIEW_GROUP_MONITOR"));
    setRowHeaders(modem_, kModemKeys);
    setRowHeaders(network_, kNetworkKeys);
    setRowHeaders(remote_, kRemoteKeys);
    // Each minimum width is reset before refitting, because fitWidth only grows it.
    for (QTableWidget* t : {modem_, network_, remote_}) {
        t->setMinimumWidth(0); // captions of another language may be shorter
        fitWidth(t);
    }
    signalLabel_->setText(ui("DM_VIEW_MODEM_RSSI"));
    wifiLabel_->setText(ui("DM_VIEW_NET_WIFI_LEVEL"));
}

void ModemNetworkPage::showStatus(const StatusView& view)
{
    showColumn(modem_, view.modem);
    showColumn(network_, view.network);
    showColumn(remote_, view.remote);
    // The signal bars take a value out of 5, matching the 5 bars the widget was made with.
    signal_->setValue(view.signalBars, 5);
    // The level is taken as a percentage; anything above 100 shows full.
    wifi_->setValue(view.wifiLevel, 100);
}

void ModemNetworkPage::clearLive()
{
    blankColumn(modem_);
    blankColumn(network_);
    blankColumn(remote_);
    signal_->setValue(0, 5);
    wifi_->setValue(0, 100);
}

void ModemNetworkPage::appendReport(const std::string& text)
{
    // appendMonitorLine gets memoLines_ and the text; when the list does not grow by exactly one
    // line, the memo is cleared before the new report is added, so the memo starts again from this
    // report.
    const std::size_t before = memoLines_.size();
    appendMonitorLine(memoLines_, true, text);
    if (memoLines_.size() != before + 1)
        memo_->clear();
    // The report is cleaned by memoText before it is added, so the memo never gets CR or other
    // control characters.
    memo_->appendPlainText(memoText(text));
}

// ---- troubles ----------------------------------------------------------------

namespace {

QListWidget* makeList(QWidget* parent, const char* name)
{
    // Single selection, with items all the same size so the list can skip measuring each one.
    auto* list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setUniformItemSizes(true);
    const int icon = list->fontMetrics().height() - 2;
    list->setIconSize(QSize(icon, icon));
    return list;
}

void fillList(QListWidget* list, const std::vector<std::string>& texts)
{
    // Repaints are paused while the list is cleared and refilled, so it is redrawn once rather
    // than once per item.
    list->setUpdatesEnabled(false);
    // Each call replaces the whole list; an empty vector leaves it empty.
    list->clear();
    for (const std::string& t : texts) {
        // Plain text items; texts never interpreted as markup.
        auto* item = new QListWidgetItem(troubleIcon(), qs(t));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        list->addItem(item);
    }
    list->setUpdatesEnabled(true);
}

QLabel* makeCaption(QWidget* parent, QWidget* buddy)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    // The caption is bold and plain text so it stands apart from the list items under it.
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    // The buddy link means a mnemonic in a translated caption moves focus to its list.
    label->setBuddy(buddy);
    return label;
}

} // namespace

TroublesPage::TroublesPage(QWidget* parent) : Page(parent)
{
    setObjectName(QStringLiteral("troublespage"));
    board_ = makeList(this, "awariapcb");
    modem_ = makeList(this, "awariemodem");
    modules_ = makeList(this, "awarieexp");
    boardLabel_ = makeCaption(this, board_);
    modemLabel_ = makeCaption(this, modem_);
    modulesLabel_ = makeCaption(this, modules_);

    // The board list gets stretch 3 and the modem and module lists 2 each, so the board list takes
    // the largest share of spare height.
    auto* l = new QVBoxLayout(this);
    l->addWidget(boardLabel_);
    l->addWidget(board_, 3);
    l->addWidget(modemLabel_);
    l->addWidget(modem_, 2);
    l->addWidget(modulesLabel_);
    l->addWidget(modules_, 2);
    retranslate();
}

void TroublesPage::retranslate()
{
    boardLabel_->setText(ui("DM_VIEW_TROUBLES_BOARD"));
    modemLabel_->setText(ui("DM_VIEW_TROUBLES_MODEM"));
    modulesLabel_->setText(ui("DM_VIEW_TROUBLES_MODULES"));
}

void TroublesPage::setBoard(const std::vector<std::string>& texts)
{
    // Replaces the board list entirely with the given texts.
    fillList(board_, texts);
}

void TroublesPage::setModem(const std::vector<std::string>& texts)
{
    // Replaces the modem list entirely with the given texts.
    fillList(modem_, texts);
}

void TroublesPage::setModules(const std::vector<std::string>& texts)
{
    // Replaces the module list entirely with the given texts.
    fillList(modules_, texts);
}

void TroublesPage::clearLive()
{
    // All three lists are emptied; unlike the tables, no placeholder is shown.
    board_->clear();
    modem_->clear();
    modules_->clear();
}

} // namespace dm::app
