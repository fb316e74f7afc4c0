// Field tables of the system events, the test transmission, the thermostat,
// the humidity sensors and the roller shutters.
#pragma once

#include "core/config/Fields.h"

namespace dm::fields {

// The notification record shared by inputs, outputs, events and sensors.
const RecordDef& notificationRecord();

const RecordDef& eventsRecord();     // EVNT: ten event groups
const RecordDef& testRecord();       // TEST
const RecordDef& thermostatRecord(); // TERMOST
const RecordDef& humidityRecord();   // HUMI: one sensor (the section holds two)
const RecordDef& shuttersRecord();   // SHUTT

inline constexpr uint16_t kHumiditySensors = 2;

} // namespace dm::fields
