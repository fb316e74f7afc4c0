// The notification record that inputs and outputs share (violation and
// restore of an input, switching on and off of an output): who gets an SMS,
// a call or an e-mail, the text sent, the TCP code, the speech messages and
// the push message.
#pragma once

#include "core/config/Configuration.h"

#include <array>
#include <cstdint>
#include <string>

namespace dm::editors {

// The recipient grid's rows.
enum class Recipients : uint8_t { Sms, Call, Email };
inline constexpr int kRecipientRows = 3;
inline constexpr int kRecipientColumns = 8; // phone-book entries / e-mail addresses 1-8

// What the notification editor shows.
struct NotificationState {
    // [row][column]: row as Recipients, column k-1 for entry k.
    std::array<std::array<bool, kRecipientColumns>, kRecipientRows> recipients{};
    bool flashSms = false;
    bool attachState = false;
    bool push = false;
    int64_t pushClass = 0;    // raw value; one the list does not name is kept
    std::string text;         // as shown (UTF-8)
    std::string tcpCode;      // as typed; fewer than two characters store none
    std::string speech;       // as shown, "1,2,3"
    bool operator==(const NotificationState&) const = default;
};

// `prefix` is the record's key: "inputs[3].violation", "outputs[5].switched_on".
NotificationState showNotification(const WorkingRecords& records, const std::string& prefix);
// Writes what differs from what is shown now, so a field the installer did
// not touch keeps its bytes (also ones the editor could not show as stored).
void storeNotification(const NotificationState& state, WorkingRecords& records, const std::string& prefix);

// The most characters of the text, the TCP code and the speech cells.
inline constexpr int kNotificationCellChars = 30;

} // namespace dm::editors
