// Field tables of the system events, the test transmission, the thermostat,
// the humidity sensors and the roller shutters. Data only, like FieldTables.cpp.
#include "core/config/FieldTablesDevices.h"

#include "core/config/FieldBuilders.h"

namespace dm::fields {

namespace {

using namespace build;

// ---------------------------------------------------------------- EVNT

// Each group: two notification records (the second unused by groups 7-9,
// kept as loaded), each followed by two zero bytes, then 8 option bytes.
constexpr uint16_t kGroupSize = 94;
// The first record takes 0-40 and two zero bytes follow at 41-42, so the second starts at 43. It
// ends at 83, two more zero bytes take 84-85, and 86-93 are the option bytes, 94 in all.
constexpr uint16_t kSecond = 43;

// Each expansion defines a field list holding both zero-byte gaps plus the caller's option fields,
// two notification children at 0 and kSecond, and the record. The arrays are const, not constexpr:
// notificationRecord() is defined without constexpr, so its result cannot appear in a constant
// expression.
#define DM_GROUP(Name, firstKey, firstLabel, secondKey, secondLabel, ...)                                     \
    const FieldDef k##Name##Fields[] = {reserved("reserved_41", 41, 2), reserved("reserved_84", 84, 2),        \
                                        __VA_ARGS__};                                                         \
    const Child k##Name##Children[] = {{firstKey, &notificationRecord(), 0, 0, firstLabel},                   \
                                       {secondKey, &notificationRecord(), kSecond, 0, secondLabel}};          \
    const RecordDef k##Name{#Name, kGroupSize, k##Name##Fields, k##Name##Children};
// Groups with one event: the second record has no button.
#define DM_GROUP1(Name, firstKey, firstLabel, ...)                                                             \
    const FieldDef k##Name##Fields[] = {reserved("reserved_41", 41, 2), reserved("reserved_43", kSecond, 41), \
                                        reserved("reserved_84", 84, 2), __VA_ARGS__};                         \
    const Child k##Name##Children[] = {{firstKey, &notificationRecord(), 0, 0, firstLabel}};                  \
    const RecordDef k##Name{#Name, kGroupSize, k##Name##Fields, k##Name##Children};

// The option fields passed to each group must name bytes 86-93 completely. Here that is two yes/no
// bytes, two zone bits in 88 with bits 2-7 spare, and 89-93 reserved.
DM_GROUP(AlarmGroup, "start", "DM_F_EV_ALARM_START", "end", "DM_F_EV_ALARM_END",
         yesNo("add_zone_number", 86, "DM_F_EV_ADD_ZONE"), yesNo("only_one_alarm", 87, "DM_F_EV_ONE_ALARM"),
         flag("zone_1", 88, 1, 0, "DM_F_EV_ZONE1"), flag("zone_2", 88, 1, 1, "DM_F_EV_ZONE2"),
         spareBits("reserved_88", 88, 1, 2, 7), reserved("reserved_89", 89, 5))
DM_GROUP(ArmingGroup, "arming", "DM_F_EV_ARMING", "disarming", "DM_F_EV_DISARMING",
         yesNo("add_zone_number", 86, "DM_F_EV_ADD_ZONE"), yesNo("add_user_number", 87, "DM_F_EV_ADD_USER"),
         flag("zone_1", 88, 1, 0, "DM_F_EV_ZONE1"), flag("zone_2", 88, 1, 1, "DM_F_EV_ZONE2"),
         spareBits("reserved_88", 88, 1, 2, 7), reserved("reserved_89", 89, 5))
DM_GROUP(SupplyGroup, "low", "DM_F_EV_LOW_VOLTAGE", "ok", "DM_F_EV_VOLTAGE_OK", reserved("reserved_86", 86, 8))
DM_GROUP(FailureGroup, "start", "DM_F_EV_FAILURE_START", "end", "DM_F_EV_FAILURE_END",
         yesNo("add_input", 86, "DM_F_EV_ADD_INPUT"), reserved("reserved_87", 87, 7))
DM_GROUP(TamperGroup, "start", "DM_F_EV_TAMPER_START", "end", "DM_F_EV_TAMPER_END",
         yesNo("add_input_or_module", 86, "DM_F_EV_ADD_INPUT_MODULE"), yesNo("add_zone_number", 87, "DM_F_EV_ADD_ZONE"),
         reserved("reserved_88", 88, 6))
