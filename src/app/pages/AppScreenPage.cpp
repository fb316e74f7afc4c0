/*
 * Edits the app screen section of the configuration: a phone-like grid of widget tiles split over
 * two pages, and a panel for the selected widget's type, caption and type-specific parameters.
 * AppTileList is an icon-mode list that runs its own drag, with MIME data naming the source list
 * and row, so it only takes drags from itself; a drop emits tileMoved and Delete emits
 * emptyRequested, and the list never reorders its items. The page keeps the selected widget index
 * in current_ and, after every change, redraws tiles and panel from the working records. Each edit
 * goes through editing_.apply as one labelled step, and filling_ is set while controls are
 * refilled so that their change signals write nothing back.
 */
#include "app/pages/AppScreenPage.h"

#include "app/pages/ConfigLabels.h"
#include "app/shell/ConfigEditing.h"
#include "app/widgets/FieldWidgets.h"
#include "app/widgets/ScreenIcons.h"
#include "app/widgets/Scrolled.h"

#include "core/config/FieldTablesScreens.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>

namespace dm::app {

namespace {

using screens::AppPage;
using screens::AppParams;

constexpr int kOutputs = kLiveOutputs; // 24
constexpr int kInputs = kLiveInputs;   // 32
// Rows in the shutter check list, one per bit of the 16-bit AppParams::shutters member.
constexpr int kShutters = 16;
constexpr int kShutterGroups = 3;      // of a group target only the low 3 bits count
// Tile icon size in pixels; the drag pixmap and its hot spot are taken from the same icon size.
constexpr int kTileIcon = 40;

// Uses the string's explicit size, so the conversion does not depend on a terminating zero.
QString qs(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Types outside the field table get the unknown-type text with the number filled in, so a stored
// byte no table knows still gets a readable name.
QString typeName(int type)
{
    const auto types = fields::appWidgetTypes();
    if (type < 0 || type >= static_cast<int>(types.size()))
        return ui("DM_UI_APPSCR_UNKNOWN_TYPE").arg(type);
    return ui(types[static_cast<std::size_t>(type)].labelKey).trimmed();
}

// Field keys count widgets from 1: index 0 with "caption" gives "screen.widgets[1].caption". The
// key is used both to set up the caption editor and as the typing merge key.
std::string widgetKey(int index, const char* field)
{
    return "screen.widgets[" + std::to_string(index + 1) + "]." + field;
}

// Mask of the low n bits; n of 32 or more is handled apart, since shifting 1u by 32 is undefined.
// For example, n of 6 gives 0x3F and n of 16 gives 0xFFFF.
uint32_t lowBits(int n) { return n >= 32 ? 0xFFFFFFFFu : ((1u << n) - 1u); }

} // namespace

// ---------------------------------------------------------------- tile list

AppTileList::AppTileList(QWidget* parent)
    : QListWidget(parent)
{
    setViewMode(QListView::IconMode);
    // Static: the list never moves items itself; a drop moves the widget in the section.
    setMovement(QListView::Static);
    setDragEnabled(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setWordWrap(true);
    setTextElideMode(Qt::ElideRight);
    setIconSize(QSize(kTileIcon, kTileIcon));
    setGridSize(QSize(screens::kAppTilePitch, screens::kAppTilePitch));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Both frame sides plus four spare pixels, so exactly one page of kAppColumns by
    // kAppRowsPerPage grid cells fits with the scroll bars off; showTiles hides the other page's
    // items.
    const int frame = 2 * frameWidth() + 4;
    setFixedSize(screens::kAppColumns * screens::kAppTilePitch + frame,
                 screens::kAppRowsPerPage * screens::kAppTilePitch + frame);
}

// Private format checked by draggedRow; drags carrying other data are refused.
QString AppTileList::mimeType() { return QStringLiteral("application/x-dravalon-app-tile"); }

QMimeData* AppTileList::tileMime(int row) const
{
    auto* mime = new QMimeData;
    // The payload is "list address:row". The address ties the drag to this list instance, so a
    // drag from another list or program is never read as a move here.
    mime->setData(mimeType(), QByteArray::number(reinterpret_cast<quintptr>(this)) + ':' + QByteArray::number(row));
    return mime;
}

// Returns the dragged row, or -1 when the format is missing, the drag came from another list, the
// row is not a number or it lies outside 0..count()-1.
int AppTileList::draggedRow(const QMimeData* mime) const
{
    if (!mime || !mime->hasFormat(mimeType()))
        return -1;
    const QList<QByteArray> parts = mime->data(mimeType()).split(':');
    if (parts.size() != 2 || parts[0].toULongLong() != reinterpret_cast<quintptr>(this))
        return -1;
    bool ok = false;
    const int row = parts[1].toInt(&ok);
    return ok && row >= 0 && row < count() ? row : -1;
}

// Replaces the default drag so the payload is tileMime rather than the item's own data; the
// offered actions are ignored and only a move is started, from the current item.
void AppTileList::startDrag(Qt::DropActions)
{
    QListWidgetItem* item = currentItem();
    if (!item)
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(tileMime(row(item)));
    drag->setPixmap(item->icon().pixmap(iconSize()));
    drag->setHotSpot(QPoint(iconSize().width() / 2, iconSize().height() / 2));
    // The list itself moves nothing, since movement is static; the drop handler only reports the
    // move through tileMoved and the page rewrites the records.
    drag->exec(Qt::MoveAction);
}

void AppTileList::dragEnterEvent(QDragEnterEvent* e)
{
    if (draggedRow(e->mimeData()) >= 0)
        e->acceptProposedAction();
    else
        e->ignore();
}

void AppTileList::dragMoveEvent(QDragMoveEvent* e)
{
    // Accepted only over an item, so the drop indicator shows on tiles and never on empty grid
    // space.
    if (draggedRow(e->mimeData()) >= 0 && itemAt(e->position().toPoint()))
        e->acceptProposedAction();
    else
        e->ignore();
}

void AppTileList::dropEvent(QDropEvent* e)
{
    const int from = draggedRow(e->mimeData());
    QListWidgetItem* target = itemAt(e->position().toPoint());
    if (from < 0 || !target) {
        e->ignore();
        return;
    }
    e->acceptProposedAction();
    // Rows equal widget indexes because items are created in widget order and never reordered. A
    // tile dragged over the other page's tab lands on that page's item, so the target can lie on
    // either page.
    const int to = row(target);
    if (to != from)
        emit tileMoved(from, to);
}

void AppTileList::keyPressEvent(QKeyEvent* e)
{
    // Only an unmodified Delete empties the tile; every other key, modified Delete included, keeps
    // the default list handling.
    if (e->key() == Qt::Key_Delete && e->modifiers() == Qt::NoModifier) {
        emit emptyRequested();
        return;
    }
    QListWidget::keyPressEvent(e);
}

// ---------------------------------------------------------------- page

AppScreenPage::AppScreenPage(PageContext& ctx, QWidget* parent)
    : Page(parent)
    , ctx_(ctx)
    , editing_(ctx.editing)
{
    setObjectName(QStringLiteral("appscreenpage"));

    // The program starts with the default layout; a configuration read or
    // opened replaces it.
    {
        // The section is written through the configuration's records directly, not through
        // editing_.apply, so no edit step is recorded for the defaults.
        auto section = ctx_.config.records()[Sec::SCREEN];
        if (std::all_of(section.begin(), section.end(), [](uint8_t b) { return b == 0; }))
            screens::defaultAppScreen(section);
    }

    // The phone: the two pages of tiles.
    pages_ = new QTabBar;
    pages_->setObjectName(QStringLiteral("tilepages"));
    // Two pages of tiles; their titles are set in retranslate, and showTilePage clamps any page
    // index to these two.
    pages_->addTab(QString());
    pages_->addTab(QString());
    pages_->setExpanding(true);
    pages_->setDrawBase(false);
    pages_->setChangeCurrentOnDrag(true); // a tile dragged over a page's tab goes to that page
    pages_->setAcceptDrops(true);
    tiles_ = new AppTileList;
    tiles_->setObjectName(QStringLiteral("ekrany"));
    // One item per widget, so list row, UserRole data and widget index all agree.
    for (int i = 0; i < screens::kAppWidgets; ++i) {
        auto* item = new QListWidgetItem(tiles_);
        item->setData(Qt::UserRole, i);
        item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
        // The whole grid cell, so the caption gets the tile's width, not the icon's.
        item->setSizeHint(QSize(screens::kAppTilePitch - 4, screens::kAppTilePitch - 4));
    }
    auto* phone = new QFrame;
    phone->setObjectName(QStringLiteral("appphone"));
    // The style sheet selects by the object names set above; renaming them drops the styling.
    phone->setStyleSheet(QStringLiteral(
        "QFrame#appphone { background: #1c1f24; border: 2px solid #0d0f12; border-radius: 22px; }"
        "QListWidget#ekrany { background: #262a31; color: #f1f3f5; border: none; }"
        "QListWidget#ekrany::item:selected { background: #3d6fb4; color: white; border-radius: 6px; }"
        "QTabBar#tilepages::tab { background: #262a31; color: #c5cad1; padding: 3px 10px; border: none; }"
        "QTabBar#tilepages::tab:selected { color: white; border-bottom: 2px solid #5b9bf0; }"));
    auto* pv = new QVBoxLayout(phone);
    pv->setContentsMargins(8, 22, 8, 26);
    pv->setSpacing(4);
    pv->addWidget(pages_);
    pv->addWidget(tiles_, 0, Qt::AlignHCenter);

    mayEdit_ = new QCheckBox;
    mayEdit_->setObjectName(QStringLiteral("apk_can_editcheck"));
    defaults_ = new QPushButton;
    defaults_->setObjectName(QStringLiteral("defaultscreens"));

    auto* left = new QVBoxLayout;
    left->addWidget(phone, 0, Qt::AlignHCenter);
    left->addStretch(1);

    // The selected widget.
    widgetBox_ = new QGroupBox;
    type_ = new QComboBox;
    type_->setObjectName(QStringLiteral("widget_type"));
    type_->setIconSize(QSize(20, 20));
    type_->setMaxVisibleItems(16);
    type_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    type_->setMinimumContentsLength(14);
    for (int t = 0; t < screens::kAppTypeCount; ++t)
        type_->addItem(appWidgetIcon(t), QString(), t);
    typeLabel_ = new QLabel;
    typeLabel_->setObjectName(QStringLiteral("widgetlabel"));
    QFont bold = typeLabel_->font();
    bold.setBold(true);
    typeLabel_->setFont(bold);
    caption_ = new QLineEdit;
    caption_->setObjectName(QStringLiteral("widget_text"));
    typeCaption_ = new QLabel;
    captionCaption_ = new QLabel;
    typeCaption_->setBuddy(type_);
    captionCaption_->setBuddy(caption_);
    auto* wf = new QFormLayout(widgetBox_);
    wf->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    wf->addRow(QString(), typeLabel_);
    wf->addRow(typeCaption_, type_);
    wf->addRow(captionCaption_, caption_);

    propsBox_ = new QGroupBox;
    props_ = new QStackedWidget;
    props_->setObjectName(QStringLiteral("widget_prop_tabs"));
    auto* pl = new QVBoxLayout(propsBox_);
    pl->addWidget(props_);
    buildPropertyPages();

    auto* right = new QVBoxLayout;
    right->addWidget(widgetBox_);
    right->addWidget(propsBox_, 1);

    // The whole screen's settings under both columns: their texts are long.
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(mayEdit_);
    bottom->addStretch(1);
    bottom->addWidget(defaults_);

    auto* content = new QWidget;
    auto* v = new QVBoxLayout(content);
    auto* h = new QHBoxLayout;
    h->addLayout(left);
    h->addLayout(right, 1);
    v->addLayout(h, 1);
    v->addLayout(bottom);
    setScrolledContent(this, content);

    // showTiles sets the row while filling_ is set, so only a user's selection reaches selectTile;
    // -1 comes when the list has no current row.
    connect(tiles_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!filling_ && row >= 0)
            selectTile(row);
    });
    connect(tiles_, &AppTileList::tileMoved, this, &AppScreenPage::moveTile);
    connect(tiles_, &AppTileList::emptyRequested, this, &AppScreenPage::emptyTile);
    // The tab changes on a click or when a drag hovers over it; changes made by showTiles are
    // ignored.
    connect(pages_, &QTabBar::currentChanged, this, [this](int page) {
        if (!filling_)
            showTilePage(page);
    });
    connect(type_, &QComboBox::activated, this, [this](int i) { setType(type_->itemData(i).toInt()); });
    // textEdited fires only on user typing; each keystroke is applied but merged under the
    // caption's key, and editingFinished closes the merge so later typing starts a new step.
    connect(caption_, &QLineEdit::textEdited, this, &AppScreenPage::setCaption);
    connect(caption_, &QLineEdit::editingFinished, this, [this] { editing_.closeMerge(); });
    // toggled also fires on programmatic changes, hence the filling_ test here and the signal
    // blocker in showConfiguration.
    connect(mayEdit_, &QCheckBox::toggled, this, [this](bool on) {
        if (!filling_)
            editing_.apply(mayEdit_->text(), [on](WorkingRecords& r) { screens::setAppMayEditScreen(r, on); }, this);
    });
    connect(defaults_, &QPushButton::clicked, this, &AppScreenPage::restoreDefaults);

