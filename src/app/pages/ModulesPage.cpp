/*
 * Shows the modules present in the configuration as a tree and, beside it, the selected slot's
 * page: address, input and output ranges, tamper zone, and for radio kinds a keyfob editor. load()
 * copies the records into slot_, module_ and all three keyfob sets. The form widgets read and
 * write those copies through lambdas that return references, so they follow whatever load() last
 * stored. fillModule() runs on each form fill to sync the tree, labels and the visible kind page,
 * and save() writes module_ plus only the keyfob set of the selected kind. Adding and removing
 * modules each go through store() as one undo step, and then the page redisplays through
 * selectSlot() or retranslate().
 */
#include "app/pages/ModulesPage.h"

#include "app/shell/ConfigEditing.h"
#include "app/shell/StatusBar.h"
#include "app/widgets/FieldWidgets.h"

#include "core/config/Modules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace dm::app {

using editors::KeyfobSet;

namespace {

// Positions here match keyfobs_, setOf() and kSetNames. keyfobEditor indexes its arrays by the
// enum's value, while load() and save() index by position in this table, so the two agree only if
// Rq4, Wireless and Lin have the values 0, 1 and 2.
constexpr KeyfobSet kSets[] = {KeyfobSet::Rq4, KeyfobSet::Wireless, KeyfobSet::Lin};
// Object-name prefixes of each set's widgets.
constexpr const char* kSetNames[] = {"rq4", "brisa", "lin"};
// retranslateOwn uses each button tab's index as the tooltip key here, so a set may have at most
// five buttons.
constexpr std::string_view kButtonTitles[] = {"DM_F_KF_BUTTON_A", "DM_F_KF_BUTTON_B", "DM_F_KF_BUTTON_C",
                                              "DM_F_KF_BUTTON_D", "DM_F_KF_BUTTON_E"};
// Only the Lin set uses these, indexed by button, so the Lin set may have at most four buttons.
constexpr const char* kPushKeys[] = {"push_a", "push_b", "push_c", "push_d"};
// Recipient masks use bits 0 to 7; recipientText numbers the entries 1 to 8.
constexpr int kPhoneBook = 8;
// A recipient's name is cut for its check box; the tooltip holds all of it.
constexpr int kShownNameChars = 12;

// The pages of the kind stack.
enum KindPage { NoKindPage, TouchPage, Rq4Page, WirelessPage, LinPage };

// The returned value is also the index into kindPages_. The constructor adds two blank widgets
// (NoKindPage, TouchPage), then the Rq4, Wireless and Lin pages in that order.
KindPage kindPage(int slot)
{
    switch (modules::slotKind(slot)) {
    case modules::Kind::TouchPanel: return TouchPage;
    case modules::Kind::RadioRq4: return Rq4Page;
    case modules::Kind::Wireless: return WirelessPage;
    case modules::Kind::RadioLin: return LinPage;
    default: return NoKindPage;
    }
}

// The keyfob set a slot's page edits; -1: none.
int setOf(int slot)
{
    // The result indexes kSets and keyfobs_. Touch panels and other kinds give -1, so save()
    // stores no keyfob set for them.
    switch (kindPage(slot)) {
    case Rq4Page: return 0;
    case WirelessPage: return 1;
    case LinPage: return 2;
    default: return -1;
    }
}

// "17–24" for a zero-based range; "—" when there is none.
QString rangeText(const modules::Range& r)
{
    // end() is shown unshifted as the last one-based number, so end() is one past the last
    // zero-based index. For example, first 16 with count 8 gives 17 and 24.
    if (r.count <= 0)
        return QStringLiteral("—");
    if (r.count == 1)
        return QString::number(r.first + 1);
    return QStringLiteral("%1–%2").arg(r.first + 1).arg(r.end());
}

} // namespace

