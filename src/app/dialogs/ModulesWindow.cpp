/*
 * Builds the non-modal module window and moves slot numbers between the detected list on the left
 * and the supervised list on the right. Each list item stores its slot number under SlotRole, so
 * the names can be rebuilt in another language and both lists can be read back with slotsOf
 * without parsing text. setModuleList must run before adopt, because it stores the raw module list
 * that adopt later passes to modules::adoptModules. adopt applies the chosen slots as one editing
 * step, opens a numbering window for each kind that clashes or runs past the panel's end, emits
 * rewriteModulesRequested, and then asks whether to write.
 */
#include "app/dialogs/ModulesWindow.h"

#include "app/dialogs/NumberingWindow.h"
#include "app/shell/ConfigEditing.h"
#include "app/shell/StatusBar.h" // beep
#include "app/shell/UiText.h"

#include "core/config/Modules.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace dm::app {

namespace {
// Item data role that holds the slot number; the displayed name is always derived from it.
constexpr int SlotRole = Qt::UserRole + 1;

// Views the array's bytes without copying, so the span is valid only while that array lives and is
// not modified.
std::span<const uint8_t> bytesOf(const QByteArray& a)
{
    return {reinterpret_cast<const uint8_t*>(a.constData()), static_cast<std::size_t>(a.size())};
}
} // namespace