    // buildPropertyPages must have run first: retranslate runs texts_ and, through showWidget,
    // fillers_.
    retranslate();
    showConfiguration(ctx_.config);
}

// Each control is bound to one member of the parameters: the filler shows
// it, a change stores it as one step.
void AppScreenPage::buildPropertyPages()
{
    // Registers the page under its AppPage value both in propPages_ and in the stack, which
    // propertyPage relies on to pick the page for a type.
    auto page = [this](AppPage p) {
        auto* w = new QWidget;
        propPages_[static_cast<std::size_t>(p)] = w;
        props_->addWidget(w);
        return w;
    };
    // Lists take the room there is, up to a readable width.
    auto form = [](QWidget* w) {
        auto* f = new QFormLayout(w);
        f->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        return f;
    };
    // Records a closure that sets the text again on each language switch; only buttons, labels and
    // group boxes take a text here, and other widgets are left alone.
    auto text = [this](QWidget* w, const char* key) {
        texts_.push_back([w, key] {
            if (auto* b = qobject_cast<QAbstractButton*>(w))
                b->setText(ui(key));
            else if (auto* l = qobject_cast<QLabel*>(w))
                l->setText(ui(key));
            else if (auto* g = qobject_cast<QGroupBox*>(w))
                g->setTitle(ui(key));
        });
    };
    // A checkbox bound to a bool member through a member pointer. The filler's setChecked emits
    // toggled, which the filling_ test keeps from being stored back; the checkbox text labels the
    // step.
    auto check = [this, text](const char* name, const char* key, bool AppParams::*m) {
        auto* c = new QCheckBox;
        c->setObjectName(QLatin1String(name));
        text(c, key);
        fillers_.push_back([c, m](const AppParams& p) { c->setChecked(p.*m); });
        connect(c, &QCheckBox::toggled, this, [this, c, m](bool on) {
            if (!filling_)
                editParams(c->text(), [m, on](AppParams& p) { p.*m = on; });
        });
        return c;
    };
    // A list of choices; `items` gives the item texts (again on a language switch).
    auto combo = [this](const char* name, int count, std::function<QString(int)> item, int first, int AppParams::*m) {
        auto* c = new QComboBox;
        c->setObjectName(QLatin1String(name));
        // Long names are cut in the box, not the page widened: the list shows them whole.
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(6);
        c->setMaximumWidth(360);
        // Item i carries first plus i, so the stored value is that number: with first 1 the third
        // item stores 3. A stored value no item has leaves the box empty.
        for (int i = 0; i < count; ++i)
            c->addItem(QString(), first + i);
        texts_.push_back([c, item, count] {
            for (int i = 0; i < count; ++i)
                c->setItemText(i, item(i));
        });
        fillers_.push_back([c, m](const AppParams& p) { c->setCurrentIndex(c->findData(p.*m)); });
        connect(c, &QComboBox::activated, this, [this, c, m](int i) {
            const int v = c->itemData(i).toInt();
            // The step label is the accessible name set by row or listRow, so a combo placed
            // without those gets an empty label.
            editParams(c->accessibleName(), [m, v](AppParams& p) { p.*m = v; });
        });
        return c;
    };
    // Checkable items for the low `count` bits of a mask; the bits above stay as stored.
    auto checkList = [this](const char* name, int count, std::function<QString(int)> item,
                            std::function<uint32_t(const AppParams&)> get, std::function<void(AppParams&, uint32_t)> set) {
        auto* l = new QListWidget;
        l->setObjectName(QLatin1String(name));
        l->setMinimumHeight(120);
        for (int i = 0; i < count; ++i) {
            auto* it = new QListWidgetItem(l);
            it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            it->setCheckState(Qt::Unchecked);
        }
        texts_.push_back([l, item, count] {
            for (int i = 0; i < count; ++i)
                l->item(i)->setText(item(i));
        });
        fillers_.push_back([l, get, count](const AppParams& p) {
            const uint32_t mask = get(p);
            for (int i = 0; i < count; ++i)
                l->item(i)->setCheckState(mask & (1u << i) ? Qt::Checked : Qt::Unchecked);
        });
        // itemChanged also fires on setCheckState in the filler, which the filling_ test skips.
        connect(l, &QListWidget::itemChanged, this, [this, l, get, set, count](QListWidgetItem*) {
            if (filling_)
                return;
            // Worked case with count 6 and stored mask 0xC5: checking only items 0 and 1 gives
            // bits 0x03, and the stored mask becomes (0xC5 & ~0x3F) | 0x03 = 0xC3, keeping bits 6
            // and 7.
            uint32_t bits = 0;
            for (int i = 0; i < count; ++i)
                if (l->item(i)->checkState() == Qt::Checked)
                    bits |= 1u << i;
            editParams(l->accessibleName(), [get, set, bits, count](AppParams& p) {
                set(p, (get(p) & ~lowBits(count)) | bits);
            });
        });
        return l;
    };
    // A buddy label plus the same text as the control's accessible name, which combo and checkList
    // use as the edit step label.
    auto row = [this, text](QFormLayout* f, const char* key, QWidget* w) {
        auto* label = new QLabel;
        label->setBuddy(w);
        text(label, key);
        texts_.push_back([w, key] { w->setAccessibleName(ui(key)); });
        f->addRow(label, w);
    };
    auto listRow = [this, text](QVBoxLayout* v, const char* key, QWidget* w) {
        auto* label = new QLabel;
        label->setBuddy(w);
        text(label, key);
        texts_.push_back([w, key] { w->setAccessibleName(ui(key)); });
        v->addWidget(label);
        v->addWidget(w, 1);
    };
    // Item texts numbered from 1 by filling the key's first placeholder.
    const auto numbered = [](const char* key) {
        return [key](int i) { return ui(key).arg(i + 1); };
    };
    // The keys are copied into the closure; the count given to a combo or list with these names
    // must not exceed the number of keys.
    const auto names = [](std::initializer_list<const char*> keys) {
        std::vector<const char*> k(keys);
        return [k](int i) { return ui(k[static_cast<std::size_t>(i)]); };
    };
    // Outputs and inputs carry their names from the configuration.
    const auto outputName = [this](int i) {
        const std::string n = recordName(ctx_.config.records()[Sec::OUT], kOutputRecordSize, i, kOutputNameSize);
        return n.empty() ? QString::number(i + 1) : QStringLiteral("%1. %2").arg(i + 1).arg(qs(n));
    };
    const auto inputName = [this](int i) {
        const std::string n = recordName(ctx_.config.records()[Sec::INPUT], kInputRecordSize, i, kInputNameSize);
        return n.empty() ? QString::number(i + 1) : QStringLiteral("%1. %2").arg(i + 1).arg(qs(n));
    };
    const auto temperatureSensors = names({"DM_UI_APPSCR_T_WIRED1", "DM_UI_APPSCR_T_WIRED2", "DM_UI_APPSCR_T_RADIO1",
                                           "DM_UI_APPSCR_T_RADIO2", "DM_UI_APPSCR_T_RADIO3", "DM_UI_APPSCR_T_RADIO4"});
    // Getter and setter over the whole 32-bit mask, for lists of outputs, inputs and sensors.
    const auto mask32 = [](const AppParams& p) { return p.mask; };
    const auto setMask32 = [](AppParams& p, uint32_t v) { p.mask = v; };

    {
        auto* w = page(AppPage::Empty);
        auto* v = new QVBoxLayout(w);
        auto* l = new QLabel;
        l->setObjectName(QStringLiteral("pusta"));
        l->setWordWrap(true);
        text(l, "DM_UI_APPSCR_NO_PARAMS");
        v->addWidget(l);
        v->addStretch(1);
    }
    {
        auto* w = page(AppPage::Arm);
        auto* v = new QVBoxLayout(w);
        v->addWidget(check("s1_check", "DM_UI_ZONE_1", &AppParams::zone1));
        v->addWidget(check("s2_check", "DM_UI_ZONE_2", &AppParams::zone2));
        v->addWidget(check("s_choice", "DM_UI_APPSCR_ZONE_CHOICE", &AppParams::zoneChoice));
        v->addWidget(check("need_code_check", "DM_UI_APPSCR_NEED_CODE", &AppParams::needCode));
        v->addStretch(1);
    }
    {
        auto* v = new QVBoxLayout(page(AppPage::OutputList));
        listRow(v, "DM_UI_APPSCR_OUTPUTS_SHOWN", checkList("showoutlist", kOutputs, outputName, mask32, setMask32));
    }
    {
        auto* f = form(page(AppPage::InputConfig));
        // Input numbers are stored from 1; the lock option sits under the combo in the same form.
        row(f, "IDS_152", combo("inputid", kInputs, inputName, 1, &AppParams::input));
        f->addRow(check("lock_input", "DM_UI_APPSCR_LOCK_INPUT", &AppParams::lockInput));
    }
    {
        auto* f = form(page(AppPage::Temperature));
        // Sensor choices are stored from 0, in the order of the names above.
        row(f, "DM_UI_APPSCR_T_SENSOR", combo("tempsensorid", 6, temperatureSensors, 0, &AppParams::sensor));
    }
    {
        auto* v = new QVBoxLayout(page(AppPage::InputList));
        listRow(v, "DM_UI_APPSCR_INPUTS_SHOWN", checkList("inputchecklist", kInputs, inputName, mask32, setMask32));
    }
    {
        auto* f = form(page(AppPage::Thermostat));
        row(f, "DM_UI_APPSCR_THERMOSTAT",
            combo("termostatmode", 7,
                  names({"DM_UI_APPSCR_TH_ROOM", "DM_UI_APPSCR_TH_1A", "DM_UI_APPSCR_TH_1B", "DM_UI_APPSCR_TH_1AB",
                         "DM_UI_APPSCR_TH_2A", "DM_UI_APPSCR_TH_2B", "DM_UI_APPSCR_TH_2AB"}),
                  0, &AppParams::thermostat));
    }
    {
        auto* v = new QVBoxLayout(page(AppPage::Analog));
        auto* l = new QLabel;
        l->setObjectName(QStringLiteral("analoginfo"));
        l->setWordWrap(true);
        text(l, "DM_UI_APPSCR_ANALOG");
        v->addWidget(l);
        v->addStretch(1);
    }
    {
        auto* v = new QVBoxLayout(page(AppPage::GroupOn));
        v->addWidget(check("steering_need_code_ongroup", "DM_UI_APPSCR_NEED_CODE", &AppParams::needCode));
        listRow(v, "DM_UI_APPSCR_OUTPUTS_ON", checkList("grouponcheckist", kOutputs, outputName, mask32, setMask32));
    }
    {
        auto* v = new QVBoxLayout(page(AppPage::GroupOff));
        v->addWidget(check("steering_need_code_offgroup", "DM_UI_APPSCR_NEED_CODE", &AppParams::needCode));
        listRow(v, "DM_UI_APPSCR_OUTPUTS_OFF", checkList("unsetoutschecklist", kOutputs, outputName, mask32, setMask32));
    }
    {
        auto* v = new QVBoxLayout(page(AppPage::HumidityTemperature));
        listRow(v, "DM_UI_APPSCR_T_SHOWN", checkList("tempchecklist", 6, temperatureSensors, mask32, setMask32));
    }
    {
        auto* f = form(page(AppPage::Humidity));
        // Humidity sensor and humidity setting both store into the sensor member, each with its
        // own names.
        row(f, "DM_UI_APPSCR_H_SENSOR", combo("humiditygroup", 6, temperatureSensors, 0, &AppParams::sensor));
    }
    {
        auto* f = form(page(AppPage::HumiditySetting));
        row(f, "DM_UI_APPSCR_H_SETTING",
            combo("humgroup", 6,
                  names({"DM_UI_APPSCR_HUM_1A", "DM_UI_APPSCR_HUM_1B", "DM_UI_APPSCR_HUM_1AB", "DM_UI_APPSCR_HUM_2A",
                         "DM_UI_APPSCR_HUM_2B", "DM_UI_APPSCR_HUM_2AB"}),
                  0, &AppParams::sensor));
    }
    {
        auto* w = page(AppPage::Output);
        auto* v = new QVBoxLayout(w);
        auto* ff = new QFormLayout;
        ff->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        v->addLayout(ff);
        // Function 0 is a plain output and 1 a shutter; the last filler of this page shows only
        // the matching group.
        row(ff, "DM_UI_APPSCR_FUNCTION",
            combo("outfunctionapk", 2, names({"DM_UI_APPSCR_FN_OUTPUT", "DM_UI_APPSCR_FN_SHUTTER"}), 0,
                  &AppParams::function));

        auto* out = new QGroupBox;
        out->setObjectName(QStringLiteral("outgroupapk"));
        text(out, "DM_UI_APPSCR_FN_OUTPUT");
        auto* of = form(out);
        of->setContentsMargins(6, 6, 6, 6);
        row(of, "IDS_149", combo("outid", kOutputs, outputName, 1, &AppParams::output));
        of->addRow(check("steering_need_code", "DM_UI_APPSCR_NEED_CODE", &AppParams::needCode));
        of->addRow(check("showinput", "DM_UI_APPSCR_SHOW_INPUT", &AppParams::showInput));
        QComboBox* shownInput = combo("showinput_id", kInputs, inputName, 1, &AppParams::showInputId);
        row(of, "IDS_152", shownInput);
        // Fillers run in registration order; this one enables the shown-input choice only while
        // showInput is set.
        fillers_.push_back([shownInput](const AppParams& p) { shownInput->setEnabled(p.showInput); });
        v->addWidget(out);

        auto* sh = new QGroupBox;
        sh->setObjectName(QStringLiteral("shuttersterapk"));
        text(sh, "DM_UI_APPSCR_FN_SHUTTER");
        auto* sv = new QVBoxLayout(sh);
        sv->setContentsMargins(6, 6, 6, 6);
        auto* sf = new QFormLayout;
        sf->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        sv->addLayout(sf);
        sf->addRow(check("showshutterscreen", "DM_UI_APPSCR_SHUTTER_SCREEN", &AppParams::shutterScreen));
        row(sf, "DM_UI_APPSCR_TARGET",
            combo("shutterfuntionradioapk", 3,
                  names({"DM_UI_APPSCR_TARGET_SHUTTER", "DM_UI_APPSCR_TARGET_GROUP", "DM_UI_APPSCR_TARGET_ALL"}), 0,
                  &AppParams::shutterTarget));
        row(sf, "DM_UI_APPSCR_COMMAND",
            combo("shutteractionapk", 3, names({"DM_UI_SHUT_RAISING", "DM_UI_SHUT_LOWERING", "DM_UI_APPSCR_STOP"}), 0,
                  &AppParams::shutterAction));
        sf->addRow(check("showmotion", "DM_UI_APPSCR_SHOW_MOTION", &AppParams::showMotion));
        // The setter narrows to 16 bits; with a count of 16 the kept high part, ~lowBits(16),
        // holds nothing of this member.
        auto* shutters = checkList(
            "checkshuttergroup", kShutters, numbered("DM_UI_APPSCR_SHUTTER_N"),
            [](const AppParams& p) { return uint32_t{p.shutters}; },
            [](AppParams& p, uint32_t bits) { p.shutters = static_cast<uint16_t>(bits); });
        shutters->setMinimumHeight(90);
        listRow(sv, "DM_UI_APPSCR_SHUTTERS", shutters);
        // A group target: the list names the three groups.
        fillers_.push_back([shutters](const AppParams& p) {
            // Target value 1 is the group entry of the target combo. Hidden rows keep their stored
            // checks, and checkList still reads them when collecting the bits.
            const bool group = p.shutterTarget == 1;
            for (int i = 0; i < kShutters; ++i) {
                shutters->item(i)->setText(ui(group ? "DM_UI_APPSCR_GROUP_N" : "DM_UI_APPSCR_SHUTTER_N").arg(i + 1));
                shutters->item(i)->setHidden(group && i >= kShutterGroups);
            }
        });
        // The input that shows the state: none is stored as 0.
        auto* withInput = new QCheckBox;
        withInput->setObjectName(QStringLiteral("shtinputs"));
        text(withInput, "DM_UI_APPSCR_SHUTTER_INPUT");
        // Built by hand rather than through combo because 0 means no input and belongs to the
        // checkbox; the items carry inputs 1 to kInputs.
        auto* input = new QComboBox;
        input->setObjectName(QStringLiteral("sht_input_id"));
        input->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        input->setMinimumContentsLength(6);
        input->setMaximumWidth(360);
        for (int i = 0; i < kInputs; ++i)
            input->addItem(QString(), i + 1);
        texts_.push_back([input, inputName] {
            for (int i = 0; i < kInputs; ++i)
                input->setItemText(i, inputName(i));
        });
        // With no input the combo is disabled but keeps its index, or takes the first item, so
        // checking the box again has an input to store.
        fillers_.push_back([withInput, input](const AppParams& p) {
            withInput->setChecked(p.shutterInput != 0);
            input->setEnabled(p.shutterInput != 0);
            if (p.shutterInput != 0)
                input->setCurrentIndex(input->findData(p.shutterInput));
            else if (input->currentIndex() < 0)
                input->setCurrentIndex(0);
        });
        connect(withInput, &QCheckBox::toggled, this, [this, withInput, input](bool on) {
            if (filling_)
                return;
            // The input currently shown is stored, at least 1: a combo showing item 5 stores 5,
            // and one with no valid data stores 1.
            const int id = on ? std::max(1, input->currentData().toInt()) : 0;
            editParams(withInput->text(), [id](AppParams& p) { p.shutterInput = id; });
        });
        connect(input, &QComboBox::activated, this, [this, withInput, input](int i) {
            const int id = input->itemData(i).toInt();
            editParams(withInput->text(), [id](AppParams& p) { p.shutterInput = id; });
        });
        sv->addWidget(withInput);
        sv->addWidget(input);
        v->addWidget(sh);
        v->addStretch(1);
        // The function decides which group is shown.
        fillers_.push_back([out, sh](const AppParams& p) {
            out->setVisible(p.function != 1);
            sh->setVisible(p.function == 1);
        });
    }
}

QWidget* AppScreenPage::propertyPage(AppPage page) { return propPages_[static_cast<std::size_t>(page)]; }

void AppScreenPage::retranslate()
{
    pages_->setTabText(0, ui("DM_UI_APPSCR_PAGE").arg(1));
    pages_->setTabText(1, ui("DM_UI_APPSCR_PAGE").arg(2));
    tiles_->setToolTip(ui("DM_UI_APPSCR_TILES_HINT"));
    setupCheckBox(mayEdit_, fieldAt("options.app_screen_editing"), language());
    defaults_->setText(ui("DM_UI_APPSCR_DEFAULT"));
    widgetBox_->setTitle(ui("DM_F_SCR_WIDGET"));
    propsBox_->setTitle(ui("DM_F_SCR_PARAMETERS"));
    typeCaption_->setText(ui("DM_F_SCR_TYPE"));
    captionCaption_->setText(ui("DM_F_SCR_CAPTION"));
    // Each entry reads "number. name", with the number equal to the stored type byte.
    for (int t = 0; t < screens::kAppTypeCount; ++t)
        type_->setItemText(t, QStringLiteral("%1. %2").arg(t).arg(typeName(t)));
    // The caption editor is set up from the selected widget's field, which selectTile repeats when
    // the selection moves.
    setupLineEdit(caption_, fieldAt(widgetKey(current_, "caption")), language());
    for (const auto& t : texts_)
        t();
    // Tile texts and the type label use typeName, so they are redrawn in the new language.
    showTiles();
    showWidget();
}

// The argument is unused; everything is read from the editing records.
void AppScreenPage::showConfiguration(const dm::Configuration&)
{
    // Names of inputs and outputs may have changed.
    for (const auto& t : texts_)
        t();
    {
        // filling_ is not set here, so the blocker keeps setChecked from emitting toggled and
        // storing an edit.
        const QSignalBlocker block(mayEdit_);
        mayEdit_->setChecked(screens::appMayEditScreen(editing_.records()));
    }
    showTiles();
    showWidget();
}

void AppScreenPage::showTile(int index)
{
    QListWidgetItem* item = tiles_->item(index);
    if (!item)
        return;
    // Widget layout as read here: byte 0 is the type and the caption starts at byte 4,
    // kCaptionBytes long.
    const auto w = screens::appWidget(editing_.records(), index);
    const int type = w[0];
    const QString caption = qs(screens::captionOf(w.subspan(4, screens::kCaptionBytes)));
    item->setIcon(appWidgetIcon(type));
    // Without a caption the tile says what it is, in italics.
    QFont f = tiles_->font();
    // A tile without a caption shows its type name in italics, and an empty type without a caption
    // shows no text at all.
    f.setItalic(caption.isEmpty());
    item->setFont(f);
    item->setText(caption.isEmpty() && type != 0 ? typeName(type) : caption);
    item->setToolTip(QStringLiteral("%1: %2").arg(index + 1).arg(typeName(type)));
}

void AppScreenPage::showTiles()
{
    filling_ = true;
    for (int i = 0; i < screens::kAppWidgets; ++i)
        showTile(i);
    // The page holding the selected widget is shown and every item of the other page hidden; for
    // instance current_ equal to kAppTilesPerPage plus 2 gives page 1.
    const int page = current_ / screens::kAppTilesPerPage;
    pages_->setCurrentIndex(page);
    for (int i = 0; i < screens::kAppWidgets; ++i)
        tiles_->item(i)->setHidden(i / screens::kAppTilesPerPage != page);
    // Done under filling_, so the row and tab signals this emits do not call back into selectTile
    // or showTilePage.
    tiles_->setCurrentRow(current_);
    filling_ = false;
}

void AppScreenPage::showWidget()
{
    filling_ = true;
    const auto w = screens::appWidget(editing_.records(), current_);
    const int type = w[0];
    type_->setCurrentIndex(type_->findData(type)); // a type no table knows: none shown
    typeLabel_->setText(typeName(type));
    const QString caption = qs(screens::captionOf(w.subspan(4, screens::kCaptionBytes)));
    // Set only when different, so a caption being typed keeps its cursor and the editor's own
    // undo.
    if (caption_->text() != caption)
        caption_->setText(caption);
    props_->setCurrentWidget(propertyPage(screens::appPageOf(type)));
    // The parameter bytes are read as the stored type reads them, then each filler shows its
    // member.
    const AppParams params = screens::loadAppParams(w, type);
    for (const auto& f : fillers_)
        f(params);
    filling_ = false;
}

int AppScreenPage::shownPage() const { return pages_->currentIndex(); }

void AppScreenPage::showTilePage(int page)
{
    // Switching page selects the first tile of that page unless the selection already lies on it.
    page = std::clamp(page, 0, 1);
    if (current_ / screens::kAppTilesPerPage != page)
        current_ = page * screens::kAppTilesPerPage;
    showTiles();
    showWidget();
}

void AppScreenPage::selectTile(int index)
{
    current_ = std::clamp(index, 0, screens::kAppWidgets - 1);
    // Closing the merge keeps typing in the next widget's caption from joining the previous
    // widget's step.
    editing_.closeMerge();
    setupLineEdit(caption_, fieldAt(widgetKey(current_, "caption")), language());
    showTiles();
    showWidget();
}

// Reads, changes and writes back the parameters of the widget selected when the edit began, then
// refills every control so that dependent ones (enabled states, visible groups, shutter names)
// follow.
void AppScreenPage::editParams(const QString& label, const std::function<void(AppParams&)>& change)
{
    if (filling_)
        return;
    const int index = current_;
    editing_.apply(label, [&](WorkingRecords& r) {
        const auto w = screens::appWidget(r, index);
        AppParams p = screens::loadAppParams(w, w[0]);
        change(p);
        screens::storeAppParams(w, w[0], p);
    }, this);
    showWidget();
}

void AppScreenPage::setType(int type)
{
    if (filling_ || type < 0 || type >= screens::kAppTypeCount)
        return;
    const int index = current_;
    // The new type's page shows what the parameter bytes mean for it, and
    // that is what the widget now holds.
    editing_.apply(typeCaption_->text(), [&](WorkingRecords& r) {
        const auto w = screens::appWidget(r, index);
        w[0] = static_cast<uint8_t>(type);
        screens::storeAppParams(w, type, screens::loadAppParams(w, type));
    }, this);
    showTile(index);
    showWidget();
}

void AppScreenPage::setCaption(const QString& text)
{
    if (filling_)
        return;
    const int index = current_;
    // Stored as UTF-8; merging under the caption's key makes one step of a run of keystrokes until
    // closeMerge.
    const std::string utf8 = text.toStdString();
    editing_.apply(captionCaption_->text(), [&](WorkingRecords& r) {
        screens::putCaption(screens::appWidget(r, index).subspan(4, screens::kCaptionBytes), utf8);
    }, this, typingMergeKey(widgetKey(index, "caption")));
    // Only the tile is redrawn; showWidget is not called, so the line edit being typed in is left
    // as it is.
    showTile(index);
}

void AppScreenPage::moveTile(int from, int to)
{
    constexpr int n = screens::kAppWidgets;
    if (from < 0 || from >= n || to < 0 || to >= n || from == to)
        return;
    editing_.apply(ui("DM_UI_APPSCR_MOVED"), [&](WorkingRecords& r) {
        const auto s = r[Sec::SCREEN];
        const auto at = [&](int i) { return s.begin() + static_cast<std::ptrdiff_t>(i) * screens::kAppWidgetSize; };
        // Moving from 2 to 5 rotates 2..5 left by one, so widgets 3, 4 and 5 move up and widget 2
        // ends at 5; moving from 5 to 2 rotates the same range right by one, putting widget 5 at 2
        // and shifting 2..4 down.
        if (from < to)
            std::rotate(at(from), at(from + 1), at(to + 1));
        else
            std::rotate(at(to), at(from), at(from + 1));
        // Run over the whole section after the bytes are reordered.
        screens::placeAppWidgets(s);
    }, this);
    // The selection follows the moved tile.
    current_ = to;
    showTiles();
    showWidget();
}

void AppScreenPage::emptyTile()
{
    const int index = current_;
    // Acts on the selected tile, which is the one Delete was pressed on; type and caption are
    // cleared and the parameter bytes stay as stored.
    editing_.apply(ui("DM_UI_APPSCR_EMPTIED"), [&](WorkingRecords& r) {
        const auto w = screens::appWidget(r, index);
        w[0] = 0;
        screens::putCaption(w.subspan(4, screens::kCaptionBytes), {});
    }, this);
    showTile(index);
    showWidget();
}

void AppScreenPage::restoreDefaults()
{
    // The whole section is rewritten as one step; the selected index stays the same.
    editing_.apply(defaults_->text(), [](WorkingRecords& r) { screens::defaultAppScreen(r[Sec::SCREEN]); }, this);
    showTiles();
    showWidget();
}

} // namespace dm::app