DM_GROUP(AcGroup, "lost", "DM_F_EV_AC_LOST", "back", "DM_F_EV_AC_BACK", reserved("reserved_86", 86, 8))
// Byte 86 is 1 from the factory and never edited.
DM_GROUP(BatteryGroup, "start", "DM_F_EV_FAILURE_START", "end", "DM_F_EV_FAILURE_END", reserved("reserved_86", 86, 8))
DM_GROUP1(DeviceBatteryGroup, "failure", "DM_F_EV_FAILURE", yesNo("add_device", 86, "DM_F_EV_ADD_DEVICE"),
          reserved("reserved_87", 87, 7))
DM_GROUP1(PanicGroup, "alarm", "DM_F_EV_PANIC", yesNo("loud_alarm", 86, "DM_F_EV_LOUD"), reserved("reserved_87", 87, 7))
DM_GROUP1(FireGroup, "alarm", "DM_F_EV_FIRE", yesNo("loud_alarm", 86, "DM_F_EV_LOUD"), reserved("reserved_87", 87, 7))
#undef DM_GROUP
#undef DM_GROUP1

const Child kEventChildren[] = {
    {"alarm", &kAlarmGroup, 0 * kGroupSize, 0, "DM_F_EVG_ALARM"},
    {"arming", &kArmingGroup, 1 * kGroupSize, 0, "DM_F_EVG_ARMING"},
    {"supply_voltage", &kSupplyGroup, 2 * kGroupSize, 0, "DM_F_EVG_SUPPLY"},
    {"failure", &kFailureGroup, 3 * kGroupSize, 0, "DM_F_EVG_FAILURE"},
    {"tamper", &kTamperGroup, 4 * kGroupSize, 0, "DM_F_EVG_TAMPER"},
    {"ac_power", &kAcGroup, 5 * kGroupSize, 0, "DM_F_EVG_AC"},
    {"battery", &kBatteryGroup, 6 * kGroupSize, 0, "DM_F_EVG_BATTERY"},
    {"device_battery", &kDeviceBatteryGroup, 7 * kGroupSize, 0, "DM_F_EVG_DEVICE_BATTERY"},
    {"panic", &kPanicGroup, 8 * kGroupSize, 0, "DM_F_EVG_PANIC"},
    {"fire", &kFireGroup, 9 * kGroupSize, 0, "DM_F_EVG_FIRE"},
};
// Ten groups sit back to back at multiples of 94, so panic starts at 8 × 94 = 752 and the record
// is 940 bytes. It has no fields of its own, only children.
const RecordDef kEvents{"events", 10 * kGroupSize, {}, kEventChildren};

// ---------------------------------------------------------------- TEST

constexpr EnumItem kTestType[] = {
    {"none", "DM_E_TEST_NONE", 0},           {"sms", "DM_E_TEST_SMS", 1},
    {"clip", "DM_E_TEST_CLIP", 2},           {"sms_state", "DM_E_TEST_SMS_STATE", 3},
    {"email_state", "DM_E_TEST_EMAIL_STATE", 4},
};
// Three sending modes, stored in the whole byte 1. The hours field's meaning changes with this
// choice.
constexpr EnumItem kTestSending[] = {
    {"every", "DM_E_TEST_EVERY", 0}, {"daily", "DM_E_TEST_DAILY", 1}, {"timer_1", "DM_E_TEST_TIMER1", 2},
};