// Field names starting with "module." are mapped to the selected slot's key, with slot_ -1 clamped
// to 0; all other names pass through unchanged. For example, "module.tamper_zone" becomes
// moduleKey(slot_, "tamper_zone"). Because the key depends on slot_, a slot change needs
// retranslate().
ModulesPage::ModulesPage(PageContext& ctx, QWidget* parent)
    : FormPage(ctx, "modulespage",
               [this](std::string_view f) {
                   constexpr std::string_view own = "module.";
                   if (f.substr(0, own.size()) == own)
                       return editors::moduleKey(std::max(slot_, 0), f.substr(own.size()));
                   return std::string(f);
               },
               parent)
{
    // ---- the tree and its commands
    treeBox_ = new QGroupBox;
    treeBox_->setObjectName(QStringLiteral("modules_tree_box"));
    tree_ = new QTreeWidget;
    tree_->setObjectName(QStringLiteral("listamoduly"));
    tree_->setHeaderHidden(true);
    tree_->setRootIsDecorated(false);
    // The tree's key presses go to eventFilter(), where Insert adds a module and Delete removes
    // one.
    tree_->installEventFilter(this);
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // fillModule() sets the current item, and that must not loop back into selectSlot(); a
        // null item (cleared tree) is ignored as well.
        if (filling() || !item)
            return;
        selectSlot(item->data(0, Qt::UserRole).toInt());
    });
    add_ = new QPushButton;
    add_->setObjectName(QStringLiteral("module_add"));
    connect(add_, &QPushButton::clicked, this, &ModulesPage::addModule);
    remove_ = new QPushButton;
    remove_->setObjectName(QStringLiteral("module_remove"));
    connect(remove_, &QPushButton::clicked, this, &ModulesPage::removeModule);
    detect_ = new QPushButton;
    detect_->setObjectName(QStringLiteral("readmodules"));
    // Stays disabled until sessionChanged(true).
    detect_->setEnabled(false);
    connect(detect_, &QPushButton::clicked, this, &ModulesPage::detectModulesRequested);
    auto* tv = new QVBoxLayout(treeBox_);
    tv->addWidget(tree_, 1);
    auto* tb = new QHBoxLayout;
    tb->addWidget(add_);
    tb->addWidget(remove_);
    tv->addLayout(tb);
    tv->addWidget(detect_);
    treeBox_->setMinimumWidth(170);
    treeBox_->setMaximumWidth(200);

    // ---- the empty module page
    empty_ = new QLabel;
    empty_->setObjectName(QStringLiteral("module_empty"));
    empty_->setWordWrap(true);
    empty_->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    // ---- the module: caption, address, ranges, tamper zone
    auto* modulePage = new QWidget;
    auto* mv = new QVBoxLayout(modulePage);
    mv->setContentsMargins(0, 0, 0, 0);
    caption_ = new QLabel;
    caption_->setObjectName(QStringLiteral("module_caption"));
    QFont bold = caption_->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    caption_->setFont(bold);
    mv->addWidget(caption_);

    moduleBox_ = new QGroupBox;
    moduleBox_->setObjectName(QStringLiteral("module_settings"));
    auto* mg = new QGridLayout(moduleBox_);
    addressLabel_ = new QLabel;
    address_ = new QLabel;
    address_->setObjectName(QStringLiteral("module_address"));
    inputsLabel_ = uiText("DM_UI_MOD_INPUTS");
    inputs_ = new QLabel;
    inputs_->setObjectName(QStringLiteral("module_inputs"));
    outputsLabel_ = uiText("DM_UI_MOD_OUTPUTS");
    outputs_ = new QLabel;
    outputs_->setObjectName(QStringLiteral("module_outputs"));
    inputOrder_ = new QPushButton;
    inputOrder_->setObjectName(QStringLiteral("module_input_order"));
    connect(inputOrder_, &QPushButton::clicked, this, &ModulesPage::inputNumberingRequested);
    outputOrder_ = new QPushButton;
    outputOrder_->setObjectName(QStringLiteral("module_output_order"));
    connect(outputOrder_, &QPushButton::clicked, this, &ModulesPage::outputNumberingRequested);
    // Bound through a reference into module_, so the combo reads and writes whichever module
    // load() copied in.
    tamper_ = form_.combo("module.tamper_zone", [this]() -> int64_t& { return module_.tamperZone; },
                          QStringLiteral("module_tamper_zone"));
    tamperLabel_ = form_.label("module.tamper_zone", tamper_);
    mg->addWidget(addressLabel_, 0, 0);
    mg->addWidget(address_, 0, 1, 1, 2);
    mg->addWidget(inputsLabel_, 1, 0);
    mg->addWidget(inputs_, 1, 1);
    mg->addWidget(inputOrder_, 1, 2);
    mg->addWidget(outputsLabel_, 2, 0);
    mg->addWidget(outputs_, 2, 1);
    mg->addWidget(outputOrder_, 2, 2);
    mg->addWidget(tamperLabel_, 3, 0);
    mg->addWidget(tamper_, 3, 1, 1, 2);
    mg->setColumnStretch(1, 1);
    mv->addWidget(moduleBox_);

    // ---- what each kind edits
    kindPages_ = new QStackedWidget;
    kindPages_->setObjectName(QStringLiteral("module_kind_pages"));
    // No wrapped text in the scrolled page: a height depending on the width
    // lets the scroll area squeeze the rows.
    kindPages_->addWidget(new QWidget);
    // These two blank pages fill stack indexes NoKindPage and TouchPage. The touch panel's note
    // and button sit outside the stack, and fillModule() shows them.
    kindPages_->addWidget(new QWidget);
    touchNote_ = uiText("DM_UI_MOD_TOUCH_NOTE");
    touchNote_->setObjectName(QStringLiteral("module_touch_note"));
    mv->addWidget(touchNote_);
    touchScreens_ = new QPushButton;
    touchScreens_->setObjectName(QStringLiteral("module_touch_screens"));
    connect(touchScreens_, &QPushButton::clicked, this, [this] { emit touchScreensRequested(slot_); });
    mv->addWidget(touchScreens_, 0, Qt::AlignLeft);
    // The order of these addWidget calls must follow the KindPage enum, because fillModule() uses
    // the kind as the stack index.
    kindPages_->addWidget(keyfobEditor(KeyfobSet::Rq4));
    kindPages_->addWidget(keyfobEditor(KeyfobSet::Wireless));
    linTabs_ = new QTabWidget;
    linTabs_->setObjectName(QStringLiteral("lin_tabs"));
    // The Lin set sits inside a one-tab widget, and retranslateOwn titles that tab.
    linTabs_->addTab(keyfobEditor(KeyfobSet::Lin), QString());
    kindPages_->addWidget(linTabs_);
    mv->addWidget(kindPages_);
    mv->addStretch(1);

    auto* scroll = scroll_ = new QScrollArea;
    scroll->setObjectName(QStringLiteral("module_scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(modulePage);
    // Index 0 is the empty note and index 1 is the module; fillModule() picks the index from slot_
    // < 0.
    right_ = new QStackedWidget;
    right_->addWidget(empty_);
    right_->addWidget(scroll);

    auto* h = new QHBoxLayout(this);
    h->addWidget(treeBox_);
    h->addWidget(right_, 1);

    // Every fill of the form also refreshes the tree and labels; the retranslate() that follows
    // sets the first texts.
    form_.onFill([this] { fillModule(); });
    retranslate();
}

QWidget* ModulesPage::keyfobEditor(KeyfobSet set)
{
    // si indexes kSetNames and the per-set widget arrays, so the enum's values must stay 0 to 2.
    const int si = static_cast<int>(set);
    const QString p = QLatin1String(kSetNames[si]);
    auto* box = new QGroupBox;
    box->setObjectName(p + QStringLiteral("_keyfobs"));
    keyfobBoxes_[static_cast<std::size_t>(si)] = box;
    auto* v = new QVBoxLayout(box);

    auto* tabs = new QTabWidget;
    tabs->setObjectName(p + QStringLiteral("_buttons"));
    buttonTabs_[static_cast<std::size_t>(si)] = tabs;
    for (int b = 0; b < editors::keyfobButtons(set); ++b) {
        // Captures si and b by value and looks up keyfobs_ on every call, so each binding stays
        // valid after load() replaces the keyfob states.
        auto button = [this, si, b]() -> editors::KeyfobButtonState& {
            return keyfobs_[static_cast<std::size_t>(si)].buttons[static_cast<std::size_t>(b)];
        };
        // The button letter suffixes object names; for example, b = 2 in the Rq4 set gives
        // "rq4_function_c".
        const QString n = QString(QChar(u'a' + b));
        auto key = [&](const char* field) { return editors::keyfobKey(set, b, field); };
        auto* page = new QWidget;
        auto* f = new QFormLayout(page);
        f->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);

        QComboBox* function = form_.combo(key("function"), [button]() -> int64_t& { return button().function; },
                                          p + QStringLiteral("_function_") + n);
        f->addRow(form_.label(key("function"), function), function);
        // The wireless set picks one zone from a combo; the other sets have two zone check boxes.
        if (set == KeyfobSet::Wireless) {
            QComboBox* zone = form_.combo(key("zone"), [button]() -> int64_t& { return button().zone; },
                                          p + QStringLiteral("_zone_") + n);
            f->addRow(form_.label(key("zone"), zone), zone);
        } else {
            auto* zones = new QHBoxLayout;
            zones->addWidget(form_.check(key("zone_1"), [button]() -> bool& { return button().zone1; },
                                         p + QStringLiteral("_zone1_") + n));
            zones->addWidget(form_.check(key("zone_2"), [button]() -> bool& { return button().zone2; },
                                         p + QStringLiteral("_zone2_") + n));
            zones->addStretch(1);
            f->addRow(uiText("DM_UI_MOD_ZONES"), zones);
        }
        // addNumber is an integer: any nonzero value shows as checked, and the check box writes
        // back only 0 or 1.
        f->addRow(form_.check(
            key("add_keyfob_number"), [button] { return button().addNumber != 0; },
            [button](bool on) { button().addNumber = on ? 1 : 0; }, p + QStringLiteral("_addnumber_") + n));
        for (const char* sms : {"sms_1", "sms_2"}) {
            // first chooses between sms1 and sms2 for both the binding and the object name.
            const bool first = std::string_view(sms) == "sms_1";
            QLineEdit* edit = form_.line(
                key(sms), [button, first]() -> std::string& { return first ? button().sms1 : button().sms2; },
                p + (first ? QStringLiteral("_sms1_") : QStringLiteral("_sms2_")) + n);
            connect(edit, &QLineEdit::editingFinished, this, [this] { editing_.closeMerge(); });
            f->addRow(form_.label(key(sms), edit), edit);
        }
        // The push flag is a set-level key (button -1) named per button through kPushKeys; it
        // exists only for Lin.
        if (set == KeyfobSet::Lin)
            f->addRow(form_.check(
                editors::keyfobKey(set, -1, kPushKeys[b]), [button] { return button().push != 0; },
                [button](bool on) { button().push = on ? 1 : 0; }, p + QStringLiteral("_push_") + n));
        tabs->addTab(page, QString());
    }
    v->addWidget(tabs);

    // Recipients: phone-book entries 1-8 by name.
    auto* recipients = new QGroupBox;
    recipients->setObjectName(p + QStringLiteral("_recipients"));
    recipientBoxes_[static_cast<std::size_t>(si)] = recipients;
    auto* g = new QGridLayout(recipients);
    // Mask bits are zero-based and phone-book entries one-based: bit 0 shows entry 1.
    auto text = [this](int bit) { return recipientText(bit + 1); };
    // Each mask takes eight check boxes for bits 0 to 7 of one KeyfobsState member. Its label
    // spans one row, and the boxes fill two rows of four below it. For example, box 5 of the mask
    // at row 3 lands on row 5, column 1.
    auto masks = [&](const char* field, int64_t editors::KeyfobsState::*member, const QString& name, int row,
                     std::vector<QCheckBox*>& out) {
        const std::string k = editors::keyfobKey(set, -1, field);
        // The boxes are kept in `out` so fillModule() can give them new texts when the phone book
        // changes.
        out = form_.bitChecks(k, 0, kPhoneBook - 1,
                              [this, si, member]() -> int64_t& { return keyfobs_[static_cast<std::size_t>(si)].*member; },
                              name, text);
        g->addWidget(form_.label(k), row, 0, 1, 4);
        for (int i = 0; i < kPhoneBook; ++i)
            g->addWidget(out[static_cast<std::size_t>(i)], row + 1 + i / 4, i % 4);
    };
    // sms_to takes rows 0 to 2 and email_to rows 3 to 5; the buzzer below uses row 6.
    masks("sms_to", &editors::KeyfobsState::smsTo, p + QStringLiteral("_smsto_"), 0,
          smsTo_[static_cast<std::size_t>(si)]);
    masks("email_to", &editors::KeyfobsState::emailTo, p + QStringLiteral("_emailto_"), 3,
          emailTo_[static_cast<std::size_t>(si)]);
    if (set == KeyfobSet::Wireless)
        g->addWidget(form_.check(editors::keyfobKey(set, -1, "buzzer"),
                                 [this, si]() -> bool& { return keyfobs_[static_cast<std::size_t>(si)].buzzer; },
                                 p + QStringLiteral("_buzzer")),
                     6, 0, 1, 4);
    v->addWidget(recipients);
    return box;
}

