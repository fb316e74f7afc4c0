/*
 * A modal dialog edits one notification record of the working records through a
 * NotificationEditor, and editEventNotification runs it. setRecord loads the state shown for a
 * prefix, OK stores it back as one applied edit described by a fixed text plus the caption, and
 * Cancel stores nothing. NotificationButtons creates one push button per given entry, and each
 * opens this dialog for that entry's full key. Its retranslate sets every button's text and a
 * tooltip taken from the field's path labels.
 */
#include "app/widgets/NotificationDialog.h"

#include "app/shell/ConfigEditing.h"
#include "app/shell/UiText.h"
#include "app/widgets/FieldWidgets.h"
#include "core/config/editors/Notification.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace dm::app {

NotificationDialog::NotificationDialog(ConfigEditing& editing, QWidget* parent)
    : QDialog(parent)
    , editing_(editing)
{
    setObjectName(QStringLiteral("EditEventNotification"));
    setModal(true);
    setSizeGripEnabled(true);
    title_ = new QLabel;
    title_->setObjectName(QStringLiteral("notificationCaption"));
    // Plain text, so a caption containing markup is shown literally.
    title_->setTextFormat(Qt::PlainText);
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    editor_ = new NotificationEditor;
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title_);
    layout->addWidget(editor_);
    layout->addWidget(buttons_);
    // Runs last, because it writes to title_ and editor_, which must already exist.
    retranslate();
}

void NotificationDialog::setRecord(const std::string& prefix, const QString& caption)
{
    caption_ = caption;
    editor_->setRecord(prefix);
    editor_->setState(editors::showNotification(editing_.records(), prefix));
    // Run again because the caption label includes the new caption.
    retranslate();
}

bool NotificationDialog::store()
{
    // The prefix and state come from the editor and are copied before apply runs the lambda, which
    // captures them by reference.
    const std::string prefix = editor_->record();
    const editors::NotificationState state = editor_->state();
    // apply gets the description of the change and this dialog as parent; its bool result is what
    // stored() reports.
    return editing_.apply(ui("IDS_709") + caption_,
                          [&](WorkingRecords& r) { editors::storeNotification(state, r, prefix); }, this);
}

void NotificationDialog::accept()
{
    // The dialog closes as accepted even when storing fails; stored_ keeps the result so the
    // caller can tell.
    stored_ = store();
    QDialog::accept();
}

void NotificationDialog::retranslate()
{
    setWindowTitle(ui("DM_UI_NOTIFICATION"));
    // "Powiadomienie dla: " and the pressed button's caption.
    title_->setText(ui("IDS_709") + caption_);
    editor_->retranslate();
}

bool editEventNotification(ConfigEditing& editing, QWidget* parent, const std::string& prefix, const QString& caption)
{
    NotificationDialog dialog(editing, parent);
    dialog.setRecord(prefix, caption);
    // True only when OK was pressed and apply reported success.
    return dialog.exec() == QDialog::Accepted && dialog.stored();
}

NotificationButtons::NotificationButtons(QWidget* owner, ConfigEditing& editing, const QString& objectPrefix,
                                         std::vector<Button> buttons, std::function<std::string(std::string_view)> key,
                                         std::function<QString()> caption)
    : buttons_(std::move(buttons)), key_(std::move(key))
{
    for (const Button& b : buttons_) {
        auto* w = new QPushButton(owner);
        w->setObjectName(objectPrefix + QLatin1String(b.name));
        // Each click builds the full key with key_ and reads caption() at that moment, so both
        // follow the record currently shown.
        QObject::connect(w, &QPushButton::clicked, owner, [owner, &editing, this, field = b.field, caption] {
            editEventNotification(editing, owner, key_(field), caption());
        });
        widgets_.push_back(w);
    }
}

void NotificationButtons::retranslate(const std::function<QString(std::size_t)>& text)
{
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        widgets_[i]->setText(text(i));
        // The tooltip uses the last path label key of the button field's ".text" sub-field, so
        // every button's field needs that sub-field in the tables.
        const fields::FieldRef ref = fieldAt(key_(std::string(buttons_[i].field) + ".text"));
        widgets_[i]->setToolTip(QString::fromStdString(trFallback(ref.pathLabelKeys.back(), language())));
    }
}

} // namespace dm::app