// The hours cap of 168 is 7 × 24. Recipients are a one-byte mask with bit 7 as its top. The input
// bounds 1-32 and output bounds 1-24 exclude 0. The report flags fill byte 30 and bits 0-1 of 31.
constexpr FieldDef kTestFields[] = {
    choice("type", 0, 1, 0, 7, kTestType, "DM_F_TEST_TYPE"),
    choice("sending", 1, 1, 0, 7, kTestSending, "DM_F_TEST_SENDING"),
    // "every": the period; the other modes: the time of day (testTimeLimits).
    u8("hours", 2, 0, 168, "DM_F_TEST_HOURS"),
    u8("minutes", 3, 0, 59, "DM_F_TEST_MINUTES"),
    mask("recipients", 4, 1, 7, "DM_F_TEST_RECIPIENTS"),
    cptext("text", 5, 21, 20, "DM_F_TEST_TEXT"),
    u8("first_input", 26, 1, 32, "DM_F_TEST_FIRST_INPUT"),
    u8("last_input", 27, 1, 32, "DM_F_TEST_LAST_INPUT"),
    u8("first_output", 28, 1, 24, "DM_F_TEST_FIRST_OUTPUT"),
    u8("last_output", 29, 1, 24, "DM_F_TEST_LAST_OUTPUT"),
    flag("report_system_state", 30, 1, 0, "DM_F_TEST_REPORT_SYSTEM"),
    flag("report_temperature_1", 30, 1, 1, "DM_F_TEST_REPORT_T1"),
    flag("report_temperature_2", 30, 1, 2, "DM_F_TEST_REPORT_T2"),
    flag("report_analog_input", 30, 1, 3, "DM_F_TEST_REPORT_AI"),
    flag("report_inputs", 30, 1, 4, "DM_F_TEST_REPORT_INPUTS"),
    flag("report_outputs", 30, 1, 5, "DM_F_TEST_REPORT_OUTPUTS"),
    flag("report_zone_1", 30, 1, 6, "DM_F_TEST_REPORT_ZONE1"),
    flag("report_zone_2", 30, 1, 7, "DM_F_TEST_REPORT_ZONE2"),
    flag("report_humidity_1", 31, 1, 0, "DM_F_TEST_REPORT_H1"),
    flag("report_humidity_2", 31, 1, 1, "DM_F_TEST_REPORT_H2"),
    spareBits("reserved_31", 31, 1, 2, 7),
    reserved("reserved_32", 32, 4),
};
// 36 bytes: the described fields end with reserved 32-35.
constexpr RecordDef kTest{"test", 36, kTestFields, {}};

// ---------------------------------------------------------------- TERMOST

constexpr EnumItem kInsideSensor[] = {
    {"t1", "DM_E_TH_SENSOR_T1", 0}, {"t2", "DM_E_TH_SENSOR_T2", 1},
    {"t3", "DM_E_TH_SENSOR_T3", 2}, {"t4", "DM_E_TH_SENSOR_T4", 3},
};
// Values are one higher than in kInsideSensor because none takes 0 here. For example, t2 is stored
// as 1 in inside_sensor but as 2 in outside_sensor.
constexpr EnumItem kOutsideSensor[] = {
    {"none", "DM_E_TH_SENSOR_NONE", 0}, {"t1", "DM_E_TH_SENSOR_T1", 1}, {"t2", "DM_E_TH_SENSOR_T2", 2},
    {"t3", "DM_E_TH_SENSOR_T3", 3},     {"t4", "DM_E_TH_SENSOR_T4", 4},
};
// Four choices stored in the whole byte 29.
constexpr EnumItem kRelay[] = {
    {"dxt1", "DM_E_TH_DXT1", 0}, {"dxt2", "DM_E_TH_DXT2", 1}, {"dxt3", "DM_E_TH_DXT3", 2}, {"dxt4", "DM_E_TH_DXT4", 3},
};
// The items carry the labels of the fields t1_c to t5_c, five items for five temperatures.
constexpr EnumItem kLevel[] = {
    {"t1", "DM_F_TH_T1", 0}, {"t2", "DM_F_TH_T2", 1}, {"t3", "DM_F_TH_T3", 2}, {"t4", "DM_F_TH_T4", 3},
    {"t5", "DM_F_TH_T5", 4},
};
// Stored in bits 0-2 of byte 144. It reuses the sensor table's none label for value 0.
constexpr EnumItem kLinChannel[] = {
    {"none", "DM_E_TH_SENSOR_NONE", 0}, {"channel_1", "DM_E_TH_CHANNEL1", 1}, {"channel_2", "DM_E_TH_CHANNEL2", 2},
    {"channel_3", "DM_E_TH_CHANNEL3", 3}, {"channel_4", "DM_E_TH_CHANNEL4", 4},
};