// The key is kept as a string_view, so it must outlive the page; every caller here passes a string
// literal.
QLabel* ModulesPage::uiText(std::string_view key)
{
    auto* l = new QLabel;
    uiLabels_.emplace_back(l, key);
    return l;
}

QString ModulesPage::slotText(int slot) const { return QString::fromStdString(modules::slotName(slot, language())); }

QString ModulesPage::recipientText(int k) const
{
    // A name longer than kShownNameChars is cut to 11 characters plus an ellipsis, so "Reception
    // desk A" as entry 3 shows "3. Reception d…". An empty name shows just the number.
    QString name = QString::fromStdString(editors::phoneBookName(editing_.records(), k)).trimmed();
    if (name.size() > kShownNameChars)
        name = name.left(kShownNameChars - 1) + QStringLiteral("…");
    return name.isEmpty() ? QString::number(k) : QStringLiteral("%1. %2").arg(k).arg(name);
}

int ModulesPage::slotToShow(const WorkingRecords& records) const
{
    // Keeps the shown slot while it is still present, else takes the first present slot, else
    // returns -1.
    const std::vector<int> present = modules::presentSlots(records[Sec::DEV]);
    if (present.empty())
        return -1;
    if (std::ranges::find(present, slot_) != present.end())
        return slot_;
    return present.front();
}

