// The panel's live status record (answer to request 36): acceptance, decoding
// into fields, the inverse for the virtual panel, and what the status views
// show for it. Everything here is a pure function of its arguments, apart from
// the two tiny trackers at the end that carry one value from record to record.
#pragma once

#include "core/config/Layout.h"
#include "core/text/Texts.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dm {

// ---- sizes and offsets --------------------------------------------------------
inline constexpr std::size_t kStatusMinLength = 1082;     // accepted: 1082 <= L < 1300
inline constexpr std::size_t kStatusLengthLimit = 1300;
inline constexpr std::size_t kStatusExtendedOffset = 1082;
inline constexpr std::size_t kStatusExtendedSize = 56;
inline constexpr std::size_t kStatusExtendedLength = kStatusExtendedOffset + kStatusExtendedSize; // 1138
inline constexpr uint8_t kStatusExtendedFromVersion = 35; // panel software 3.5

inline constexpr std::size_t kStatusMainSize = 220;
inline constexpr std::size_t kStatusRemoteOffset = 220;
inline constexpr std::size_t kStatusNetworkOffset = 221;
inline constexpr std::size_t kStatusNetworkSize = 84;
inline constexpr std::size_t kStatusLinesOffset = 305;
inline constexpr std::size_t kStatusModulesOffset = 369;
inline constexpr std::size_t kModuleSlots = layout::dev::Slots;
inline constexpr std::size_t kModuleEntrySize = layout::dev::EntrySize;
inline constexpr std::size_t kModuleTableSize = layout::dev::TableSize;

inline constexpr std::size_t kEngineeringReportMax = 512;

using TroubleBits = std::array<uint8_t, 8>;

// True when a received status record of this length is taken.
bool statusLengthAccepted(std::size_t received);

// ---- decoded record -------------------------------------------------------------
struct ZoneStatus {
    uint8_t state = 0;       // 1 alarm, 2 armed, 3 disarmed, 4 entry delay, 5 exit delay, 6 night arm
    bool nightArmed = false; // armed in night mode
    bool operator==(const ZoneStatus&) const = default;
};

struct TempSensorStatus {
    bool hasHumidity = false;
    float temperature = -999.0f; // -999 no sensor, 85 power problem
    uint8_t humidity = 255;      // percent, 255 none
    bool operator==(const TempSensorStatus&) const = default;
};

struct NetworkModuleStatus {
    uint32_t wifiMode = 0;      // 0 disabled, 1 access point, 2 client
    uint32_t wifiConnected = 0; // not 0: yes
    uint8_t wifiLevel = 0;
    std::array<uint8_t, 6> wifiMac{};
    uint32_t lanPresent = 0;
    uint32_t lanCable = 0;
    std::array<uint8_t, 6> lanMac{};
    std::array<uint8_t, 4> ip{}; // in printing order; all zero: none
    uint32_t internet = 0;
    uint16_t firmwareX10 = 0;
    // The block's bytes not decoded above, as received (zero at the decoded fields).
    std::array<uint8_t, kStatusNetworkSize> other{};
    bool operator==(const NetworkModuleStatus&) const = default;
};

struct PanelStatus {
    // Input masks: bit n = input n + 1.
    uint64_t violated = 0;
    uint64_t tampered = 0;
    uint64_t blocked = 0;
    uint64_t failed = 0;
    uint32_t outputs = 0; // bit n = output n + 1 on
    TroubleBits troubles{};
    std::array<ZoneStatus, 2> zones{};
    float analog = 0.0f;
    std::array<TempSensorStatus, 2> temperatures{};
    uint8_t modemState = 0;    // byte 184
    uint8_t modemActivity = 0; // byte 185
    uint8_t modemFlags = 0;    // byte 186: bit 0 engineering report follows, bit 4 LTE modem
    uint8_t signalQuality = 0; // 0..31, 99 unknown
    uint8_t emailSending = 0;  // not 0: an e-mail is being sent
    std::array<uint8_t, 9> operatorName{}; // peer text, NUL not guaranteed
    uint16_t dcMilliVolts = 0;
    uint16_t sensorMilliVolts = 0;
    uint16_t modemMilliVolts = 0;
    uint8_t systemFlags = 0; // byte 206: bit 0 service mode, bit 4 AC present, bit 6 clock set
    std::array<uint8_t, 6> clock{}; // year - 2000, month, day, hour, minute, second
    // The main block's bytes not decoded above, as received (zero where a
    // field above was taken from, bit by bit for the partly used bytes).
    std::array<uint8_t, kStatusMainSize> otherMain{};

    uint8_t remote = 0; // byte 220, remote connections
    NetworkModuleStatus network;
    std::array<uint16_t, 32> lines{}; // input line measurements
    std::array<uint8_t, kModuleTableSize> modules{};

    // Slices kept raw for the module views.
    std::array<uint8_t, 4> editorLive{};       // 607
    std::array<uint8_t, 18> powerModule{};     // 611
    std::array<uint8_t, 118> radioDevices{};   // 629
    std::array<uint8_t, 48> touchPanels{};     // 747
    std::array<uint8_t, 32> radioSensors{};    // 795
    std::array<uint8_t, 255> controllerState{}; // 827
    std::optional<std::array<uint8_t, kStatusExtendedSize>> extended; // 1082, software 3.5+

    bool operator==(const PanelStatus&) const = default;