ModulesWindow::ModulesWindow(ConfigEditing& editing, QWidget* parent)
    : QDialog(parent)
    , editing_(editing)
{
    setObjectName(QStringLiteral("TModulesWindow"));
    setModal(false);
    setSizeGripEnabled(true);

    detectedLabel_ = new QLabel;
    supervisedLabel_ = new QLabel;
    detected_ = new QListWidget;
    detected_->setObjectName(QStringLiteral("detectedModules"));
    supervised_ = new QListWidget;
    supervised_->setObjectName(QStringLiteral("supervisedModules"));
    // The supervised list is the "green" one the adopt button's hint speaks of.
    QPalette green = supervised_->palette();
    green.setColor(QPalette::Base, QColor(0xe3, 0xf4, 0xe1));
    // The text colour is set explicitly so that it does not depend on the theme's text colour
    // against the fixed light base.
    green.setColor(QPalette::Text, Qt::black);
    supervised_->setPalette(green);
    // With a buddy, a mnemonic in the label's text moves focus to its list.
    detectedLabel_->setBuddy(detected_);
    supervisedLabel_->setBuddy(supervised_);
    toRight_ = new QPushButton(style()->standardIcon(QStyle::SP_ArrowRight), QString());
    toRight_->setObjectName(QStringLiteral("toSupervised"));
    toLeft_ = new QPushButton(style()->standardIcon(QStyle::SP_ArrowLeft), QString());
    toLeft_->setObjectName(QStringLiteral("toDetected"));
    adopt_ = new QPushButton;
    adopt_->setObjectName(QStringLiteral("savemodules"));
    adopt_->setDefault(true);
    cancel_ = new QPushButton;
    cancel_->setObjectName(QStringLiteral("cancel"));
    connect(toRight_, &QPushButton::clicked, this, &ModulesWindow::moveRight);
    connect(toLeft_, &QPushButton::clicked, this, &ModulesWindow::moveLeft);
    // The double-click connections ignore the clicked item; moveRight and moveLeft act on the
    // list's current item.
    connect(detected_, &QListWidget::itemDoubleClicked, this, &ModulesWindow::moveRight);
    connect(supervised_, &QListWidget::itemDoubleClicked, this, &ModulesWindow::moveLeft);
    connect(adopt_, &QPushButton::clicked, this, &ModulesWindow::adopt);
    connect(cancel_, &QPushButton::clicked, this, &ModulesWindow::cancel);

    auto* arrows = new QVBoxLayout;
    arrows->addStretch(1);
    arrows->addWidget(toRight_);
    arrows->addWidget(toLeft_);
    arrows->addStretch(1);
    auto* lists = new QGridLayout;
    lists->addWidget(detectedLabel_, 0, 0);
    lists->addWidget(supervisedLabel_, 0, 2);
    lists->addWidget(detected_, 1, 0);
    lists->addLayout(arrows, 1, 1);
    lists->addWidget(supervised_, 1, 2);
    lists->setColumnStretch(0, 1);
    lists->setColumnStretch(2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(adopt_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addLayout(buttons);
    retranslate();
    resize(480, 320);
}

void ModulesWindow::retranslate()
{
    setWindowTitle(ui("DM_UI_MODLIST_TITLE"));
    detectedLabel_->setText(ui("DM_UI_MODLIST_DETECTED"));
    supervisedLabel_->setText(ui("DM_UI_MODLIST_SUPERVISED"));
    toRight_->setToolTip(ui("DM_UI_MODLIST_TO_RIGHT"));
    toLeft_->setToolTip(ui("DM_UI_MODLIST_TO_LEFT"));
    adopt_->setText(ui("DM_UI_MODLIST_ADOPT"));
    adopt_->setToolTip(ui("DM_UI_MODLIST_ADOPT_HINT"));
    cancel_->setText(ui("DM_UI_MODW_CANCEL"));
    // Each name is rebuilt from the slot stored on the item, so a language change needs no other
    // state.
    for (QListWidget* list : {detected_, supervised_})
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setText(QString::fromStdString(modules::slotName(list->item(i)->data(SlotRole).toInt(), language())));
}

QListWidgetItem* ModulesWindow::makeItem(int slot) const
{
    auto* item = new QListWidgetItem(QString::fromStdString(modules::slotName(slot, language())));
    item->setData(SlotRole, slot);
    return item;
}

bool ModulesWindow::holds(const QListWidget* list, int slot) const
{
    // A linear scan through slotsOf; it is run once per move.
    const std::vector<int> in = slotsOf(list);
    return std::ranges::find(in, slot) != in.end();
}

std::vector<int> ModulesWindow::slotsOf(const QListWidget* list) const
{
    std::vector<int> out;
    for (int i = 0; i < list->count(); ++i)
        out.push_back(list->item(i)->data(SlotRole).toInt());
    return out;
}

void ModulesWindow::setModuleList(const QByteArray& list)
{
    // Kept so that adopt can use the same bytes later; bytesOf views this stored copy.
    list_ = list;
    // Clearing first means a repeated call replaces both lists instead of appending to them.
    detected_->clear();
    supervised_->clear();
    // Slot 13 holds no module and has no name; it is never listed.
    for (int slot : modules::detectedSlots(bytesOf(list_)))
        if (!modules::slotName(slot, language()).empty())
            detected_->addItem(makeItem(slot));
    // The right-hand list comes from the configuration's DEV records rather than from the panel's
    // list, so the same slot can appear in both lists at first.
    for (int slot : modules::presentSlots(editing_.records()[Sec::DEV]))
        if (!modules::slotName(slot, language()).empty())
            supervised_->addItem(makeItem(slot));
    // Selecting the first row lets the arrow buttons work without a click.
    if (detected_->count() > 0)
        detected_->setCurrentRow(0);
    if (supervised_->count() > 0)
        supervised_->setCurrentRow(0);
}

void ModulesWindow::moveRight()
{
    QListWidgetItem* item = detected_->currentItem();
    if (!item)
        return;
    const int slot = item->data(SlotRole).toInt();
    // A slot may be supervised only once; the refused move beeps and sends a notice, and the
    // left-hand item stays where it is.
    if (holds(supervised_, slot)) {
        beep(Beep::Error);
        emit notice(ui("DM_UI_MODLIST_ALREADY"));
        return;
    }
    supervised_->addItem(makeItem(slot));
    // takeItem hands the item back to the caller, so it is deleted here; the moved entry is a new
    // item made by makeItem.
    delete detected_->takeItem(detected_->row(item));
    supervised_->setCurrentRow(supervised_->count() - 1);
}

void ModulesWindow::moveLeft()
{
    QListWidgetItem* item = supervised_->currentItem();
    if (!item)
        return;
    const int slot = item->data(SlotRole).toInt();
    // The item is removed before the check, so when the slot is already on the left the name
    // simply disappears from the right, with a beep but no notice.
    delete supervised_->takeItem(supervised_->row(item));
    // Already on the left: the name only leaves the supervised list.
    if (holds(detected_, slot)) {
        beep(Beep::Error);
        return;
    }
    detected_->addItem(makeItem(slot));
    detected_->setCurrentRow(detected_->count() - 1);
}

void ModulesWindow::adopt()
{
    const std::vector<int> chosen = slotsOf(supervised_);
    // A local copy gives the lambda bytes that do not change while the editing step runs.
    const QByteArray list = list_;
    std::vector<RangeKind> clashes;
    QString label = adopt_->text();
    // The button text without its mnemonic marker names the undoable step.
    label.remove(QLatin1Char('&'));
    editing_.apply(label, [&](WorkingRecords& r) { clashes = modules::adoptModules(r, bytesOf(list), chosen); }, this);
    // The installer also sees ranges that run past the panel's end, although
    // the panel itself only refuses equal first numbers.
    const QPoint at = adopt_->mapToGlobal(QPoint(0, 0));
    for (RangeKind kind : {RangeKind::Inputs, RangeKind::Outputs}) {
        const bool clash = std::ranges::find(clashes, kind) != clashes.end();
        // Past-the-end ranges are computed here from the records as they stand after adoption;
        // adoptModules only reports clashes.
        const auto marks = modules::markRows(modules::numberingRows(editing_.records()[Sec::DEV], kind), kind);
        const bool pastEnd = std::ranges::any_of(marks, [](const modules::RowMarks& m) { return m.pastEnd; });
        if (clash || pastEnd)
            editModuleNumbering(editing_, kind, this, clash ? ui(kind == RangeKind::Inputs ? "IDS_9096" : "IDS_9097") : QString(),
                                &at);
    }
    // Emitted whether or not the numbering windows were saved.
    emit rewriteModulesRequested();
    const QString title = ui("IDS_207");
    const QString text = ui("DM_UI_MODLIST_ASK_WRITE");
    const bool write = ask ? ask(title, text)
                           : QMessageBox::question(this, title, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    // The window is hidden before writeRequested, so a write starts after it has closed.
    hide();
    if (write)
        emit writeRequested();
}

void ModulesWindow::cancel()
{
    // Only the right-hand list is cleared; both lists are refilled the next time setModuleList
    // runs.
    supervised_->clear();
    hide();
}

} // namespace dm::app
