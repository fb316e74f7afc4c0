/*
 * Edits one touch panel slot at a time. The settings tab is bound to the "m_dxtN" fields. The
 * screens tab has two TouchTileList grids of the slot's widgets, an editor for type and caption, a
 * stacked property editor chosen by screens::TouchPage, and a TouchPreview that paints the
 * selected screen. slot_ and tile_ choose what is shown. Every change goes through edit(), which
 * runs it as one ConfigEditing step and refreshes the panel record and the tile places in that
 * same step. The fill methods then reread the records with filling_ set, so the widgets' own
 * signals do not store values back. Session signals bring module kinds, status values and read
 * screen blocks. A slot found to be a keypad shows a keypad page instead of the tabs.
 */
#include "app/pages/TouchPanelPage.h"

#include "app/shell/ConfigEditing.h"
#include "app/shell/SessionController.h"
#include "app/shell/StatusBar.h"
#include "app/widgets/FieldWidgets.h"
#include "app/widgets/TouchGlyphs.h"

#include "core/config/FieldTablesScreens.h"
#include "core/config/Layout.h"
#include "core/config/editors/RecordAccess.h"
#include "core/protocol/Requests.h"
#include "link/session/Settings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSettings>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace dm::app {

namespace {

using screens::TouchPage;

// Tile lists use cells kTilePixels wide and kTilePixels - 4 high, i.e. 60 × 56.
constexpr int kTilePixels = 60;
// In a widget's bytes, byte 0 is the type (see typeOf) and the caption starts at this offset,
// kCaptionBytes long.
constexpr std::size_t kCaptionAt = 7;

// The settings record's sixteen options, in the grid's order.
constexpr const char* kFlags[16] = {
    "exit_time_signal",    "entry_time_signal",   "key_sound",          "three_wrong_codes_tamper",
    "housing_tamper",      "backlight_on_entry_time", "random_keys",    "ask_block_violated",
    "output_control_code", "relay_control_code",  "input_blocking_code", "trouble_check_code",
    "silent_trouble",      "screensaver_code",    "logs_to_sd_card",    "logic_messages",
};
// Indexed by slot_ for the page heading, so it needs one key per slot.
constexpr const char* kSlotTitles[4] = {"IDS_452", "IDS_454", "IDS_455", "IDS_459"};
// Item i of the thermostat combo stands for p.thermostat == i, and sane() keeps that value within
// 0-4.
constexpr const char* kThermostats[5] = {"DM_UI_TOUCH_TH0", "DM_UI_TOUCH_TH1", "DM_UI_TOUCH_TH2", "DM_UI_TOUCH_TH3",
                                         "DM_UI_TOUCH_TH4"};
// The humidity tile combo has "none" at index 0 and these six sensors at 1-6, matching
// humidityOnTile's range in sane().
constexpr const char* kHumiditySensors[6] = {"DM_UI_TOUCH_HS1", "DM_UI_TOUCH_HS2", "DM_UI_TOUCH_HS3",
                                             "DM_UI_TOUCH_HS4", "DM_UI_TOUCH_HS5", "DM_UI_TOUCH_HS6"};
// The status grid's rows in fillStatus's order. The keypad grid reuses rows 0, 1 and 5.
constexpr const char* kStatusRows[6] = {"DM_UI_TOUCH_ROW_LINK", "DM_UI_TOUCH_ROW_SV",     "DM_UI_TOUCH_ROW_I1",
                                        "DM_UI_TOUCH_ROW_I2",   "DM_UI_TOUCH_ROW_SUPPLY", "DM_UI_TOUCH_ROW_TAMPER"};

// Bit i is set for each checked item i, e.g. items 0 and 2 checked → 5. Items past 32 are ignored.
uint32_t maskOf(const QListWidget* list)
{
    uint32_t m = 0;
    for (int i = 0; i < list->count() && i < 32; ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            m |= 1u << i;
    return m;
}

// Signals are blocked so showing a mask does not fire itemChanged and store it back. Mask bits
// beyond the list's items are ignored.
void showMask(QListWidget* list, uint64_t mask)
{
    const QSignalBlocker b(list);
    for (int i = 0; i < list->count() && i < 64; ++i)
        list->item(i)->setCheckState((mask >> i) & 1 ? Qt::Checked : Qt::Unchecked);
}

void setChecked(QAbstractButton* box, bool on)
{
    // Programmatic checks must not reach the toggled handlers, which store.
    const QSignalBlocker b(box);
    box->setChecked(on);
}

void setSpin(QSpinBox* box, int v)
{
    const QSignalBlocker b(box);
    // Clamps into the box's range, e.g. 0 in a 1-32 box shows 1, without emitting valueChanged.
    box->setValue(std::clamp(v, box->minimum(), box->maximum()));
}

void setCombo(QComboBox* box, int index)
{
    const QSignalBlocker b(box);
    // An index past the last item leaves the combo with no selection (-1).
    box->setCurrentIndex(index < box->count() ? index : -1);
}

// The property values a new type starts with: numbers inside their ranges.
screens::TouchParams sane(screens::TouchParams p)
{
    // Out-of-range numbers move to the nearest end, e.g. input 0 → 1, output 40 → 26.
    p.input = std::clamp(p.input, 1, 32);
    p.output = std::clamp(p.output, 1, 26);
    p.showInputId = std::clamp(p.showInputId, 1, 32);
    p.shutterId = std::clamp(p.shutterId, 1, 16);
    p.plan = std::clamp(p.plan, 0, 1);
    p.thermostat = std::clamp(p.thermostat, 0, 4);
    p.humidityOnTile = std::clamp(p.humidityOnTile, 0, 6);
    // An unknown shutter command becomes the first listed command.
    if (std::ranges::find(screens::kShutterCommands, p.shutterCommand) == screens::kShutterCommands.end())
        p.shutterCommand = screens::kShutterCommands[0];
    return p;
}

QTableWidgetItem* fixedItem(const QString& text = {})
{
    auto* item = new QTableWidgetItem(text);
    // Enabled only: not selectable and not editable.
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}

// A two-column grid of labels and values without headers.
QTableWidget* rowsGrid(const QString& name, int rows)
{
    // Both columns get items up front, because retranslate and fillStatus set the item texts
    // without checking for null.
    auto* t = new QTableWidget(rows, 2);
    t->setObjectName(name);
    t->horizontalHeader()->hide();
    t->verticalHeader()->hide();
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionMode(QAbstractItemView::NoSelection);
    t->setFocusPolicy(Qt::NoFocus);
    t->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    t->horizontalHeader()->setStretchLastSection(true);
    for (int r = 0; r < rows; ++r) {
        t->setItem(r, 0, fixedItem());
        t->setItem(r, 1, fixedItem());
    }
    return t;
}

// Makes the grid exactly as tall as its frame plus all its rows, so it never scrolls, e.g. 6 rows
// of 30 px with a 1 px frame → 182.
void fitHeight(QTableWidget* t)
{
    t->resizeRowsToContents();
    int h = 2 * t->frameWidth();
    for (int r = 0; r < t->rowCount(); ++r)
        h += t->rowHeight(r);
    t->setMinimumHeight(h);
    t->setMaximumHeight(h);
}

} // namespace

// ---------------------------------------------------------------- preview

// The selected screen as the panel shows it: 480 × 272 pixels, the tiles
// where the panel puts them; a plan picture behind when one is given.
class TouchPreview : public QWidget {
public:
    // type 0 is an empty tile, drawn as a dashed outline.
    struct Tile {
        int type = 0;
        QString caption;
    };
    std::array<Tile, screens::kTilesPerScreen> tiles{};
    int screen = 0;
    // -1 when no tile is selected or the selected tile is on the other screen.
    int selected = -1; // 0-14 on this screen
    QPixmap background;
    // Called with the widget's index across both screens, screen * kTilesPerScreen + k.
    std::function<void(int)> clicked;

