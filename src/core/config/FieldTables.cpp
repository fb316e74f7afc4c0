// The field tables of the configuration sections. Data only: the engine in
// Fields.cpp reads them. A described record names every bit of its bytes
// (gaps are reserved blocks or bit ranges); a test checks that.
#include "core/config/Fields.h"
#include "core/config/FieldBuilders.h"
#include "core/config/FieldTablesComm.h"
#include "core/config/FieldTablesDevices.h"
#include "core/config/FieldTablesLogic.h"
#include "core/config/FieldTablesScreens.h"
#include "core/config/FieldTablesModules.h"
#include "core/config/Layout.h"

namespace dm::fields {

namespace {

using namespace build;

// ---------------------------------------------------------------- notification record (inputs, outputs)

constexpr EnumItem kPushClass[] = {
    {"burglary_alarm", "DM_E_PUSH_BURGLARY", 0}, {"technical_alarm", "DM_E_PUSH_TECHNICAL", 1},
    {"arming", "DM_E_PUSH_ARMING", 2},           {"trouble", "DM_E_PUSH_TROUBLE", 3},
    {"information", "DM_E_PUSH_INFORMATION", 4},
};

// Byte 0-2 are whole-byte bit sets (bits 0-7, 0-255). Byte 3 gives the push class all eight bits.
// The texts run 4-34, 35-37 and 38-39. Byte 40 packs three flags, with bits 3-7 spare. So the last
// described byte is 40 and the record is 41 bytes. The text keeps one byte beyond its 30
// characters, while the speech and TCP-code texts use every byte of their slots. Only the text
// gets the Transliterate option.
constexpr FieldDef kNotificationFields[] = {
    bits("sms_to", 0, 1, 0, 7, 0, 255, "DM_F_NOTE_SMS_TO"),
    bits("call_to", 1, 1, 0, 7, 0, 255, "DM_F_NOTE_CALL_TO"),
    bits("email_to", 2, 1, 0, 7, 0, 255, "DM_F_NOTE_EMAIL_TO"),
    choice("push_class", 3, 1, 0, 7, kPushClass, "DM_F_NOTE_PUSH_CLASS"),
    cptext("text", 4, 31, 30, "DM_F_NOTE_TEXT", Transliterate),
    cptext("speech_messages", 35, 3, 3, "DM_F_NOTE_SPEECH"),
    cptext("tcp_code", 38, 2, 2, "DM_F_NOTE_TCP_CODE"),
    flag("flash_sms", 40, 1, 0, "DM_F_NOTE_FLASH"),
    flag("attach_state", 40, 1, 1, "DM_F_NOTE_ATTACH_STATE"),
    flag("push", 40, 1, 2, "DM_F_NOTE_PUSH"),
    spareBits("reserved_flags", 40, 1, 3, 7),
};
// One definition is shared by reference: the input and output children here, and the event and
// humidity records in FieldTablesDevices.cpp through notificationRecord(), all point at it. So any
// change to its fields moves every one of those records. The empty braces give it no children.
constexpr RecordDef kNotification{"notification", layout::notification::RecordSize, kNotificationFields, {}};

} // namespace

// Lets other files reach the notification record, which sits in the unnamed namespace here. The
// reference is to a static constant, so it stays valid for the whole run.
const RecordDef& notificationRecord() { return kNotification; }

namespace {

// ---------------------------------------------------------------- INPUT

constexpr EnumItem kWiring[] = {
    {"no", "DM_E_WIRING_NO", 0},           {"nc", "DM_E_WIRING_NC", 1},
    {"eol", "DM_E_WIRING_EOL", 2},         {"2eol_nc", "DM_E_WIRING_2EOL_NC", 3},
    {"2eol_no", "DM_E_WIRING_2EOL_NO", 4}, {"output_driven", "DM_E_WIRING_OUTPUT", 5},
    {"none", "DM_E_WIRING_NONE", 6},
};
// Fourteen types, values 0-13, go in bits 3-7 of byte 21, which can hold 0-31. kWiring shares that
// byte in bits 0-2, using seven of the eight values those three bits allow.
constexpr EnumItem kInputType[] = {
    {"ordinary", "DM_E_INTYPE_ORDINARY", 0},
    {"ordinary_silent", "DM_E_INTYPE_SILENT", 1},
    {"delayed", "DM_E_INTYPE_DELAYED", 2},
    {"internally_delayed", "DM_E_INTYPE_INTERNAL", 3},
    {"counting", "DM_E_INTYPE_COUNTING", 4},
    {"arm_disarm", "DM_E_INTYPE_ARM_DISARM", 5},
    {"arm", "DM_E_INTYPE_ARM", 6},
    {"disarm", "DM_E_INTYPE_DISARM", 7},
    {"alarm_reset", "DM_E_INTYPE_RESET", 8},
    {"24h", "DM_E_INTYPE_24H", 9},
    {"information", "DM_E_INTYPE_INFO", 10},
    {"smoke", "DM_E_INTYPE_SMOKE", 11},
    {"blocks_group_1", "DM_E_INTYPE_BLOCK1", 12},
    {"blocks_group_2", "DM_E_INTYPE_BLOCK2", 13},
};
// Stored in the single bit 1 of byte 22, so exactly two items fit and a third could not be stored.
constexpr EnumItem kActiveWhen[] = {
    {"both_zones_armed", "DM_E_ACTIVE_BOTH", 0},
    {"either_zone_armed", "DM_E_ACTIVE_EITHER", 1},
};

// The name takes 0-20, the packed bytes are 21-22, the zone and block bytes are 23-25, and four
// u16 values fill 26-33, followed by three two-byte reserved gaps. The unnamed stretches 36-76 and
// 79-119 are 41 bytes each, one notification record apiece, which is the room the violation and
// restore children need. The zone bytes accept only 0 or 1.
constexpr FieldDef kInputFields[] = {
    utf8("name", 0, 21, 20, "DM_F_IN_NAME"),
    choice("wiring", 21, 1, 0, 2, kWiring, "DM_F_IN_WIRING"),
    choice("type", 21, 1, 3, 7, kInputType, "DM_F_IN_TYPE"),
    flag("night_line", 22, 1, 0, "DM_F_IN_NIGHT"),
    choice("active_when", 22, 1, 1, 1, kActiveWhen, "DM_F_IN_ACTIVE_WHEN"),
    flag("check_when_arming", 22, 1, 2, "DM_F_IN_CHECK_ARMING"),
    flag("user_cannot_block", 22, 1, 3, "DM_F_IN_NO_USER_BLOCK"),
    flag("only_3_alarms", 22, 1, 4, "DM_F_IN_3_ALARMS"),
    spareBits("reserved_flags", 22, 1, 5, 7),
    u8("zone_1", 23, 0, 1, "DM_F_IN_ZONE1"),
    u8("zone_2", 24, 0, 1, "DM_F_IN_ZONE2"),
    u8("block_after_alarm_min", 25, 0, 255, "DM_F_IN_BLOCK_AFTER", "DM_U_MIN"),
    // With the "output_driven" wiring this holds the driving output's number
    // instead (see drivingOutput in FieldRules).
    u16("sensitivity_ms", 26, 0, 65535, "DM_F_IN_SENSITIVITY", "DM_U_MS"),
    u16("max_violation_min", 28, 0, 65535, "DM_F_IN_MAX_VIOL", "DM_U_MIN"),
    u16("max_no_violation_min", 30, 0, 65535, "DM_F_IN_MAX_NOVIOL", "DM_U_MIN"),
    u16("delay_s", 32, 0, 65535, "DM_F_IN_DELAY", "DM_U_S"),
    reserved("reserved_34", 34, 2),
    reserved("reserved_77", 77, 2),
    reserved("reserved_120", 120, 2),
};
// Each child gives a key, the nested record, its byte offset from layout.h, a count and a label.
// Count 0 is used for every single nested record in these tables. Repeated ones, such as the timer
// moments, give their number instead.
constexpr Child kInputChildren[] = {
    {"violation", &kNotification, layout::input::Violation, 0, "DM_F_IN_VIOLATION"},
    {"restore", &kNotification, layout::input::Restore, 0, "DM_F_IN_RESTORE"},
};
// Size, field list and children make one record. kTables below pairs it with layout::input::Count
// for the INPUT section.
constexpr RecordDef kInput{"input", layout::input::RecordSize, kInputFields, kInputChildren};

// ---------------------------------------------------------------- STREFY

constexpr FieldDef kZoneFields[] = {
    utf8("name", 0, 22, 20, "DM_F_ZONE_NAME"),
    u16("entry_time_s", 22, 0, 600, "DM_F_ZONE_ENTRY", "DM_U_S"),
    u16("exit_time_s", 24, 0, 600, "DM_F_ZONE_EXIT", "DM_U_S"),
    bits("full_arming_timers", 26, 1, 0, 3, 0, 15, "DM_F_ZONE_FULL_TIMERS"),
    spareBits("reserved_26", 26, 1, 4, 7),
    bits("night_arming_timers", 27, 1, 0, 3, 0, 15, "DM_F_ZONE_NIGHT_TIMERS"),
    spareBits("reserved_27", 27, 1, 4, 7),
    flag("timer_only_arms", 28, 1, 0, "DM_F_ZONE_TIMER_ONLY_ARMS"),
    flag("defer_arming_not_ready", 28, 1, 1, "DM_F_ZONE_DEFER"),
    flag("tamper_24h", 28, 1, 2, "DM_F_ZONE_TAMPER_24H"),
    flag("no_entry_time_night", 28, 1, 3, "DM_F_ZONE_NO_ENTRY_NIGHT"),
    spareBits("reserved_28", 28, 1, 4, 7),
    reserved("reserved_29", 29, 5),
};
// The name takes 22 bytes for 20 characters. Entry and exit are u16 capped at 600 s. The timer
// sets use the low nibbles of 26 and 27 (0-15), with the high nibbles named as spare. Byte 28
// holds four flags, and 29-33 are reserved, so the described bytes end at 33.
constexpr RecordDef kZone{"zone", layout::zone::RecordSize, kZoneFields, {}};

// ---------------------------------------------------------------- OUT

constexpr EnumItem kPolarity[] = {{"no", "DM_E_WIRING_NO", 0}, {"nc", "DM_E_WIRING_NC", 1}};
// kPolarity reuses the labels and the values 0 and 1 of kWiring's first two items. It and kAction
// each take one bit of byte 28 (bits 0 and 1).
constexpr EnumItem kAction[] = {{"mono", "DM_E_ACTION_MONO", 0}, {"bi", "DM_E_ACTION_BI", 1}};
// Five buttons are stored in bits 2-4 of byte 28, which allow 0-7. FieldTablesDevices.cpp holds an
// identical kButton table.
constexpr EnumItem kKeyfobButton[] = {
    {"a", "DM_E_BUTTON_A", 0}, {"b", "DM_E_BUTTON_B", 1}, {"c", "DM_E_BUTTON_C", 2},
    {"d", "DM_E_BUTTON_D", 3}, {"e", "DM_E_BUTTON_E", 4},
};
// Five sources are stored in bits 5-7 of byte 28, the top three bits left after the polarity,
// action and button fields.
constexpr EnumItem kThermostat[] = {
    {"room", "DM_E_THERMO_ROOM", 0}, {"t1a", "DM_E_THERMO_T1A", 1}, {"t1b", "DM_E_THERMO_T1B", 2},
    {"t2a", "DM_E_THERMO_T2A", 3},   {"t2b", "DM_E_THERMO_T2B", 4},
};
// Four thresholds are stored in bits 0-2 of byte 29, a span that could hold eight.
constexpr EnumItem kHumidity[] = {
    {"sensor_1_a", "DM_E_HUM_1A", 0}, {"sensor_1_b", "DM_E_HUM_1B", 1},
    {"sensor_2_a", "DM_E_HUM_2A", 2}, {"sensor_2_b", "DM_E_HUM_2B", 3},
};
// Four items fill the two bits 3-4 of byte 29 exactly. A fifth operator would need a wider range,
// and bits 5-7 are already named spare.
constexpr EnumItem kInputsLogic[] = {
    {"and", "DM_E_LOGIC_AND", 0}, {"or", "DM_E_LOGIC_OR", 1}, {"nor", "DM_E_LOGIC_NOR", 2}, {"xor", "DM_E_LOGIC_XOR", 3},
};

// The name takes 0-20, with a gap at 21-23. The 32-bit source word is 24-27, with bits 0-25 named
// except 17, and 26-31 spare. Then come option bytes 28-29, timer bytes 30-33, on time 36-39,
// delay 40-41, four command texts 42-93, zones 94-95, the CLIP word 100-101 and the input mask
// 104-107. The unnamed spans 108-148 and 151-191 are 41 bytes each, room for the two notification
// children. Reserved 192-199 ends the record at 200 bytes.
constexpr FieldDef kOutputFields[] = {
    utf8("name", 0, 21, 20, "DM_F_OUT_NAME"),
    reserved("reserved_21", 21, 3),
    // Sources and options, the u32 at 24.
    flag("pulse", 24, 4, 0, "DM_F_OUT_PULSE"),
    flag("burglary_alarm", 24, 4, 1, "DM_F_OUT_BURGLARY"),
    flag("burglary_alarm_night", 24, 4, 2, "DM_F_OUT_BURGLARY_NIGHT"),
    flag("full_arming_indicator", 24, 4, 3, "DM_F_OUT_ARM_FULL"),
    flag("night_arming_indicator", 24, 4, 4, "DM_F_OUT_ARM_NIGHT"),
    flag("entry_time", 24, 4, 5, "DM_F_OUT_ENTRY_TIME"),
    flag("exit_time", 24, 4, 6, "DM_F_OUT_EXIT_TIME"),
    flag("confirm_arming_pulses", 24, 4, 7, "DM_F_OUT_CONFIRM"),
    flag("tamper_alarm", 24, 4, 8, "DM_F_OUT_TAMPER"),
    flag("sms_control", 24, 4, 9, "DM_F_OUT_SMS"),
    flag("sms_needs_code", 24, 4, 10, "DM_F_OUT_SMS_CODE"),
    flag("clip_control", 24, 4, 11, "DM_F_OUT_CLIP"),
    flag("dtmf_control", 24, 4, 12, "DM_F_OUT_DTMF"),
    flag("mobile_app", 24, 4, 13, "DM_F_OUT_MOBILE"),
    flag("keyfobs", 24, 4, 14, "DM_F_OUT_KEYFOBS"),
    flag("thermostat_control", 24, 4, 15, "DM_F_OUT_THERMOSTATS"),
    flag("control_inputs", 24, 4, 16, "DM_F_OUT_CONTROL_INPUTS"),
    spareBits("reserved_source_17", 24, 4, 17, 17),
    flag("smoke_detector_supply", 24, 4, 18, "DM_F_OUT_SMOKE_SUPPLY"),
    flag("logic_processor", 24, 4, 19, "DM_F_OUT_LOGIC"),
    flag("collective_failure", 24, 4, 20, "DM_F_OUT_FAILURE"),
    flag("no_ac_power", 24, 4, 21, "DM_F_OUT_NO_AC"),
    flag("no_internet", 24, 4, 22, "DM_F_OUT_NO_INTERNET"),
    flag("gsm_jamming", 24, 4, 23, "DM_F_OUT_JAMMING"),
    flag("humidity_thresholds", 24, 4, 24, "DM_F_OUT_HUMIDITY"),
    flag("shutter_module", 24, 4, 25, "DM_F_OUT_SHUTTER"),
    spareBits("reserved_sources", 24, 4, 26, 31),
    choice("polarity", 28, 1, 0, 0, kPolarity, "DM_F_OUT_POLARITY"),
    choice("action", 28, 1, 1, 1, kAction, "DM_F_OUT_ACTION"),
    choice("keyfob_button", 28, 1, 2, 4, kKeyfobButton, "DM_F_OUT_BUTTON"),
    choice("thermostat", 28, 1, 5, 7, kThermostat, "DM_F_OUT_THERMOSTAT"),
    choice("humidity_threshold", 29, 1, 0, 2, kHumidity, "DM_F_OUT_HUM_THRESHOLD"),
    choice("control_inputs_logic", 29, 1, 3, 4, kInputsLogic, "DM_F_OUT_INPUTS_LOGIC"),
    spareBits("reserved_29", 29, 1, 5, 7),
    u8("timer_1", 30, 0, 1, "DM_F_OUT_TIMER1"),
    u8("timer_2", 31, 0, 1, "DM_F_OUT_TIMER2"),
    u8("timer_3", 32, 0, 1, "DM_F_OUT_TIMER3"),
    u8("timer_4", 33, 0, 1, "DM_F_OUT_TIMER4"),
    reserved("reserved_34", 34, 2),
    u32("on_time_s", 36, 0, 1000000, "DM_F_OUT_ON_TIME", "DM_U_S"),
    u16("delay_on_s", 40, 0, 600, "DM_F_OUT_DELAY_ON", "DM_U_S", 5),
    cptext("sms_on", 42, 21, 20, "DM_F_OUT_SMS_ON"),
    cptext("sms_off", 63, 21, 20, "DM_F_OUT_SMS_OFF"),
    cptext("dtmf_on", 84, 5, 4, "DM_F_OUT_DTMF_ON"),
    cptext("dtmf_off", 89, 5, 4, "DM_F_OUT_DTMF_OFF"),
    u8("zone_1", 94, 0, 1, "DM_F_OUT_ZONE1"),
    u8("zone_2", 95, 0, 1, "DM_F_OUT_ZONE2"),
    reserved("reserved_96", 96, 4),
    bits("clip_callers", 100, 2, 0, 7, 0, 255, "DM_F_OUT_CLIP_CALLERS"),
    flag("clip_any", 100, 2, 8, "DM_F_OUT_CLIP_ANY"),
    spareBits("reserved_clip", 100, 2, 9, 15),
    reserved("reserved_102", 102, 2),
    u32("control_inputs_mask", 104, 0, 0xFFFFFFFFll, "DM_F_OUT_INPUTS_MASK"),
    reserved("reserved_149", 149, 2),
    reserved("reserved_192", 192, 8),
};
// Both children reuse the one notification record. Only their layout offsets tell them apart, and
// these must fall in the two 41-byte spans the field list leaves open.
constexpr Child kOutputChildren[] = {
    {"switched_on", &kNotification, layout::out::SwitchedOn, 0, "DM_F_OUT_SWITCHED_ON"},
    {"switched_off", &kNotification, layout::out::SwitchedOff, 0, "DM_F_OUT_SWITCHED_OFF"},
};
// Assembled from the field list and the two children. kTables pairs it with layout::out::Count for
// the OUT section.
constexpr RecordDef kOutput{"output", layout::out::RecordSize, kOutputFields, kOutputChildren};

// ---------------------------------------------------------------- TIMR

constexpr EnumItem kTimerMode[] = {
    {"yearly", "DM_E_TIMER_YEARLY", 0},  {"monthly", "DM_E_TIMER_MONTHLY", 1},   {"weekly", "DM_E_TIMER_WEEKLY", 2},
    {"daily", "DM_E_TIMER_DAILY", 3},    {"fixed_date", "DM_E_TIMER_FIXED", 4}, {"off", "DM_E_TIMER_OFF", 5},
};
// One bit, bit 0 of a moment's first byte. The other seven bits of that byte are named spare.
constexpr EnumItem kMomentState[] = {{"off", "DM_E_STATE_OFF", 0}, {"on", "DM_E_STATE_ON", 1}};
// Runs Sunday first, values 0-6, in bits 0-2 of byte 7. The thermostat days in
// FieldTablesDevices.cpp use the same labels in the same Sunday-first order.
constexpr EnumItem kWeekday[] = {
    {"sunday", "DM_E_DAY_SUN", 0},   {"monday", "DM_E_DAY_MON", 1}, {"tuesday", "DM_E_DAY_TUE", 2},
    {"wednesday", "DM_E_DAY_WED", 3}, {"thursday", "DM_E_DAY_THU", 4}, {"friday", "DM_E_DAY_FRI", 5},
    {"saturday", "DM_E_DAY_SAT", 6},
};

// Eight bytes, one per part, each with its unused high bits named as spare. For example, the
// hour's bits 0-5 could hold 63 but the range stops at 23. The year is a full FieldDef: 1900-2155
// spans exactly the 256 values one byte holds, and 1900 is repeated as its last member.
constexpr FieldDef kMomentFields[] = {
    choice("state", 0, 1, 0, 0, kMomentState, "DM_F_MOMENT_STATE"),
    spareBits("reserved_0", 0, 1, 1, 7),
    FieldDef{"year", 1, Kind::U8, 1, 0, 0, 1900, 2155, 1, "DM_F_MOMENT_YEAR", {}, {}, NoOption, 1900},
    bits("month", 2, 1, 0, 3, 0, 12, "DM_F_MOMENT_MONTH"),
    spareBits("reserved_2", 2, 1, 4, 7),
    bits("day", 3, 1, 0, 4, 0, 31, "DM_F_MOMENT_DAY"),
    spareBits("reserved_3", 3, 1, 5, 7),
    bits("hour", 4, 1, 0, 5, 0, 23, "DM_F_MOMENT_HOUR"),
    spareBits("reserved_4", 4, 1, 6, 7),
    bits("minute", 5, 1, 0, 5, 0, 59, "DM_F_MOMENT_MINUTE"),
    spareBits("reserved_5", 5, 1, 6, 7),
    bits("second", 6, 1, 0, 5, 0, 59, "DM_F_MOMENT_SECOND"),
    spareBits("reserved_6", 6, 1, 6, 7),
    choice("weekday", 7, 1, 0, 2, kWeekday, "DM_F_MOMENT_WEEKDAY"),
    spareBits("reserved_7", 7, 1, 3, 7),
};
// Its size is layout::timer::MomentSize. The field list names bytes 0-7, so that constant must
// cover them.
constexpr RecordDef kMoment{"moment", layout::timer::MomentSize, kMomentFields, {}};

// The mode takes all of byte 0. The count in byte 1 runs from 1, not 0, up to the number of moment
// slots.
constexpr FieldDef kTimerFields[] = {
    choice("mode", 0, 1, 0, 7, kTimerMode, "DM_F_TIMER_MODE"),
    u8("moment_count", 1, 1, layout::timer::MaxMoments, "DM_F_TIMER_COUNT"),
};
// An array child: MaxMoments copies of kMoment laid end to end from layout::timer::Moments.
// moment_count is bounded by the same constant, so it can never name more moments than there are
// slots.
constexpr Child kTimerChildren[] = {
    {"moments", &kMoment, layout::timer::Moments, layout::timer::MaxMoments, "DM_F_TIMER_MOMENT"},
};
// kTables pairs this record with layout::timer::Count for the TIMR section.
constexpr RecordDef kTimer{"timer", layout::timer::RecordSize, kTimerFields, kTimerChildren};

// ---------------------------------------------------------------- sections kept as blocks

// One block per undescribed section: the field's width is its size.
#define DM_BLOCK(name, sec)                                                                                \
    constexpr FieldDef k##name##Fields[] = {                                                              \
        FieldDef{"bytes", 0, Kind::Reserved, sectionDef(Sec::sec).size, 0, 0, 0, sectionDef(Sec::sec).size, 1, "DM_F_BYTES", {}, {}, NoOption, 0}}; \
    constexpr RecordDef k##name{#name, sectionDef(Sec::sec).size, k##name##Fields, {}};

// Each expansion defines kDpg1Fields and kDpg1 (then kLogtxt) from the section's size. This builds
// only if sectionDef can be evaluated at compile time, since the results are constexpr. These two
// are the only kTables rows whose last member is false.
DM_BLOCK(Dpg1, DPG1)
DM_BLOCK(Logtxt, LOGTXT)
#undef DM_BLOCK

// In directory order (the order of Sec).
const SectionTable kTables[] = {
    {Sec::INPUT, "inputs", &kInput, layout::input::Count, "DM_F_SEC_INPUT", true},
    {Sec::OUT, "outputs", &kOutput, layout::out::Count, "DM_F_SEC_OUTPUT", true},
    {Sec::TEST, "test", &testRecord(), 0, "DM_F_SEC_TEST", true},
    {Sec::STREFY, "zones", &kZone, layout::zone::Count, "DM_F_SEC_ZONE", true},
    {Sec::SMTP, "smtp", &kSmtpRecord, 0, "DM_F_SEC_SMTP", true},
    {Sec::COMM, "comm", &kCommRecord, 0, "DM_F_SEC_COMM", true},
    {Sec::OPT, "options", &kOptionsRecord, 0, "DM_F_SEC_OPTIONS", true},
    {Sec::GPRSCFG, "monitoring", &kMonitoringRecord, 0, "DM_F_SEC_GPRSCFG", true},
    {Sec::TIMR, "timers", &kTimer, layout::timer::Count, "DM_F_SEC_TIMER", true},
    {Sec::TEL, "phones", &kPhoneRecord, 8, "DM_F_SEC_TEL", true},
    {Sec::EMAIL, "emails", &kEmailRecord, 8, "DM_F_SEC_EMAIL", true},
    {Sec::DEV, "modules", &moduleRecord(), kModuleSlots, "DM_F_SEC_DEV", true},
    {Sec::ANINP, "analog_input", &analogInputRecord(), 0, "DM_F_SEC_ANINP", true},
    {Sec::WIRE, "temperature_sensors", &temperatureSensorRecord(), kTemperatureSensors, "DM_F_SEC_WIRE", true},
    {Sec::HUMI, "humidity_sensors", &humidityRecord(), kHumiditySensors, "DM_F_SEC_HUMI", true},
    {Sec::M_RQ4, "rq4", &rq4Record(), 0, "DM_F_SEC_M_RQ4", true},
    {Sec::APCFG, "wireless", &wirelessRecord(), 0, "DM_F_SEC_APCFG", true},
    {Sec::EVNT, "events", &eventsRecord(), 0, "DM_F_SEC_EVNT", true},
    {Sec::DPG1, "dpg1", &kDpg1, 0, "DM_F_SEC_DPG1", false},
    {Sec::WIFI, "wifi", &kWifiRecord, 0, "DM_F_SEC_WIFI", true},
    {Sec::LOGTXT, "logtxt", &kLogtxt, 0, "DM_F_SEC_LOGTXT", false},
    {Sec::TERMOST, "thermostat", &thermostatRecord(), 0, "DM_F_SEC_TERMOST", true},
    {Sec::SCREEN, "screen", &appScreenRecord(), 0, "DM_F_SEC_SCREEN", true},
    {Sec::NAPIS, "texts", &kTextsRecord, 0, "DM_F_SEC_NAPIS", true},
    {Sec::LOGBIN, "logbin", &logbinRecord(), 0, "DM_F_SEC_LOGBIN", true},
    {Sec::M_DXT1, "m_dxt1", &touchPanelRecord(), 0, "DM_F_SEC_M_DXT1", true},
    {Sec::M_DXT2, "m_dxt2", &touchPanelRecord(), 0, "DM_F_SEC_M_DXT2", true},
    {Sec::M_DXT3, "m_dxt3", &touchPanelRecord(), 0, "DM_F_SEC_M_DXT3", true},
    {Sec::M_DXT4, "m_dxt4", &touchPanelRecord(), 0, "DM_F_SEC_M_DXT4", true},
    {Sec::SHUTT, "shutters", &shuttersRecord(), 0, "DM_F_SEC_SHUTT", true},
    // Not a section: the screen image, one block per touch panel.
    {Sec::TOUCH_SCREENS, "touch_screens", &touchScreensRecord(), 4, "DM_F_SEC_TOUCH_SCREENS", true},
};
// Catches a row added or dropped against kRecordCount, but not two rows swapped. sectionTable
// indexes by the Sec value, so each row must stand at its Sec's position.
static_assert(std::size(kTables) == kRecordCount);

} // namespace

// Returns the whole table as a span over the static array, in Sec order with TOUCH_SCREENS last.
std::span<const SectionTable> sectionTables() { return kTables; }

// Indexes the array directly. For example, sectionTable(Sec::OUT) yields the outputs row only
// while Sec::OUT converts to 1, matching its place as the second row.
const SectionTable& sectionTable(Sec s) { return kTables[static_cast<std::size_t>(s)]; }

} // namespace dm::fields
