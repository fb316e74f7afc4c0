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

const char* const kKey = "texts.installer_note";

} // namespace

InstallerNotePage::InstallerNotePage(PageContext& ctx, QWidget* parent)
    : Page(parent)
    , editing_(ctx.editing)
    , statusBar_(ctx.statusBar)
{
    setObjectName(QStringLiteral("notepage"));
    title_ = new QLabel;
    edit_ = new QPlainTextEdit;
    edit_->setObjectName(QStringLiteral("infomemo"));
    title_->setBuddy(edit_);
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
    showConfiguration(editing_.config());
}

void InstallerNotePage::retranslate()
{
    const fields::FieldRef f = fieldAt(kKey);
    title_->setText(fieldLabelText(*f.def, language()));
    edit_->setToolTip(fieldToolTip(f, language()));
    showCount();
}

void InstallerNotePage::showConfiguration(const dm::Configuration&)
{
    const QString note = QString::fromStdString(editors::showInstallerNote(editing_.records()));
    if (note != edit_->toPlainText()) {
        const QSignalBlocker b(edit_);
        edit_->setPlainText(note);
    }
    accepted_ = note;
    showCount();
}

void InstallerNotePage::edited()
{
    const QString text = edit_->toPlainText();
    const std::string utf8 = text.toStdString();
    // What the panel cannot hold is refused as it is typed or pasted: the
    // edit goes back to what it held, with the cursor where it was.
    if (!cp1250CanEncode(utf8) || text.contains(QChar(0)) || editors::installerNoteLength(utf8) > editors::kNoteMaxChars) {
        const int at = std::max(0, edit_->textCursor().position() - static_cast<int>(text.size() - accepted_.size()));
        {
            const QSignalBlocker b(edit_);
            edit_->setPlainText(accepted_);
        }
        QTextCursor c = edit_->textCursor();
        c.setPosition(std::min(at, static_cast<int>(accepted_.size())));
        edit_->setTextCursor(c);
        statusBar_.showError(ui("DM_UI_NOTE_REFUSED"));
        return;
    }
    accepted_ = text;
    const QString label = fieldLabelText(*fieldAt(kKey).def, language());
    std::vector<fields::Problem> problems;
    // Typing into the note is one step until the page is left.
    editing_.apply(label, [&](WorkingRecords& r) { problems = editors::storeInstallerNote(utf8, r); }, this,
                   QString::fromLatin1(kKey));
    if (!problems.empty())
        statusBar_.showError(QString::fromStdString(fields::describeProblem(problems.front(), language())));
    showCount();
}

bool InstallerNotePage::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving the note ends its undo step.
    if (watched == edit_ && event->type() == QEvent::FocusOut)
        editing_.closeMerge();
    return Page::eventFilter(watched, event);
}

void InstallerNotePage::showCount()
{
    const std::size_t n = editors::installerNoteLength(edit_->toPlainText().toStdString());
    count_->setText(QStringLiteral("%1 / %2").arg(n).arg(editors::kNoteMaxChars));
}

} // namespace dm::app
