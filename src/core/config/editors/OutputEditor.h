// The output page's state and the rules between it and an output record of
// OUT: what the page's controls show, read from and written back through the
// field tables. Bits no control edits (source bits 26-31, bits 5-7 of byte 29,
// the reserved bytes) are never touched; source bit 17 is always cleared.
#pragma once

#include "core/config/Configuration.h"
#include "core/config/Fields.h"
#include "core/config/editors/Notification.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dm::editors {

// The source and option flags of the u32 at offset 24 that have a check box,
// in bit order (bit 17 is not one of them).
inline constexpr std::array<std::string_view, 25> kOutputSources = {
    "pulse",          "burglary_alarm", "burglary_alarm_night", "full_arming_indicator", "night_arming_indicator",
    "entry_time",     "exit_time",      "confirm_arming_pulses", "tamper_alarm",         "sms_control",
    "sms_needs_code", "clip_control",   "dtmf_control",         "mobile_app",            "keyfobs",
    "thermostat_control", "control_inputs", "smoke_detector_supply", "logic_processor", "collective_failure",
    "no_ac_power",    "no_internet",    "gsm_jamming",          "humidity_thresholds",   "shutter_module",
};
// Its index in kOutputSources; -1 when the key is none of them.
int outputSourceIndex(std::string_view key);

struct OutputState {
    std::string name;                    // UTF-8
    std::array<bool, kOutputSources.size()> sources{};
    int64_t polarity = 0;                // raw values of the table's enum items
    int64_t action = 0;
    int64_t keyfobButton = 0;
    int64_t thermostat = 0;
    int64_t humidityThreshold = 0;
    int64_t inputsLogic = 0;
    std::array<bool, 4> timers{};        // timers 1-4 switch the output
    int64_t onTimeS = 0;
    int64_t delayOnS = 0;
    std::string smsOn, smsOff;           // UTF-8; stored in the 8-bit code page
    std::string dtmfOn, dtmfOff;
    bool zone1 = false, zone2 = false;   // an output may be in neither zone
    uint8_t clipCallers = 0;             // bit k-1: phone-book entry k
    bool clipAny = false;                // "Dowolny": any caller
    uint32_t controlInputs = 0;          // bit k-1: input Ik
    NotificationState switchedOn;        // "Załączenie wyjścia (zmiana z 0->1)"
    NotificationState switchedOff;       // "Wyłączenie wyjścia (zmiana 1->0)"

    bool source(std::string_view key) const;
    void setSource(std::string_view key, bool on);
    bool operator==(const OutputState&) const = default;
};

// Output n (1-24).
OutputState showOutput(const WorkingRecords& records, int n);
// Writes the state into output n. A value the field refuses (a text the code
// page cannot hold) leaves that field as it was and is returned; values that
// equal what the record holds are not written again, so a loaded value out of
// the table's limits survives a store of other fields.
std::vector<fields::Problem> storeOutput(const OutputState& state, WorkingRecords& records, int n);

// How many outputs the page lists (OPT 87): at most 24; 0, which a new
// configuration holds until modules are set up, lists them all.
int outputsShown(const WorkingRecords& records);

// The key of a field of output n ("outputs[12].on_time_s").
std::string outputKey(int n, std::string_view field);

} // namespace dm::editors