// Three plain bytes: hour, minute and level. Unlike kMoment, each takes a whole byte with no spare
// bits.
constexpr FieldDef kPeriodFields[] = {
    u8("hour", 0, 0, 23, "DM_F_MOMENT_HOUR"),
    u8("minute", 1, 0, 59, "DM_F_MOMENT_MINUTE"),
    choice("level", 2, 1, 0, 7, kLevel, "DM_F_TH_LEVEL"),
};
constexpr RecordDef kPeriod{"period", 3, kPeriodFields, {}};

// Four three-byte periods at 0, 3, 6 and 9 fill the 12-byte day.
constexpr Child kDayChildren[] = {
    {"wake_up", &kPeriod, 0, 0, "DM_F_TH_WAKE_UP"},
    {"away", &kPeriod, 3, 0, "DM_F_TH_AWAY"},
    {"return", &kPeriod, 6, 0, "DM_F_TH_RETURN"},
    {"night", &kPeriod, 9, 0, "DM_F_TH_NIGHT"},
};
// A record of children only: its size, 12, is exactly four periods.
constexpr RecordDef kDay{"day", 12, {}, kDayChildren};

// Seven days run from byte 60, 12 bytes each: Sunday 60 up to Saturday 132, ending at 143, just
// before lin_channel at 144. The labels are the weekday labels of kWeekday.
constexpr Child kThermostatChildren[] = {
    {"sunday", &kDay, 60, 0, "DM_E_DAY_SUN"},     {"monday", &kDay, 72, 0, "DM_E_DAY_MON"},
    {"tuesday", &kDay, 84, 0, "DM_E_DAY_TUE"},    {"wednesday", &kDay, 96, 0, "DM_E_DAY_WED"},
    {"thursday", &kDay, 108, 0, "DM_E_DAY_THU"},  {"friday", &kDay, 120, 0, "DM_E_DAY_FRI"},
    {"saturday", &kDay, 132, 0, "DM_E_DAY_SAT"},
};

// The name takes 0-20. yes/no bytes run 21-35 around a reserved 22-25, and flags sit in 36. Five
// four-byte floats fill 40-59. The day children take 60-143. The LIN channel is at 144, and
// 145-147 are reserved.
constexpr FieldDef kThermostatFields[] = {
    utf8("name", 0, 21, 20, "DM_F_TH_NAME"),
    yesNo("active", 21, "DM_F_TH_ACTIVE"),
    reserved("reserved_22", 22, 4),
    yesNo("show_daily_min_max", 26, "DM_F_TH_MIN_MAX"),
    choice("inside_sensor", 27, 1, 0, 7, kInsideSensor, "DM_F_TH_INSIDE"),
    choice("outside_sensor", 28, 1, 0, 7, kOutsideSensor, "DM_F_TH_OUTSIDE"),
    choice("relay", 29, 1, 0, 7, kRelay, "DM_F_TH_RELAY"),
    yesNo("ip_www_control", 30, "DM_F_TH_IP_CONTROL"),
    yesNo("sms_control", 31, "DM_F_TH_SMS_CONTROL"),
    yesNo("full_arming_sets_level", 32, "DM_F_TH_ARM_FULL"),
    yesNo("full_disarming_sets_level", 33, "DM_F_TH_DISARM"),
    yesNo("night_arming_sets_level", 34, "DM_F_TH_ARM_NIGHT"),
    yesNo("motion_blocks_change", 35, "DM_F_TH_MOTION"),
    flag("open_window_detection", 36, 1, 0, "DM_F_TH_WINDOW"),
    flag("schedule_priority", 36, 1, 1, "DM_F_TH_SCHEDULE_PRIORITY"),
    spareBits("reserved_36", 36, 1, 2, 7),
    reserved("reserved_37", 37, 3),
    f32("t1_c", 40, "DM_F_TH_T1", "DM_U_CELSIUS"),
    f32("t2_c", 44, "DM_F_TH_T2", "DM_U_CELSIUS"),
    f32("t3_c", 48, "DM_F_TH_T3", "DM_U_CELSIUS"),
    f32("t4_c", 52, "DM_F_TH_T4", "DM_U_CELSIUS"),
    f32("t5_c", 56, "DM_F_TH_T5", "DM_U_CELSIUS"),
    choice("lin_channel", 144, 1, 0, 2, kLinChannel, "DM_F_TH_LIN_CHANNEL"),
    spareBits("reserved_144", 144, 1, 3, 7),
    reserved("reserved_145", 145, 3),
};
// 148 bytes, the end of reserved 145-147.
constexpr RecordDef kThermostat{"thermostat", 148, kThermostatFields, kThermostatChildren};

