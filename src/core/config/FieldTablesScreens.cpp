// The screens' tables. A widget's parameters mean different things for each
// widget type, so they are one 8-byte block here; core/screens reads and
// writes them by type. Types no table names (a newer panel's, a damaged
// file's) are accepted when they are already stored and kept as they are.
#include "core/config/FieldTablesScreens.h"
#include "core/config/FieldBuilders.h"

namespace dm::fields {

namespace {

using namespace build;

// ---------------------------------------------------------------- touch panel settings (M_DXT1-4)

constexpr FieldDef kNameCopyFields[] = {utf8("name", 0, 21, 20, "DM_F_DXT_NAME_COPY")};
// The name copy for inputs and outputs: 21 bytes, a name of at most 20. The input names run 32 ×
// 21 = 672 bytes from 121 to 793. The output names run 24 × 21 = 504 bytes from 1129 to 1633. Each
// run ends where the next reserved field of the panel begins.
constexpr RecordDef kNameCopy{"name_copy", 21, kNameCopyFields, {}};
// Same layout and label as kNameCopy, but a record of its own, used only by the two zone names: 2
// × 21 = 42 bytes from 1801 to 1843.
constexpr FieldDef kPartitionNameFields[] = {utf8("name", 0, 21, 20, "DM_F_DXT_NAME_COPY")};
constexpr RecordDef kPartitionName{"name_copy", 21, kPartitionNameFields, {}};

// One byte per display slot. The 32 slots from offset 72 fill 72–103, between reserved_64 (64–71)
// and reserved_104.
constexpr FieldDef kDisplayFields[] = {u8("input", 0, 0, 255, "DM_F_DXT_DISPLAY_INPUT")};
constexpr RecordDef kDisplay{"display", 1, kDisplayFields, {}};

// The panel's own fields skip the ranges its children hold, so the fields and the child arrays
// together cover the 2920 bytes with no gaps. The last field, reserved_2915 of 5 bytes, ends at
// 2920. Each input mask is four bytes with bits 0–31, so only inputs 1–32 are editable. The
// following four bytes, for inputs 33–64, are reserved and kept as loaded.
constexpr FieldDef kTouchPanelFields[] = {
    cptext("name", 0, 21, 20, "DM_F_DXT_NAME"),
    reserved("reserved_21", 21, 1),
    u16("loud_alarm_s", 22, 0, 60000, "DM_F_DXT_LOUD_ALARM", "DM_U_S", 60),
    yesNo("exit_time_signal", 24, "DM_F_DXT_OPT1"),
    yesNo("entry_time_signal", 25, "DM_F_DXT_OPT2"),
    yesNo("key_sound", 26, "DM_F_DXT_OPT3"),
    yesNo("three_wrong_codes_tamper", 27, "DM_F_DXT_OPT4"),
    yesNo("housing_tamper", 28, "DM_F_DXT_OPT5"),
    yesNo("backlight_on_entry_time", 29, "DM_F_DXT_OPT6"),
    yesNo("random_keys", 30, "DM_F_DXT_OPT7"),
    yesNo("ask_block_violated", 31, "DM_F_DXT_OPT8"),
    yesNo("output_control_code", 32, "DM_F_DXT_OPT9"),
    yesNo("relay_control_code", 33, "DM_F_DXT_OPT10"),
    yesNo("input_blocking_code", 34, "DM_F_DXT_OPT11"),
    yesNo("trouble_check_code", 35, "DM_F_DXT_OPT12"),
    yesNo("silent_trouble", 36, "DM_F_DXT_OPT13"),
    yesNo("screensaver_code", 37, "DM_F_DXT_OPT14"),
    yesNo("logs_to_sd_card", 38, "DM_F_DXT_OPT15"),
    yesNo("logic_messages", 39, "DM_F_DXT_OPT16"),
    reserved("reserved_40", 40, 4),
    mask("gong_inputs", 44, 4, 31, "DM_F_DXT_GONG"),
    reserved("gong_inputs_33_64", 48, 4),
    mask("backlight_inputs", 52, 4, 31, "DM_F_DXT_BACKLIGHT"),
    reserved("backlight_inputs_33_64", 56, 4),
    reserved("reserved_60", 60, 1),
    mask("zone_status_shown", 61, 1, 1, "DM_F_DXT_ZONE_STATUS"),
    spareBits("reserved_61", 61, 1, 2, 7),
    mask("entry_exit_times_shown", 62, 1, 1, "DM_F_DXT_ZONE_TIMES"),
    spareBits("reserved_62", 62, 1, 2, 7),
    reserved("reserved_63", 63, 1),
    // 500 and 500, written by the editor; then four bytes nobody uses.
    reserved("reserved_64", 64, 8),
    reserved("reserved_104", 104, 16),
    u8("display_count", 120, 0, 255, "DM_F_DXT_DISPLAY_COUNT"),
    reserved("reserved_793", 793, 336),
    reserved("reserved_1633", 1633, 168),
    // The thermostat's copy (2457, 32 bytes) lies inside: the thermostat page keeps it.
    reserved("reserved_1843", 1843, 714),
    utf8("analog_name", 2557, 21, 20, "DM_F_DXT_ANALOG_NAME"),
    reserved("reserved_2578", 2578, 331),
    utf8("analog_unit", 2909, 5, 5, "DM_F_DXT_ANALOG_UNIT"),
    mask("temperature_sensors_shown", 2914, 1, 1, "DM_F_DXT_TEMPERATURES"),
    spareBits("reserved_2914", 2914, 1, 2, 7),
    reserved("reserved_2915", 2915, 5),
};
// The offsets are end to end with the reserved fields. Display 72 + 32 × 1 = 104. Input names 121
// + 32 × 21 = 793. Output names 1129 + 24 × 21 = 1633. Zone names 1801 + 2 × 21 = 1843. Moving or
// resizing a child would overlap the neighbouring reserved range.
constexpr Child kTouchPanelChildren[] = {
    {"display", &kDisplay, 72, 32, "DM_F_DXT_DISPLAY"},
    {"input_names", &kNameCopy, 121, 32, "DM_F_DXT_INPUT_NAME"},
    {"output_names", &kNameCopy, 1129, 24, "DM_F_DXT_OUTPUT_NAME"},
    {"zone_names", &kPartitionName, 1801, 2, "DM_F_DXT_ZONE_NAME"},
};
// 2920 is the size of one touch panel block, and every field and child above lies inside it.
constexpr RecordDef kTouchPanel{"touch_panel", 2920, kTouchPanelFields, kTouchPanelChildren};

// ---------------------------------------------------------------- widget types

constexpr EnumItem kTouchTypes[] = {
    {"none", "IDS_81", 0},
    {"arm_full", "IDS_140", 1},
    {"arm_night", "IDS_145", 2},
    {"disarm", "IDS_146", 3},
    {"outputs_list", "IDS_151", 4},
    {"input", "IDS_152", 5},
    {"temperature", "IDS_228", 6},
    {"inputs_list", "IDS_154", 7},
    {"inputs_plan", "IDS_155", 8},
    {"room_thermostat", "IDS_156", 9},
    {"user_codes", "IDS_157", 10},
    {"settings", "IDS_158", 11},
    {"input_blocking", "IDS_159", 12},
    {"event_history", "IDS_160", 13},
    {"troubles", "IDS_161", 14},
    {"analog_input", "IDS_164", 15},
    {"panel_relay", "IDS_150", 16},
    {"output_1", "IDS_149", 17},
    {"output_2", "IDS_149", 18},
    {"output_3", "IDS_149", 19},
    {"output_4", "IDS_149", 20},
    {"output_5", "IDS_149", 21},
    {"output_6", "IDS_149", 22},
    {"group_on", "IDS_396", 23},
    {"group_off", "IDS_413", 24},
    {"humidity", "IDS_414", 25},
    {"humidity_temperature", "IDS_416", 26},
    {"information", "IDS_424", 27},
    {"panic", "IDS_612", 28},
    {"fire", "IDS_613", 29},
    {"fan", "IDS_614", 30},
    {"heater", "IDS_617", 31},
    {"on_off", "IDS_618", 32},
    {"sprinkler", "IDS_619", 33},
    {"wicket", "IDS_651", 34},
    {"garden_lamp", "IDS_652", 35},
    {"plug", "IDS_653", 36},
    {"arrow_left", "IDS_655", 37},
    {"arrow_right", "IDS_656", 38},
    {"arrow_up", "IDS_657", 39},
    {"arrow_down", "IDS_658", 40},
    {"shutters_list", "DM_E_SCR_SHUTTERS_LIST", 41},
};

// The application's type codes differ from the touch panel's after 9. For example, 12 is
// input_blocking on a touch panel but event_history here, and 13 is event_history there but
// troubles here. A stored type byte must therefore be read with the list of its own screen kind.
// In both lists each item's code equals its position.
constexpr EnumItem kAppTypes[] = {
    {"none", "IDS_81", 0},
    {"arm_full", "IDS_140", 1},
    {"arm_night", "IDS_145", 2},
    {"disarm", "IDS_146", 3},
    {"outputs_list", "IDS_151", 4},
    {"input", "IDS_152", 5},
    {"temperature", "IDS_228", 6},
    {"inputs_list", "IDS_154", 7},
    {"inputs_plan", "IDS_155", 8},
    {"room_thermostat", "IDS_156", 9},
    {"user", "IDS_1000", 10},
    {"settings", "IDS_158", 11},
    {"event_history", "IDS_160", 12},
    {"troubles", "IDS_161", 13},
    {"analog_input", "IDS_164", 14},
    {"output_1", "IDS_149", 15},
    {"output_2", "IDS_149", 16},
    {"output_3", "IDS_149", 17},
    {"output_4", "IDS_149", 18},
    {"output_5", "IDS_149", 19},
    {"output_6", "IDS_149", 20},
    {"output_7", "IDS_149", 21},
    {"output_8", "IDS_149", 22},
    {"output_9", "IDS_149", 23},
    {"output_10", "IDS_149", 24},
    {"output_11", "IDS_149", 25},
    {"output_12", "IDS_149", 26},
    {"output_13", "IDS_149", 27},
    {"output_14", "IDS_149", 28},
    {"output_15", "IDS_149", 29},
    {"output_16", "IDS_149", 30},
    {"output_17", "IDS_149", 31},
    {"output_18", "IDS_149", 32},
    {"output_19", "IDS_149", 33},
    {"group_on", "IDS_90112", 34},
    {"group_off", "IDS_90100", 35},
    {"humidity_temperature", "IDS_90101", 36},
    {"widget_37", "IDS_90102", 37},
    {"widget_38", "IDS_90103", 38},
    {"widget_39", "IDS_90104", 39},
    {"widget_40", "IDS_90105", 40},
    {"widget_41", "IDS_90106", 41},
    {"widget_42", "IDS_90107", 42},
    {"widget_43", "IDS_90108", 43},
    {"widget_44", "IDS_90109", 44},
    {"widget_45", "IDS_90110", 45},
    {"humidity", "IDS_90111", 46},
    {"humidity_setting", "DM_E_SCR_HUMIDITY_SETTING", 47},
};

// ---------------------------------------------------------------- the application's screen (SCREEN)

constexpr FieldDef kAppWidgetFields[] = {
    choice("type", 0, 1, 0, 7, kAppTypes, "DM_F_SCR_TYPE"),
    u8("x", 1, 0, 255, "DM_F_SCR_X"),
    u8("y", 2, 0, 255, "DM_F_SCR_Y"),
    u8("second_page", 3, 0, 255, "DM_F_SCR_PAGE"),
    utf8("caption", 4, 30, 30, "DM_F_SCR_CAPTION"),
    reserved("reserved_34", 34, 1),
    block("parameters", 35, 8, "DM_F_SCR_PARAMETERS"),
};
// One application widget is 43 bytes. The type takes the whole byte 0, x and y are single bytes,
// and the caption is 30 bytes with room for 30. The parameters are the last 8 bytes, 35–42.
constexpr RecordDef kAppWidget{"widget", 43, kAppWidgetFields, {}};
// 24 widgets of 43 bytes fill 24 × 43 = 1032 bytes, exactly the screen's size.
constexpr Child kAppScreenChildren[] = {{"widgets", &kAppWidget, 0, 24, "DM_F_SCR_WIDGET"}};
// The screen has no fields of its own. Every byte belongs to one of its widgets.
constexpr RecordDef kAppScreen{"screen", 1032, {}, kAppScreenChildren};

// ---------------------------------------------------------------- the touch panels' screens (image B)

constexpr FieldDef kTouchWidgetFields[] = {
    choice("type", 0, 1, 0, 7, kTouchTypes, "DM_F_SCR_TYPE"),
    reserved("reserved_1", 1, 1),
    u16("x", 2, 0, 65535, "DM_F_SCR_X"),
    u16("y", 4, 0, 65535, "DM_F_SCR_Y"),
    u8("screen", 6, 0, 255, "DM_F_SCR_SCREEN"),
    utf8("caption", 7, 30, 30, "DM_F_SCR_CAPTION"),
    block("parameters", 37, 8, "DM_F_SCR_PARAMETERS"),
    reserved("reserved_45", 45, 1),
};
// One touch widget is 46 bytes. Unlike the application widget, x and y are 16-bit, at 2 and 4, and
// byte 6 holds a screen number. The parameters sit at 37–44, with one reserved byte after them.
constexpr RecordDef kTouchWidget{"widget", 46, kTouchWidgetFields, {}};
// 30 widgets of 46 bytes fill 30 × 46 = 1380 bytes.
constexpr Child kTouchScreensChildren[] = {{"widgets", &kTouchWidget, 0, 30, "DM_F_SCR_WIDGET"}};
// Like kAppScreen, the record has no fields of its own, only its 30 widgets.
constexpr RecordDef kTouchScreens{"touch_screen", 1380, {}, kTouchScreensChildren};

} // namespace

// Each accessor returns a reference to a table defined at namespace scope in this file, so the
// reference stays valid for the whole run.
const RecordDef& touchPanelRecord() { return kTouchPanel; }
const RecordDef& appScreenRecord() { return kAppScreen; }
const RecordDef& touchScreensRecord() { return kTouchScreens; }
// The touch panel list has 42 items, codes 0–41 in order.
std::span<const EnumItem> touchWidgetTypes() { return kTouchTypes; }
// The application list has 48 items, codes 0–47 in order. Several items share a label: output_1 to
// output_19 all use one label.
std::span<const EnumItem> appWidgetTypes() { return kAppTypes; }

} // namespace dm::fields
