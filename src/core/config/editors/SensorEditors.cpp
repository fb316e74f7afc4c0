/*
 * Reads and writes the temperature sensor records and the analog input record for their editor
 * windows, each through a RecordAccess on the record's prefix. The store functions leave alone a
 * value the record already holds. Names and units go through setName, floats through setFloat with
 * a fit chosen per field, and bounded numbers through setClamped. Each store returns the table's
 * refusals. analogGaugeSpan turns the two scale values into an ordered range.
 */
#include "core/config/editors/SensorEditors.h"

#include "core/config/FieldRules.h"
#include "core/config/editors/RecordAccess.h"

#include <algorithm>
#include <cmath>

namespace dm::editors {

namespace {

using Problems = std::vector<fields::Problem>;

double floatOf(const RecordAccess& a, const WorkingRecords& r, std::string_view field)
{
    // Floats are held as double in fields::Value; std::get throws bad_variant_access for a field
    // of another kind.
    return std::get<double>(a.get(r, field));
}

// NaN never equals itself, so two NaNs count as the same value here; without this, a held NaN
// would be rewritten on every store.
bool sameFloat(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// A float as held stays (even one no control can show); a new one is
// brought into the window's limits by `fit`.
template <class Fit>
void setFloat(RecordAccess& a, WorkingRecords& r, std::string_view field, double value, Fit fit)
{
    if (sameFloat(value, floatOf(a, r, field)))
        return;
    a.set(r, field, fit(value));
}

} // namespace

// ---------------------------------------------------------------- temperature sensors

std::string temperatureKey(int k, std::string_view field)
{
    // Sensor k's field key, built by itemKey.
    return fields::itemKey("temperature_sensors", k, field);
}

TemperatureState showTemperature(const WorkingRecords& r, int k)
{
    const RecordAccess a(temperatureKey(k, ""));
    TemperatureState s;
    s.name = a.text(r, "name");
    s.thresholdA = floatOf(a, r, "threshold_a_c");
    s.thresholdB = floatOf(a, r, "threshold_b_c");
    s.gradient = floatOf(a, r, "gradient");
    s.hysteresis = floatOf(a, r, "hysteresis_c");
    s.alarmA = a.number(r, "alarm_a");
    s.alarmB = a.number(r, "alarm_b");
    s.addTemperature = a.flag(r, "add_temperature");
    s.logTemperature = a.flag(r, "log_temperature");
    s.noEventLog = a.flag(r, "no_event_log");
    s.intervalMin = a.number(r, "log_interval_min");
    // The stored byte is signed: the cast to int8_t keeps a negative correction negative before it
    // is converted to °C.
    s.correctionC = fields::temperatureCorrectionFromStored(static_cast<int8_t>(a.number(r, "correction_half_c")));
    s.sensor = a.number(r, "sensor");
    return s;
}

std::vector<fields::Problem> storeTemperature(const TemperatureState& s, WorkingRecords& r, int k)
{
    RecordAccess a(temperatureKey(k, ""));
    setName(a, r, "name", s.name);
    // fit builds a fitter bound to one set of limits; setFloat calls it only when the value
    // differs from the held one.
    const auto fit = [](fields::FloatLimits l) { return [l](double v) { return fields::floatToStore(v, l); }; };
    setFloat(a, r, "threshold_a_c", s.thresholdA, fit(fields::kTemperatureThresholdLimits));
    setFloat(a, r, "threshold_b_c", s.thresholdB, fit(fields::kTemperatureThresholdLimits));
    setFloat(a, r, "gradient", s.gradient, fit(fields::kTemperatureGradientLimits));
    setFloat(a, r, "hysteresis_c", s.hysteresis, fit(fields::kTemperatureHysteresisLimits));
    a.set(r, "alarm_a", s.alarmA);
    a.set(r, "alarm_b", s.alarmB);
    a.set(r, "add_temperature", s.addTemperature);
    a.set(r, "log_temperature", s.logTemperature);
    a.set(r, "no_event_log", s.noEventLog);
    // A typed interval outside the limits or off the step moves to the nearest storable value; a
    // held one stays.
    a.setClamped(r, "log_interval_min", s.intervalMin);
    // A correction as held stays, even one past ±5 °C.
    const auto held = static_cast<int8_t>(a.number(r, "correction_half_c"));
    // The comparison is made in the shown form, so a held byte whose converted value equals the
    // state is not rewritten.
    if (!sameFloat(s.correctionC, fields::temperatureCorrectionFromStored(held)))
        a.set(r, "correction_half_c", int64_t{fields::temperatureCorrectionToStore(s.correctionC)});
    a.set(r, "sensor", s.sensor);
    return a.takeProblems();
}

// ---------------------------------------------------------------- analog input

std::string analogKey(std::string_view field) { return "analog_input." + std::string(field); }

AnalogState showAnalog(const WorkingRecords& r)
{
    const RecordAccess a(analogKey(""));
    AnalogState s;
    s.name = a.text(r, "name");
    s.inputType = a.number(r, "input_type");
    s.addValue = a.flag(r, "add_value");
    s.alarmA = a.number(r, "alarm_a");
    s.alarmB = a.number(r, "alarm_b");
    s.thresholdA = floatOf(a, r, "threshold_a");
    s.thresholdB = floatOf(a, r, "threshold_b");
    s.gradient = floatOf(a, r, "gradient");
    s.hysteresis = floatOf(a, r, "hysteresis");
    s.unit = a.text(r, "unit");
    s.rawA = a.number(r, "raw_a");
    s.valueA = floatOf(a, r, "value_a");
    s.rawB = a.number(r, "raw_b");
    s.valueB = floatOf(a, r, "value_b");
    s.delayMs = a.number(r, "delay_ms");
    return s;
}

std::vector<fields::Problem> storeAnalog(const AnalogState& s, WorkingRecords& r)
{
    RecordAccess a(analogKey(""));
    setName(a, r, "name", s.name);
    a.set(r, "input_type", s.inputType);
    a.set(r, "add_value", s.addValue);
    a.set(r, "alarm_a", s.alarmA);
    a.set(r, "alarm_b", s.alarmB);
    // The window gives these no limits; only a number is stored.
    const auto asTyped = [](double v) { return std::isfinite(v) ? v : 0.0; };
    setFloat(a, r, "threshold_a", s.thresholdA, asTyped);
    setFloat(a, r, "threshold_b", s.thresholdB, asTyped);
    setFloat(a, r, "gradient", s.gradient, asTyped);
    setFloat(a, r, "hysteresis", s.hysteresis, asTyped);
    setName(a, r, "unit", s.unit);
    a.setClamped(r, "raw_a", s.rawA);
    setFloat(a, r, "value_a", s.valueA, asTyped);
    a.setClamped(r, "raw_b", s.rawB);
    setFloat(a, r, "value_b", s.valueB, asTyped);
    // The comparison comes before the raise to the minimum. A held delay below kAnalogDelayMinMs
    // stays while unchanged, but a new one is raised to at least that minimum and then clamped.
    if (a.number(r, "delay_ms") != s.delayMs)
        a.setClamped(r, "delay_ms", std::max(s.delayMs, fields::kAnalogDelayMinMs));
    return a.takeProblems();
}

GaugeSpan analogGaugeSpan(const AnalogState& s)
{
    const double a = std::isfinite(s.valueA) ? s.valueA : 0.0;
    const double b = std::isfinite(s.valueB) ? s.valueB : 0.0;
    // Non-finite ends count as 0 and the span is ordered, so value_a 10 and value_b -5 give the
    // span -5 to 10.
    return {std::min(a, b), std::max(a, b)};
}

} // namespace dm::editors
