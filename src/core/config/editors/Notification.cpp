#include "core/config/editors/Notification.h"

#include "core/config/FieldRules.h"
#include "core/config/editors/EditorFields.h"
#include "core/text/TextCodec.h"

namespace dm::editors {

namespace {

constexpr const char* kRowKeys[kRecipientRows] = {".sms_to", ".call_to", ".email_to"};

std::string textField(const std::string& prefix) { return prefix + ".text"; }

} // namespace

NotificationState showNotification(const WorkingRecords& records, const std::string& prefix)
{
    NotificationState s;
    for (int row = 0; row < kRecipientRows; ++row) {
        const int64_t mask = getInt(records, prefix + kRowKeys[row]);
        for (int k = 0; k < kRecipientColumns; ++k)
            s.recipients[row][k] = (mask >> k) & 1;
    }
    s.flashSms = getFlag(records, prefix + ".flash_sms");
    s.attachState = getFlag(records, prefix + ".attach_state");
    s.push = getFlag(records, prefix + ".push");
    s.pushClass = getInt(records, prefix + ".push_class");
    s.text = getText(records, textField(prefix));
    s.tcpCode = getText(records, prefix + ".tcp_code");
    s.speech = fields::speechMessagesForDisplay(getText(records, prefix + ".speech_messages"));
    return s;
}

void storeNotification(const NotificationState& state, WorkingRecords& records, const std::string& prefix)
{
    const NotificationState now = showNotification(records, prefix);
    for (int row = 0; row < kRecipientRows; ++row) {
        if (state.recipients[row] == now.recipients[row])
            continue;
        int64_t mask = 0;
        for (int k = 0; k < kRecipientColumns; ++k)
            mask |= int64_t{state.recipients[row][k]} << k;
        setInt(records, prefix + kRowKeys[row], mask);
    }
    if (state.flashSms != now.flashSms)
        setFlag(records, prefix + ".flash_sms", state.flashSms);
    if (state.attachState != now.attachState)
        setFlag(records, prefix + ".attach_state", state.attachState);
    if (state.push != now.push)
        setFlag(records, prefix + ".push", state.push);
    if (state.pushClass != now.pushClass)
        setInt(records, prefix + ".push_class", state.pushClass);
    if (state.text != now.text) {
        const auto& def = *field(textField(prefix)).def;
        setText(records, textField(prefix), fitCodePage(transliteratePolish(state.text), std::size_t(def.max)));
    }
    if (state.tcpCode != now.tcpCode)
        setText(records, prefix + ".tcp_code", fitCodePage(fields::tcpCodeFromText(state.tcpCode), 2));
    if (state.speech != now.speech)
        setText(records, prefix + ".speech_messages", fields::speechMessagesFromText(state.speech));
}

} // namespace dm::editors