void ModulesPage::load(const WorkingRecords& records)
{
    slot_ = slotToShow(records);
    module_ = editors::showModule(records, slot_);
    // All three keyfob sets are loaded whatever the selected slot's kind, so switching slots needs
    // no reload to show them.
    for (std::size_t i = 0; i < keyfobs_.size(); ++i)
        keyfobs_[i] = editors::showKeyfobs(records, kSets[i]);
}

std::vector<fields::Problem> ModulesPage::save(WorkingRecords& records)
{
    // Only the keyfob set the selected kind edits is written; the problems from both stores are
    // joined into one list.
    std::vector<fields::Problem> problems = editors::storeModule(module_, records, slot_);
    if (const int set = setOf(slot_); set >= 0)
        for (fields::Problem& p : editors::storeKeyfobs(keyfobs_[static_cast<std::size_t>(set)], records, kSets[set]))
            problems.push_back(std::move(p));
    return problems;
}

void ModulesPage::fillModule()
{
    const auto dev = editing_.records()[Sec::DEV];
    const std::vector<int> present = modules::presentSlots(dev);
    {
        // Blocks currentItemChanged, so the setCurrentItem below does not call selectSlot().
        const QSignalBlocker block(tree_);
        // The tree is rebuilt only when the present slots differ in count or order. Otherwise the
        // items are kept and only their texts and the current item are set again.
        bool same = tree_->topLevelItemCount() == static_cast<int>(present.size());
        for (int i = 0; same && i < tree_->topLevelItemCount(); ++i)
            same = tree_->topLevelItem(i)->data(0, Qt::UserRole).toInt() == present[static_cast<std::size_t>(i)];
        if (!same) {
            tree_->clear();
            for (int slot : present) {
                auto* item = new QTreeWidgetItem(tree_);
                item->setData(0, Qt::UserRole, slot);
            }
        }
        for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = tree_->topLevelItem(i);
            item->setText(0, slotText(item->data(0, Qt::UserRole).toInt()));
            if (item->data(0, Qt::UserRole).toInt() == slot_)
                tree_->setCurrentItem(item);
        }
    }
    remove_->setEnabled(slot_ >= 0);
    // Adding is possible only while some slot is still available.
    add_->setEnabled(!modules::availableSlots(dev).empty());
    right_->setCurrentIndex(slot_ < 0 ? 0 : 1);
    if (slot_ < 0)
        return;

    caption_->setText(slotText(slot_));
    address_->setText(QString::number(module_.address));
    inputs_->setText(rangeText(module_.inputs));
    outputs_->setText(rangeText(module_.outputs));
    // A module with an empty range has nothing to renumber, so its order button is disabled.
    inputOrder_->setEnabled(module_.inputs.count > 0);
    outputOrder_->setEnabled(module_.outputs.count > 0);
    const bool tamper = modules::hasTamperZone(slot_);
    tamperLabel_->setVisible(tamper);
    tamper_->setVisible(tamper);
    const KindPage kind = kindPage(slot_);
    kindPages_->setCurrentIndex(kind);
    // The stack is hidden for NoKindPage and TouchPage, whose pages are blank.
    kindPages_->setVisible(kind != NoKindPage && kind != TouchPage);
    touchNote_->setVisible(kind == TouchPage);
    touchScreens_->setVisible(kind == TouchPage);
    // The phone book may have changed on its page.
    for (std::size_t s = 0; s < smsTo_.size(); ++s)
        for (int k = 0; k < kPhoneBook; ++k) {
            const QString t = recipientText(k + 1);
            const QString tip = QString::fromStdString(editors::phoneBookName(editing_.records(), k + 1));
            for (QCheckBox* box : {smsTo_[s][static_cast<std::size_t>(k)], emailTo_[s][static_cast<std::size_t>(k)]}) {
                box->setText(t);
                box->setToolTip(tip);
            }
        }
}

