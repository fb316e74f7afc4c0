// The communication pages' states and their rules against the records:
// access passwords and the TCP/IP key (COMM), the GSM options (OPT), Wi-Fi
// (WIFI and the network troubles of OPT), the e-mail account (SMTP) and the
// phone book (NAPIS names, TEL, EMAIL).
//
// Every store writes only what differs from what the records show now, so a
// loaded value no editor could write (a three-digit PIN, an unknown mode, a
// text past its code page) stays byte for byte until it is edited.
#pragma once

#include "core/config/Configuration.h"
#include "core/config/Fields.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dm::editors {

// ---------------------------------------------------------------- access (COMM)

struct AccessState {
    bool smsConfiguration = false;
    bool remoteTcpAccess = false;
    std::string password;        // 6 characters
    std::string servicePassword; // 4 characters
    std::string tcpKey;          // 16 characters
    bool operator==(const AccessState&) const = default;
};

AccessState showAccess(const WorkingRecords& records);
std::vector<fields::Problem> storeAccess(const AccessState& state, WorkingRecords& records);

// ---------------------------------------------------------------- GSM (OPT)

// The check boxes of the GSM page, by their key under "options.", in the
// order the page shows them.
inline constexpr std::array<std::string_view, 20> kGsmFlags = {
    "no_sim_card",          "calling",
    "reset_ends_notification", "hash_ends_notification",
    "sms_sending",          "sms_control",
    "sms_control_listed_only", "sms_command_confirmation",
    "sms_echo",             "no_output_sms_confirmation",
    "no_jamming_monitoring", "no_low_gsm_signal_trouble",
    "no_gprs_trouble",      "modem_daily_restart",
    "prepaid_check",        "balance_every_7_days",
    "push",                 "no_server_trouble",
    "no_gprs",              "local_app_connections",
};
// Index of a key in kGsmFlags (the list is fixed: a missing key aborts in debug builds).
std::size_t gsmFlagIndex(std::string_view key);

struct GsmState {
    std::string objectName; // UTF-8
    std::string simPin;     // as typed; stored only when exactly four digits
    std::string simNumber;
    std::string smsCentre;
    std::string ussdCode;
    int64_t callAnswering = 0; // radio item index
    int64_t callAnswerTime = 0;
    int64_t callTimeS = 10;
    int64_t clipTimeS = 0;
    int64_t dailyCallLimit = 0;
    int64_t dailySmsLimit = 0;
    int64_t smsWaitS = 0;
    int64_t lowBalance = 0;
    int64_t noAcDelay = 0;
    std::array<bool, kGsmFlags.size()> flags{};
    // The server connection: its group box and the chosen item (0-based).
    bool serverEnabled = false;
    int serverType = 0;
    int64_t detectorLost = 0;       // 0 tamper, 1 failure (when disarmed)
    int64_t detectorLostSecond = 0; // the second radio group's item
    bool operator==(const GsmState&) const = default;
};

GsmState showGsm(const WorkingRecords& records);
std::vector<fields::Problem> storeGsm(const GsmState& state, WorkingRecords& records);

// ---------------------------------------------------------------- Wi-Fi (WIFI, OPT 95)

inline constexpr std::array<std::string_view, 5> kWifiAddresses = {"ip", "mask", "gateway", "dns_1", "dns_2"};
// Under "options.": the troubles list, then the restart and the tamper box.
inline constexpr std::array<std::string_view, 5> kWifiOptions = {
    "signal_wifi_failure", "signal_no_lan", "signal_no_internet", "restart_without_internet",
    "connection_loss_tamper"};

struct WifiState {
    bool active = false;
    int mode = 0; // item index: 0 access point, 1 client
    std::string ssid;
    std::string wpaKey;
    int64_t channel = 0;
    bool staticIp = false;
    std::array<std::string, kWifiAddresses.size()> addresses; // dotted IPv4
    std::array<bool, kWifiOptions.size()> options{};
    bool operator==(const WifiState&) const = default;
};

WifiState showWifi(const WorkingRecords& records);
// An address that is not a dotted IPv4 address is refused (a problem) and
// leaves its four bytes as they were.
std::vector<fields::Problem> storeWifi(const WifiState& state, WorkingRecords& records);

// ---------------------------------------------------------------- e-mail (SMTP)

struct EmailState {
    bool active = false;
    std::string server;
    int64_t port = 0;
    std::string user;
    std::string password;
    std::string senderAddress;
    std::string senderName; // UTF-8; spaces are stored as "_"
    bool smsOnFailure = false;
    bool viaServerAccount = false;
    int64_t security = 0;
    int64_t counter = 0;
    bool operator==(const EmailState&) const = default;
};

EmailState showEmail(const WorkingRecords& records);
std::vector<fields::Problem> storeEmail(const EmailState& state, WorkingRecords& records);

// ---------------------------------------------------------------- phone book

inline constexpr int kPhoneBookEntries = 8;

struct PhoneBookEntry {
    std::string name;
    std::string number;
    std::string email;
    bool operator==(const PhoneBookEntry&) const = default;
};
using PhoneBookState = std::array<PhoneBookEntry, kPhoneBookEntries>;

PhoneBookState showPhoneBook(const WorkingRecords& records);
std::vector<fields::Problem> storePhoneBook(const PhoneBookState& state, WorkingRecords& records);

} // namespace dm::editors