// ---------------------------------------------------------------- HUMI

constexpr EnumItem kHumidityAlarm[] = {
    {"above", "DM_E_HUM_ABOVE", 0}, {"below", "DM_E_HUM_BELOW", 1}, {"none", "DM_E_HUM_NO_ALARM", 2},
};
// Five sensor sources stored in the whole byte 158.
constexpr EnumItem kHumiditySensor[] = {
    {"wired", "DM_E_HUM_WIRED", 0},     {"radio_1", "DM_E_HUM_RADIO1", 1}, {"radio_2", "DM_E_HUM_RADIO2", 2},
    {"radio_3", "DM_E_HUM_RADIO3", 3}, {"radio_4", "DM_E_HUM_RADIO4", 4},
};

// Settings take 0-26. Three notification children occupy 27-67, 70-110 and 113-153. The interval
// at 156-157 runs 1-1440 minutes, so it cannot be 0. The sensor is 158, and 159-167 are reserved.
constexpr FieldDef kHumidityFields[] = {
    utf8("name", 0, 21, 20, "DM_F_HUM_NAME"),
    u8("threshold_a_rh", 21, 0, 100, "DM_F_HUM_THRESHOLD_A", "DM_U_RH"),
    u8("threshold_b_rh", 22, 0, 100, "DM_F_HUM_THRESHOLD_B", "DM_U_RH"),
    u8("hysteresis_rh", 23, 0, 20, "DM_F_HUM_HYSTERESIS", "DM_U_RH"),
    choice("alarm_a", 24, 1, 0, 7, kHumidityAlarm, "DM_F_HUM_ALARM_A"),
    choice("alarm_b", 25, 1, 0, 7, kHumidityAlarm, "DM_F_HUM_ALARM_B"),
    flag("add_humidity_to_messages", 26, 1, 0, "DM_F_HUM_ADD_VALUE"),
    flag("log_humidity", 26, 1, 1, "DM_F_HUM_LOG_VALUE"),
    flag("no_event_log", 26, 1, 2, "DM_F_HUM_NO_EVENTS"),
    spareBits("reserved_26", 26, 1, 3, 7),
    // Each notification record is followed by two zero bytes.
    reserved("reserved_68", 68, 2),
    reserved("reserved_111", 111, 2),
    reserved("reserved_154", 154, 2),
    u16("log_interval_min", 156, 1, 1440, "DM_F_HUM_INTERVAL", "DM_U_MIN"),
    choice("sensor", 158, 1, 0, 7, kHumiditySensor, "DM_F_HUM_SENSOR"),
    reserved("reserved_159", 159, 9),
};
// Offsets 27, 70 and 113 are 43 apart: each 41-byte record plus its two zero bytes. 27 + 41 = 68,
// the first reserved pair.
const Child kHumidityChildren[] = {
    {"alarm_a_notification", &notificationRecord(), 27, 0, "DM_F_HUM_NOTE_A"},
    {"alarm_b_notification", &notificationRecord(), 70, 0, "DM_F_HUM_NOTE_B"},
    {"failure_notification", &notificationRecord(), 113, 0, "DM_F_HUM_NOTE_FAILURE"},
};
// 168 bytes, the end of reserved 159-167.
const RecordDef kHumidity{"humidity_sensor", 168, kHumidityFields, kHumidityChildren};

// ---------------------------------------------------------------- SHUTT

constexpr EnumItem kShutterModule[] = {
    {"none", "DM_E_SHUT_NONE", 0}, {"krlt_s", "DM_E_SHUT_KRLT_S", 1}, {"krlt_w", "DM_E_SHUT_KRLT_W", 2},
};
// Identical to kKeyfobButton in FieldTables.cpp. Here it is stored in whole bytes 28 and 29 of a
// shutter group.
constexpr EnumItem kButton[] = {
    {"a", "DM_E_BUTTON_A", 0}, {"b", "DM_E_BUTTON_B", 1}, {"c", "DM_E_BUTTON_C", 2},
    {"d", "DM_E_BUTTON_D", 3}, {"e", "DM_E_BUTTON_E", 4},
};