void ModulesPage::retranslateOwn()
{
    for (auto& [label, key] : uiLabels_)
        label->setText(ui(key));
    treeBox_->setTitle(ui("DM_UI_MOD_TREE"));
    add_->setText(ui("DM_UI_MOD_ADD"));
    add_->setToolTip(ui("DM_UI_MOD_ADD_TIP"));
    remove_->setText(ui("DM_UI_MOD_REMOVE"));
    remove_->setToolTip(ui("DM_UI_MOD_REMOVE_TIP"));
    detect_->setText(ui("DM_UI_MOD_DETECT"));
    touchScreens_->setText(ui("DM_UI_TOUCH_OPEN_SCREENS"));
    detect_->setToolTip(ui("DM_UI_MOD_DETECT_TIP"));
    empty_->setText(ui("DM_UI_MOD_EMPTY"));
    moduleBox_->setTitle(ui("DM_UI_MOD_SETTINGS"));
    // Takes the label text from slot 0's address field, which is used for every slot.
    addressLabel_->setText(fieldLabelText(*fieldAt(editors::moduleKey(0, "address")).def, language()));
    inputOrder_->setText(ui("DM_UI_MOD_INPUT_ORDER"));
    outputOrder_->setText(ui("DM_UI_MOD_OUTPUT_ORDER"));
    linTabs_->setTabText(0, ui("DM_UI_MOD_KEYFOBS"));
    for (std::size_t s = 0; s < keyfobBoxes_.size(); ++s) {
        keyfobBoxes_[s]->setTitle(ui("DM_UI_MOD_BUTTONS"));
        recipientBoxes_[s]->setTitle(ui("DM_UI_MOD_RECIPIENTS"));
        for (int b = 0; b < buttonTabs_[s]->count(); ++b) {
            // Short captions keep all the tabs in sight on a small screen;
            // the radio controller names its buttons in capitals.
            const QChar letter(u'a' + b);
            // Only the Lin set's tabs show capitals; every set shares the same tooltip keys.
            buttonTabs_[s]->setTabText(b, kSets[s] == KeyfobSet::Lin ? letter.toUpper() : letter);
            buttonTabs_[s]->setTabToolTip(b, ui(kButtonTitles[b]));
        }
    }
}

