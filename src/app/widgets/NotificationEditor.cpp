/*
 * Builds and drives the editor of one notification record: a grid of recipient check boxes (three
 * rows of numbered entries), three text cells, two check boxes and a checkable push group with its
 * class. Each user change writes the matching member of state_ and emits edited with the field's
 * key, so the page can store it. setState goes the other way and shows a stored state without
 * emitting anything. setRecord points tooltips and the push class items at the fields under a
 * record prefix, and retranslate redoes all texts and then calls setRecord again.
 */
#include "app/widgets/NotificationEditor.h"

#include "app/shell/UiText.h"
#include "app/widgets/FieldWidgets.h"
#include "core/text/TextCodec.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QValidator>
#include <QVBoxLayout>

namespace dm::app {

namespace {

using editors::kRecipientColumns;
using editors::kRecipientRows;

// Row keys, indexed by the same row number as state_.recipients and boxes_. They also make up the
// boxes' object names ("sms_to_3"), the key that edited reports and the fields looked up in
// setRecord, so their order has to match the recipient rows.
constexpr const char* kRowFields[kRecipientRows] = {"sms_to", "call_to", "email_to"};
constexpr std::string_view kRowTexts[kRecipientRows] = {"DM_UI_NOTE_SMS_TO", "DM_UI_NOTE_CALL_TO",
                                                        "DM_UI_NOTE_EMAIL_TO"};


// Converts a UTF-8 std::string to a QString.
QString qs(const std::string& s) { return QString::fromStdString(s); }

} // namespace

NotificationEditor::NotificationEditor(QWidget* parent)
    : QWidget(parent)
{
    // Recipients: phone-book entries and e-mail addresses 1-8.
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(4);
    recipientsHeader_ = new QLabel;
    grid->addWidget(recipientsHeader_, 0, 0);
    // Row 0 is the header: the row caption in column 0, then the entry numbers 1 to
    // kRecipientColumns above their boxes.
    for (int k = 0; k < kRecipientColumns; ++k) {
        auto* head = new QLabel(QString::number(k + 1));
        head->setAlignment(Qt::AlignCenter);
        grid->addWidget(head, 0, k + 1);
    }
    for (int row = 0; row < kRecipientRows; ++row) {
        rowLabels_[row] = new QLabel;
        grid->addWidget(rowLabels_[row], row + 1, 0);
        for (int k = 0; k < kRecipientColumns; ++k) {
            auto* box = new QCheckBox;
            // With k from 0, the third SMS box is named "sms_to_3", matching the 1-based entry
            // that recipientBox takes.
            box->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(kRowFields[row])).arg(k + 1));
            boxes_[row][k] = box;
            grid->addWidget(box, row + 1, k + 1, Qt::AlignCenter);
            // Every box in a row reports its row's key ("call_to") and not its entry, so the page
            // stores the whole row.
            connect(box, &QCheckBox::toggled, this, [this, row, k](bool on) {
                state_.recipients[row][k] = on;
                changed(kRowFields[row]);
            });
        }
    }
    // The stretch goes in the column after the last box, so spare width stays to the right and the
    // boxes stay close together.
    grid->setColumnStretch(kRecipientColumns + 1, 1);

    // Texts, one column.
    auto cell = [this](QLineEdit*& edit, const char* name, std::string editors::NotificationState::*member) {
        edit = new QLineEdit;
        edit->setObjectName(QLatin1String(name));
        edit->setMaxLength(editors::kNotificationCellChars);
        // textEdited fires only on user edits, not on setText, so setState's updates never come
        // back here as edits.
        connect(edit, &QLineEdit::textEdited, this, [this, name, member](const QString& t) {
            state_.*member = t.toStdString();
            changed(name);
        });
        // Forwarded as it is; the page can then show the value it actually stored.
        connect(edit, &QLineEdit::editingFinished, this, &NotificationEditor::editingFinished);
    };
    // cell creates each line edit and writes its text into state_ through a pointer to member, so
    // one lambda serves all three text fields. The same name is the object name and the key
    // emitted.
    cell(text_, "text", &editors::NotificationState::text);
    // Only the text and the TCP code get the code page validator; the speech cell is not given
    // one.
    text_->setValidator(makeCodePageValidator(true, text_));
    cell(tcpCode_, "tcp_code", &editors::NotificationState::tcpCode);
    tcpCode_->setValidator(makeCodePageValidator(true, tcpCode_));
    cell(speech_, "speech_messages", &editors::NotificationState::speech);
    flash_ = new QCheckBox;
    flash_->setObjectName(QStringLiteral("flash_sms"));
    connect(flash_, &QCheckBox::toggled, this, [this](bool on) {
        state_.flashSms = on;
        changed("flash_sms");
    });
    attach_ = new QCheckBox;
    attach_->setObjectName(QStringLiteral("attach_state"));
    connect(attach_, &QCheckBox::toggled, this, [this](bool on) {
        state_.attachState = on;
        changed("attach_state");
    });
    textLabel_ = new QLabel;
    tcpCodeLabel_ = new QLabel;
    speechLabel_ = new QLabel;
    flashLabel_ = new QLabel;
    attachLabel_ = new QLabel;
    auto* texts = new QGridLayout;
    texts->addWidget(textLabel_, 0, 0);
    texts->addWidget(text_, 0, 1);
    texts->addWidget(tcpCodeLabel_, 1, 0);
    texts->addWidget(tcpCode_, 1, 1);
    texts->addWidget(speechLabel_, 2, 0);
    texts->addWidget(speech_, 2, 1);
    texts->addWidget(flashLabel_, 3, 0);
    texts->addWidget(flash_, 3, 1);
    texts->addWidget(attachLabel_, 4, 0);
    texts->addWidget(attach_, 4, 1);
    texts->setColumnStretch(1, 1);

    // The push message and its class.
    push_ = new QGroupBox;
    push_->setObjectName(QStringLiteral("push"));
    // Checking the group box is the push flag itself. Its toggled signal sets state_.push.
    push_->setCheckable(true);
    pushClassLabel_ = new QLabel;
    pushClass_ = new QComboBox;
    pushClass_->setObjectName(QStringLiteral("push_class"));
    auto* pushRow = new QHBoxLayout(push_);
    pushRow->addWidget(pushClassLabel_);
    pushRow->addWidget(pushClass_, 1);
    connect(push_, &QGroupBox::toggled, this, [this](bool on) {
        state_.push = on;
        changed("push");
    });
    // activated fires only on a user choice. The stored value is the chosen item's data, not its
    // row, so the row order of the items doesn't matter to the state.
    connect(pushClass_, &QComboBox::activated, this, [this](int index) {
        state_.pushClass = pushClass_->itemData(index).toLongLong();
        changed("push_class");
    });

    auto* v = new QVBoxLayout(this);
    // No margins, because the editor is placed inside a page or dialog that has its own.
    v->setContentsMargins(0, 0, 0, 0);
    v->addLayout(grid);
    v->addLayout(texts);
    v->addWidget(push_);
    v->addStretch(1);
    // Fills all texts and, through setRecord, the tooltips and push class items for the default
    // prefix, so the widget is complete before a page picks a record.
    retranslate();
}

