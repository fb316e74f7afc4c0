// What the field tables cannot say: rules that tie fields together or turn
// what an installer types into what the panel stores. Each is small and
// named, used by the editors, the command line and the checks before a
// write alike.
#pragma once

#include "core/config/Configuration.h"
#include "core/config/Fields.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dm::fields {

// Inputs: an input always belongs to a zone; with neither box ticked it is
// in zone 1. Returns the bytes for zone 1 and zone 2.
struct ZoneBytes {
    uint8_t zone1, zone2;
};
ZoneBytes inputZoneBytes(bool zone1, bool zone2);
// The "active when" choice only means something for an input in both zones.
bool activeWhenApplies(bool zone1, bool zone2);

// Inputs wired as "driven by an output" keep the output's number (1-24) in
// the sensitivity field.
inline constexpr int64_t kWiringOutputDriven = 5;
bool sensitivityHoldsOutput(int64_t wiring);

// Speech messages as typed ("1,2,3", "x9"): of the first 9 characters,
// upper-cased, the hex digits 0-9 and A-F in order, at most three.
std::string speechMessagesFromText(std::string_view typed);
// As shown: the stored characters separated by commas ("1,2,3").
std::string speechMessagesForDisplay(std::string_view stored);
// The TCP code: the first two characters typed, or nothing when fewer.
std::string tcpCodeFromText(std::string_view typed);

// Timers: which moment fields a mode uses (the others are stored as zero).
struct MomentColumns {
    bool year = false, month = false, day = false, time = false, weekday = false;
};
MomentColumns momentColumns(int64_t mode);
inline constexpr int64_t kTimerModeOff = 5;

// Communication settings.
// The SIM PIN is kept only when it is exactly four digits; anything else
// stores an empty PIN (the card then needs none).
std::string simPinToStore(std::string_view typed);
// Wi-Fi mode and the server connection: 0 while their group box is off,
// else the chosen item's index plus one.
int64_t modeToStore(bool enabled, int itemIndex);
// The e-mail sender's name: spaces become "_", cut to `maxBytes` at a
// character boundary (UTF-8).
std::string senderNameToStore(std::string_view typed, std::size_t maxBytes = 30);
// The installer's note: at most 512 characters are kept.
std::string installerNoteToStore(std::string_view typed);
// Monitoring channels as typed: the letters "w", "g" and "s" (any case),
// each once, in the order typed.
std::string monitoringChannelsFromText(std::string_view typed);
// The station's object code as the protocol keeps it in its 4 bytes:
// protocol 0 ("rms") four characters, 1 a number big-endian, 3 a number
// little-endian; protocol 2 keeps none (nullopt). A code that does not
// fit the protocol gives nullopt too.
std::optional<std::array<uint8_t, 4>> objectCodeBytes(int64_t protocol, std::string_view typed);
std::string objectCodeText(int64_t protocol, std::span<const uint8_t, 4> stored);
// Test transmission: "every" (sending 0) counts hours 0-168 of a period;
// the other modes keep a time of day.
inline constexpr int64_t kTestSendingEvery = 0;
int64_t testHoursMax(int64_t sending);
// The state report's range: a last input (or output) below the first is
// raised to the first.
int64_t reportRangeLast(int64_t first, int64_t last);

// Shutters: a KRLT-S shutter marks the output that drives it (source bit
// "shutter module"); ids outside 1-24 mark nothing. Returns the output or 0.
inline constexpr int64_t kShutterKrltS = 1;
int shutterOutput(int64_t module, int64_t id);
// The number of shutters in use: the number of the last with a module, or 0.
int shuttersInUse(std::span<const int64_t> modules);

// Text forms the panel's firmware reads back. Each takes an empty text (the
// field not in use).
// A phone number: digits, with one "+" in front.
bool phoneNumberOk(std::string_view text);
// An e-mail address: local@domain.tld, no blanks, no empty domain labels.
bool emailAddressOk(std::string_view text);
// A hexadecimal digit's value (either case); -1 for anything else.
int hexDigitValue(char c);
// Four decimal parts 0-255 ("192.168.001.10" reads as 192.168.1.10), or
// nothing; and the plain form of four bytes ("192.168.1.10").
std::optional<std::array<uint8_t, 4>> parseIpv4(std::string_view text);
std::string formatIpv4(std::span<const uint8_t, 4> bytes);
// Four decimal parts 0-255 without leading zeros (a leading zero reads as
// octal to some parsers) and nothing else: no host names, no short forms.
bool dottedIpv4Ok(std::string_view text);
// A port as decimal text, 1-65535.
bool portTextOk(std::string_view text);
// The SIM PIN: exactly four digits.
bool simPinOk(std::string_view text);
// The monitoring key as text (not given in hex): at most 16 printable
// characters, ended by a NUL within its 18 bytes.
bool monitoringKeyTextOk(std::span<const uint8_t> stored);

// Thermostat levels: a level outside this range is an error while the
// thermostat is active (a warning otherwise: old files hold zeros), a level
// off the half-degree steps a warning.
inline constexpr double kThermostatMinC = 5.0;
inline constexpr double kThermostatMaxC = 35.0;
// A typed thermostat level lands on the nearest half degree within the
// range the checks before a write accept.
inline constexpr double kThermostatLevelMin = kThermostatMinC;
inline constexpr double kThermostatLevelMax = kThermostatMaxC;
inline constexpr double kThermostatLevelStep = 0.5;
double thermostatLevelToStore(double typed);

// The one-wire sensor's correction is kept in half degrees (-1.5 °C as -3),
// -5.0 to 5.0 °C; what is typed is clamped and rounded to the half degree.
inline constexpr double kTemperatureCorrectionMaxC = 5.0;
int8_t temperatureCorrectionToStore(double celsius);
double temperatureCorrectionFromStored(int8_t stored);

// A float typed into a window with limits: clamped, and on the step from
// `min` when the step is not 0. A value that is not a number gives `min`
// (0 when the range holds it).
struct FloatLimits {
    double min, max, step;
};
double floatToStore(double typed, FloatLimits limits);
// The one-wire sensors: thresholds in half degrees, the gradient, the
// hysteresis in steps of 0.2.
inline constexpr FloatLimits kTemperatureThresholdLimits{-55.0, 120.0, 0.5};
inline constexpr FloatLimits kTemperatureGradientLimits{-100.0, 100.0, 0.0};
inline constexpr FloatLimits kTemperatureHysteresisLimits{0.0, 20.0, 0.2};
// The analog input's delay in the window; a new configuration holds 0,
// which is kept until the delay is edited.
inline constexpr int64_t kAnalogDelayMinMs = 200;

// Named checks across fields: module input/output ranges that overlap, an
// output-driven input without a valid output number, and the text forms of
// the communication settings above.
std::vector<Problem> validateRules(const WorkingRecords& records);

} // namespace dm::fields
