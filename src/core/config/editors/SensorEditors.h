// The sensor pages' states and the rules between them and their records:
// the two one-wire temperature sensors (WIRE) and the analog input (ANINP).
// Every store writes only the fields whose values differ, so bytes and bits
// no control edits, and loaded values the page cannot show (a float that is
// not a number or lies past the window's limits), survive until edited.
#pragma once

#include "core/config/Configuration.h"
#include "core/config/Fields.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dm::editors {

// ---------------------------------------------------------------- temperature sensors

inline constexpr int kTemperatureSensorCount = 2;

struct TemperatureState {
    std::string name; // UTF-8
    double thresholdA = 0, thresholdB = 0; // °C
    double gradient = 0;
    double hysteresis = 0; // °C
    int64_t alarmA = 0, alarmB = 0; // raw enum values
    bool addTemperature = false, logTemperature = false, noEventLog = false;
    int64_t intervalMin = 1;
    double correctionC = 0; // °C, half degrees
    int64_t sensor = 0;     // 0 wired, 1-4 radio
};

// Sensor k (1-2).
TemperatureState showTemperature(const WorkingRecords& records, int k);
// A new threshold lands on the half degree within -55..120 °C, a new
// hysteresis on 0.2 within 0..20, a new gradient within -100..100, a new
// correction on the half degree within -5..5 °C. The option bits are set
// or cleared one by one; the other bits of their byte stay.
std::vector<fields::Problem> storeTemperature(const TemperatureState& state, WorkingRecords& records, int k);
// "temperature_sensors[2].alarm_a_notification" and the like; an empty
// field gives the record's prefix.
std::string temperatureKey(int k, std::string_view field);

// ---------------------------------------------------------------- analog input

struct AnalogState {
    std::string name;  // UTF-8
    int64_t inputType = 0; // 0 "0-10V", 1 "4-20mA"
    bool addValue = false;
    int64_t alarmA = 0, alarmB = 0; // raw enum values
    double thresholdA = 0, thresholdB = 0, gradient = 0, hysteresis = 0;
    std::string unit; // UTF-8, at most 5 bytes are stored
    int64_t rawA = 0, rawB = 0;
    double valueA = 0, valueB = 0;
    int64_t delayMs = 0;
};

AnalogState showAnalog(const WorkingRecords& records);
// The unit is cut to 5 bytes at a character boundary, so its field's NUL
// stays inside it; the input type and "add value" bits are set one by
// one, the other bits of byte 21 stay. A new delay lands within
// 200..60000 ms.
std::vector<fields::Problem> storeAnalog(const AnalogState& state, WorkingRecords& records);
// "analog_input.unit"; an empty field gives the record's prefix.
std::string analogKey(std::string_view field);

// The gauge's span: the smaller and the larger of the two shown values.
struct GaugeSpan {
    double low = 0, high = 0;
};
GaugeSpan analogGaugeSpan(const AnalogState& state);

} // namespace dm::editors
