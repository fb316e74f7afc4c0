/*
 * Edits the installer's note in one plain text box. load() takes the note from the records into
 * note_, and the fill hook puts it into the edit and into accepted_. Each change then passes
 * through edited(), which either rolls the edit back to accepted_ or commits it as a merged undo
 * step. The focus filter ends that merged step, and showCount() keeps the counter under the edit
 * in step with the text.
 */
#include "app/pages/InstallerNotePage.h"

#include "app/shell/ConfigEditing.h"
#include "app/shell/StatusBar.h"
#include "app/widgets/FieldWidgets.h"

#include "core/config/editors/HomeEditors.h"
#include "core/text/TextCodec.h"

#include <QEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QVBoxLayout>

namespace dm::app {

namespace {

// The note's field key: it titles the edit, picks its tool tip and labels the undo step.
const char* const kKey = "texts.installer_note";

} // namespace

InstallerNotePage::InstallerNotePage(PageContext& ctx, QWidget* parent)
    : FormPage(ctx, "notepage", {}, parent)
{
    edit_ = new QPlainTextEdit;
    edit_->setObjectName(QStringLiteral("infomemo"));
    title_ = form_.label(kKey, edit_);
    form_.onRetranslate([this] { edit_->setToolTip(fieldToolTip(fieldAt(kKey), language())); });
    // The text is replaced only when it differs, under a signal blocker so that loading is not
    // taken for typing; accepted_ becomes the baseline for later refusals.
    form_.onFill([this] {
        const QString note = QString::fromStdString(note_);
        if (note != edit_->toPlainText()) {
            const QSignalBlocker b(edit_);
            edit_->setPlainText(note);
        }
        accepted_ = note;
        showCount();
    });
    count_ = new QLabel;
    count_->setObjectName(QStringLiteral("notecount"));
    count_->setAlignment(Qt::AlignRight);
    connect(edit_, &QPlainTextEdit::textChanged, this, &InstallerNotePage::edited);
    edit_->installEventFilter(this);
    auto* v = new QVBoxLayout(this);
    v->addWidget(title_);
    v->addWidget(edit_, 1);
    v->addWidget(count_);
    retranslate();
}

void InstallerNotePage::load(const WorkingRecords& records) { note_ = editors::showInstallerNote(records); }

std::vector<fields::Problem> InstallerNotePage::save(WorkingRecords& records)
{
    return editors::storeInstallerNote(note_, records);
}

void InstallerNotePage::edited()
{
    const QString text = edit_->toPlainText();
    const std::string utf8 = text.toStdString();
    // What the panel cannot hold is refused as it is typed or pasted: the
    // edit goes back to what it held, with the cursor where it was.
    if (!cp1250CanEncode(utf8) || text.contains(QChar(0)) || editors::installerNoteLength(utf8) > editors::kNoteMaxChars) {
        // The cursor ends after the inserted text, so taking off the growth puts it where the
        // insertion began: pasting 5 characters at position 10 leaves it at 15, and 15 - 5 gives
        // 10.
        const int at = std::max(0, edit_->textCursor().position() - static_cast<int>(text.size() - accepted_.size()));
        {
            const QSignalBlocker b(edit_);
            // Blocked so that restoring the old text does not re-enter edited().
            edit_->setPlainText(accepted_);
        }
        QTextCursor c = edit_->textCursor();
        c.setPosition(std::min(at, static_cast<int>(accepted_.size())));
        edit_->setTextCursor(c);
        statusBar_.showError(ui("DM_UI_NOTE_REFUSED"));
        return;
    }
    // Only a text that passed every check becomes the new baseline.
    accepted_ = text;
    note_ = utf8;
    // Typing into the note is one step until the page is left.
    commit(kKey, QString::fromLatin1(kKey));
    showCount();
}

bool InstallerNotePage::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving the note ends its undo step.
    if (watched == edit_ && event->type() == QEvent::FocusOut)
        editing_.closeMerge();
    // The event is passed on, not consumed, so the edit still loses focus normally.
    return Page::eventFilter(watched, event);
}

void InstallerNotePage::showCount()
{
    // Counted with the same measure as the limit check in edited(), not by QString length.
    const std::size_t n = editors::installerNoteLength(edit_->toPlainText().toStdString());
    count_->setText(QStringLiteral("%1 / %2").arg(n).arg(editors::kNoteMaxChars));
}

} // namespace dm::app
