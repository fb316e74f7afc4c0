// Field tables of the communication settings: access passwords, the phone
// book, the general and GSM options, Wi-Fi, the e-mail account, the
// monitoring station and the texts kept in NAPIS.
#pragma once

#include "core/config/Fields.h"

namespace dm::fields {

extern const RecordDef kCommRecord;       // COMM
extern const RecordDef kPhoneRecord;      // TEL, one of 8 numbers
extern const RecordDef kEmailRecord;      // EMAIL, one of 8 addresses
extern const RecordDef kOptionsRecord;    // OPT
extern const RecordDef kWifiRecord;       // WIFI
extern const RecordDef kSmtpRecord;       // SMTP
extern const RecordDef kMonitoringRecord; // GPRSCFG
extern const RecordDef kTextsRecord;      // NAPIS

} // namespace dm::fields
