/*
 * Reads and writes the touch-panel and mobile-application screen data held in the working records:
 * tile positions, each widget's type-specific parameters, captions, each panel's settings record,
 * module-table tamper zones and the panels' live status bytes. A widget is a fixed-size byte block
 * whose first byte is its type. Its parameters start at byte 37 on a touch panel and at byte 35 in
 * the application, and touchPageOf or appPageOf decides how those bytes are read. Each loader has
 * a storer that lays out the same bytes. Slot and widget indexes are mostly clamped rather than
 * rejected. Multi-byte values are little-endian.
 */
#include "core/screens/Screens.h"

#include "core/config/FactoryDefaults.h"
#include "core/config/Layout.h"

#include <algorithm>
#include <cstring>

namespace dm::screens {

namespace {

// Little-endian read: bytes F4 01 give 500. The caller keeps at + 1 inside the span.
uint16_t u16At(std::span<const uint8_t> b, std::size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }
// Stores the low byte first. Bits of v above 16 are dropped, so callers clamp to 0-65535 where a
// value may be larger.
void putU16(std::span<uint8_t> b, std::size_t at, unsigned v)
{
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
uint32_t u32At(std::span<const uint8_t> b, std::size_t at)
{
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 | static_cast<uint32_t>(b[at + 2]) << 16
        | static_cast<uint32_t>(b[at + 3]) << 24;
}
// Same order as u32At: byte at is the lowest, byte at + 3 the highest.
void putU32(std::span<uint8_t> b, std::size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}
// Saturates instead of wrapping: -1 becomes 0 and 300 becomes 255, so a bad value never turns into
// an unrelated one.
uint8_t byteOf(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }
// A slot out of range addresses the first or last panel instead of failing, so callers that must
// reject a bad slot check it themselves.
int slotIn(int slot) { return std::clamp(slot, 0, kTouchSlots - 1); }

// Touch-panel settings record.
constexpr std::size_t kName = 0, kThreeCodes = 27, kDisplayList = 72, kDisplayCount = 120;
// Offsets in the touch-panel settings record. Names lie kNameSize bytes apart from these starts.
constexpr std::size_t kInputNames = 121, kOutputNames = 1129, kZoneNames = 1801, kAnalogName = 2557, kAnalogUnit = 2909;
constexpr std::size_t kNameSize = 21;
// Options (OPT): the tamper bits of the four panels, the application flag.
constexpr std::size_t kOptPanelTamper = 92, kOptApp = 96;
// The application's edit flag within OPT byte kOptApp; the other bits of that byte belong to other
// settings.
constexpr uint8_t kOptAppMayEdit = 0x08;
// Module table: 17 bytes per slot; byte 1 the tamper zone, byte 6 the kind.
constexpr std::size_t kDevEntry = 17, kDevTamper = 1, kDevKind = 6;

} // namespace

// ---------------------------------------------------------------- touch panels

TilePlace touchTilePlace(int index)
{
    // Columns are 88 apart from x = 28, and rows 77 apart from y = 18. The row counts only within
    // the tile's own screen, and the screen is index / kTilesPerScreen. Index 0 gives {28, 18, 0}.
    index = std::clamp(index, 0, kTouchWidgets - 1);
    return {28 + 88 * (index % kTileColumns), 18 + 77 * ((index % kTilesPerScreen) / kTileColumns), index / kTilesPerScreen};
}

// Each panel slot owns kScreenSlotSize consecutive bytes of TOUCH_SCREENS. Slot 0 starts at 0 and
// slot 1 at kScreenSlotSize.
std::span<uint8_t> touchBlock(WorkingRecords& records, int slot)
{
    return records[Sec::TOUCH_SCREENS].subspan(kScreenSlotSize * static_cast<std::size_t>(slotIn(slot)), kScreenSlotSize);
}
std::span<const uint8_t> touchBlock(const WorkingRecords& records, int slot)
{
    return records[Sec::TOUCH_SCREENS].subspan(kScreenSlotSize * static_cast<std::size_t>(slotIn(slot)), kScreenSlotSize);
}
// The index is clamped like the slot, so index -1 gives widget 0.
std::span<uint8_t> touchWidget(WorkingRecords& records, int slot, int index)
{
    return touchBlock(records, slot).subspan(kTouchWidgetSize * static_cast<std::size_t>(std::clamp(index, 0, kTouchWidgets - 1)),
                                             kTouchWidgetSize);
}
std::span<const uint8_t> touchWidget(const WorkingRecords& records, int slot, int index)
{
    return touchBlock(records, slot).subspan(kTouchWidgetSize * static_cast<std::size_t>(std::clamp(index, 0, kTouchWidgets - 1)),
                                             kTouchWidgetSize);
}

// Lays every widget on its fixed grid place: x and y as 16-bit values at 2 and 4, and the screen
// at 6. Byte 1 is cleared, while the type and parameters are kept. It stops before a widget that
// would not fit whole in the block.
void placeTouchWidgets(std::span<uint8_t> block)
{
    for (int i = 0; i < kTouchWidgets && static_cast<std::size_t>(i + 1) * kTouchWidgetSize <= block.size(); ++i) {
        const auto w = block.subspan(static_cast<std::size_t>(i) * kTouchWidgetSize, kTouchWidgetSize);
        const TilePlace p = touchTilePlace(i);
        w[1] = 0;
        putU16(w, 2, static_cast<unsigned>(p.x));
        putU16(w, 4, static_cast<unsigned>(p.y));
        w[6] = static_cast<uint8_t>(p.screen);
    }
}

// Types 16-22 and 30-41 are outputs. Any other type missing from the switch, such as 6, 10 or 27,
// has no parameter page.
TouchPage touchPageOf(int type)
{
    switch (type) {
    case 1: case 2: return TouchPage::Arm;
    case 3: return TouchPage::Disarm;
    case 4: return TouchPage::OutputList;
    case 5: return TouchPage::InputConfig;
    case 7: return TouchPage::InputList;
    case 8: return TouchPage::Plan;
    case 9: return TouchPage::Thermostat;
    case 12: return TouchPage::Lock;
    case 23: return TouchPage::GroupOn;
    case 24: return TouchPage::GroupOff;
    case 25: return TouchPage::Humidity;
    case 26: return TouchPage::HumidityTemperature;
    default: break;
    }
    if ((type >= 16 && type <= 22) || (type >= 30 && type <= 41))
        return TouchPage::Output;
    return TouchPage::Empty;
}

// A span shorter than one widget gives default parameters.
TouchParams loadTouchParams(std::span<const uint8_t> w, int type)
{
    TouchParams p;
    if (w.size() < static_cast<std::size_t>(kTouchWidgetSize))
        return p;
    switch (touchPageOf(type)) {
    case TouchPage::Arm:
    case TouchPage::Disarm:
        // Bits 0, 1 and 4 of byte 37; the other bits of that byte are kept by the storer.
        p.zone1 = w[37] & 0x01;
        p.zone2 = w[37] & 0x02;
        p.zoneChoice = w[37] & 0x10;
        // Type 3 never reports a code demand, whatever byte 38 holds.
        p.needCode = type != 3 && w[38] != 0;
        break;
    case TouchPage::OutputList:
    case TouchPage::InputList: p.mask = u32At(w, 37); break;
    case TouchPage::InputConfig:
        p.input = w[37];
        p.lockInput = w[38] != 0;
        break;
    case TouchPage::Plan: p.plan = w[37]; break;
    case TouchPage::Thermostat: p.thermostat = w[37]; break;
    case TouchPage::Lock:
        p.lockGroup = w[37] != 0;
        p.lockConfirm = w[38] != 0;
        p.mask = u32At(w, 39);
        p.mainCodeRequired = w[43] != 0;
        break;
    case TouchPage::GroupOn:
    case TouchPage::GroupOff:
        p.needCode = w[37] != 0;
        p.mask = u32At(w, 38);
        break;
    case TouchPage::Humidity:
        p.humidityShown = w[37];
        p.humidityOnTile = w[38];
        break;
    case TouchPage::HumidityTemperature:
        p.temperatureShown = w[37];
        p.humidityShown = w[38];
        break;
    case TouchPage::Output:
        // Byte 41 equal to 1 selects the shutter layout and any other value the direct-output
        // layout. Under shutter, byte 42 equal to 3 means a shutter screen with a 32-bit mask in
        // 37-40. Otherwise byte 42 is a target, read as 0 when above 2.
        p.function = w[41] == 1 ? 1 : 0;
        if (p.function == 0) {
            p.output = w[37];
            p.needCode = w[38] != 0;
            p.showInput = w[39] != 0;
            p.showInputId = w[40];
        } else if (w[42] == 3) {
            p.shutterScreen = true;
            p.mask = u32At(w, 37);
        } else {
            p.shutterTarget = w[42] <= 2 ? w[42] : 0;
            // The byte is zero-based: a stored 0 is shutter 1.
            p.shutterId = w[43] + 1;
            p.shutterCommand = w[44];
            p.showMotion = w[38] != 0;
            p.showInput = w[39] != 0;
            p.showInputId = w[40];
        }
        break;
    case TouchPage::Empty: break;
    }
    return p;
}

// Writes only the bytes of the type's own page; the others are left as they were. A span shorter
// than a widget is left untouched.
void storeTouchParams(std::span<uint8_t> w, int type, const TouchParams& p)
{
    if (w.size() < static_cast<std::size_t>(kTouchWidgetSize))
        return;
    switch (touchPageOf(type)) {
    case TouchPage::Arm:
    case TouchPage::Disarm: {
        // At least one partition stays selected: with both flags false, bit 0 is still set.
        const bool zone1 = p.zone1 || !p.zone2; // one partition at least
        // Clearing only 0x13 keeps byte 37's other bits.
        w[37] = static_cast<uint8_t>((w[37] & ~0x13) | (zone1 ? 0x01 : 0) | (p.zone2 ? 0x02 : 0) | (p.zoneChoice ? 0x10 : 0));
        // A disarm tile's byte 38 is left as it was, matching loadTouchParams, which ignores it.
        if (type != 3)
            w[38] = p.needCode ? 1 : 0;
        break;
    }
    case TouchPage::OutputList:
    case TouchPage::InputList: putU32(w, 37, p.mask); break;
    case TouchPage::InputConfig:
        w[37] = byteOf(p.input);
        w[38] = p.lockInput ? 1 : 0;
        // Bytes 39 and 40 are cleared for this type.
        w[39] = 0;
        w[40] = 0;
        break;
    case TouchPage::Plan: w[37] = byteOf(p.plan); break;
    case TouchPage::Thermostat: w[37] = byteOf(p.thermostat); break;
    case TouchPage::Lock:
        w[37] = p.lockGroup ? 1 : 0;
        w[38] = p.lockConfirm ? 1 : 0;
        putU32(w, 39, p.mask);
        w[43] = p.mainCodeRequired ? 1 : 0;
        break;
    case TouchPage::GroupOn:
    case TouchPage::GroupOff:
        w[37] = p.needCode ? 1 : 0;
        putU32(w, 38, p.mask);
        break;
    case TouchPage::Humidity:
        // Only the low six bits are kept: 0x7F is stored as 0x3F.
        w[37] = byteOf(p.humidityShown & 0x3F);
        w[38] = byteOf(p.humidityOnTile);
        break;
    case TouchPage::HumidityTemperature:
        w[37] = byteOf(p.temperatureShown & 0x3F);
        w[38] = byteOf(p.humidityShown & 0x3F);
        break;
    case TouchPage::Output:
        w[41] = p.function == 1 ? 1 : 0;
        // Any function other than 1 is stored as 0, matching the loader. Byte 42 is set to 0 here.
        if (p.function != 1) {
            w[37] = byteOf(p.output);
            w[38] = p.needCode ? 1 : 0;
            w[39] = p.showInput ? 1 : 0;
            w[40] = byteOf(p.showInputId);
            w[42] = 0;
        } else if (p.shutterScreen) {
            w[42] = 3;
            putU32(w, 37, p.mask);
        } else {
            w[42] = byteOf(std::clamp(p.shutterTarget, 0, 2));
            // Shutter ids are one-based in TouchParams and zero-based in the byte. An id of 0
            // saturates to 0, the same as id 1.
            w[43] = byteOf(p.shutterId - 1);
            w[44] = byteOf(p.shutterCommand);
            w[38] = p.showMotion ? 1 : 0;
            w[39] = p.showInput ? 1 : 0;
            w[40] = byteOf(p.showInputId);
        }
        break;
    case TouchPage::Empty: break;
    }
}

// ---------------------------------------------------------------- captions

std::string cutCaption(std::string_view s, std::size_t maxBytes)
{
    // Trims to at most maxBytes without splitting a UTF-8 character.
    if (s.size() <= maxBytes)
        return std::string(s);
    // end is below s.size() here, so s[end] is a real byte. For "aé" (61 C3 A9) and maxBytes 2,
    // s[2] is a continuation byte, so end backs up to 1 and "a" is kept.
    std::size_t end = maxBytes;
    // Back to the start of the character that does not fit.
    while (end > 0 && (static_cast<uint8_t>(s[end]) & 0xC0) == 0x80)
        --end;
    return std::string(s.substr(0, end));
}

// The text stops at the first zero, or after kCaptionBytes when the field has no zero.
std::string captionOf(std::span<const uint8_t> field)
{
    const std::size_t n = std::min(field.size(), kCaptionBytes);
    const auto end = std::find(field.begin(), field.begin() + static_cast<std::ptrdiff_t>(n), uint8_t{0});
    return std::string(field.begin(), end);
}

// The field is zero-filled first, so shorter text leaves no old bytes behind. Text that fills the
// whole limit gets no terminator, which captionOf allows.
void putCaption(std::span<uint8_t> field, std::string_view utf8)
{
    const std::string cut = cutCaption(utf8, std::min(field.size(), kCaptionBytes));
    std::fill(field.begin(), field.end(), uint8_t{0});
    std::copy(cut.begin(), cut.end(), field.begin());
}

// ---------------------------------------------------------------- touch panel settings

Sec touchPanelSection(int slot) { return static_cast<Sec>(static_cast<int>(Sec::M_DXT1) + slotIn(slot)); }

// Only a record whose first display-list entry is 0 is set up. Any other record is left alone and
// false is returned, so calling it again changes nothing. The list gets 32 entries, 1 to 32.
bool initTouchPanel(WorkingRecords& records, int slot)
{
    const auto r = records[touchPanelSection(slot)];
    if (r[kDisplayList] != 0)
        return false;
    r[kDisplayCount] = 32;
    for (std::size_t i = 0; i < 32; ++i)
        r[kDisplayList + i] = static_cast<uint8_t>(i + 1);
    static constexpr uint8_t kShown[] = {1, 2, 0, 0};
    // By slot: 1 for slot 0, 2 for slot 1 and 0 for slots 2 and 3.
    r[61] = kShown[slotIn(slot)];
    r[62] = kShown[slotIn(slot)];
    r[24] = r[25] = r[26] = r[28] = 1;
    return true;
}

// Brings a panel's settings record up to date from the other records. It sets fixed bytes, copies
// 32 input names, 24 output names and 2 partition names, and copies the analog input's name and
// unit. It then mirrors byte kThreeCodes into the panel's tamper bit in OPT.
void refreshTouchPanel(WorkingRecords& records, int slot)
{
    const auto r = records[touchPanelSection(slot)];
    r[60] = 0;
    putU16(r, 64, 500);
    putU16(r, 66, 500);
    // Takes the first 21 bytes of each source record. It stops early if the source section holds
    // fewer records.
    auto copyNames = [&](Sec from, std::size_t to, std::size_t count, std::size_t recordSize) {
        const auto src = records[from];
        for (std::size_t i = 0; i < count && (i + 1) * recordSize <= src.size(); ++i)
            std::memcpy(r.data() + to + i * kNameSize, src.data() + i * recordSize, kNameSize);
    };
    copyNames(Sec::INPUT, kInputNames, 32, layout::input::RecordSize);
    copyNames(Sec::OUT, kOutputNames, 24, layout::out::RecordSize);
    copyNames(Sec::STREFY, kZoneNames, 2, layout::zone::RecordSize);
    // The partition's name field is 22 bytes: the copy keeps 20 and a zero.
    for (std::size_t z = 0; z < 2; ++z)
        r[kZoneNames + z * kNameSize + kNameSize - 1] = 0;
    // The analog input: its 21-byte name and the rest of the area zero, its unit.
    const auto analog = records[Sec::ANINP];
    // The analog name area runs from 2557 to 2909 (352 bytes) and is zeroed whole before the
    // 21-byte name is copied in. The 5-byte unit comes from byte 40 of the ANINP record.
    std::fill(r.begin() + kAnalogName, r.begin() + kAnalogUnit, uint8_t{0});
    std::memcpy(r.data() + kAnalogName, analog.data(), kNameSize);
    std::memcpy(r.data() + kAnalogUnit, analog.data() + 40, 5);
    const auto opt = records[Sec::OPT];
    // One bit per slot: slot 2 is 0x04. It is set when byte kThreeCodes is nonzero and cleared
    // when it is zero.
    const uint8_t bit = static_cast<uint8_t>(1u << slotIn(slot));
    opt[kOptPanelTamper] = static_cast<uint8_t>(r[kThreeCodes] ? (opt[kOptPanelTamper] | bit) : (opt[kOptPanelTamper] & ~bit));
}

// A kind of '2' in either the configured or the detected table counts as a keypad. Each table is
// bounds-checked on its own. Unlike most functions here, an out-of-range slot gives false rather
// than being clamped.
bool isKeypad(std::span<const uint8_t> dev, std::span<const uint8_t> detected, int slot)
{
    if (slot < 0 || slot >= kTouchSlots)
        return false;
    const std::size_t at = kDevEntry * static_cast<std::size_t>(slot) + kDevKind;
    return (at < dev.size() && dev[at] == '2') || (at < detected.size() && detected[at] == '2');
}

// Byte 1 of the slot's 17-byte module entry: slot 1 reads DEV byte 18.
int tamperZone(const WorkingRecords& records, int slot)
{
    return records[Sec::DEV][kDevEntry * static_cast<std::size_t>(slotIn(slot)) + kDevTamper];
}

void setTamperZone(WorkingRecords& records, int slot, int zone)
{
    // Zones outside 0-2 are clamped: 5 is stored as 2.
    records[Sec::DEV][kDevEntry * static_cast<std::size_t>(slotIn(slot)) + kDevTamper] = byteOf(std::clamp(zone, 0, 2));
}

// Copies both the settings record and the screen block, so a paste restores the panel whole.
TouchPanelCopy copyTouchPanel(const WorkingRecords& records, int slot)
{
    const auto settings = records[touchPanelSection(slot)];
    const auto block = touchBlock(records, slot);
    return {std::vector<uint8_t>(settings.begin(), settings.end()), std::vector<uint8_t>(block.begin(), block.end())};
}

// Each part is written only if its size matches exactly. A mismatched part is skipped while the
// other is still written.
void pasteTouchPanel(WorkingRecords& records, int slot, const TouchPanelCopy& copy)
{
    const auto settings = records[touchPanelSection(slot)];
    if (copy.settings.size() == settings.size())
        std::copy(copy.settings.begin(), copy.settings.end(), settings.begin());
    const auto block = touchBlock(records, slot);
    if (copy.screens.size() == block.size())
        std::copy(copy.screens.begin(), copy.screens.end(), block.begin());
}

void defaultTouchScreens(WorkingRecords& records, int slot) { defaultScreenBlock(touchBlock(records, slot)); }

// Each slot owns kTouchStateSize bytes of the status data. A bad slot or a too-short span gives a
// default status.
TouchPanelStatus touchPanelStatus(std::span<const uint8_t> all, int slot)
{
    TouchPanelStatus s;
    const std::size_t at = kTouchStateSize * static_cast<std::size_t>(slot);
    if (slot < 0 || slot >= kTouchSlots || at + kTouchStateSize > all.size())
        return s;
    const auto b = all.subspan(at, kTouchStateSize);
    s.connected = b[0] != 0;
    s.softwareTenths = b[1];
    s.loopOhms = {u16At(b, 2), u16At(b, 4)};
    s.supplyCentivolts = u16At(b, 6);
    s.tamperOpen = b[8] & 0x01;
    return s;
}

void putTouchPanelStatus(std::span<uint8_t> all, int slot, const TouchPanelStatus& s)
{
    const std::size_t at = kTouchStateSize * static_cast<std::size_t>(slot);
    if (slot < 0 || slot >= kTouchSlots || at + kTouchStateSize > all.size())
        return;
    const auto b = all.subspan(at, kTouchStateSize);
    // Zeroed first, so bytes after 8 and the other bits of byte 8 are always 0.
    std::fill(b.begin(), b.end(), uint8_t{0});
    b[0] = s.connected ? 1 : 0;
    b[1] = byteOf(s.softwareTenths);
    putU16(b, 2, static_cast<unsigned>(std::clamp(s.loopOhms[0], 0, 65535)));
    putU16(b, 4, static_cast<unsigned>(std::clamp(s.loopOhms[1], 0, 65535)));
    putU16(b, 6, static_cast<unsigned>(std::clamp(s.supplyCentivolts, 0, 65535)));
    b[8] = s.tamperOpen ? 1 : 0;
}

// 10000 ohms or more is open and 50 or less is short: 50 gives Short and 51 gives Value.
LoopState loopState(int ohms)
{
    if (ohms >= 10000)
        return LoopState::Open;
    if (ohms <= 50)
        return LoopState::Short;
    return LoopState::Value;
}

// ---------------------------------------------------------------- mobile application screen

AppPlace appTilePlace(int index)
{
    // Tiles lie kAppTilePitch apart from (2, 2), row by row within a page. Index 0 gives {2, 2,
    // 0}.
    index = std::clamp(index, 0, kAppWidgets - 1);
    const int onPage = index % kAppTilesPerPage;
    return {2 + kAppTilePitch * (onPage % kAppColumns), 2 + kAppTilePitch * (onPage / kAppColumns), index / kAppTilesPerPage};
}

std::span<uint8_t> appWidget(WorkingRecords& records, int index)
{
    return records[Sec::SCREEN].subspan(kAppWidgetSize * static_cast<std::size_t>(std::clamp(index, 0, kAppWidgets - 1)),
                                        kAppWidgetSize);
}
std::span<const uint8_t> appWidget(const WorkingRecords& records, int index)
{
    return records[Sec::SCREEN].subspan(kAppWidgetSize * static_cast<std::size_t>(std::clamp(index, 0, kAppWidgets - 1)),
                                        kAppWidgetSize);
}

// x and y are single bytes. Byte 3 becomes 1 only for page-1 tiles whose x, read as a signed byte,
// is 0 to 127, and 0 for every other tile.
void placeAppWidgets(std::span<uint8_t> section)
{
    for (int i = 0; i < kAppWidgets && static_cast<std::size_t>(i + 1) * kAppWidgetSize <= section.size(); ++i) {
        const auto w = section.subspan(static_cast<std::size_t>(i) * kAppWidgetSize, kAppWidgetSize);
        const AppPlace p = appTilePlace(i);
        w[1] = static_cast<uint8_t>(p.x);
        w[2] = static_cast<uint8_t>(p.y);
        w[3] = (p.page == 1 && static_cast<int8_t>(w[1]) >= 0) ? 1 : 0;
    }
}

// Types 1-3 all use the arm layout, and 15-33 are outputs. Types not listed, such as 8, 10-13 or
// 37-45, have no parameters.
AppPage appPageOf(int type)
{
    switch (type) {
    case 1: case 2: case 3: return AppPage::Arm;
    case 4: return AppPage::OutputList;
    case 5: return AppPage::InputConfig;
    case 6: return AppPage::Temperature;
    case 7: return AppPage::InputList;
    case 9: return AppPage::Thermostat;
    case 14: return AppPage::Analog;
    case 34: return AppPage::GroupOn;
    case 35: return AppPage::GroupOff;
    case 36: return AppPage::HumidityTemperature;
    case 46: return AppPage::Humidity;
    case 47: return AppPage::HumiditySetting;
    default: break;
    }
    if (type >= 15 && type <= 33)
        return AppPage::Output;
    return AppPage::Empty;
}

AppParams loadAppParams(std::span<const uint8_t> w, int type)
{
    AppParams p;
    if (w.size() < static_cast<std::size_t>(kAppWidgetSize))
        return p;
    switch (appPageOf(type)) {
    case AppPage::Arm:
        // Unlike a touch tile, all four flags live in bits 0-3 of byte 35.
        p.zone1 = w[35] & 0x01;
        p.zone2 = w[35] & 0x02;
        p.zoneChoice = w[35] & 0x04;
        p.needCode = w[35] & 0x08;
        break;
    case AppPage::OutputList:
    case AppPage::InputList: p.mask = u32At(w, 35); break;
    // Only one byte of mask here.
    case AppPage::HumidityTemperature: p.mask = w[35]; break;
    case AppPage::InputConfig:
        p.input = w[35];
        p.lockInput = w[36] != 0;
        break;
    case AppPage::Temperature:
    case AppPage::Humidity:
    case AppPage::HumiditySetting: p.sensor = w[35]; break;
    case AppPage::Thermostat: p.thermostat = w[35]; break;
    case AppPage::GroupOn:
    case AppPage::GroupOff:
        p.needCode = w[35] != 0;
        p.mask = u32At(w, 36);
        break;
    case AppPage::Output:
        // In the shutter layout, target and action above 2 read as 0. The shutter set is a 16-bit
        // value at 40.
        p.function = w[39] == 1 ? 1 : 0;
        if (p.function == 0) {
            p.output = w[35];
            p.needCode = w[36] != 0;
            p.showInput = w[37] != 0;
            p.showInputId = w[38];
        } else {
            p.shutterScreen = w[35] != 0;
            p.shutterTarget = w[36] <= 2 ? w[36] : 0;
            p.shutterAction = w[37] <= 2 ? w[37] : 0;
            p.showMotion = w[38] != 0;
            p.shutters = u16At(w, 40);
            p.shutterInput = w[42];
        }
        break;
    case AppPage::Analog:
    case AppPage::Empty: break;
    }
    return p;
}

void storeAppParams(std::span<uint8_t> w, int type, const AppParams& p)
{
    if (w.size() < static_cast<std::size_t>(kAppWidgetSize))
        return;
    switch (appPageOf(type)) {
    case AppPage::Arm:
        // Only bits 0-3 are replaced; the upper four bits of byte 35 are kept.
        w[35] = static_cast<uint8_t>((w[35] & ~0x0F) | (p.zone1 ? 0x01 : 0) | (p.zone2 ? 0x02 : 0) | (p.zoneChoice ? 0x04 : 0)
                                     | (p.needCode ? 0x08 : 0));
        break;
    case AppPage::OutputList:
    case AppPage::InputList: putU32(w, 35, p.mask); break;
    // One byte of sensor bits; 36-38 are not this type's.
    case AppPage::HumidityTemperature: w[35] = static_cast<uint8_t>(p.mask); break;
    case AppPage::InputConfig:
        w[35] = byteOf(p.input);
        w[36] = p.lockInput ? 1 : 0;
        break;
    case AppPage::Temperature:
    case AppPage::Humidity:
    // Sensor numbers are clamped to 0-5 and thermostats, below, to 0-6.
    case AppPage::HumiditySetting: w[35] = byteOf(std::clamp(p.sensor, 0, 5)); break;
    case AppPage::Thermostat: w[35] = byteOf(std::clamp(p.thermostat, 0, 6)); break;
    case AppPage::GroupOn:
    case AppPage::GroupOff:
        w[35] = p.needCode ? 1 : 0;
        putU32(w, 36, p.mask);
        break;
    case AppPage::Output:
        w[39] = p.function == 1 ? 1 : 0;
        if (p.function != 1) {
            w[35] = byteOf(p.output);
            w[36] = p.needCode ? 1 : 0;
            w[37] = p.showInput ? 1 : 0;
            w[38] = byteOf(p.showInputId);
        } else {
            w[35] = p.shutterScreen ? 1 : 0;
            w[36] = byteOf(std::clamp(p.shutterTarget, 0, 2));
            w[37] = byteOf(std::clamp(p.shutterAction, 0, 2));
            w[38] = p.showMotion ? 1 : 0;
            putU16(w, 40, p.shutters);
            w[42] = byteOf(p.shutterInput);
        }
        break;
    case AppPage::Analog:
    case AppPage::Empty: break;
    }
}

void defaultAppScreen(std::span<uint8_t> section)
{
    // The whole section is cleared first, so a section too small for every widget ends all zero.
    std::fill(section.begin(), section.end(), uint8_t{0});
    if (section.size() < static_cast<std::size_t>(kAppWidgets * kAppWidgetSize))
        return;
    auto widget = [&](int i, uint8_t type, uint8_t p35 = 0, uint8_t p36 = 0) {
        const auto w = section.subspan(static_cast<std::size_t>(i) * kAppWidgetSize, kAppWidgetSize);
        w[0] = type;
        w[35] = p35;
        w[36] = p36;
    };
    widget(0, 1, 1, 1);   // arm full, partition 1
    widget(1, 3, 1, 1);   // disarm
    // Types 40, 13, 11 and 12 have no parameter page in appPageOf, so no bytes are set for them.
    widget(2, 40);
    widget(3, 7, 255);    // inputs 1-8
    widget(4, 9);         // room thermostat
    widget(5, 13);        // troubles
    widget(6, 17, 3);     // output 3
    widget(7, 6);         // temperature
    widget(8, 11);        // settings
    widget(9, 15, 4);     // output 4
    widget(10, 12);       // event history
    // Positions every widget slot, including the empty ones after index 10.
    placeAppWidgets(section);
}

// Reads bit 0x08 of OPT byte kOptApp.
bool appMayEditScreen(const WorkingRecords& records) { return records[Sec::OPT][kOptApp] & kOptAppMayEdit; }

void setAppMayEditScreen(WorkingRecords& records, bool allowed)
{
    const auto opt = records[Sec::OPT];
    // Sets or clears only that bit; the rest of the byte is kept.
    opt[kOptApp] = static_cast<uint8_t>(allowed ? (opt[kOptApp] | kOptAppMayEdit) : (opt[kOptApp] & ~kOptAppMayEdit));
}

} // namespace dm::screens