void ModulesPage::showConfiguration(const dm::Configuration& config)
{
    // Another module may be shown now: its fields' texts name its keys.
    const int before = slot_;
    // Uses retranslate() instead of the plain refresh only when slotToShow() would pick a slot
    // other than slot_.
    if (slotToShow(editing_.records()) != before)
        retranslate();
    else
        FormPage::showConfiguration(config);
}

// Detecting modules needs a live connection to the panel.
void ModulesPage::sessionChanged(bool connected) { detect_->setEnabled(connected); }

void ModulesPage::selectSlot(int slot)
{
    // A slot that is not present is ignored and slot_ keeps its value.
    if (!modules::present(editing_.records()[Sec::DEV], slot))
        return;
    slot_ = slot;
    // The form's field texts are keyed by slot_, so they are set again for the new slot.
    retranslate();
}

void ModulesPage::addModule()
{
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("device_dialog"));
    dialog.setWindowTitle(ui("DM_UI_MOD_PICK_TITLE"));
    auto* list = new QListWidget;
    list->setObjectName(QStringLiteral("device_list"));
    for (int slot : modules::availableSlots(editing_.records()[Sec::DEV])) {
        auto* item = new QListWidgetItem(slotText(slot), list);
        item->setData(Qt::UserRole, slot);
    }
    // No row is preselected, so OK stays disabled until the user picks a module.
    list->setCurrentRow(-1);
    list->clearSelection();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setEnabled(false);
    connect(list, &QListWidget::itemSelectionChanged, &dialog,
            [list, ok] { ok->setEnabled(!list->selectedItems().isEmpty()); });
    // Activating a row (double-click or Enter) accepts the dialog directly.
    connect(list, &QListWidget::itemActivated, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* v = new QVBoxLayout(&dialog);
    v->addWidget(list);
    v->addWidget(buttons);
    // The selection is checked again, because acceptance also comes from activation.
    if (dialog.exec() != QDialog::Accepted || list->selectedItems().isEmpty())
        return;
    const int slot = list->selectedItems().front()->data(Qt::UserRole).toInt();
    const QString name = slotText(slot);
    bool added = false;
    // The lambda only records whether modules::addModule succeeded and reports no problems. A
    // refused add leaves the selection and the status bar unchanged.
    store(ui("DM_UI_MOD_ADD_STEP").arg(name), [&](WorkingRecords& r) {
        added = modules::addModule(r, slot);
        return std::vector<fields::Problem>{};
    });
    if (!added)
        return;
    selectSlot(slot);
    statusBar_.setText(ui("DM_UI_MOD_ADDED").arg(name), true);
}

