// Field tables of the module table, the one-wire temperature sensors, the
// analog input and the keyfob buttons of the radio controllers. Data only,
// like FieldTables.cpp.
#include "core/config/FieldTablesModules.h"

#include "core/config/FieldBuilders.h"
#include "core/config/FieldTablesDevices.h"
#include "core/config/Layout.h"

namespace dm::fields {

namespace {

using namespace build;

// ---------------------------------------------------------------- DEV

constexpr EnumItem kTamperZone[] = {
    {"zone_1", "DM_E_MOD_ZONE1", 0}, {"zone_2", "DM_E_MOD_ZONE2", 1}, {"none", "DM_E_MOD_ZONE_NONE", 2},
};

// Counts and first indexes come from the panel's module list as well as from
// files: kept wide here, their clashes are a rule (checkModuleNumbering).
constexpr FieldDef kModuleFields[] = {
    u8("address", 0, 0, 255, "DM_F_MOD_ADDRESS"),
    choice("tamper_zone", 1, 1, 0, 7, kTamperZone, "DM_F_MOD_TAMPER_ZONE"),
    u8("input_count", layout::dev::InputCount, 0, 255, "DM_F_MOD_INPUT_COUNT"),
    u8("first_input", layout::dev::FirstInput, 0, 255, "DM_F_MOD_FIRST_INPUT"),
    u8("output_count", layout::dev::OutputCount, 0, 255, "DM_F_MOD_OUTPUT_COUNT"),
    u8("first_output", layout::dev::FirstOutput, 0, 255, "DM_F_MOD_FIRST_OUTPUT"),
    u8("module_byte", 6, 0, 255, "DM_F_MOD_SPECIFIC"),
    reserved("reserved_7", 7, 2),
    u8("present", layout::dev::Present, 0, 1, "DM_F_MOD_PRESENT"),
    reserved("reserved_10", 10, 4),
    // 2 in every slot of the factory table; nobody edits it.
    reserved("reserved_14", 14, 1),
    reserved("reserved_15", 15, 2),
};
constexpr RecordDef kModule{"module", layout::dev::EntrySize, kModuleFields, {}};
static_assert(kModuleSlots == layout::dev::Slots);

// ---------------------------------------------------------------- WIRE

constexpr EnumItem kTemperatureAlarm[] = {
    {"above", "DM_E_TEMP_ABOVE", 0}, {"below", "DM_E_TEMP_BELOW", 1}, {"no_alarm", "DM_E_HUM_NO_ALARM", 2},
};
constexpr EnumItem kTemperatureSensor[] = {
    {"wired", "DM_E_HUM_WIRED", 0},    {"radio_1", "DM_E_HUM_RADIO1", 1}, {"radio_2", "DM_E_HUM_RADIO2", 2},
    {"radio_3", "DM_E_HUM_RADIO3", 3}, {"radio_4", "DM_E_HUM_RADIO4", 4},
};

// Thresholds are floats without limits here; the window's limits and steps
// are in FieldRules.h (kTemperatureThresholdLimits and the like).
const FieldDef kTemperatureFields[] = {
    utf8("name", 0, 21, 20, "DM_F_TEMP_NAME"),
    reserved("reserved_21", 21, 3),
    f32("threshold_a_c", 24, "DM_F_TEMP_THRESHOLD_A", "DM_U_CELSIUS"),
    f32("threshold_b_c", 28, "DM_F_TEMP_THRESHOLD_B", "DM_U_CELSIUS"),
    f32("gradient", 32, "DM_F_TEMP_GRADIENT", {}),
    f32("hysteresis_c", 36, "DM_F_TEMP_HYSTERESIS", "DM_U_CELSIUS"),
    choice("alarm_a", 40, 1, 0, 7, kTemperatureAlarm, "DM_F_HUM_ALARM_A"),
    choice("alarm_b", 41, 1, 0, 7, kTemperatureAlarm, "DM_F_HUM_ALARM_B"),
    flag("add_temperature", 42, 1, 0, "DM_F_TEMP_ADD_VALUE"),
    flag("log_temperature", 42, 1, 1, "DM_F_TEMP_LOG_VALUE"),
    flag("no_event_log", 42, 1, 2, "DM_F_HUM_NO_EVENTS"),
    spareBits("reserved_42", 42, 1, 3, 7),
    // Each notification record is followed by two (the last by three) zero bytes.
    reserved("reserved_84", 84, 2),
    reserved("reserved_127", 127, 2),
    reserved("reserved_170", 170, 2),
    reserved("reserved_213", 213, 3),
    u16("log_interval_min", 216, 1, 1440, "DM_F_HUM_INTERVAL", "DM_U_MIN"),
    // Half degrees: -1.5 °C is -3 (temperatureCorrectionToStore).
    i8("correction_half_c", 218, -10, 10, "DM_F_TEMP_CORRECTION"),
    choice("sensor", 219, 1, 0, 7, kTemperatureSensor, "DM_F_HUM_SENSOR"),
    reserved("reserved_220", 220, 8),
};
const Child kTemperatureChildren[] = {
    {"alarm_a_notification", &notificationRecord(), 43, 0, "DM_F_HUM_NOTE_A"},
    {"alarm_b_notification", &notificationRecord(), 86, 0, "DM_F_HUM_NOTE_B"},
    {"gradient_notification", &notificationRecord(), 129, 0, "DM_F_TEMP_NOTE_GRADIENT"},
    {"failure_notification", &notificationRecord(), 172, 0, "DM_F_HUM_NOTE_FAILURE"},
};
const RecordDef kTemperature{"temperature_sensor", 228, kTemperatureFields, kTemperatureChildren};

// ---------------------------------------------------------------- ANINP

constexpr EnumItem kAnalogType[] = {{"0_10v", "DM_E_AI_0_10V", 0}, {"4_20ma", "DM_E_AI_4_20MA", 1}};
constexpr EnumItem kValueAlarm[] = {
    {"above", "DM_E_AI_ABOVE", 0}, {"below", "DM_E_AI_BELOW", 1}, {"no_alarm", "DM_E_HUM_NO_ALARM", 2},
};

const FieldDef kAnalogFields[] = {
    utf8("name", 0, 21, 20, "DM_F_AI_NAME"),
    choice("input_type", 21, 1, 0, 0, kAnalogType, "DM_F_AI_TYPE"),
    flag("add_value", 21, 1, 1, "DM_F_AI_ADD_VALUE"),
    spareBits("reserved_21", 21, 1, 2, 7),
    choice("alarm_a", 22, 1, 0, 7, kValueAlarm, "DM_F_HUM_ALARM_A"),
    choice("alarm_b", 23, 1, 0, 7, kValueAlarm, "DM_F_HUM_ALARM_B"),
    f32("threshold_a", 24, "DM_F_HUM_THRESHOLD_A", {}),
    f32("threshold_b", 28, "DM_F_HUM_THRESHOLD_B", {}),
    f32("gradient", 32, "DM_F_TEMP_GRADIENT", {}),
    f32("hysteresis", 36, "DM_F_HUM_HYSTERESIS", {}),
    // Five bytes at most: a sixth would leave no room for the NUL.
    utf8("unit", 40, 6, 5, "DM_F_AI_UNIT"),
    u16("raw_a", 46, 0, 10000, "DM_F_AI_RAW_A"),
    f32("value_a", 48, "DM_F_AI_VALUE_A", {}),
    u16("raw_b", 52, 0, 10000, "DM_F_AI_RAW_B"),
    reserved("reserved_54", 54, 2),
    f32("value_b", 56, "DM_F_AI_VALUE_B", {}),
    // 200 to 60000 in the window; a new configuration leaves it 0.
    u16("delay_ms", 60, 0, 60000, "DM_F_AI_DELAY", "DM_U_MS"),
    // The notification records sit 43 bytes apart: two bytes between them.
    reserved("reserved_103", 103, 2),
    reserved("reserved_146", 146, 2),
    reserved("reserved_189", 189, 3),
};
const Child kAnalogChildren[] = {
    {"alarm_a_notification", &notificationRecord(), 62, 0, "DM_F_HUM_NOTE_A"},
    {"alarm_b_notification", &notificationRecord(), 105, 0, "DM_F_HUM_NOTE_B"},
    {"gradient_notification", &notificationRecord(), 148, 0, "DM_F_TEMP_NOTE_GRADIENT"},
};
const RecordDef kAnalog{"analog_input", 192, kAnalogFields, kAnalogChildren};

// ---------------------------------------------------------------- keyfob buttons

constexpr EnumItem kButtonFunction[] = {
    {"none", "DM_E_KF_NONE", 0},           {"toggle_full", "DM_E_KF_TOGGLE_FULL", 1},
    {"toggle_night", "DM_E_KF_TOGGLE_NIGHT", 2}, {"arm_full", "DM_E_KF_ARM_FULL", 3},
    {"arm_night", "DM_E_KF_ARM_NIGHT", 4},     {"disarm", "DM_E_KF_DISARM", 5},
    {"loud_panic", "DM_E_KF_PANIC", 6},
};
// The wireless system's buttons can also ask for the state.
constexpr EnumItem kBrisaButtonFunction[] = {
    {"none", "DM_E_KF_NONE", 0},           {"toggle_full", "DM_E_KF_TOGGLE_FULL", 1},
    {"toggle_night", "DM_E_KF_TOGGLE_NIGHT", 2}, {"arm_full", "DM_E_KF_ARM_FULL", 3},
    {"arm_night", "DM_E_KF_ARM_NIGHT", 4},     {"disarm", "DM_E_KF_DISARM", 5},
    {"loud_panic", "DM_E_KF_PANIC", 6},        {"check_status", "DM_E_KF_STATUS", 7},
};
constexpr EnumItem kButtonZone[] = {{"zone_1", "DM_E_MOD_ZONE1", 0}, {"zone_2", "DM_E_MOD_ZONE2", 1}};

#define DM_BUTTON_TEXTS                                                                                     \
    yesNo("add_keyfob_number", 1, "DM_F_KF_ADD_NUMBER"), cptext("sms_1", 2, 31, 30, "DM_F_KF_SMS1"),         \
        cptext("sms_2", 33, 31, 30, "DM_F_KF_SMS2")

// The zones a button acts on, one bit each; bits 6-7 are kept as loaded.
#define DM_BUTTON_ZONE_BITS                                                                                 \
    flag("zone_1", 0, 1, 4, "DM_F_IN_ZONE1"), flag("zone_2", 0, 1, 5, "DM_F_IN_ZONE2"),                     \
        spareBits("reserved_0", 0, 1, 6, 7)

constexpr FieldDef kRq4ButtonFields[] = {
    choice("function", 0, 1, 0, 3, kButtonFunction, "DM_F_KF_FUNCTION"),
    DM_BUTTON_ZONE_BITS,
    DM_BUTTON_TEXTS,
};
constexpr RecordDef kRq4Button{"keyfob_button", 64, kRq4ButtonFields, {}};

// The radio controller's keyfobs: zone bits as on the RQ-4, and the status
// request as on the wireless system.
constexpr FieldDef kLinButtonFields[] = {
    choice("function", 0, 1, 0, 3, kBrisaButtonFunction, "DM_F_KF_FUNCTION"),
    DM_BUTTON_ZONE_BITS,
    DM_BUTTON_TEXTS,
};
constexpr RecordDef kLinButton{"keyfob_button", 64, kLinButtonFields, {}};
#undef DM_BUTTON_ZONE_BITS

constexpr FieldDef kBrisaButtonFields[] = {
    choice("function", 0, 1, 0, 3, kBrisaButtonFunction, "DM_F_KF_FUNCTION"),
    choice("zone", 0, 1, 4, 7, kButtonZone, "DM_F_KF_ZONE"),
    DM_BUTTON_TEXTS,
};
constexpr RecordDef kBrisaButton{"keyfob_button", 64, kBrisaButtonFields, {}};
#undef DM_BUTTON_TEXTS

// ---------------------------------------------------------------- M_RQ4

constexpr FieldDef kRq4Fields[] = {
    mask("sms_to", 256, 1, 7, "DM_F_NOTE_SMS_TO"),
    mask("email_to", 257, 1, 7, "DM_F_NOTE_EMAIL_TO"),
    reserved("reserved_258", 258, 8),
};
constexpr Child kRq4Children[] = {
    {"button_a", &kRq4Button, 0, 0, "DM_F_KF_BUTTON_A"},
    {"button_b", &kRq4Button, 64, 0, "DM_F_KF_BUTTON_B"},
    {"button_c", &kRq4Button, 128, 0, "DM_F_KF_BUTTON_C"},
    {"button_d", &kRq4Button, 192, 0, "DM_F_KF_BUTTON_D"},
};
constexpr RecordDef kRq4{"rq4", 266, kRq4Fields, kRq4Children};

// ---------------------------------------------------------------- NAPIS keyfob block

// Offsets within the block (its working area, WorkingRecords::keyfobs()).
constexpr FieldDef kLinKeyfobFields[] = {
    mask("sms_to", 256, 1, 7, "DM_F_NOTE_SMS_TO"),
    mask("email_to", 257, 1, 7, "DM_F_NOTE_EMAIL_TO"),
    yesNo("push_a", 258, "DM_F_KF_PUSH_A"),
    yesNo("push_b", 259, "DM_F_KF_PUSH_B"),
    yesNo("push_c", 260, "DM_F_KF_PUSH_C"),
    yesNo("push_d", 261, "DM_F_KF_PUSH_D"),
    reserved("reserved_262", 262, 7),
};
constexpr Child kLinKeyfobChildren[] = {
    {"button_a", &kLinButton, 0, 0, "DM_F_KF_BUTTON_A"},
    {"button_b", &kLinButton, 64, 0, "DM_F_KF_BUTTON_B"},
    {"button_c", &kLinButton, 128, 0, "DM_F_KF_BUTTON_C"},
    {"button_d", &kLinButton, 192, 0, "DM_F_KF_BUTTON_D"},
};
constexpr RecordDef kLinKeyfobs{"lin_keyfobs", 269, kLinKeyfobFields, kLinKeyfobChildren};

// ---------------------------------------------------------------- APCFG

constexpr FieldDef kWirelessFields[] = {
    mask("sms_to", 320, 1, 7, "DM_F_NOTE_SMS_TO"),
    flag("buzzer", 321, 1, 0, "DM_F_KF_BUZZER"),
    spareBits("reserved_321", 321, 1, 1, 7),
    mask("email_to", 322, 1, 7, "DM_F_NOTE_EMAIL_TO"),
    // The wireless device pages' bytes: kept as loaded.
    reserved("reserved_323", 323, 8),
};
constexpr Child kWirelessChildren[] = {
    {"button_a", &kBrisaButton, 0, 0, "DM_F_KF_BUTTON_A"},
    {"button_b", &kBrisaButton, 64, 0, "DM_F_KF_BUTTON_B"},
    {"button_c", &kBrisaButton, 128, 0, "DM_F_KF_BUTTON_C"},
    {"button_d", &kBrisaButton, 192, 0, "DM_F_KF_BUTTON_D"},
    {"button_e", &kBrisaButton, 256, 0, "DM_F_KF_BUTTON_E"},
};
constexpr RecordDef kWireless{"wireless", 331, kWirelessFields, kWirelessChildren};

} // namespace

const RecordDef& moduleRecord() { return kModule; }
const RecordDef& temperatureSensorRecord() { return kTemperature; }
const RecordDef& analogInputRecord() { return kAnalog; }
const RecordDef& rq4Record() { return kRq4; }
const RecordDef& wirelessRecord() { return kWireless; }
const RecordDef& linKeyfobsRecord() { return kLinKeyfobs; }

} // namespace dm::fields