QCheckBox* NotificationEditor::recipientBox(editors::Recipients row, int entry) const
{
    // entry is 1-based (1-8), so entry 1 is column 0. The row enum is used directly as the row
    // index.
    return boxes_[static_cast<std::size_t>(row)][static_cast<std::size_t>(entry - 1)];
}

void NotificationEditor::changed(const char* field) { emit edited(QLatin1String(field)); }

void NotificationEditor::setRecord(const std::string& prefix)
{
    prefix_ = prefix;
    const Lang lang = language();
    for (int row = 0; row < kRecipientRows; ++row) {
        const QString tip = fieldToolTip(fieldAt(prefix + "." + kRowFields[row]), lang);
        for (QCheckBox* box : boxes_[row])
            box->setToolTip(tip);
    }
    text_->setToolTip(fieldToolTip(fieldAt(prefix + ".text"), lang));
    tcpCode_->setToolTip(fieldToolTip(fieldAt(prefix + ".tcp_code"), lang));
    speech_->setToolTip(fieldToolTip(fieldAt(prefix + ".speech_messages"), lang));
    // setupCheckBox is given the field; the label text it may set is cleared just below.
    setupCheckBox(flash_, fieldAt(prefix + ".flash_sms"), lang);
    setupCheckBox(attach_, fieldAt(prefix + ".attach_state"), lang);
    // The rows say what the boxes are; the boxes need no text of their own.
    flash_->setText(QString());
    attach_->setText(QString());
    push_->setToolTip(fieldToolTip(fieldAt(prefix + ".push"), lang));
    // Refilling the combo box loses the current row. The next line selects again the item whose
    // data equals state_.pushClass. Neither step emits activated.
    setupComboBox(pushClass_, fieldAt(prefix + ".push_class"), lang);
    pushClass_->setCurrentIndex(comboIndexOf(pushClass_, state_.pushClass));
}