    TouchPreview()
    {
        setObjectName(QStringLiteral("touch_preview"));
        // The fixed size maps the panel's tile places one to one onto the widget's pixels.
        setFixedSize(screens::kPanelWidth, screens::kPanelHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The plan picture, when given, covers the whole background drawn here.
        p.fillRect(rect(), QColor(0x23, 0x2b, 0x38));
        if (!background.isNull())
            p.drawPixmap(rect(), background);
        QFont f = font();
        f.setPixelSize(11);
        p.setFont(f);
        for (int k = 0; k < screens::kTilesPerScreen; ++k) {
            // Places are looked up by the index across both screens, so each screen's tiles can
            // sit where the panel puts them.
            const screens::TilePlace place = screens::touchTilePlace(screen * screens::kTilesPerScreen + k);
            const QRectF r(place.x, place.y, screens::kTileWidth, screens::kTileHeight);
            const Tile& t = tiles[static_cast<std::size_t>(k)];
            if (t.type == 0) {
                p.setPen(QPen(QColor(255, 255, 255, 60), 1, Qt::DashLine));
                p.setBrush(Qt::NoBrush);
            } else {
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(255, 255, 255, 215));
            }
            // Half a pixel inwards puts the 1 px outline on pixel centres.
            p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
            if (t.type != 0) {
                drawTouchGlyph(p, QRectF(r.x() + 16, r.y() + 6, 40, 36), t.type, QColor(0x1f, 0x4e, 0x79));
                p.setPen(QColor(0x20, 0x20, 0x20));
                const QRectF text(r.x() + 2, r.y() + 44, r.width() - 4, 20);
                // Long captions are cut with an ellipsis to the text box's width.
                p.drawText(text, Qt::AlignCenter, p.fontMetrics().elidedText(t.caption, Qt::ElideRight, int(text.width())));
            }
            if (k == selected) {
                p.setPen(QPen(QColor(0xff, 0x8c, 0x00), 3));
                p.setBrush(Qt::NoBrush);
                // The selection frame is drawn 1.5 px outside the tile so it does not cover the
                // tile's edge.
                p.drawRoundedRect(r.adjusted(-1.5, -1.5, 1.5, 1.5), 9, 9);
            }
        }
    }
    // The first tile containing the point gets the click; presses between tiles are ignored.
    void mousePressEvent(QMouseEvent* e) override
    {
        for (int k = 0; k < screens::kTilesPerScreen; ++k) {
            const screens::TilePlace place = screens::touchTilePlace(screen * screens::kTilesPerScreen + k);
            if (QRect(place.x, place.y, screens::kTileWidth, screens::kTileHeight).contains(e->position().toPoint())) {
                if (clicked)
                    clicked(screen * screens::kTilesPerScreen + k);
                return;
            }
        }
    }
};

// ---------------------------------------------------------------- tile list

TouchTileList::TouchTileList(int screen, QWidget* parent) : QListWidget(parent), screen_(screen)
{
    setObjectName(screen == 0 ? QStringLiteral("ekrany") : QStringLiteral("ekrany_2"));
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Fixed);
    setWrapping(true);
    setFlow(QListView::LeftToRight);
    setUniformItemSizes(true);
    setWordWrap(true);
    setIconSize(QSize(30, 30));
    // One grid cell per tile, in kTileColumns columns.
    setGridSize(QSize(kTilePixels, kTilePixels - 4));
    setSpacing(0);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Tiles are dragged by the list itself (no drag and drop data): a tile
    // let go over another, of either screen, changes places with it.
    setDragEnabled(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Sized for kTileColumns × kTileRows cells plus the frame and a small margin, so no scroll bar
    // is ever needed.
    const int w = screens::kTileColumns * kTilePixels + 2 * frameWidth() + 6;
    const int h = screens::kTileRows * (kTilePixels - 4) + 2 * frameWidth() + 6;
    setFixedSize(w, h);
    for (int k = 0; k < screens::kTilesPerScreen; ++k) {
        auto* item = new QListWidgetItem(this);
        // The item keeps its widget index across both screens, e.g. item k of screen 1 holds
        // kTilesPerScreen + k.
        item->setData(Qt::UserRole, screen * screens::kTilesPerScreen + k);
        item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
        item->setSizeHint(QSize(kTilePixels, kTilePixels - 4));
    }
}

void TouchTileList::mousePressEvent(QMouseEvent* event)
{
    // The base handler runs first, so selection and itemPressed still happen. A press with another
    // button, or off any item, leaves pressed_ at -1 and starts no drag.
    QListWidget::mousePressEvent(event);
    QListWidgetItem* item = event->button() == Qt::LeftButton ? itemAt(event->position().toPoint()) : nullptr;
    pressed_ = item ? item->data(Qt::UserRole).toInt() : -1;
    pressAt_ = event->position().toPoint();
    dragging_ = false;
}

void TouchTileList::mouseMoveEvent(QMouseEvent* event)
{
    if (pressed_ < 0 || !(event->buttons() & Qt::LeftButton)) {
        QListWidget::mouseMoveEvent(event);
        return;
    }
    // A drag starts only after the pointer moves startDragDistance (Manhattan length) away from
    // the press. From then on the cursor shows the hand.
    if (!dragging_ && (event->position().toPoint() - pressAt_).manhattanLength() >= QApplication::startDragDistance()) {
        dragging_ = true;
        viewport()->setCursor(Qt::ClosedHandCursor);
    }
}

void TouchTileList::mouseReleaseEvent(QMouseEvent* event)
{
    // The press state is reset before anything else, so the next press starts fresh whatever
    // happens below.
    const bool dropped = dragging_;
    const int from = pressed_;
    dragging_ = false;
    pressed_ = -1;
    if (!dropped) {
        QListWidget::mouseReleaseEvent(event);
        return;
    }
    viewport()->unsetCursor();
    // The tile under the pointer, in this list or the other screen's.
    const QPoint global = event->globalPosition().toPoint();
    // Every tile list in the window is checked, which lets a tile be dropped on the other screen's
    // list. The first visible list under the pointer decides, and a drop between its items emits
    // nothing.
    for (TouchTileList* list : window()->findChildren<TouchTileList*>()) {
        const QPoint at = list->viewport()->mapFromGlobal(global);
        if (!list->isVisible() || !list->viewport()->rect().contains(at))
            continue;
        if (QListWidgetItem* target = list->itemAt(at))
            emit tileDropped(from, target->data(Qt::UserRole).toInt());
        return;
    }
}

// ---------------------------------------------------------------- property controls

struct TouchPanelPage::ParamControls {
    // Arm, night (types 1, 2), disarm (3).
    QCheckBox *s1 = nullptr, *s2 = nullptr, *sChoice = nullptr, *needCode = nullptr;
    // The disarm page's own boxes, storing into the same zone fields as the arm page's.
    QCheckBox *ds1 = nullptr, *ds2 = nullptr, *dsChoice = nullptr;
    QListWidget* outputList = nullptr;
    QSpinBox* inputId = nullptr;
    QCheckBox* lockInput = nullptr;
    QListWidget* inputList = nullptr;
    // Plan radios with ids 0 and 1, the stored plan number.
    std::array<QRadioButton*, 2> plan{};
    QPushButton* planPick = nullptr;
    QPushButton* planClear = nullptr;
    QComboBox* thermostat = nullptr;
    QCheckBox *lockGroup = nullptr, *lockConfirm = nullptr, *mainCode = nullptr;
    QListWidget* lockList = nullptr;
    QCheckBox* groupOnCode = nullptr;
    QListWidget* groupOnList = nullptr;
    QCheckBox* groupOffCode = nullptr;
    QListWidget* groupOffList = nullptr;
    QListWidget* humidityShown = nullptr;
    QComboBox* humidityTile = nullptr;
    QListWidget* temperatureList = nullptr;
    QListWidget* humidityList = nullptr;
    // The output widget.
    QComboBox* function = nullptr;
    // Page 0 holds the output controls and page 1 the shutter controls, matching p.function.
    QStackedWidget* functionPages = nullptr;
    QSpinBox* outId = nullptr;
    QCheckBox* outNeedCode = nullptr;
    QCheckBox* showInput = nullptr;
    QSpinBox* showInputId = nullptr;
    QCheckBox* shutterScreen = nullptr;
    QListWidget* shutterList = nullptr;
    // Holds the controls for one shutter, shown when the shutter screen is off.
    QWidget* single = nullptr;
    // Radio ids 0-2 are the stored shutterTarget.
    std::array<QRadioButton*, 3> target{};
    QSpinBox* shutterId = nullptr;
    QComboBox* command = nullptr;
    QCheckBox* showMotion = nullptr;
    QCheckBox* shtShowInput = nullptr;
    QSpinBox* shtId = nullptr;
    // Texts set again with the language: a widget and its key.
    std::vector<std::pair<QObject*, const char*>> texts;
    // Check lists of inputs, outputs and shutters, named from the records.
    std::vector<QListWidget*> inputLists, outputLists, shutterLists;
};

// ---------------------------------------------------------------- page

TouchPanelPage::TouchPanelPage(PageContext& ctx, QWidget* parent)
    : Page(parent), ctx_(ctx), pc_(std::make_unique<ParamControls>())
{
    // Everything is built before retranslate, which fills the texts and combo items. The first
    // fill of values comes only after that.
    setObjectName(QStringLiteral("touchpanelpage"));

    heading_ = new QLabel;
    heading_->setObjectName(QStringLiteral("touch_heading"));
    QFont hf = heading_->font();
    hf.setBold(true);
    heading_->setFont(hf);
    slotLabel_ = new QLabel;
    slotBox_ = new QComboBox;
    slotBox_->setObjectName(QStringLiteral("dxt_slot"));
    slotLabel_->setBuddy(slotBox_);
    // A user's choice of slot goes through selectSlot, which clamps it and refills the page.
    connect(slotBox_, &QComboBox::activated, this, [this](int i) { selectSlot(i); });
    auto* top = new QHBoxLayout;
    top->addWidget(heading_);
    top->addStretch(1);
    top->addWidget(slotLabel_);
    top->addWidget(slotBox_);

    tabs_ = new QTabWidget;
    tabs_->setObjectName(QStringLiteral("dxt_tabs"));
    tabs_->addTab(buildSettings(), QString());
    tabs_->addTab(buildScreens(), QString());
    kinds_ = new QStackedWidget;
    // Page 0 of kinds_ is the tabs and page 1 the keypad. fillSlotChooser picks one of them by
    // keypadShown().
    kinds_->addWidget(tabs_);
    kinds_->addWidget(buildKeypad());

    copy_ = new QPushButton;
    copy_->setObjectName(QStringLiteral("copydxt"));
    paste_ = new QPushButton;
    paste_->setObjectName(QStringLiteral("pastedxt"));
    restart_ = new QPushButton;
    restart_->setObjectName(QStringLiteral("resetdxt"));
    address_ = new QPushButton;
    address_->setObjectName(QStringLiteral("AdvGlassButton8"));
    connect(copy_, &QPushButton::clicked, this, &TouchPanelPage::copySettings);
    connect(paste_, &QPushButton::clicked, this, &TouchPanelPage::pasteSettings);
    connect(restart_, &QPushButton::clicked, this, &TouchPanelPage::restartPanels);
    connect(address_, &QPushButton::clicked, this, &TouchPanelPage::showAddressSelection);
    auto* bottom = new QGridLayout;
    bottom->addWidget(copy_, 0, 0);
    bottom->addWidget(paste_, 0, 1);
    bottom->addWidget(restart_, 0, 2);
    bottom->addWidget(address_, 0, 3);
    bottom->setColumnStretch(4, 1);

    auto* v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addLayout(bottom);
    v->addWidget(kinds_, 1);

    // A configuration opened or read while the page is up: its record of
    // the slot may never have been filled.
    connect(&ctx_.editing, &ConfigEditing::configurationReplaced, this, [this] {
        // The zero-delay timer runs the initialisation after the replacement's handlers return,
        // and only when the page is visible.
        QTimer::singleShot(0, this, [this] {
            if (isVisible())
                initialiseIfNew();
        });
    });
    connect(&ctx_.session, &SessionController::statusUpdated, this,
            [this](const PanelStatus& s, const QString&) { showStatus(s); });
    connect(&ctx_.session, &SessionController::dataArrived, this, [this](int code, int value, const QByteArray& bytes) {
        // Other request codes, slots out of range and blocks shorter than kScreenSlotSize are
        // ignored.
        if (code != rq::ReadScreens || value < 0 || value >= screens::kTouchSlots
            || bytes.size() < static_cast<qsizetype>(kScreenSlotSize))
            return;
        // The panel's screens replace the slot's block as one step.
        const int slot = value;
        ctx_.editing.apply(
            ui("DM_UI_TOUCH_READ"),
            [&](WorkingRecords& r) {
                const auto block = screens::touchBlock(r, slot);
                // Copies as many bytes as the slot's block holds, inside one apply step, so one
                // undo restores the old screens.
                std::copy_n(reinterpret_cast<const uint8_t*>(bytes.constData()), block.size(), block.begin());
            },
            this);
        // Tiles and editor are refilled only when the block read is the slot shown.
        if (slot == slot_) {
            fillTiles();
            fillTileEditor();
        }
    });

    retranslate();
    updateButtons();
    showConfiguration(ctx_.config);
}

TouchPanelPage::~TouchPanelPage() = default;

// Items are numbered from 1, checkable and unchecked. The minimum height fits up to six rows, e.g.
// 32 items → 128 px.
QListWidget* TouchPanelPage::checkList(const QString& name, int count)
{
    auto* list = new QListWidget;
    list->setObjectName(name);
    for (int i = 0; i < count; ++i) {
        auto* item = new QListWidgetItem(QString::number(i + 1), list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    list->setMinimumHeight(std::min(count, 6) * 20 + 8);
    return list;
}

QWidget* TouchPanelPage::buildSettings()
{
    const Lang lang = language();
    // 18 rows: name, loud alarm, then the 16 options of kFlags.
    options_ = new QTableWidget(18, 2);
    options_->setObjectName(QStringLiteral("LCDoptions"));
    options_->horizontalHeader()->hide();
    options_->verticalHeader()->hide();
    options_->setSelectionMode(QAbstractItemView::NoSelection);
    options_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    options_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    options_->horizontalHeader()->setStretchLastSection(true);
    // Label items for the first two rows, whose texts retranslate sets.
    options_->setItem(0, 0, fixedItem());
    options_->setItem(1, 0, fixedItem());
    name_ = new QLineEdit;
    name_->setObjectName(QStringLiteral("dxt_name"));
    name_->setFrame(false);
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& t) {
        // The name is cut to 20 by fitCodePage before storing. The field key as merge key joins
        // the keystrokes into one step.
        storeSetting("name", editors::fitCodePage(t.toStdString(), 20), QString::fromStdString(key("name")));
    });
    connect(name_, &QLineEdit::editingFinished, this, [this] { ctx_.editing.closeMerge(); });
    options_->setCellWidget(0, 1, name_);
    loudAlarm_ = new QSpinBox;
    loudAlarm_->setObjectName(QStringLiteral("dxt_loud_alarm"));
    loudAlarm_->setFrame(false);
    loudAlarm_->setKeyboardTracking(false);
    connect(loudAlarm_, &QSpinBox::valueChanged, this, [this](int v) {
        // typingMergeKey lets repeated steps of the spin box join one undo step.
        storeSetting("loud_alarm_s", int64_t(v), typingMergeKey(key("loud_alarm_s")));
    });
    options_->setCellWidget(1, 1, loudAlarm_);
    for (int i = 0; i < 16; ++i) {
        auto* box = new QCheckBox;
        box->setObjectName(QStringLiteral("dxt_option_%1").arg(i + 1));
        // No merge key: each option is its own step, and storeSetting refills the settings
        // afterwards.
        connect(box, &QCheckBox::toggled, this, [this, i](bool on) { storeSetting(kFlags[i], int64_t(on ? 1 : 0)); });
        flags_[static_cast<std::size_t>(i)] = box;
        // Each option spans both columns, as the check box carries its own text.
        options_->setSpan(2 + i, 0, 1, 2);
        options_->setCellWidget(2 + i, 0, box);
    }
    fitHeight(options_);
    options_->setMinimumWidth(280);
    Q_UNUSED(lang);

    // Titles as wrapped labels: the column stays narrow in every language.
    auto pair = [this](QGroupBox*& box, QLabel*& title, std::array<QCheckBox*, 2>& checks, const QString& prefix,
                       const char* field) {
        box = new QGroupBox;
        title = new QLabel;
        title->setWordWrap(true);
        auto* v = new QVBoxLayout(box);
        v->addWidget(title);
        auto* h = new QHBoxLayout;
        v->addLayout(h);
        for (int b = 0; b < 2; ++b) {
            auto* c = new QCheckBox;
            c->setObjectName(prefix.arg(b + 1));
            connect(c, &QCheckBox::toggled, this, [this, &checks, field] {
                // Both boxes are read when either changes, so the stored value always matches
                // both.
                storeSetting(field, int64_t((checks[0]->isChecked() ? 1 : 0) | (checks[1]->isChecked() ? 2 : 0)));
            });
            checks[static_cast<std::size_t>(b)] = c;
            h->addWidget(c);
        }
        h->addStretch(1);
    };
    pair(zoneStatusBox_, zoneStatusTitle_, zoneStatus_, QStringLiteral("s%1_status"), "zone_status_shown");
    pair(zoneTimesBox_, zoneTimesTitle_, zoneTimes_, QStringLiteral("s%1_time"), "entry_exit_times_shown");
    pair(temperaturesBox_, temperaturesTitle_, temperatures_, QStringLiteral("templista_mask_%1"),
         "temperature_sensors_shown");
    temperaturesBox_->setObjectName(QStringLiteral("templista_mask"));

    tamperLabel_ = new QLabel;
    tamperLabel_->setWordWrap(true);
    tamper_ = new QComboBox;
    tamper_->setObjectName(QStringLiteral("dxt_tamper_strefa"));
    tamperLabel_->setBuddy(tamper_);
    connect(tamper_, &QComboBox::activated, this, [this](int i) {
        // The item data is the zone value. The label's current text names the undo step.
        const int zone = static_cast<int>(tamper_->itemData(i).toLongLong());
        edit(tamperLabel_->text(), [this, zone](WorkingRecords& r) { screens::setTamperZone(r, slot_, zone); });
    });

    statusBox_ = new QGroupBox;
    status_ = rowsGrid(QStringLiteral("lcdonline"), 6);
    fitHeight(status_);
    auto* sv = new QVBoxLayout(statusBox_);
    sv->addWidget(status_);

    // A box with a 32-item input list whose whole mask is stored on any check change. Listing it
    // in inputLists lets fillNames name the items.
    auto maskBox = [this](QGroupBox*& box, QListWidget*& list, const QString& name, const char* field) {
        box = new QGroupBox;
        list = checkList(name, 32);
        list->setMinimumHeight(140);
        connect(list, &QListWidget::itemChanged, this, [this, list, field] { storeMask(field, list); });
        auto* l = new QVBoxLayout(box);
        l->addWidget(list);
        pc_->inputLists.push_back(list);
    };
    maskBox(gongBox_, gong_, QStringLiteral("gong_mask"), "gong_inputs");
    maskBox(backlightBox_, backlight_, QStringLiteral("backlight_mask"), "backlight_inputs");

    auto* right = new QVBoxLayout;
    right->addWidget(zoneStatusBox_);
    right->addWidget(zoneTimesBox_);
    right->addWidget(temperaturesBox_);
    right->addWidget(tamperLabel_);
    right->addWidget(tamper_);
    right->addWidget(statusBox_);
    right->addStretch(1);

    auto* content = new QWidget;
    auto* g = new QGridLayout(content);
    g->addWidget(options_, 0, 0, Qt::AlignTop);
    g->addLayout(right, 0, 1);
    g->addWidget(gongBox_, 1, 0);
    g->addWidget(backlightBox_, 1, 1);
    g->setColumnStretch(0, 3);
    g->setColumnStretch(1, 2);
    g->setRowStretch(2, 1);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("dxt_settings_scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    return scroll;
}

QWidget* TouchPanelPage::buildScreens()
{
    auto* lists = new QVBoxLayout;
    for (int s = 0; s < 2; ++s) {
        auto* label = new QLabel;
        auto* list = new TouchTileList(s);
        label->setBuddy(list);
        screenLabels_[static_cast<std::size_t>(s)] = label;
        lists_[static_cast<std::size_t>(s)] = list;
        // itemPressed selects the tile even when it is already the current item.
        connect(list, &QListWidget::itemPressed, this,
                [this](QListWidgetItem* item) { selectTile(item->data(Qt::UserRole).toInt()); });
        // Follows keyboard moves between tiles. While filling_ is set, fillTiles is setting the
        // current row itself and the change is ignored.
        connect(list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
            if (item && !filling_)
                selectTile(item->data(Qt::UserRole).toInt());
        });
        connect(list, &TouchTileList::tileDropped, this, &TouchPanelPage::moveTile);
        // The filter turns Delete on a tile list into clearTile.
        list->installEventFilter(this);
        lists->addWidget(label);
        lists->addWidget(list);
    }
    lists->addStretch(1);

    typeLabelCaption_ = new QLabel;
    typeBox_ = new QComboBox;
    typeBox_->setObjectName(QStringLiteral("widget_typeM"));
    typeBox_->setIconSize(QSize(20, 20));
    typeBox_->setMaxVisibleItems(16);
    // Some names are long: the box stays narrow, its list shows them whole.
    typeBox_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    typeBox_->setMinimumContentsLength(14);
    typeLabelCaption_->setBuddy(typeBox_);
    // The item data is the type number, so storeType gets the type, not the position.
    connect(typeBox_, &QComboBox::activated, this, [this](int i) { storeType(typeBox_->itemData(i).toInt()); });
    typeName_ = new QLabel;
    typeName_->setObjectName(QStringLiteral("widgetlabel"));
    QFont bold = typeName_->font();
    bold.setBold(true);
    typeName_->setFont(bold);
    captionLabel_ = new QLabel;
    caption_ = new QLineEdit;
    caption_->setObjectName(QStringLiteral("widget_text"));
    captionLabel_->setBuddy(caption_);
    connect(caption_, &QLineEdit::textEdited, this, &TouchPanelPage::storeCaption);
    connect(caption_, &QLineEdit::editingFinished, this, [this] { ctx_.editing.closeMerge(); });
    auto* form = new QGridLayout;
    form->addWidget(typeLabelCaption_, 0, 0);
    form->addWidget(typeBox_, 0, 1);
    form->addWidget(typeName_, 1, 1);
    form->addWidget(captionLabel_, 2, 0);
    form->addWidget(caption_, 2, 1);
    form->setColumnStretch(1, 1);

    propsBox_ = new QGroupBox;
    propsBox_->setObjectName(QStringLiteral("widget_prop_tabs"));
    auto* pv = new QVBoxLayout(propsBox_);
    pv->addWidget(buildProperties());

    send_ = new QPushButton;
    send_->setObjectName(QStringLiteral("sendscreens"));
    read_ = new QPushButton;
    read_->setObjectName(QStringLiteral("readscreens"));
    defaults_ = new QPushButton;
    defaults_->setObjectName(QStringLiteral("defaultscreens"));
    connect(send_, &QPushButton::clicked, this, &TouchPanelPage::sendScreens);
    connect(read_, &QPushButton::clicked, this, &TouchPanelPage::readScreens);
    connect(defaults_, &QPushButton::clicked, this, &TouchPanelPage::restoreDefaults);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(send_);
    buttons->addWidget(read_);
    buttons->addWidget(defaults_);
    buttons->addStretch(1);

    auto* editor = new QVBoxLayout;
    editor->addLayout(form);
    editor->addWidget(propsBox_);
    editor->addStretch(1);

    previewBox_ = new QGroupBox;
    preview_ = new TouchPreview;
    // A click on the preview selects the same tile as a click in the lists.
    preview_->clicked = [this](int index) { selectTile(index); };
    auto* prv = new QHBoxLayout(previewBox_);
    prv->addWidget(preview_);
    prv->addStretch(1);

    auto* content = new QWidget;
    auto* g = new QGridLayout(content);
    g->addLayout(lists, 0, 0);
    g->addLayout(editor, 0, 1);
    g->addLayout(buttons, 1, 0, 1, 2);
    g->addWidget(previewBox_, 2, 0, 1, 2);
    g->setColumnStretch(1, 1);
    g->setRowStretch(3, 1);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("dxt_screens_scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    return scroll;
}

QWidget* TouchPanelPage::buildProperties()
{
    ParamControls& c = *pc_;
    props_ = new QStackedWidget;
    props_->setObjectName(QStringLiteral("widget_props"));
    // Registers a widget and its text key for retranslate.
    auto text = [&c](QObject* o, const char* k) {
        c.texts.emplace_back(o, k);
        return o;
    };
    // Every property control calls storeParams, which reads the whole page of controls again and
    // stores them together.
    auto check = [this, &text](const QString& name, const char* k) {
        auto* b = new QCheckBox;
        b->setObjectName(name);
        text(b, k);
        connect(b, &QCheckBox::toggled, this, &TouchPanelPage::storeParams);
        return b;
    };
    auto spin = [this](const QString& name, int lo, int hi) {
        auto* s = new QSpinBox;
        s->setObjectName(name);
        s->setRange(lo, hi);
        s->setKeyboardTracking(false);
        connect(s, &QSpinBox::valueChanged, this, &TouchPanelPage::storeParams);
        return s;
    };
    auto list = [this](const QString& name, int count) {
        QListWidget* l = checkList(name, count);
        connect(l, &QListWidget::itemChanged, this, &TouchPanelPage::storeParams);
        return l;
    };
    auto label = [&text](const char* k, QWidget* buddy) {
        auto* l = new QLabel;
        l->setBuddy(buddy);
        text(l, k);
        return l;
    };
    auto group = [&text](const char* k, QWidget* inner) {
        auto* g = new QGroupBox;
        text(g, k);
        auto* v = new QVBoxLayout(g);
        v->addWidget(inner);
        return g;
    };
    // Each call appends a page to props_, so the order of the calls below sets each page's index.
    auto page = [this](std::initializer_list<QWidget*> widgets) {
        auto* p = new QWidget;
        auto* v = new QVBoxLayout(p);
        v->setContentsMargins(0, 0, 0, 0);
        for (QWidget* w : widgets)
            v->addWidget(w);
        v->addStretch(1);
        props_->addWidget(p);
        return p;
    };
    auto row = [](QWidget* a, QWidget* b) {
        auto* w = new QWidget;
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(a);
        h->addWidget(b);
        h->addStretch(1);
        return w;
    };

    // In the order of screens::TouchPage.
    noProps_ = new QLabel;
    noProps_->setObjectName(QStringLiteral("pusta"));
    noProps_->setWordWrap(true);
    page({noProps_})->setObjectName(QStringLiteral("props_pusta_page"));
    c.s1 = check(QStringLiteral("s1_check"), "DM_UI_TOUCH_ZONE1");
    c.s2 = check(QStringLiteral("s2_check"), "DM_UI_TOUCH_ZONE2");
    c.sChoice = check(QStringLiteral("s_choice"), "DM_UI_TOUCH_ZONE_CHOICE");
    c.needCode = check(QStringLiteral("need_code_check"), "DM_UI_TOUCH_NEED_CODE");
    page({c.s1, c.s2, c.sChoice, c.needCode})->setObjectName(QStringLiteral("props_armpage"));
    c.ds1 = check(QStringLiteral("ds1_check"), "DM_UI_TOUCH_ZONE1");
    c.ds2 = check(QStringLiteral("ds2_check"), "DM_UI_TOUCH_ZONE2");
    c.dsChoice = check(QStringLiteral("ds_choice"), "DM_UI_TOUCH_ZONE_CHOICE");
    page({c.ds1, c.ds2, c.dsChoice})->setObjectName(QStringLiteral("props_disarmpage"));
    c.outputList = list(QStringLiteral("outsster_mask"), 24);
    // Listing it in outputLists lets fillNames name its items.
    c.outputLists.push_back(c.outputList);
    page({group("DM_UI_TOUCH_OUTPUTS_LISTED", c.outputList)})->setObjectName(QStringLiteral("props_outputlist"));
    c.inputId = spin(QStringLiteral("inputid"), 1, 32);
    c.lockInput = check(QStringLiteral("lock_input"), "DM_UI_TOUCH_LOCK_INPUT");
    page({row(label("DM_UI_TOUCH_INPUT", c.inputId), c.inputId), c.lockInput})->setObjectName(QStringLiteral("props_inputconfig"));
    c.inputList = list(QStringLiteral("inputlist"), 32);
    c.inputLists.push_back(c.inputList);
    page({group("DM_UI_TOUCH_INPUTS_LISTED", c.inputList)})->setObjectName(QStringLiteral("props_inputlists"));
    {
        auto* box = new QGroupBox;
        box->setObjectName(QStringLiteral("planradio"));
        text(box, "DM_UI_TOUCH_PLAN");
        auto* v = new QVBoxLayout(box);
        auto* radios = new QButtonGroup(box);
        for (int k = 0; k < 2; ++k) {
            // These radio texts are fixed and not registered for retranslation.
            auto* r = new QRadioButton(k == 0 ? QStringLiteral("1.plan1.bmp") : QStringLiteral("2.plan2.bmp"));
            r->setObjectName(QStringLiteral("planradio_%1").arg(k + 1));
            radios->addButton(r, k);
            c.plan[static_cast<std::size_t>(k)] = r;
            v->addWidget(r);
        }
        // The radio id 0 or 1 is read in paramsFromControls as the plan number.
        connect(radios, &QButtonGroup::idClicked, this, &TouchPanelPage::storeParams);
        c.planPick = new QPushButton;
        c.planPick->setObjectName(QStringLiteral("plan_preview_pick"));
        text(c.planPick, "DM_UI_TOUCH_PLAN_PICK");
        connect(c.planPick, &QPushButton::clicked, this, &TouchPanelPage::pickPlanPicture);
        c.planClear = new QPushButton;
        c.planClear->setObjectName(QStringLiteral("plan_preview_clear"));
        text(c.planClear, "DM_UI_TOUCH_PLAN_CLEAR");
        connect(c.planClear, &QPushButton::clicked, this, [this] {
            // Forgets the preview picture of the plan now checked; the records are not touched.
            const int plan = pc_->plan[1]->isChecked() ? 1 : 0;
            ctx_.settings.raw().remove(QStringLiteral("TouchPreview/Plan%1").arg(plan + 1));
            updatePreview();
        });
        page({box, row(c.planPick, c.planClear)})->setObjectName(QStringLiteral("props_planpage"));
    }
    c.thermostat = new QComboBox;
    c.thermostat->setObjectName(QStringLiteral("termostatmode"));
    connect(c.thermostat, &QComboBox::activated, this, &TouchPanelPage::storeParams);
    page({row(label("DM_UI_TOUCH_THERMOSTAT", c.thermostat), c.thermostat)})->setObjectName(QStringLiteral("props_thermo_id"));
    c.lockGroup = check(QStringLiteral("lockinputsgroup"), "DM_UI_TOUCH_LOCK_GROUP");
    c.lockConfirm = check(QStringLiteral("lockconfirmcheck"), "DM_UI_TOUCH_LOCK_CONFIRM");
    c.mainCode = check(QStringLiteral("maincodereq"), "DM_UI_TOUCH_MAIN_CODE");
    c.lockList = list(QStringLiteral("lockchecklist"), 32);
    c.inputLists.push_back(c.lockList);
    page({c.lockGroup, c.lockConfirm, c.mainCode, group("DM_UI_TOUCH_GROUP_INPUTS", c.lockList)})
        ->setObjectName(QStringLiteral("props_lockpage"));
    c.groupOnCode = check(QStringLiteral("steering_need_code_ongroup"), "DM_UI_TOUCH_NEED_CODE");
    c.groupOnList = list(QStringLiteral("grouponcheckist"), 24);
    c.outputLists.push_back(c.groupOnList);
    page({c.groupOnCode, group("DM_UI_TOUCH_GROUP_OUTPUTS", c.groupOnList)})->setObjectName(QStringLiteral("props_setgroupouts"));
    c.groupOffCode = check(QStringLiteral("steering_need_code_offgroup"), "DM_UI_TOUCH_NEED_CODE");
    c.groupOffList = list(QStringLiteral("unsetoutschecklist"), 24);
    c.outputLists.push_back(c.groupOffList);
    page({c.groupOffCode, group("DM_UI_TOUCH_GROUP_OUTPUTS", c.groupOffList)})->setObjectName(QStringLiteral("props_unsetouts"));
    c.humidityShown = list(QStringLiteral("showhumiditycheck"), 6);
    c.humidityTile = new QComboBox;
    c.humidityTile->setObjectName(QStringLiteral("show_hsensor_combo"));
    connect(c.humidityTile, &QComboBox::activated, this, &TouchPanelPage::storeParams);
    page({group("DM_UI_TOUCH_HUMIDITY_LISTED", c.humidityShown),
          row(label("DM_UI_TOUCH_HSENSOR_TILE", c.humidityTile), c.humidityTile)})
        ->setObjectName(QStringLiteral("props_humiditypage"));
    c.temperatureList = list(QStringLiteral("tempchecklist"), 6);
    c.humidityList = list(QStringLiteral("humiditychecklist"), 6);
    page({group("DM_UI_TOUCH_TEMPERATURE_LISTED", c.temperatureList), group("DM_UI_TOUCH_HUMIDITY_LISTED", c.humidityList)})
        ->setObjectName(QStringLiteral("props_thermohumiditypage"));
    {
        c.function = new QComboBox;
        c.function->setObjectName(QStringLiteral("outfunction"));
        connect(c.function, &QComboBox::activated, this, &TouchPanelPage::storeParams);
        // Items are added in retranslate, output first and shutter second.
        c.functionPages = new QStackedWidget;
        // Output control.
        c.outId = spin(QStringLiteral("outid"), 1, 26);
        c.outNeedCode = check(QStringLiteral("steering_need_code"), "DM_UI_TOUCH_NEED_CODE");
        c.showInput = check(QStringLiteral("showinput"), "DM_UI_TOUCH_SHOW_INPUT");
        c.showInputId = spin(QStringLiteral("showinput_id"), 1, 32);
        auto* control = new QWidget;
        auto* cv = new QVBoxLayout(control);
        cv->setContentsMargins(0, 0, 0, 0);
        cv->addWidget(row(label("DM_UI_TOUCH_OUTPUT_NO", c.outId), c.outId));
        cv->addWidget(c.outNeedCode);
        cv->addWidget(row(c.showInput, c.showInputId));
        cv->addStretch(1);
        c.functionPages->addWidget(control);
        // Roller-shutter control.
        c.shutterScreen = check(QStringLiteral("showshutterscreen"), "DM_UI_TOUCH_SHUTTER_SCREEN");
        c.shutterList = list(QStringLiteral("shutterslist"), 16);
        c.shutterLists.push_back(c.shutterList);
        c.single = new QWidget;
        c.single->setObjectName(QStringLiteral("shutter_single"));
        // Radio ids 0-2 are the shutterTarget values.
        auto* targets = new QButtonGroup(c.single);
        auto* tb = new QWidget;
        tb->setObjectName(QStringLiteral("shutterfuntionradio"));
        auto* th = new QHBoxLayout(tb);
        th->setContentsMargins(0, 0, 0, 0);
        constexpr const char* kTargets[3] = {"DM_UI_TOUCH_TARGET_SHUTTER", "DM_UI_TOUCH_TARGET_GROUP", "DM_UI_TOUCH_TARGET_ALL"};
        for (int k = 0; k < 3; ++k) {
            auto* r = new QRadioButton;
            r->setObjectName(QStringLiteral("shutterfuntionradio_%1").arg(k));
            text(r, kTargets[k]);
            targets->addButton(r, k);
            c.target[static_cast<std::size_t>(k)] = r;
            th->addWidget(r);
        }
        th->addStretch(1);
        connect(targets, &QButtonGroup::idClicked, this, &TouchPanelPage::storeParams);
        c.shutterId = spin(QStringLiteral("shutterid"), 1, 16);
        c.command = new QComboBox;
        c.command->setObjectName(QStringLiteral("shutterfunction"));
        connect(c.command, &QComboBox::activated, this, &TouchPanelPage::storeParams);
        c.showMotion = check(QStringLiteral("showmotioncheck"), "DM_UI_TOUCH_SHOW_MOTION");
        c.shtShowInput = check(QStringLiteral("shtshowinput"), "DM_UI_TOUCH_SHOW_INPUT");
        c.shtId = spin(QStringLiteral("shtid"), 1, 32);
        auto* sv = new QVBoxLayout(c.single);
        sv->setContentsMargins(0, 0, 0, 0);
        sv->addWidget(tb);
        sv->addWidget(row(label("DM_UI_TOUCH_SHUTTER_NO", c.shutterId), c.shutterId));
        sv->addWidget(row(label("DM_UI_TOUCH_COMMAND", c.command), c.command));
        sv->addWidget(c.showMotion);
        sv->addWidget(row(c.shtShowInput, c.shtId));
        auto* shutters = new QWidget;
        auto* shv = new QVBoxLayout(shutters);
        shv->setContentsMargins(0, 0, 0, 0);
        shv->addWidget(c.shutterScreen);
        shv->addWidget(c.shutterList);
        shv->addWidget(c.single);
        shv->addStretch(1);
        c.functionPages->addWidget(shutters);
        page({row(label("DM_UI_TOUCH_FUNCTION", c.function), c.function), c.functionPages})
            ->setObjectName(QStringLiteral("props_outs"));
    }
    return props_;
}

QWidget* TouchPanelPage::buildKeypad()
{
    keypadBox_ = new QGroupBox;
    keypadBox_->setObjectName(QStringLiteral("lpx3_page"));
    keypadTamperLabel_ = new QLabel;
    keypadTamper_ = new QComboBox;
    keypadTamper_->setObjectName(QStringLiteral("lpx3_tamper_combo"));
    keypadTamperLabel_->setBuddy(keypadTamper_);
    // The keypad page edits the same tamper zone as the settings tab's combo.
    connect(keypadTamper_, &QComboBox::activated, this, [this](int i) {
        const int zone = static_cast<int>(keypadTamper_->itemData(i).toLongLong());
        edit(keypadTamperLabel_->text(), [this, zone](WorkingRecords& r) { screens::setTamperZone(r, slot_, zone); });
    });
    // Three rows: link, version and tamper, as fillStatus fills them.
    keypadStatus_ = rowsGrid(QStringLiteral("lpx3_status"), 3);
    fitHeight(keypadStatus_);
    auto* g = new QGridLayout(keypadBox_);
    g->addWidget(keypadTamperLabel_, 0, 0);
    g->addWidget(keypadTamper_, 0, 1);
    g->addWidget(keypadStatus_, 1, 0, 1, 2);
    g->setColumnStretch(2, 1);
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->addWidget(keypadBox_);
    v->addStretch(1);
    return w;
}

// ---------------------------------------------------------------- texts

void TouchPanelPage::retranslate()
{
    const Lang lang = language();
    // filling_ stays set while lists and combos change their items, so handlers that store return
    // at once.
    filling_ = true;
    slotLabel_->setText(ui("DM_UI_TOUCH_SLOT"));
    tabs_->setTabText(0, ui("DM_UI_TOUCH_TAB_SETTINGS"));
    tabs_->setTabText(1, ui("DM_UI_TOUCH_TAB_SCREENS"));
    options_->item(0, 0)->setText(fieldLabelText(*fieldAt("m_dxt1.name").def, lang));
    options_->item(1, 0)->setText(fieldLabelText(*fieldAt("m_dxt1.loud_alarm_s").def, lang));
    zoneStatusTitle_->setText(fieldLabelText(*fieldAt("m_dxt1.zone_status_shown").def, lang));
    zoneTimesTitle_->setText(fieldLabelText(*fieldAt("m_dxt1.entry_exit_times_shown").def, lang));
    temperaturesTitle_->setText(fieldLabelText(*fieldAt("m_dxt1.temperature_sensors_shown").def, lang));
    for (int b = 0; b < 2; ++b) {
        const auto i = static_cast<std::size_t>(b);
        zoneStatus_[i]->setText(ui(b == 0 ? "DM_UI_TOUCH_ZONE1" : "DM_UI_TOUCH_ZONE2"));
        zoneTimes_[i]->setText(ui(b == 0 ? "DM_UI_TOUCH_ZONE1" : "DM_UI_TOUCH_ZONE2"));
        temperatures_[i]->setText(ui(b == 0 ? "DM_UI_TOUCH_SENSOR1" : "DM_UI_TOUCH_SENSOR2"));
    }
    gongBox_->setTitle(fieldLabelText(*fieldAt("m_dxt1.gong_inputs").def, lang));
    backlightBox_->setTitle(fieldLabelText(*fieldAt("m_dxt1.backlight_inputs").def, lang));
    tamperLabel_->setText(ui("DM_UI_TOUCH_TAMPER"));
    keypadTamperLabel_->setText(ui("DM_UI_TOUCH_TAMPER"));
    keypadBox_->setTitle(ui("DM_UI_TOUCH_KEYPAD_PAGE"));
    statusBox_->setTitle(ui("DM_UI_TOUCH_STATUS"));
    for (int r = 0; r < 6; ++r)
        status_->item(r, 0)->setText(ui(kStatusRows[r]));
    for (int r = 0; r < 3; ++r)
        keypadStatus_->item(r, 0)->setText(ui(kStatusRows[r == 2 ? 5 : r]));
    screenLabels_[0]->setText(ui("DM_UI_TOUCH_SCREEN1"));
    screenLabels_[1]->setText(ui("DM_UI_TOUCH_SCREEN2"));
    typeLabelCaption_->setText(ui("DM_UI_TOUCH_TYPE"));
    captionLabel_->setText(ui("DM_UI_TOUCH_CAPTION"));
    propsBox_->setTitle(ui("DM_UI_TOUCH_PROPS"));
    previewBox_->setTitle(ui("DM_UI_TOUCH_PREVIEW"));
    send_->setText(ui("DM_UI_TOUCH_SEND"));
    read_->setText(ui("DM_UI_TOUCH_READ"));
    defaults_->setText(ui("DM_UI_TOUCH_DEFAULT"));
    copy_->setText(ui("DM_UI_TOUCH_COPY"));
    paste_->setText(ui("DM_UI_TOUCH_PASTE"));
    restart_->setText(ui("DM_UI_TOUCH_RESTART"));
    address_->setText(ui("DM_UI_TOUCH_ADDRESS"));
    // Each registered widget gets its text in the way its kind takes it.
    for (auto& [o, k] : pc_->texts) {
        if (auto* l = qobject_cast<QLabel*>(o))
            l->setText(ui(k));
        else if (auto* b = qobject_cast<QAbstractButton*>(o))
            b->setText(ui(k));
        else if (auto* g = qobject_cast<QGroupBox*>(o))
            g->setTitle(ui(k));
    }
    {
        const QSignalBlocker b(typeBox_);
        typeBox_->clear();
        for (int t = 0; t < screens::kTouchTypeCount; ++t)
            typeBox_->addItem(touchGlyphIcon(t, 20), typeName(t), t);
    }
    {
        ParamControls& c = *pc_;
        const QSignalBlocker b1(c.thermostat), b2(c.humidityTile), b3(c.function), b4(c.command);
        c.thermostat->clear();
        for (const char* k : kThermostats)
            c.thermostat->addItem(ui(k));
        c.humidityTile->clear();
        // "none" comes first, so index 0 means no humidity sensor on the tile.
        c.humidityTile->addItem(ui("DM_UI_TOUCH_NONE"));
        for (const char* k : kHumiditySensors)
            c.humidityTile->addItem(ui(k));
        for (QListWidget* l : {c.humidityShown, c.temperatureList, c.humidityList})
            for (int i = 0; i < 6; ++i)
                l->item(i)->setText(ui(kHumiditySensors[i]));
        c.function->clear();
        c.function->addItem(ui("DM_UI_TOUCH_FN_OUTPUT"));
        c.function->addItem(ui("DM_UI_TOUCH_FN_SHUTTER"));
        c.command->clear();
        c.command->addItem(ui("DM_UI_TOUCH_CMD_UP"));
        c.command->addItem(ui("DM_UI_TOUCH_CMD_DOWN"));
        c.command->addItem(ui("DM_UI_TOUCH_CMD_STOP"));
    }
    noProps_->setText(ui("DM_UI_TOUCH_NO_PROPS"));
    filling_ = false;
    // The combos were cleared above, so every value is shown again.
    showConfiguration(ctx_.config);
}

QString TouchPanelPage::typeName(int type) const
{
    for (const fields::EnumItem& item : fields::touchWidgetTypes())
        if (item.raw == type)
            return ui(item.labelKey);
    // Types without an entry in touchWidgetTypes show as "? (n)".
    return QStringLiteral("? (%1)").arg(type);
}

// ---------------------------------------------------------------- records

std::string TouchPanelPage::key(std::string_view field) const
{
    // Fields of the slot shown, e.g. slot_ 0 → "m_dxt1.name".
    return "m_dxt" + std::to_string(slot_ + 1) + "." + std::string(field);
}

std::span<const uint8_t> TouchPanelPage::widgetBytes(int index) const
{
    // Reads from the working records, so it reflects every edit made so far.
    return screens::touchWidget(ctx_.editing.records(), slot_, index);
}

// -1 (no tile) counts as type 0, the empty tile.
int TouchPanelPage::typeOf(int index) const { return index < 0 ? 0 : widgetBytes(index)[0]; }

bool TouchPanelPage::edit(const QString& label, const std::function<void(WorkingRecords&)>& change, const QString& mergeKey)
{
    // The slot is copied before the change, so the refresh below works on the slot that was
    // edited.
    const int slot = slot_;
    return ctx_.editing.apply(
        label,
        [&](WorkingRecords& r) {
            change(r);
            // The panel refresh and the tile placing run in the same step as the change, so one
            // undo reverts them together.
            screens::refreshTouchPanel(r, slot);
            screens::placeTouchWidgets(screens::touchBlock(r, slot));
        },
        this, mergeKey);
}

bool TouchPanelPage::keypadShown() const
{
    // Uses the DEV section and the module kinds last reported, detected_.
    return screens::isKeypad(ctx_.editing.records()[Sec::DEV], detected_, slot_);
}

void TouchPanelPage::initialiseIfNew()
{
    // Keypads and slots whose section has a nonzero byte at offset 72 are left as they are.
    if (keypadShown() || ctx_.editing.records()[screens::touchPanelSection(slot_)][72] != 0)
        return;
    // The slot is initialised in one step named with its number, then the settings are shown
    // again.
    edit(ui("DM_UI_TOUCH_INIT").arg(slot_ + 1), [this](WorkingRecords& r) { screens::initTouchPanel(r, slot_); });
    fillSettings();
}

void TouchPanelPage::showConfiguration(const dm::Configuration&)
{
    // The configuration passed in is not read; every fill reads the working records.
    fillSlotChooser();
    fillNames();
    fillSettings();
    fillTiles();
    fillTileEditor();
    fillStatus();
}

void TouchPanelPage::showEvent(QShowEvent* event)
{
    Page::showEvent(event);
    // Runs after the base handling, when the page is already visible.
    initialiseIfNew();
}

void TouchPanelPage::selectSlot(int slot)
{
    slot = std::clamp(slot, 0, screens::kTouchSlots - 1);
    if (slot != slot_) {
        // Closing the merge keeps typing in the new slot apart from the last step of the old one.
        // The selected tile is dropped, as it belonged to the old slot.
        ctx_.editing.closeMerge();
        slot_ = slot;
        tile_ = -1;
    }
    // Choosing the same slot again still refills the page.
    if (isVisible())
        initialiseIfNew();
    showConfiguration(ctx_.config);
}

void TouchPanelPage::fillSlotChooser()
{
    const auto dev = ctx_.editing.records()[Sec::DEV];
    const QSignalBlocker b(slotBox_);
    // The items are created once; only their texts change afterwards.
    if (slotBox_->count() != screens::kTouchSlots) {
        slotBox_->clear();
        for (int s = 0; s < screens::kTouchSlots; ++s)
            slotBox_->addItem(QString());
    }
    for (int s = 0; s < screens::kTouchSlots; ++s) {
        const QString name = QStringLiteral("DXT:%1").arg(s + 1);
        // DEV holds one entry of EntrySize bytes per slot, with a Present flag.
        const bool present = dev[layout::dev::EntrySize * static_cast<std::size_t>(s) + layout::dev::Present] != 0;
        QString text = name;
        // A keypad label takes precedence over the absent label.
        if (screens::isKeypad(dev, detected_, s))
            text = ui("DM_UI_TOUCH_KEYPAD").arg(name);
        else if (!present)
            text = ui("DM_UI_TOUCH_ABSENT").arg(name);
        slotBox_->setItemText(s, text);
    }
    slotBox_->setCurrentIndex(slot_);
    const bool keypad = keypadShown();
    // kSlotTitles is indexed by slot_, the same slot the combo shows.
    heading_->setText(keypad ? ui("DM_UI_TOUCH_KEYPAD").arg(QStringLiteral("DXT:%1").arg(slot_ + 1)) : ui(kSlotTitles[slot_]));
    kinds_->setCurrentIndex(keypad ? 1 : 0);
    copy_->setEnabled(!keypad);
    // Copy and paste are for touch panels only.
    paste_->setEnabled(!keypad && clipboard_.has_value());
}

void TouchPanelPage::fillNames()
{
    const WorkingRecords& r = ctx_.editing.records();
    auto named = [&](const std::string& k, int n) {
        const fields::Value v = fields::getValue(r, fieldAt(k));
        const std::string* s = std::get_if<std::string>(&v);
        // An item of a named source shows "n. name", e.g. input 3 named "Door" → "3. Door"; others
        // show only the number.
        return s && !s->empty() ? QStringLiteral("%1. %2").arg(n).arg(QString::fromStdString(*s)) : QString::number(n);
    };
    for (QListWidget* l : pc_->inputLists) {
        // Blocked so setText does not fire itemChanged and store a mask.
        const QSignalBlocker lb(l);
        for (int i = 0; i < l->count(); ++i)
            l->item(i)->setText(named(fields::itemKey("inputs", i + 1, "name"), i + 1));
    }
    for (QListWidget* l : pc_->outputLists) {
        const QSignalBlocker lb(l);
        for (int i = 0; i < l->count(); ++i)
            l->item(i)->setText(named(fields::itemKey("outputs", i + 1, "name"), i + 1));
    }
    for (QListWidget* l : pc_->shutterLists) {
        const QSignalBlocker lb(l);
        for (int i = 0; i < l->count(); ++i)
            l->item(i)->setText(named(fields::itemKey("shutters.shutters", i + 1, "name"), i + 1));
    }
}

void TouchPanelPage::fillSettings()
{
    const Lang lang = language();
    const WorkingRecords& r = ctx_.editing.records();
    // Reads the fields of the slot shown, as key() builds them.
    editors::RecordAccess a("m_dxt" + std::to_string(slot_ + 1) + ".");
    filling_ = true;
    setupLineEdit(name_, fieldAt(key("name")), lang);
    {
        const QSignalBlocker b(name_);
        const QString t = QString::fromStdString(a.text(r, "name"));
        // Setting the same text again would move the cursor while the user types, so the text is
        // set only when it differs.
        if (name_->text() != t)
            name_->setText(t);
    }
    {
        const QSignalBlocker b(loudAlarm_);
        // The range is set inside the blocker, as a new range may change the value and emit.
        setupSpinBox(loudAlarm_, fieldAt(key("loud_alarm_s")), lang);
        loudAlarm_->setValue(static_cast<int>(a.number(r, "loud_alarm_s")));
    }
    for (int i = 0; i < 16; ++i) {
        QCheckBox* box = flags_[static_cast<std::size_t>(i)];
        setupCheckBox(box, fieldAt(key(kFlags[i])), lang);
        setChecked(box, a.number(r, kFlags[i]) != 0);
    }
    // Two-bit fields, bit b shown by box b.
    const auto zs = a.number(r, "zone_status_shown"), zt = a.number(r, "entry_exit_times_shown"),
               ts = a.number(r, "temperature_sensors_shown");
    for (int b = 0; b < 2; ++b) {
        const auto i = static_cast<std::size_t>(b);
        setChecked(zoneStatus_[i], (zs >> b) & 1);
        setChecked(zoneTimes_[i], (zt >> b) & 1);
        setChecked(temperatures_[i], (ts >> b) & 1);
    }
    showMask(gong_, static_cast<uint64_t>(a.number(r, "gong_inputs")));
    showMask(backlight_, static_cast<uint64_t>(a.number(r, "backlight_inputs")));
    // The tamper zone belongs to the slot's entry in "modules", counted from 1.
    const std::string tamperKey = fields::itemKey("modules", slot_ + 1, "tamper_zone");
    // The settings tab and the keypad page show the same zone.
    for (QComboBox* box : {tamper_, keypadTamper_}) {
        const QSignalBlocker b(box);
        setupComboBox(box, fieldAt(tamperKey), lang);
        box->setCurrentIndex(comboIndexOf(box, screens::tamperZone(r, slot_)));
    }
    filling_ = false;
}

void TouchPanelPage::fillTiles()
{
    filling_ = true;
    for (int i = 0; i < screens::kTouchWidgets; ++i) {
        // Widget i goes to list i / kTilesPerScreen, item i % kTilesPerScreen; with 15 tiles per
        // screen, widget 17 would be list 1, item 2.
        TouchTileList* list = lists_[static_cast<std::size_t>(i / screens::kTilesPerScreen)];
        QListWidgetItem* item = list->item(i % screens::kTilesPerScreen);
        const auto w = widgetBytes(i);
        const int type = w[0];
        item->setIcon(touchGlyphIcon(type, 30));
        const QString caption = QString::fromStdString(screens::captionOf(w.subspan(kCaptionAt, screens::kCaptionBytes)));
        // The caption is cut to the cell width, kTilePixels - 4.
        item->setText(list->fontMetrics().elidedText(caption, Qt::ElideRight, kTilePixels - 4));
        item->setToolTip(type == 0 ? QString() : caption.isEmpty() ? typeName(type) : typeName(type) + QStringLiteral(": ") + caption);
    }
    for (int s = 0; s < 2; ++s) {
        TouchTileList* list = lists_[static_cast<std::size_t>(s)];
        // Only the list holding tile_ has a current item; filling_ keeps the currentItemChanged
        // handler from selecting again.
        const bool here = tile_ >= 0 && tile_ / screens::kTilesPerScreen == s;
        if (here) {
            list->setCurrentRow(tile_ % screens::kTilesPerScreen);
        } else {
            list->clearSelection();
            list->setCurrentItem(nullptr);
        }
    }
    filling_ = false;
    updatePreview();
}

void TouchPanelPage::fillTileEditor()
{
    filling_ = true;
    const bool any = tile_ >= 0;
    typeBox_->setEnabled(any);
    caption_->setEnabled(any);
    {
        const QSignalBlocker b(caption_);
        // With no tile selected, widget 1's field sets up the box, which stays disabled.
        setupLineEdit(caption_,
                      fieldAt("touch_screens[" + std::to_string(slot_ + 1) + "].widgets[" + std::to_string(std::max(tile_, 0) + 1)
                              + "].caption"),
                      language());
        const QString t = any ? QString::fromStdString(screens::captionOf(widgetBytes(tile_).subspan(kCaptionAt, screens::kCaptionBytes)))
                              : QString();
        if (caption_->text() != t)
            caption_->setText(t);
    }
    const int type = typeOf(tile_);
    // Types past the known count leave the combo with no selection.
    setCombo(typeBox_, any ? (type < screens::kTouchTypeCount ? type : -1) : -1);
    typeName_->setText(any && type != 0 ? typeName(type) : QString());
    filling_ = false;
    fillParams();
}

void TouchPanelPage::fillParams()
{
    ParamControls& c = *pc_;
    const int type = typeOf(tile_);
    // No tile shows the empty page with its own note; every other page follows from the type.
    const TouchPage page = tile_ < 0 ? TouchPage::Empty : screens::touchPageOf(type);
    props_->setCurrentIndex(static_cast<int>(page));
    noProps_->setText(ui(tile_ < 0 ? "DM_UI_TOUCH_NO_TILE" : "DM_UI_TOUCH_NO_PROPS"));
    if (tile_ < 0)
        return;
    filling_ = true;
    const screens::TouchParams p = screens::loadTouchParams(widgetBytes(tile_), type);
    switch (page) {
    case TouchPage::Arm:
        setChecked(c.s1, p.zone1);
        setChecked(c.s2, p.zone2);
        setChecked(c.sChoice, p.zoneChoice);
        setChecked(c.needCode, p.needCode);
        break;
    case TouchPage::Disarm:
        setChecked(c.ds1, p.zone1);
        setChecked(c.ds2, p.zone2);
        setChecked(c.dsChoice, p.zoneChoice);
        break;
    case TouchPage::OutputList: showMask(c.outputList, p.mask); break;
    case TouchPage::InputConfig:
        setSpin(c.inputId, p.input);
        setChecked(c.lockInput, p.lockInput);
        break;
    case TouchPage::InputList: showMask(c.inputList, p.mask); break;
    case TouchPage::Plan:
        setChecked(c.plan[0], p.plan == 0);
        setChecked(c.plan[1], p.plan == 1);
        break;
    case TouchPage::Thermostat: setCombo(c.thermostat, p.thermostat); break;
    case TouchPage::Lock:
        setChecked(c.lockGroup, p.lockGroup);
        setChecked(c.lockConfirm, p.lockConfirm);
        setChecked(c.mainCode, p.mainCodeRequired);
        showMask(c.lockList, p.mask);
        break;
    case TouchPage::GroupOn:
        setChecked(c.groupOnCode, p.needCode);
        showMask(c.groupOnList, p.mask);
        break;
    case TouchPage::GroupOff:
        setChecked(c.groupOffCode, p.needCode);
        showMask(c.groupOffList, p.mask);
        break;
    case TouchPage::Humidity:
        showMask(c.humidityShown, static_cast<uint32_t>(p.humidityShown));
        setCombo(c.humidityTile, p.humidityOnTile);
        break;
    case TouchPage::HumidityTemperature:
        showMask(c.temperatureList, static_cast<uint32_t>(p.temperatureShown));
        showMask(c.humidityList, static_cast<uint32_t>(p.humidityShown));
        break;
    case TouchPage::Output: {
        setCombo(c.function, p.function);
        c.functionPages->setCurrentIndex(p.function);
        setSpin(c.outId, p.output);
        setChecked(c.outNeedCode, p.needCode);
        setChecked(c.showInput, p.showInput);
        setSpin(c.showInputId, p.showInputId);
        setChecked(c.shutterScreen, p.shutterScreen);
        // The shutter screen shows the list of shutters; without it the single-shutter controls
        // show.
        c.shutterList->setVisible(p.shutterScreen);
        c.single->setVisible(!p.shutterScreen);
        showMask(c.shutterList, p.shutterScreen ? p.mask : 0);
        for (int k = 0; k < 3; ++k)
            setChecked(c.target[static_cast<std::size_t>(k)], p.shutterTarget == k);
        setSpin(c.shutterId, p.shutterId);
        const auto cmd = std::ranges::find(screens::kShutterCommands, p.shutterCommand);
        // The command is selected by its position in kShutterCommands, or not at all when it is
        // not listed.
        setCombo(c.command, cmd == screens::kShutterCommands.end() ? -1
                                                                   : static_cast<int>(cmd - screens::kShutterCommands.begin()));
        setChecked(c.showMotion, p.showMotion);
        setChecked(c.shtShowInput, p.showInput);
        setSpin(c.shtId, p.showInputId);
        break;
    }
    case TouchPage::Empty: break;
    }
    c.planPick->setEnabled(true);
    filling_ = false;
}

screens::TouchParams TouchPanelPage::paramsFromControls() const
{
    const ParamControls& c = *pc_;
    const int type = typeOf(tile_);
    // Starts from the stored values, so the fields the shown page has no control for are kept.
    screens::TouchParams p = screens::loadTouchParams(widgetBytes(tile_), type);
    switch (screens::touchPageOf(type)) {
    case TouchPage::Arm:
        p.zone1 = c.s1->isChecked();
        p.zone2 = c.s2->isChecked();
        p.zoneChoice = c.sChoice->isChecked();
        p.needCode = c.needCode->isChecked();
        break;
    case TouchPage::Disarm:
        p.zone1 = c.ds1->isChecked();
        p.zone2 = c.ds2->isChecked();
        p.zoneChoice = c.dsChoice->isChecked();
        break;
    case TouchPage::OutputList: p.mask = maskOf(c.outputList); break;
    case TouchPage::InputConfig:
        p.input = c.inputId->value();
        p.lockInput = c.lockInput->isChecked();
        break;
    case TouchPage::InputList: p.mask = maskOf(c.inputList); break;
    case TouchPage::Plan: p.plan = c.plan[1]->isChecked() ? 1 : 0; break;
    case TouchPage::Thermostat:
        // With no item selected, the stored thermostat is kept.
        if (c.thermostat->currentIndex() >= 0)
            p.thermostat = c.thermostat->currentIndex();
        break;
    case TouchPage::Lock:
        p.lockGroup = c.lockGroup->isChecked();
        p.lockConfirm = c.lockConfirm->isChecked();
        p.mainCodeRequired = c.mainCode->isChecked();
        p.mask = maskOf(c.lockList);
        break;
    case TouchPage::GroupOn:
        p.needCode = c.groupOnCode->isChecked();
        p.mask = maskOf(c.groupOnList);
        break;
    case TouchPage::GroupOff:
        p.needCode = c.groupOffCode->isChecked();
        p.mask = maskOf(c.groupOffList);
        break;
    case TouchPage::Humidity:
        p.humidityShown = static_cast<int>(maskOf(c.humidityShown));
        if (c.humidityTile->currentIndex() >= 0)
            p.humidityOnTile = c.humidityTile->currentIndex();
        break;
    case TouchPage::HumidityTemperature:
        p.temperatureShown = static_cast<int>(maskOf(c.temperatureList));
        p.humidityShown = static_cast<int>(maskOf(c.humidityList));
        break;
    case TouchPage::Output: {
        const int function = std::max(c.function->currentIndex(), 0);
        // Changing the function drops the old function's values, e.g. the output number does not
        // carry over to a shutter.
        if (function != p.function) {
            // A new function starts from sane values of its own.
            p = sane(screens::TouchParams{});
            p.function = function;
            break;
        }
        if (function == 0) {
            p.output = c.outId->value();
            p.needCode = c.outNeedCode->isChecked();
            p.showInput = c.showInput->isChecked();
            p.showInputId = c.showInputId->value();
        } else {
            const bool screen = c.shutterScreen->isChecked();
            // Turning the shutter screen on or off starts from sane values in the same way.
            if (screen != p.shutterScreen) {
                p = sane(screens::TouchParams{});
                p.function = 1;
                p.shutterScreen = screen;
                break;
            }
            if (screen) {
                p.mask = maskOf(c.shutterList);
            } else {
                // The last checked target wins. With none checked, the stored target stays.
                for (int k = 0; k < 3; ++k)
                    if (c.target[static_cast<std::size_t>(k)]->isChecked())
                        p.shutterTarget = k;
                p.shutterId = c.shutterId->value();
                if (c.command->currentIndex() >= 0)
                    p.shutterCommand = screens::kShutterCommands[static_cast<std::size_t>(c.command->currentIndex())];
                p.showMotion = c.showMotion->isChecked();
                p.showInput = c.shtShowInput->isChecked();
                p.showInputId = c.shtId->value();
            }
        }
        break;
    }
    case TouchPage::Empty: break;
    }
    return p;
}

// ---------------------------------------------------------------- edits

void TouchPanelPage::storeSetting(const std::string& field, const fields::Value& value, const QString& mergeKey)
{
    // Values pushed in by a fill are not stored back.
    if (filling_)
        return;
    const fields::FieldRef f = fieldAt(key(field));
    std::optional<fields::Problem> problem;
    // The field's label names the undo step.
    edit(fieldLabelText(*f.def, language()),
         [&](WorkingRecords& r) { problem = fields::setValue(r, f, value); }, mergeKey);
    if (problem)
        ctx_.statusBar.showError(QString::fromStdString(fields::describeProblem(*problem, language())));
    // After a problem the refill shows what the record holds. Merged typing is not refilled, so
    // the text being typed stays as it is.
    if (problem || mergeKey.isEmpty())
        fillSettings();
}

void TouchPanelPage::storeMask(const std::string& field, QListWidget* list)
{
    storeSetting(field, int64_t(maskOf(list)));
}

void TouchPanelPage::storeType(int type)
{
    if (filling_ || tile_ < 0)
        return;
    const int tile = tile_;
    edit(ui("DM_UI_TOUCH_TYPE"), [&](WorkingRecords& r) {
        const auto w = screens::touchWidget(r, slot_, tile);
        // The type byte is written first, then the parameters are read again under the new type
        // and stored in their sane form, e.g. an input of 0 becomes 1.
        w[0] = static_cast<uint8_t>(type);
        screens::storeTouchParams(w, type, sane(screens::loadTouchParams(w, type)));
    });
    // The property page may change with the type, so the editor is refilled too.
    fillTiles();
    fillTileEditor();
}

void TouchPanelPage::storeCaption(const QString& text)
{
    if (filling_ || tile_ < 0)
        return;
    const int tile = tile_;
    const QByteArray utf8 = text.toUtf8();
    edit(ui("DM_UI_TOUCH_CAPTION"),
         [&](WorkingRecords& r) {
             // The text goes in as UTF-8 bytes and putCaption fits it into kCaptionBytes.
             screens::putCaption(screens::touchWidget(r, slot_, tile).subspan(kCaptionAt, screens::kCaptionBytes),
                                 std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
         },
         QStringLiteral("touch.caption.%1.%2").arg(slot_).arg(tile));
    // Only the tiles are refilled, leaving the caption box and its cursor alone.
    fillTiles();
}

void TouchPanelPage::storeParams()
{
    if (filling_ || tile_ < 0)
        return;
    const int tile = tile_;
    const int type = typeOf(tile);
    const screens::TouchParams p = paramsFromControls();
    // The type is read before the step, and the parameters are stored under it.
    edit(ui("DM_UI_TOUCH_PROPS"), [&](WorkingRecords& r) {
        screens::storeTouchParams(screens::touchWidget(r, slot_, tile), type, p);
    });
    // What was stored (one partition at least, a function's own values).
    fillParams();
    updatePreview();
}

void TouchPanelPage::selectTile(int index)
{
    // Indices outside 0 to kTouchWidgets - 1 select nothing.
    if (index < 0 || index >= screens::kTouchWidgets)
        return;
    // A new tile closes the merge, so caption typing on two tiles never joins.
    if (index != tile_)
        ctx_.editing.closeMerge();
    tile_ = index;
    fillTiles();
    fillTileEditor();
}

void TouchPanelPage::moveTile(int from, int to)
{
    // Out-of-range indices and a drop on the same tile change nothing.
    if (from < 0 || to < 0 || from >= screens::kTouchWidgets || to >= screens::kTouchWidgets || from == to)
        return;
    edit(ui("DM_UI_TOUCH_MOVE"), [&](WorkingRecords& r) {
        const auto a = screens::touchWidget(r, slot_, from);
        const auto b = screens::touchWidget(r, slot_, to);
        // All bytes of the two widgets are exchanged, type, caption and parameters alike.
        std::swap_ranges(a.begin(), a.end(), b.begin());
    });
    // The selection follows the dragged tile to its new place.
    tile_ = to;
    fillTiles();
    fillTileEditor();
}

void TouchPanelPage::clearTile()
{
    if (tile_ < 0)
        return;
    const int tile = tile_;
    edit(ui("DM_UI_TOUCH_CLEAR"), [&](WorkingRecords& r) {
        const auto w = screens::touchWidget(r, slot_, tile);
        // Only the type and the caption are cleared; the other bytes stay as they were.
        w[0] = 0;
        std::fill_n(w.begin() + kCaptionAt, screens::kCaptionBytes, uint8_t{0});
    });
    fillTiles();
    fillTileEditor();
}

bool TouchPanelPage::eventFilter(QObject* watched, QEvent* event)
{
    // Delete on either tile list clears the selected tile and is consumed there.
    if (event->type() == QEvent::KeyPress && qobject_cast<TouchTileList*>(watched)
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        clearTile();
        return true;
    }
    return Page::eventFilter(watched, event);
}

// ---------------------------------------------------------------- buttons

void TouchPanelPage::sendScreens()
{
    // Without a link, an error is shown and nothing is sent.
    if (!ctx_.session.isConnected()) {
        ctx_.statusBar.showError(ui("DM_UI_TOUCH_NOT_CONNECTED"));
        return;
    }
    // The places follow the tiles (a file may have others).
    edit(ui("DM_UI_TOUCH_SEND"), [](WorkingRecords&) {});
    Request request = makeScreens(true, slot_);
    const auto block = screens::touchBlock(ctx_.editing.records(), slot_);
    // The request carries a copy of the slot's whole block as the records hold it after the step
    // above.
    request.data.assign(block.begin(), block.end());
    ctx_.session.post(std::move(request), false);
}

void TouchPanelPage::readScreens()
{
    if (!ctx_.session.isConnected()) {
        ctx_.statusBar.showError(ui("DM_UI_TOUCH_NOT_CONNECTED"));
        return;
    }
    // A reply with code rq::ReadScreens for the slot is taken in by the dataArrived connection in
    // the constructor.
    ctx_.session.post(makeScreens(false, slot_), false);
}

void TouchPanelPage::restoreDefaults()
{
    // The defaults are written as one step, then tiles and editor are shown again.
    edit(ui("DM_UI_TOUCH_DEFAULT"), [this](WorkingRecords& r) { screens::defaultTouchScreens(r, slot_); });
    fillTiles();
    fillTileEditor();
}

void TouchPanelPage::copySettings()
{
    if (keypadShown())
        return;
    // The clipboard is held by the page and outlives a slot change, so one slot can be copied onto
    // another.
    clipboard_ = screens::copyTouchPanel(ctx_.editing.records(), slot_);
    updateButtons();
}

void TouchPanelPage::pasteSettings()
{
    if (!clipboard_ || keypadShown())
        return;
    // Everything is refilled after the paste, as it may change settings and screens alike.
    edit(ui("DM_UI_TOUCH_PASTE"), [this](WorkingRecords& r) { screens::pasteTouchPanel(r, slot_, *clipboard_); });
    showConfiguration(ctx_.config);
}

void TouchPanelPage::restartPanels()
{
    // Posted only while connected.
    if (ctx_.session.isConnected())
        ctx_.session.post(makeTouchBus(1), false);
}

void TouchPanelPage::showAddressSelection()
{
    if (!ctx_.session.isConnected())
        return;
    QMessageBox::information(this, ui("DM_UI_TOUCH_ADDRESS"), ui("DM_UI_TOUCH_ADDRESS_HINT"));
    // The link may have gone while the note was up.
    if (ctx_.session.isConnected())
        ctx_.session.post(makeTouchBus(2), false);
}

void TouchPanelPage::sessionChanged(bool connected)
{
    // On disconnect the status and the detected module kinds are forgotten, so the slot texts and
    // status rows show no stale values.
    connected_ = connected;
    if (!connected) {
        haveStatus_ = false;
        detected_.clear();
        fillSlotChooser();
        fillStatus();
    }
    updateButtons();
}

void TouchPanelPage::updateButtons()
{
    // The buttons that need the link follow connected_.
    for (QPushButton* b : {send_, read_, restart_, address_})
        b->setEnabled(connected_);
    paste_->setEnabled(clipboard_.has_value() && !keypadShown());
}

// ---------------------------------------------------------------- status

void TouchPanelPage::showStatus(const dm::PanelStatus& status)
{
    panelStates_ = status.touchPanels;
    // The slot chooser is refilled only when the reported module kinds change, as only they change
    // its texts and keypad detection.
    const bool kindsChanged = !std::ranges::equal(detected_, status.modules);
    detected_.assign(status.modules.begin(), status.modules.end());
    haveStatus_ = true;
    if (kindsChanged)
        fillSlotChooser();
    fillStatus();
}

void TouchPanelPage::fillStatus()
{
    // Status of the slot shown, taken from the last report.
    const screens::TouchPanelStatus s = screens::touchPanelStatus(panelStates_, slot_);
    const bool known = haveStatus_;
    const QString none = QStringLiteral("–");
    auto loop = [](int ohms) {
        switch (screens::loopState(ohms)) {
        case screens::LoopState::Open: return ui("IDS_362");
        case screens::LoopState::Short: return ui("IDS_363");
        case screens::LoopState::Value: break;
        }
        // A measured loop shows kilo-ohms with one decimal, e.g. 4700 → "4.7".
        return QString::number(ohms / 1000.0, 'f', 1);
    };
    // "–" means no status yet. Without a link to the slot, only the link row has a value.
    const QString link = !known ? none : s.connected ? ui("IDS_185") : ui("IDS_186");
    const bool values = known && s.connected;
    // Tenths to one decimal, e.g. 23 → "2.3". The supply below is centivolts, e.g. 1380 → "13.8".
    const QString version = values ? QString::number(s.softwareTenths / 10.0, 'f', 1) : none;
    const QString tamper = values ? ui(s.tamperOpen ? "IDS_378" : "IDS_367") : none;
    // An invalid colour leaves the tamper cells without a background.
    const QColor tamperColour = !values ? QColor() : s.tamperOpen ? QColor(0xff, 0xa5, 0x00) : QColor(0x7c, 0xd6, 0x7c);
    const QStringList rows = {link,
                              version,
                              values ? loop(s.loopOhms[0]) : none,
                              values ? loop(s.loopOhms[1]) : none,
                              values ? QString::number(s.supplyCentivolts / 100.0, 'f', 1) : none,
                              tamper};
    for (int r = 0; r < 6; ++r)
        status_->item(r, 1)->setText(rows[r]);
    // The keypad grid shows link, version and tamper.
    keypadStatus_->item(0, 1)->setText(rows[0]);
    keypadStatus_->item(1, 1)->setText(rows[1]);
    keypadStatus_->item(2, 1)->setText(rows[5]);
    for (QTableWidgetItem* item : {status_->item(5, 1), keypadStatus_->item(2, 1)})
        item->setBackground(tamperColour.isValid() ? QBrush(tamperColour) : QBrush());
}

// ---------------------------------------------------------------- preview

QPixmap TouchPanelPage::planPicture(int plan) const
{
    // The picture's path is kept in the application settings per plan, "TouchPreview/Plan1" or
    // "Plan2".
    const QString path = ctx_.settings.raw().value(QStringLiteral("TouchPreview/Plan%1").arg(plan + 1)).toString();
    if (path.isEmpty())
        return {};
    QPixmap pm(path);
    // A path that no longer loads gives no picture. A loaded one is stretched to the panel's size,
    // ignoring its aspect.
    return pm.isNull() ? QPixmap() : pm.scaled(screens::kPanelWidth, screens::kPanelHeight, Qt::IgnoreAspectRatio,
                                               Qt::SmoothTransformation);
}

void TouchPanelPage::pickPlanPicture()
{
    // The plan radio checked now decides which plan the picture belongs to.
    const int plan = pc_->plan[1]->isChecked() ? 1 : 0;
    const QString key = QStringLiteral("TouchPreview/Plan%1").arg(plan + 1);
    const QString was = ctx_.settings.raw().value(key).toString();
    // The dialog opens in the folder of the picture chosen before.
    const QString path = QFileDialog::getOpenFileName(this, ui("DM_UI_TOUCH_PLAN_PICK"), QFileInfo(was).absolutePath(),
                                                      QStringLiteral("*.png *.bmp *.jpg *.jpeg"));
    if (path.isEmpty())
        return;
    // A file that does not load as a picture is refused with an error and its path is not kept.
    if (QPixmap(path).isNull()) {
        ctx_.statusBar.showError(ui("DM_UI_TOUCH_PLAN_BAD").arg(QFileInfo(path).fileName()));
        return;
    }
    ctx_.settings.raw().setValue(key, path);
    updatePreview();
}

void TouchPanelPage::updatePreview()
{
    // With no tile selected, screen 0 is shown.
    const int screen = tile_ >= 0 ? tile_ / screens::kTilesPerScreen : 0;
    preview_->screen = screen;
    preview_->selected = tile_ >= 0 ? tile_ % screens::kTilesPerScreen : -1;
    for (int k = 0; k < screens::kTilesPerScreen; ++k) {
        const auto w = widgetBytes(screen * screens::kTilesPerScreen + k);
        auto& t = preview_->tiles[static_cast<std::size_t>(k)];
        // Types past the known count are drawn as empty tiles.
        t.type = w[0] < screens::kTouchTypeCount ? w[0] : 0;
        t.caption = QString::fromStdString(screens::captionOf(w.subspan(kCaptionAt, screens::kCaptionBytes)));
    }
    // An inputs-plan tile shows its plan behind, when a picture is given.
    const int type = typeOf(tile_);
    // Only a tile whose type uses the plan page gets a picture, that of its own stored plan.
    preview_->background = tile_ >= 0 && screens::touchPageOf(type) == TouchPage::Plan
                               ? planPicture(screens::loadTouchParams(widgetBytes(tile_), type).plan)
                               : QPixmap();
    preview_->update();
}

} // namespace dm::app