void ModulesPage::removeModule()
{
    if (slot_ < 0)
        return;
    const int slot = slot_;
    const QString name = slotText(slot);
    // Read before store(), while the slot is still in the records, so the message can name the
    // range that was wired.
    const modules::Range in = modules::range(editing_.records()[Sec::DEV], slot, RangeKind::Inputs);
    bool removed = false;
    store(ui("DM_UI_MOD_REMOVE_STEP").arg(name), [&](WorkingRecords& r) {
        removed = modules::removeModule(r, slot);
        return std::vector<fields::Problem>{};
    });
    if (!removed)
        return;
    // The page made the edit: the shell does not show it again.
    retranslate();
    // Only the panel's own inputs had a wiring to reset.
    const int first = in.first;
    // The range is cut at kPanelInputs. A range starting at or past it gives first >= last, and
    // the plain removal message is shown.
    const int last = std::min(in.end(), modules::kPanelInputs);
    if (in.count > 0 && first < last)
        statusBar_.setText(ui("DM_UI_MOD_REMOVED_INPUTS")
                               .arg(name, rangeText({first, last - first})),
                           true);
    else
        statusBar_.setText(ui("DM_UI_MOD_REMOVED").arg(name), true);
}

void ModulesPage::showEvent(QShowEvent* event)
{
    FormPage::showEvent(event);
    // The module's page may have grown while hidden (another kind, other
    // texts): the scroll area sizes it again from its minimum.
    QCoreApplication::postEvent(scroll_, new QEvent(QEvent::LayoutRequest));
}

bool ModulesPage::eventFilter(QObject* watched, QEvent* event)
{
    // Only the tree's key presses are handled; Insert and Delete are consumed, and everything else
    // goes to FormPage.
    if (watched == tree_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Insert) {
            addModule();
            return true;
        }
        if (key == Qt::Key_Delete) {
            removeModule();
            return true;
        }
    }
    return FormPage::eventFilter(watched, event);
}

} // namespace dm::app