void NotificationEditor::setState(const editors::NotificationState& state)
{
    // The state is copied first. The child signals blocked below would otherwise have written it
    // piece by piece and emitted edited for each piece.
    state_ = state;
    // Blocks the editor's own signals for the whole update. Each child is also blocked through
    // quiet, so no toggled or textEdited handler runs.
    const QSignalBlocker block(this);
    auto quiet = [](QWidget* w, auto set) {
        const QSignalBlocker b(w);
        set();
    };
    for (int row = 0; row < kRecipientRows; ++row)
        for (int k = 0; k < kRecipientColumns; ++k)
            quiet(boxes_[row][k], [&] { boxes_[row][k]->setChecked(state.recipients[row][k]); });
    // Only what differs: setting a line edit's text moves its cursor.
    auto setText = [&](QLineEdit* e, const std::string& t) {
        const QString q = qs(t);
        // Comparing first leaves a cell alone when the page sends back what the user just typed,
        // so the cursor stays where they are typing.
        if (e->text() != q)
            quiet(e, [&] { e->setText(q); });
    };
    setText(text_, state.text);
    setText(tcpCode_, state.tcpCode);
    setText(speech_, state.speech);
    quiet(flash_, [&] { flash_->setChecked(state.flashSms); });
    quiet(attach_, [&] { attach_->setChecked(state.attachState); });
    quiet(push_, [&] { push_->setChecked(state.push); });
    quiet(pushClass_, [&] { pushClass_->setCurrentIndex(comboIndexOf(pushClass_, state.pushClass)); });
}

void NotificationEditor::retranslate()
{
    // Texts come from ui() keys. The row captions use kRowTexts, in the same order as kRowFields.
    recipientsHeader_->setText(ui("DM_UI_NOTE_RECIPIENTS"));
    for (int row = 0; row < kRecipientRows; ++row)
        rowLabels_[row]->setText(ui(kRowTexts[row]));
    textLabel_->setText(ui("DM_UI_NOTE_TEXT"));
    tcpCodeLabel_->setText(ui("DM_UI_NOTE_TCP_CODE"));
    speechLabel_->setText(ui("DM_UI_NOTE_SPEECH"));
    flashLabel_->setText(ui("DM_UI_NOTE_FLASH"));
    attachLabel_->setText(ui("DM_UI_NOTE_ATTACH_STATE"));
    push_->setTitle(ui("DM_UI_NOTE_PUSH"));
    // The push class caption is the label of the push_class field under the current prefix, not a
    // fixed ui() text.
    pushClassLabel_->setText(fieldLabelText(*fieldAt(prefix_ + ".push_class").def, language()));
    // Redoes the tooltips and combo items in the new language for the record shown now.
    setRecord(prefix_);
}

} // namespace dm::app
