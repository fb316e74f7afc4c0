// Field tables of the module table, the one-wire temperature sensors, the
// analog input and the keyfob buttons of the radio controllers.
#pragma once

#include "core/config/Fields.h"

namespace dm::fields {

const RecordDef& moduleRecord();            // DEV: one module slot (the section holds 14)
const RecordDef& temperatureSensorRecord(); // WIRE: one sensor (the section holds two)
const RecordDef& analogInputRecord();       // ANINP
const RecordDef& rq4Record();               // M_RQ4
const RecordDef& wirelessRecord();          // APCFG
const RecordDef& linKeyfobsRecord();        // the radio controller's keyfob block of NAPIS

inline constexpr uint16_t kModuleSlots = 14;
inline constexpr uint16_t kTemperatureSensors = 2;

} // namespace dm::fields
