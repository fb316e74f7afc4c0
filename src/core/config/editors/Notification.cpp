/*
 * Reads a notification record into the editor's state and writes it back through one RecordAccess,
 * keyed by the prefix that names the record. Each of the three recipient rows is one number whose
 * low eight bits are the columns. The flags and the push class go through set, which skips values
 * the record already holds. The three texts are compared with their shown form and rewritten only
 * when they differ from it.
 */
#include "core/config/editors/Notification.h"

#include "core/config/FieldRules.h"
#include "core/config/editors/RecordAccess.h"
#include "core/text/TextCodec.h"

#include <cassert>

namespace dm::editors {

namespace {

// Row order matches Recipients (Sms, Call, Email); each key names one bitmask number.
constexpr const char* kRowKeys[kRecipientRows] = {"sms_to", "call_to", "email_to"};

} // namespace

NotificationState showNotification(const WorkingRecords& records, const std::string& prefix)
{
    const RecordAccess a(prefix + ".");
    NotificationState s;
    for (int row = 0; row < kRecipientRows; ++row) {
        const int64_t mask = a.number(records, kRowKeys[row]);
        for (int k = 0; k < kRecipientColumns; ++k)
            s.recipients[row][k] = (mask >> k) & 1;
    }
    s.flashSms = a.flag(records, "flash_sms");
    s.attachState = a.flag(records, "attach_state");
    s.push = a.flag(records, "push");
    s.pushClass = a.number(records, "push_class");
    s.text = a.text(records, "text");
    s.tcpCode = a.text(records, "tcp_code");
    s.speech = fields::speechMessagesForDisplay(a.text(records, "speech_messages"));
    return s;
}

void storeNotification(const NotificationState& state, WorkingRecords& records, const std::string& prefix)
{
    RecordAccess a(prefix + ".");
    for (int row = 0; row < kRecipientRows; ++row) {
        int64_t mask = 0;
        for (int k = 0; k < kRecipientColumns; ++k)
            mask |= int64_t{state.recipients[row][k]} << k;
        a.set(records, kRowKeys[row], mask);
    }
    a.set(records, "flash_sms", state.flashSms);
    a.set(records, "attach_state", state.attachState);
    a.set(records, "push", state.push);
    a.set(records, "push_class", state.pushClass);
    // The texts are shown in another form than the one stored (cut,
    // transliterated, the speech cells with commas): one the installer left
    // as shown keeps its bytes.
    if (state.text != a.text(records, "text"))
        a.set(records, "text", fitCodePage(transliteratePolish(state.text), std::size_t(a.ref("text").def->max)));
    if (state.tcpCode != a.text(records, "tcp_code"))
        a.set(records, "tcp_code", fitCodePage(fields::tcpCodeFromText(state.tcpCode), 2));
    if (state.speech != fields::speechMessagesForDisplay(a.text(records, "speech_messages")))
        a.set(records, "speech_messages", fields::speechMessagesFromText(state.speech));
    // In release builds any refusal stays in the local RecordAccess and is not returned.
    assert(a.problems().empty() && "an editor stored a value its field refuses");
}

} // namespace dm::editors
