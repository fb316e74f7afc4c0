// The screens the panel's keypads and the mobile application show: the
// touch panels' screen blocks (30 widgets on two screens of 5 × 3 tiles, in
// the screen image), their settings records (M_DXT1-M_DXT4) and the mobile
// application's main screen (SCREEN, 24 widgets). Pure functions over the
// working records; the field tables name every byte, this file adds what a
// table cannot say: where a tile lies, what a widget's parameters mean for
// its type, the defaults and the copies refreshed from other sections.
#pragma once

#include "core/config/Configuration.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dm::screens {

// ---------------------------------------------------------------- touch panels

inline constexpr int kTouchSlots = 4;
inline constexpr int kTouchWidgets = 30;
inline constexpr int kTouchWidgetSize = 46;
inline constexpr int kTilesPerScreen = 15;
inline constexpr int kTileColumns = 5;
inline constexpr int kTileRows = 3;
inline constexpr int kPanelWidth = 480;  // the panel's screen and its plan pictures
inline constexpr int kPanelHeight = 272;
inline constexpr int kTouchTypeCount = 42; // 0-41
inline constexpr std::size_t kCaptionBytes = 30;

struct TilePlace {
    int x = 0, y = 0, screen = 0;
    bool operator==(const TilePlace&) const = default;
};
// Where the panel draws tile `index` (0-29): x = 28 + 88 × column,
// y = 18 + 77 × row, screen = index / 15.
TilePlace touchTilePlace(int index);
inline constexpr int kTileWidth = 72;  // the tile's size on the panel's screen, pixels
inline constexpr int kTileHeight = 66;

// Slot `slot`'s 1380-byte block of the screen image, and one widget of it.
std::span<uint8_t> touchBlock(WorkingRecords& records, int slot);
std::span<const uint8_t> touchBlock(const WorkingRecords& records, int slot);
std::span<uint8_t> touchWidget(WorkingRecords& records, int slot, int index);
std::span<const uint8_t> touchWidget(const WorkingRecords& records, int slot, int index);

// Writes every widget's position (x, y, screen) from its place in the block:
// moving a widget in the list moves it on the panel.
void placeTouchWidgets(std::span<uint8_t> block);

// The property page a widget type uses. Types no table knows show the
// empty page; their parameter bytes are kept.
enum class TouchPage {
    Empty, Arm, Disarm, OutputList, InputConfig, InputList, Plan, Thermostat, Lock,
    GroupOn, GroupOff, Humidity, HumidityTemperature, Output,
};
TouchPage touchPageOf(int type);

// Everything the property pages of a touch-panel widget show. Which members
// a type uses is its page's business; the others are left at their defaults.
struct TouchParams {
    // Arm (types 1, 2), disarm (3): partitions and the partition choice.
    bool zone1 = false, zone2 = false, zoneChoice = false;
    bool needCode = false;          // arm, groups, output control
    uint32_t mask = 0;              // outputs/inputs listed, lock group, group on/off, shutters on the shutter screen
    int input = 1;                  // input widget: 1-32
    bool lockInput = false;
    int plan = 0;                   // 0 "1.plan1.bmp", 1 "2.plan2.bmp"
    int thermostat = 0;             // 0-4
    bool lockGroup = false, lockConfirm = false, mainCodeRequired = false;
    int humidityShown = 0;          // bits: wired 1, 2, wireless 1-4
    int humidityOnTile = 0;         // 0 none, 1-6
    int temperatureShown = 0;       // bits, as humidityShown
    // Output widget.
    int function = 0;               // 0 output control, 1 roller-shutter control
    int output = 1;                 // 1-26
    bool showInput = false;
    int showInputId = 1;            // 1-32
    bool shutterScreen = false;     // function 1: the shutter screen with `mask`
    int shutterTarget = 0;          // 0 shutter, 1 group, 2 all
    int shutterId = 1;              // 1-16
    int shutterCommand = 3;         // command code: 3 raise, 2 lower, 5 stop
    bool showMotion = false;
    bool operator==(const TouchParams&) const = default;
};
TouchParams loadTouchParams(std::span<const uint8_t> widget, int type);
// Writes the parameter bytes the type uses (types without parameters write
// nothing). An arm or disarm widget keeps at least one partition: with
// neither ticked, partition 1 is stored.
void storeTouchParams(std::span<uint8_t> widget, int type, const TouchParams& params);

// The shutter command codes in the order of the command list.
inline constexpr std::array<int, 3> kShutterCommands = {3, 2, 5};

// ---------------------------------------------------------------- captions

// At most `maxBytes` bytes of UTF-8, cut before a character that would not fit.
std::string cutCaption(std::string_view utf8, std::size_t maxBytes = kCaptionBytes);
// The caption stored in a 30-byte field: up to its first zero.
std::string captionOf(std::span<const uint8_t> field);
// Stores the caption cut to the field, zero-padded.
void putCaption(std::span<uint8_t> field, std::string_view utf8);

// ---------------------------------------------------------------- touch panel settings

// The settings record of slot 0-3 (M_DXT1-M_DXT4).
Sec touchPanelSection(int slot);