// 32 bytes: name 0-20, reserved 21-23, the module word 24-27, the output byte 28, and reserved
// 29-31.
constexpr FieldDef kShutterFields[] = {
    utf8("name", 0, 21, 20, "DM_F_SHUT_NAME"),
    reserved("reserved_21", 21, 3),
    // A signed number in the file: a type the window did not know is kept as -1.
    choice("module", 24, 4, 0, 31, kShutterModule, "DM_F_SHUT_MODULE"),
    // KRLT-S: the output driving it (see shutterOutput); kept wide, it comes from files.
    i8("output", 28, -128, 127, "DM_F_SHUT_OUTPUT"),
    reserved("reserved_29", 29, 3),
};
// Sixteen of these fill bytes 0-511 of the shutters section.
constexpr RecordDef kShutter{"shutter", 32, kShutterFields, {}};

// members is a two-byte mask up to bit 15, sixteen bits for the sixteen shutters. The event masks
// use bits 0-7, with 8-15 named spare. The whole group is 34 bytes.
constexpr FieldDef kShutterGroupFields[] = {
    utf8("name", 0, 22, 20, "DM_F_SHUT_GROUP_NAME"),
    mask("members", 22, 2, 15, "DM_F_SHUT_MEMBERS"),
    mask("raise_events", 24, 2, 7, "DM_F_SHUT_RAISE_EVENTS"),
    spareBits("reserved_24", 24, 2, 8, 15),
    mask("lower_events", 26, 2, 7, "DM_F_SHUT_LOWER_EVENTS"),
    spareBits("reserved_26", 26, 2, 8, 15),
    choice("raise_button", 28, 1, 0, 7, kButton, "DM_F_SHUT_RAISE_BUTTON"),
    choice("lower_button", 29, 1, 0, 7, kButton, "DM_F_SHUT_LOWER_BUTTON"),
    // 0: none chosen yet (the factory state).
    u8("local_input", 30, 0, 16, "DM_F_SHUT_LOCAL_INPUT"),
    flag("keyfob_raises", 31, 1, 0, "DM_F_SHUT_KEYFOB_RAISES"),
    flag("keyfob_lowers", 31, 1, 1, "DM_F_SHUT_KEYFOB_LOWERS"),
    flag("local_control", 31, 1, 2, "DM_F_SHUT_LOCAL_CONTROL"),
    spareBits("reserved_31", 31, 1, 3, 7),
    reserved("reserved_32", 32, 2),
};
// Four of these start at 512 and run to 647.
constexpr RecordDef kShutterGroup{"shutter_group", 34, kShutterGroupFields, {}};

// Fields begin at 648 = 16 × 32 + 4 × 34, right after both child arrays. shutters_in_use is capped
// at 16, the shutter slot count.
constexpr FieldDef kShuttersFields[] = {
    yesNo("raise_on_fire_alarm", 648, "DM_F_SHUT_RAISE_ON_FIRE"),
    yesNo("no_local_control_when_armed", 649, "DM_F_SHUT_LOCK_LOCAL"),
    reserved("reserved_650", 650, 43),
    u8("shutters_in_use", 693, 0, 16, "DM_F_SHUT_IN_USE"),
    reserved("reserved_694", 694, 10),
};
// Array children: 16 shutters from byte 0 and 4 groups from byte 512.
constexpr Child kShuttersChildren[] = {
    {"shutters", &kShutter, 0, 16, "DM_F_SHUT_SHUTTER"},
    {"groups", &kShutterGroup, 512, 4, "DM_F_SHUT_GROUP"},
};
// 704 bytes, ending with reserved 694-703.
constexpr RecordDef kShutters{"shutters", 704, kShuttersFields, kShuttersChildren};

} // namespace

// Each of these accessors hands out a record kept in the unnamed namespace. FieldTables.cpp puts
// them in kTables, for example testRecord for the TEST row.
const RecordDef& eventsRecord() { return kEvents; }
const RecordDef& testRecord() { return kTest; }
const RecordDef& thermostatRecord() { return kThermostat; }
const RecordDef& humidityRecord() { return kHumidity; }
const RecordDef& shuttersRecord() { return kShutters; }

} // namespace dm::fields