    // Flags of the bytes above.
    bool serviceMode() const { return systemFlags & 0x01; }
    bool acPresent() const { return systemFlags & 0x10; }
    bool clockSet() const { return systemFlags & 0x40; }
    bool engineeringReportFollows() const { return modemFlags & 0x01; }
    bool lteModem() const { return modemFlags & 0x10; }
    bool tcpModuleError() const { return troubles[1] & 0x80; }
    bool configurationError() const { return troubles[3] & 0x10; } // next write goes full
    // The operator name, bounded by its 9 bytes (8-bit text).
    std::string operatorText() const;
    // Byte 9 of a slot's module table entry is not 0; false for slot >= 14.
    bool modulePresent(std::size_t slot) const;
};

// The record when its length is accepted; the extended status is taken only
// from panel software 3.5 on (identify byte 1 >= 35) and when all its bytes
// arrived.
std::optional<PanelStatus> decodeStatus(std::span<const uint8_t> received, uint8_t panelSoftVersion);

// The record for a status: 1082 bytes, 1138 with the extended status.
std::vector<uint8_t> encodeStatus(const PanelStatus& status);

// ---- what the views show -----------------------------------------------------------
inline constexpr std::string_view kFixedText = "---";

// What the identify reply told about the modem.
struct ModemSession {
    std::string type;     // first text of the identify reply
    std::string software; // second text
    bool lte = false;     // the identify reply named an LTE modem
};

struct InputRow {
    int icon = 0; // 0 ok, 1 violated, 2 blocked, 3 tamper, 4 failure
    std::string state;
    std::string resistance; // kohm
};

inline constexpr std::array<std::string_view, 8> kPowerRowHeaders = {
    "Napięcie zasilania DC[V]", "Napięcie AC", "Temperatura T1[°C][RH%]", "Temperatura T2[°C][RH%]",
    "Wejście AI", "Czas i data", "Zasilanie czuj.temp [V]", "Zasilanie modem [V]"};
inline constexpr std::array<std::string_view, 7> kModemRowHeaders = {
    "Status", "Operator", "Poziom sieci RSSI", "GPRS", "Stan modemu", "Typ", "Wersja sv"};
inline constexpr std::array<std::string_view, 10> kNetworkRowHeaders = {
    "Adres IP", "Wifi status", "Wifi tryb", "Wifi poziom sieci", "Wifi MAC",
    "Internet", "Moduł Lan", "Kabel podłączony", "Lan MAC", "Wersja soft"};
inline constexpr std::array<std::string_view, 4> kRemoteRowHeaders = {
    "Połączenie z VektaBridge", "Połączenie z aplikacją mobilną via VektaBridge",
    "Połączenie z aplikacją mobilną lokalne", "Połączenie ze stacją monitorowania"};

struct StatusView {
    std::array<InputRow, 32> inputs;
    std::array<bool, 24> outputs{};
    std::array<std::string, 2> zones;
    bool serviceMode = false;
    std::array<std::string, 8> power;   // rows of kPowerRowHeaders
    double analogGauge = 0.0;           // the analog value, finite and within +-1e9
    std::array<std::string, 7> modem;   // rows of kModemRowHeaders
    int signalBars = 0;                 // 0..5
    std::array<std::string, 10> network; // rows of kNetworkRowHeaders
    int wifiLevel = 0;                  // 0..255
    std::array<std::string, 4> remote;  // rows of kRemoteRowHeaders
};

StatusView renderStatus(const PanelStatus& status, const ModemSession& modem, Lang lang);

// Pieces of the above, for views that show one of them.
// v with 3 significant digits in fixed notation ("4.70", "12.3", "0.0512");
// "---" for a non-finite value.
std::string threeDigits(double v);
// An input line measurement (ohm) in kohm: short, open, or 3 digits.
std::string resistanceText(uint16_t ohms, Lang lang);
std::string zoneText(const ZoneStatus& zone, bool serviceMode, Lang lang);
std::string temperatureText(const TempSensorStatus& sensor, Lang lang);
std::string clockText(const PanelStatus& status, Lang lang);
std::string modemStatusText(const PanelStatus& status, bool identifiedLte, Lang lang);
int signalBars(int quality);
// The modem's signal quality (0..31) as a level in dBm: -113 + 2q, the
// modem's own scale (0: -113 dBm or less, 31: -51 dBm or more); nullopt for
// 99 (unknown) and anything off the scale.
std::optional<int> signalDbm(int quality);

// The modem engineering report made printable: `raw` is what the transfer
// brought and `received` whether it succeeded; `localDateTime` is the
// computer's local date and time ("%x %X"). A failed receive or more than 512
// bytes give the fixed text.
std::string engineeringReportText(std::span<const uint8_t> raw, bool received, std::string_view localDateTime);
// The text shown when the record announced no report.
std::string_view engineeringReportMissingText();
// Adds a report to the network monitor's lines; a memo of more than 2000
// lines is cleared first. Only reports the record announced are added.
void appendMonitorLine(std::vector<std::string>& memo, bool reportFollowed, std::string_view text);

// Outputs whose icon has to be redrawn: those changed since the previous
// record, all 24 on the first.
class OutputChangeTracker {
public:
    uint32_t changed(uint32_t outputs);

private:
    std::optional<uint32_t> last_;
};

// Every seventh record the window's service switch is set to the inverse of
// the service bit and the service icon follows the bit.
struct ServiceIndication {
    bool switchOn = false;
    bool iconShown = false;
};
class ServiceSwitchCounter {
public:
    std::optional<ServiceIndication> onRecord(bool serviceMode);

private:
    int count_ = 0;
};

} // namespace dm
