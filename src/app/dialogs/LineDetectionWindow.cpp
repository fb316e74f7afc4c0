/*
 * Runs a non-modal dialog with one checkable row per panel input: its number, location, name,
 * measured resistance and the verdict from classifyLine. setMeasurements stores the measurements
 * in lines_ and rebuilds the list. retranslate later rewrites only the row texts from lines_ and
 * the current records, so the check states stay. adopt asks for confirmation, collects the rows
 * that are both enabled and checked, and passes them to adoptLineWiring through
 * ConfigEditing::apply as one labelled step. It then beeps and emits adopted. The window hides
 * whether or not the user agreed.
 */
#include "app/dialogs/LineDetectionWindow.h"

#include "app/shell/ConfigEditing.h"
#include "app/shell/StatusBar.h" // beep
#include "app/shell/UiText.h"

#include "core/config/Fields.h"
#include "core/config/editors/RecordAccess.h"
#include "core/status/StatusRecord.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace dm::app {

namespace {
// Ok and Violated get their own keys. Every other class reads as out of range.
std::string_view verdictKey(modules::LineClass c)
{
    switch (c) {
    case modules::LineClass::Ok: return "DM_UI_LINES_OK";
    case modules::LineClass::Violated: return "DM_UI_LINES_VIOLATED";
    default: return "DM_UI_LINES_OUT_OF_RANGE";
    }
}
} // namespace

QString lineItemText(const WorkingRecords& records, int input, uint16_t measurement, Lang lang)
{
    // The name is read through the fields layer by its item key. std::get requires that value to
    // hold a string.
    const std::string name = std::get<std::string>(
        fields::getValue(records, editors::field(fields::itemKey("inputs", input, "name"))));
    // Builds a row such as number, space, location, "->", name, the resistance in brackets, then
    // the verdict text.
    return QString::number(input) + QLatin1Char(' ')
         + QString::fromStdString(modules::inputLocation(records[Sec::DEV], input, lang)) + QStringLiteral("->")
         + QString::fromStdString(name) + QStringLiteral(" [") + QString::fromStdString(resistanceText(measurement, lang))
         + QStringLiteral("] ") + ui(verdictKey(modules::classifyLine(measurement)), lang);
}

LineDetectionWindow::LineDetectionWindow(ConfigEditing& editing, QWidget* parent)
    : QDialog(parent)
    , editing_(editing)
{
    setObjectName(QStringLiteral("Tsearch2EOLCWindow"));
    setModal(false);
    setSizeGripEnabled(true);
    warning_ = new QLabel;
    warning_->setObjectName(QStringLiteral("lineWarning"));
    warning_->setTextFormat(Qt::PlainText);
    warning_->setWordWrap(true);
    list_ = new QListWidget;
    list_->setObjectName(QStringLiteral("sensorList"));
    adopt_ = new QPushButton;
    adopt_->setObjectName(QStringLiteral("savemodules"));
    cancel_ = new QPushButton;
    cancel_->setObjectName(QStringLiteral("cancel"));
    connect(adopt_, &QPushButton::clicked, this, &LineDetectionWindow::adopt);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(adopt_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addWidget(warning_);
    layout->addLayout(buttons);
    // Called last so every widget exists. The list is still empty here, so only the fixed texts
    // are set.
    retranslate();
    resize(560, 480);
}

void LineDetectionWindow::retranslate()
{
    setWindowTitle(ui("DM_UI_LINES_TITLE"));
    warning_->setText(ui("DM_UI_LINES_WARNING"));
    adopt_->setText(ui("DM_UI_LINES_ADOPT"));
    cancel_->setText(ui("DM_UI_MODW_CANCEL"));
    // Texts only: what the installer checked stays.
    for (int i = 0; i < list_->count(); ++i)
        list_->item(i)->setText(lineItemText(editing_.records(), i + 1, lines_[static_cast<std::size_t>(i)], language()));
}

void LineDetectionWindow::setMeasurements(const std::array<uint16_t, modules::kPanelInputs>& lines)
{
    lines_ = lines;
    fill();
}

void LineDetectionWindow::fill()
{
    list_->clear();
    // Rows are numbered from 1, and row n reads measurement lines_[n-1].
    for (int n = 1; n <= modules::kPanelInputs; ++n) {
        const uint16_t m = lines_[static_cast<std::size_t>(n - 1)];
        auto* item = new QListWidgetItem(lineItemText(editing_.records(), n, m, language()), list_);
        // An out-of-range measurement leaves the row only user-checkable, so it is disabled and
        // starts unchecked. Any other verdict gives an enabled row that starts checked.
        const bool line = modules::classifyLine(m) != modules::LineClass::OutOfRange;
        item->setFlags(line ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable : Qt::ItemIsUserCheckable);
        item->setCheckState(line ? Qt::Checked : Qt::Unchecked);
    }
}

void LineDetectionWindow::adopt()
{
    const QString title = ui("IDS_207");
    const QString text = ui("DM_UI_LINES_ASK");
    // When the ask hook is set it replaces the message box, so the answer can come without a real
    // dialog.
    const bool yes = ask ? ask(title, text)
                         : QMessageBox::question(this, title, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    if (yes) {
        std::array<bool, modules::kPanelInputs> checked{};
        // The loop is bounded by both the row count and kPanelInputs, which keeps writes inside
        // checked. A disabled row counts as unchecked even if its check state is set.
        for (int i = 0; i < list_->count() && i < modules::kPanelInputs; ++i) {
            const QListWidgetItem* item = list_->item(i);
            checked[static_cast<std::size_t>(i)] = (item->flags() & Qt::ItemIsEnabled) && item->checkState() == Qt::Checked;
        }
        // The button text becomes the name of the undo step. '&' is removed because in Qt button
        // text it only marks the mnemonic.
        QString label = adopt_->text();
        label.remove(QLatin1Char('&'));
        editing_.apply(label, [&](WorkingRecords& r) { modules::adoptLineWiring(r, checked); }, this);
        beep(Beep::Info);
        emit adopted(ui("DM_UI_LINES_CHANGED"));
    }
    // Runs on both answers, so a "no" also closes the window without changing anything.
    hide();
}

} // namespace dm::app