// A record never filled (byte 72 zero) takes the defaults: the display list
// 1-32, partitions shown by slot, and the four usual options. True when it did.
bool initTouchPanel(WorkingRecords& records, int slot);

// What the editor does when it stores the record: the fixed bytes (60, 64,
// 66), the copies of the input, output and partition names and of the analog
// input's name and unit, and bit `slot` of the options byte 92 from the
// "3 wrong codes = tamper" option.
void refreshTouchPanel(WorkingRecords& records, int slot);

// A keypad (LPX3) rather than a touch panel sits in the slot: the module
// table's kind byte, or the detected module list's, holds '2'.
bool isKeypad(std::span<const uint8_t> dev, std::span<const uint8_t> detected, int slot);

// The tamper partition of a slot: 0 partition 1, 1 partition 2, 2 none.
int tamperZone(const WorkingRecords& records, int slot);
void setTamperZone(WorkingRecords& records, int slot, int zone);

// Copy and paste between slots: the whole settings record (with its name
// copies) and the whole screen block.
struct TouchPanelCopy {
    std::vector<uint8_t> settings;
    std::vector<uint8_t> screens;
};
TouchPanelCopy copyTouchPanel(const WorkingRecords& records, int slot);
void pasteTouchPanel(WorkingRecords& records, int slot, const TouchPanelCopy& copy);

// The default screens of a slot (arm, disarm, night, lists, plan, …).
void defaultTouchScreens(WorkingRecords& records, int slot);

// The touch panels' state in the status record (48 bytes, 12 per slot):
// byte 0 connected, 1 software version × 10, 2-3 and 4-5 the two input
// loops in ohms, 6-7 the supply in hundredths of a volt, 8 bit 0 the tamper
// open; little-endian.
inline constexpr std::size_t kTouchStateSize = 12;
struct TouchPanelStatus {
    bool connected = false;
    int softwareTenths = 0;
    std::array<int, 2> loopOhms{};
    int supplyCentivolts = 0;
    bool tamperOpen = false;
    bool operator==(const TouchPanelStatus&) const = default;
};
TouchPanelStatus touchPanelStatus(std::span<const uint8_t> touchPanels, int slot);
void putTouchPanelStatus(std::span<uint8_t> touchPanels, int slot, const TouchPanelStatus& status);
// A loop as the status grid shows it: open above 10 kΩ (or at 10 kΩ), short
// at 50 Ω or less, else kΩ with one decimal ("4.7").
enum class LoopState { Open, Short, Value };
LoopState loopState(int ohms);

// ---------------------------------------------------------------- mobile application screen

inline constexpr int kAppWidgets = 24;
inline constexpr int kAppWidgetSize = 43;
inline constexpr int kAppColumns = 3;
inline constexpr int kAppRowsPerPage = 4;
inline constexpr int kAppTilesPerPage = kAppColumns * kAppRowsPerPage; // 12
inline constexpr int kAppTypeCount = 48; // 0-47
inline constexpr int kAppTilePitch = 84; // pixels between tiles of the editor's list

// The editor's tile list puts widget `index` on page index / 12, three to a row.
struct AppPlace {
    int x = 0, y = 0, page = 0;
    bool operator==(const AppPlace&) const = default;
};
AppPlace appTilePlace(int index);
std::span<uint8_t> appWidget(WorkingRecords& records, int index);
std::span<const uint8_t> appWidget(const WorkingRecords& records, int index);
// Writes every widget's x, y and page byte from its place.
void placeAppWidgets(std::span<uint8_t> section);

enum class AppPage {
    Empty, Arm, OutputList, InputConfig, Temperature, InputList, Thermostat, Analog,
    GroupOn, GroupOff, HumidityTemperature, Humidity, HumiditySetting, Output,
};
AppPage appPageOf(int type);

struct AppParams {
    bool zone1 = false, zone2 = false, zoneChoice = false, needCode = false; // arm, night, disarm
    uint32_t mask = 0;          // outputs/inputs listed, group on/off; temperatures shown (one byte)
    int input = 1;
    bool lockInput = false;
    int sensor = 0;             // temperature 0-5, humidity 0-5, humidity setting 0-5
    int thermostat = 0;         // 0-6
    // Output widget.
    int function = 0;           // 0 output control, 1 roller-shutter control
    int output = 1;
    bool showInput = false;
    int showInputId = 1;
    bool shutterScreen = false;
    int shutterTarget = 0;      // 0 shutter, 1 group, 2 all
    int shutterAction = 0;      // 0 raise, 1 lower, 2 stop (the list index, not a command code)
    bool showMotion = false;
    uint16_t shutters = 0;      // shutters 1-16; of a group only the low 3 bits count
    int shutterInput = 0;       // 0: no input shows the state
    bool operator==(const AppParams&) const = default;
};
AppParams loadAppParams(std::span<const uint8_t> widget, int type);
void storeAppParams(std::span<uint8_t> widget, int type, const AppParams& params);

// The default layout: arm, disarm, …, placed, captions empty.
void defaultAppScreen(std::span<uint8_t> section);

// Bit 3 of options byte 96: the application may change the layout.
bool appMayEditScreen(const WorkingRecords& records);
void setAppMayEditScreen(WorkingRecords& records, bool allowed);

} // namespace dm::screens
