// The touch panels' and the mobile application's screens: where tiles lie,
// captions, the parameter bytes of each widget type, the defaults and the
// copies a touch panel's settings take from other sections.
#include "core/screens/Screens.h"

#include "../Fixtures.h"
#include "core/config/FactoryDefaults.h"
#include "core/config/Fields.h"
#include "core/config/Layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dm::screens {
namespace {

// A byte holding this value after a call shows that the call left it alone, so the expected
// vectors need list only the bytes a store writes.
constexpr uint8_t kUntouched = 0xEE; // what a widget holds before a store

// A widget of `size` bytes holding kUntouched, with `writes` applied.
std::vector<uint8_t> widgetWith(std::size_t size, std::initializer_list<std::pair<int, uint8_t>> writes)
{
    // Starting from kUntouched means an expected widget spells out only the written offsets; every
    // other byte must come back unchanged.
    std::vector<uint8_t> w(size, kUntouched);
    // The pairs are applied in order, so a later pair for the same offset wins over an earlier
    // one.
    for (const auto& [at, v] : writes)
        w[static_cast<std::size_t>(at)] = v;
    return w;
}

// Little-endian: the low byte sits at `at` and the high byte at `at + 1`. For example, the bytes
// F4 01 give 0x01F4 = 500.
uint16_t u16At(std::span<const uint8_t> b, std::size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

// The cases fit five columns and three rows, with x = 28 + 88·column and y = 18 + 77·row. Index 7
// is column 2, row 1, giving (204, 95). Index 15 begins the second screen back at (28, 18).
TEST(TouchScreens, TilesLieOnTwoScreensOfFiveByThree)
{
    struct Case {
        int index;
        TilePlace place;
    };
    const Case cases[] = {
        {0, {28, 18, 0}}, {7, {204, 95, 0}}, {14, {380, 172, 0}}, {15, {28, 18, 1}}, {29, {380, 172, 1}},
    };
    // The block starts fully kUntouched, so the checks below show that placeTouchWidgets writes
    // only the place bytes of each 46-byte widget.
    std::vector<uint8_t> block(kScreenSlotSize, kUntouched);
    placeTouchWidgets(block);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(touchTilePlace(c.index), c.place);
        // In the block: byte 1 zero, x and y little-endian, the screen number;
        // type and caption stay.
        const auto w = std::span<const uint8_t>(block).subspan(static_cast<std::size_t>(c.index) * 46, 46);
        // Byte 0 holds the widget type, which placing must keep.
        EXPECT_EQ(w[0], kUntouched);
        // Byte 1 is forced to zero, unlike the type byte before it.
        EXPECT_EQ(w[1], 0);
        EXPECT_EQ(u16At(w, 2), c.place.x);
        EXPECT_EQ(u16At(w, 4), c.place.y);
        // Byte 6 holds the screen number, 0 or 1, after the two 16-bit coordinates at bytes 2 to
        // 5.
        EXPECT_EQ(w[6], c.place.screen);
        // Byte 7 opens the caption, which placing must not touch.
        EXPECT_EQ(w[7], kUntouched);
    }
}

// The field is 30 bytes. A caption too long is cut before the first UTF-8 character that would not
// fit whole. For example, 29 'a's plus 'ż' (two bytes) would end at byte 31, so only the 29 'a's
// are kept. With 27 'a's, '€' (three bytes) ends exactly at byte 30 and stays.
TEST(Captions, StoredAsUtf8CutOnACharacterBoundary)
{
    struct Case {
        const char* name;
        std::string text;
        std::string stored; // the bytes before the zero padding
    };
    const std::string a27(27, 'a'), a28(28, 'a'), a29(29, 'a'), a30(30, 'a');
    const Case cases[] = {
        {"five ASCII letters", "Alarm", "Alarm"},
        {"Polish letters take two bytes", "Żółw", "\xC5\xBB\xC3\xB3\xC5\x82w"},
        {"31 ASCII bytes: 30 kept, no zero", a30 + "b", a30},
        {"a 2-byte letter over byte 30", a29 + "ż", a29},
        {"a 3-byte character straddling byte 30", a28 + "€", a28},
        {"a 3-byte character ending at byte 30", a27 + "€", a27 + "€"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Prefilling with kUntouched makes the comparison prove that putCaption zeroes every byte
        // past the text, not just the one after it.
        std::vector<uint8_t> field(30, kUntouched);
        putCaption(field, c.text);
        std::vector<uint8_t> expected(30, 0);
        // With a 30-byte text, nothing is left for a terminating zero, and the expected field has
        // none.
        std::memcpy(expected.data(), c.stored.data(), c.stored.size());
        EXPECT_EQ(field, expected);
        // Reading back must stop at the first zero or at the end of the field, and yield exactly
        // the cut text.
        EXPECT_EQ(captionOf(field), c.stored);
        // cutCaption applies the same cut without a field, so callers can show what will be
        // stored.
        EXPECT_EQ(cutCaption(c.text), c.stored);
    }
}

// The parameter bytes of every property page of a touch-panel widget: what
// a store writes (the rest of the widget stays as it was) and what a load
// of those bytes gives back.
TEST(TouchScreens, ParametersOfEveryPageStoreAndLoad)
{
    // Builds a default TouchParams and applies the setter, so each case names only the members it
    // changes from their defaults.
    auto params = [](auto set) {
        TouchParams p;
        set(p);
        return p;
    };
    struct Case {
        const char* name;
        int type;
        TouchParams params;
        std::vector<uint8_t> expected;        // the 46 bytes after the store
        // Set when a store normalises the input. Neither partition is stored as partition 1, and a
        // disarm page keeps no code flag, so the load differs from `params`.
        std::optional<TouchParams> loaded{};  // when a load gives other than `params`
    };
    // Byte 37 of an arm or disarm page carries 0xEC plus partition bits: 0x01 for partition 1,
    // 0x02 for partition 2, 0x10 for the choice screen. The code flag goes to byte 38 only for
    // types 1 and 2. Masks are stored little-endian across four bytes, for example 0x00FF0001 as
    // 01 00 FF 00. Shutter pages leave byte 37 untouched.
    const Case cases[] = {
        {"arm full: partition 1, choice screen, code", 1,
         params([](TouchParams& p) { p.zone1 = p.zoneChoice = p.needCode = true; }),
         widgetWith(46, {{37, 0xEC | 0x11}, {38, 1}})},
        {"arm night, neither partition: partition 1", 2, params([](TouchParams& p) { p.zone1 = p.zone2 = false; }),
         widgetWith(46, {{37, 0xEC | 0x01}, {38, 0}}), params([](TouchParams& p) { p.zone1 = true; })},
        {"disarm: no code byte", 3, params([](TouchParams& p) { p.zone2 = p.zoneChoice = p.needCode = true; }),
         widgetWith(46, {{37, 0xEC | 0x12}}), params([](TouchParams& p) { p.zone2 = p.zoneChoice = true; })},
        {"disarm, neither partition: partition 1", 3, TouchParams{}, widgetWith(46, {{37, 0xEC | 0x01}}),
         params([](TouchParams& p) { p.zone1 = true; })},
        {"outputs list", 4, params([](TouchParams& p) { p.mask = 0x00FF0001; }),
         widgetWith(46, {{37, 0x01}, {38, 0x00}, {39, 0xFF}, {40, 0x00}})},
        {"input: 32, blocks it", 5, params([](TouchParams& p) { p.input = 32, p.lockInput = true; }),
         widgetWith(46, {{37, 32}, {38, 1}, {39, 0}, {40, 0}})},
        {"inputs list", 7, params([](TouchParams& p) { p.mask = 0x80000003; }),
         widgetWith(46, {{37, 0x03}, {38, 0}, {39, 0}, {40, 0x80}})},
        {"plan 2", 8, params([](TouchParams& p) { p.plan = 1; }), widgetWith(46, {{37, 1}})},
        {"thermostat sensor 2 (b)", 9, params([](TouchParams& p) { p.thermostat = 4; }), widgetWith(46, {{37, 4}})},
        {"input blocking", 12,
         params([](TouchParams& p) { p.lockGroup = p.mainCodeRequired = true, p.mask = 0x0000F00F; }),
         widgetWith(46, {{37, 1}, {38, 0}, {39, 0x0F}, {40, 0xF0}, {41, 0}, {42, 0}, {43, 1}})},
        {"group on with code", 23, params([](TouchParams& p) { p.needCode = true, p.mask = 0x00800001; }),
         widgetWith(46, {{37, 1}, {38, 0x01}, {39, 0}, {40, 0x80}, {41, 0}})},
        {"group off", 24, params([](TouchParams& p) { p.mask = 5; }),
         widgetWith(46, {{37, 0}, {38, 5}, {39, 0}, {40, 0}, {41, 0}})},
        {"humidity: six sensors, the sixth on the tile", 25,
         params([](TouchParams& p) { p.humidityShown = 0x3F, p.humidityOnTile = 6; }), widgetWith(46, {{37, 0x3F}, {38, 6}})},
        {"humidity and temperature", 26, params([](TouchParams& p) { p.temperatureShown = 0x21, p.humidityShown = 0x12; }),
         widgetWith(46, {{37, 0x21}, {38, 0x12}})},
        {"output control", 17,
         params([](TouchParams& p) { p.output = 26, p.needCode = p.showInput = true, p.showInputId = 32; }),
         widgetWith(46, {{37, 26}, {38, 1}, {39, 1}, {40, 32}, {41, 0}, {42, 0}})},
        {"shutter screen", 41, params([](TouchParams& p) { p.function = 1, p.shutterScreen = true, p.mask = 0xFFFF; }),
         widgetWith(46, {{37, 0xFF}, {38, 0xFF}, {39, 0}, {40, 0}, {41, 1}, {42, 3}})},
        {"lower shutter group 16", 30,
         params([](TouchParams& p) {
             // The shutter number is stored as one less: group 16 gives 15 at byte 43, and shutter
             // 3 gives 2. The command is stored as given at byte 44, and the target is stored at
             // byte 42.
             p.function = 1, p.shutterTarget = 1, p.shutterId = 16, p.shutterCommand = 2;
             // The input to show, 5, lands at byte 40 after the two flags at bytes 38 and 39.
             p.showMotion = p.showInput = true, p.showInputId = 5;
         }),
         widgetWith(46, {{38, 1}, {39, 1}, {40, 5}, {41, 1}, {42, 1}, {43, 15}, {44, 2}})},
        {"stop all shutters", 16,
         params([](TouchParams& p) { p.function = 1, p.shutterTarget = 2, p.shutterId = 1, p.shutterCommand = 5; }),
         widgetWith(46, {{38, 0}, {39, 0}, {40, 1}, {41, 1}, {42, 2}, {43, 0}, {44, 5}})},
        {"raise shutter 3", 40,
         params([](TouchParams& p) { p.function = 1, p.shutterId = 3, p.shutterCommand = 3; }),
         widgetWith(46, {{38, 0}, {39, 0}, {40, 1}, {41, 1}, {42, 0}, {43, 2}, {44, 3}})},
    };
    // Each case starts from a fresh kUntouched widget, so bytes outside the page must match the
    // expected vector's filler.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> w(46, kUntouched);
        storeTouchParams(w, c.type, c.params);
        EXPECT_EQ(w, c.expected);
        // A load must give back the params, or the normalised `loaded` value where a case sets
        // one.
        EXPECT_EQ(loadTouchParams(w, c.type), c.loaded.value_or(c.params));
    }
    // Types without parameters, and type bytes no table knows (a newer
    // panel's, a damaged file's): the empty page, nothing written.
    for (int type : {0, 6, 10, 11, 13, 14, 15, 27, 28, 29, 42, 99, 255}) {
        SCOPED_TRACE(type);
        // Unknown type bytes, such as 99 or 255, map to the empty page rather than failing.
        EXPECT_EQ(touchPageOf(type), TouchPage::Empty);
        std::vector<uint8_t> w(46, kUntouched);
        storeTouchParams(w, type, params([](TouchParams& p) { p.mask = 0xFFFFFFFF, p.needCode = p.zone1 = true; }));
        EXPECT_EQ(w, std::vector<uint8_t>(46, kUntouched));
        EXPECT_EQ(loadTouchParams(w, type), TouchParams{});
    }
}

// App widgets are 43 bytes, and their parameters begin at byte 35 rather than 37. Unlike the
// panel, the arm byte carries the choice and code flags as bits under 0xE0 (0x0D for partition 1,
// choice and code). The command is stored as a list index. Every case here loads back unchanged.
TEST(AppScreen, ParametersOfEveryPageStoreAndLoad)
{
    auto params = [](auto set) {
        AppParams p;
        set(p);
        return p;
    };
    struct Case {
        const char* name;
        int type;
        AppParams params;
        std::vector<uint8_t> expected; // the 43 bytes after the store
    };
    const Case cases[] = {
        {"arm full", 1, params([](AppParams& p) { p.zone1 = p.zoneChoice = p.needCode = true; }),
         widgetWith(43, {{35, 0xE0 | 0x0D}})},
        {"disarm, partition 2", 3, params([](AppParams& p) { p.zone2 = true; }), widgetWith(43, {{35, 0xE0 | 0x02}})},
        {"outputs list", 4, params([](AppParams& p) { p.mask = 0x00FFFFFF; }),
         widgetWith(43, {{35, 0xFF}, {36, 0xFF}, {37, 0xFF}, {38, 0}})},
        {"input 7, blocks it", 5, params([](AppParams& p) { p.input = 7, p.lockInput = true; }),
         widgetWith(43, {{35, 7}, {36, 1}})},
        {"temperature, wireless 4", 6, params([](AppParams& p) { p.sensor = 5; }), widgetWith(43, {{35, 5}})},
        {"inputs list", 7, params([](AppParams& p) { p.mask = 0xFF; }),
         widgetWith(43, {{35, 0xFF}, {36, 0}, {37, 0}, {38, 0}})},
        {"thermostat sensor 2 (a+b)", 9, params([](AppParams& p) { p.thermostat = 6; }), widgetWith(43, {{35, 6}})},
        {"group on", 34, params([](AppParams& p) { p.needCode = true, p.mask = 0x00800002; }),
         widgetWith(43, {{35, 1}, {36, 0x02}, {37, 0}, {38, 0x80}, {39, 0}})},
        {"group off", 35, params([](AppParams& p) { p.mask = 1; }),
         widgetWith(43, {{35, 0}, {36, 1}, {37, 0}, {38, 0}, {39, 0}})},
        {"temperatures shown: one byte", 36, params([](AppParams& p) { p.mask = 0x3F; }), widgetWith(43, {{35, 0x3F}})},
        {"humidity sensor", 46, params([](AppParams& p) { p.sensor = 3; }), widgetWith(43, {{35, 3}})},
        {"humidity setting", 47, params([](AppParams& p) { p.sensor = 5; }), widgetWith(43, {{35, 5}})},
        {"output control", 15,
         params([](AppParams& p) { p.output = 4, p.needCode = p.showInput = true, p.showInputId = 31; }),
         widgetWith(43, {{35, 4}, {36, 1}, {37, 1}, {38, 31}, {39, 0}})},
        // The command is the list index (2 stop), not a command code as on the panel.
        {"shutters: stop, by index", 33,
         params([](AppParams& p) {
             // This gives bytes 35 to 38 of 1, 1, 2, 1, with the action index 2 at byte 37.
             p.function = 1, p.shutterScreen = true, p.shutterTarget = 1, p.shutterAction = 2;
             // The shutters mask 0x8001 is stored little-endian at bytes 40 and 41 as 01 80. The
             // input number 12 is stored at byte 42.
             p.showMotion = true, p.shutters = 0x8001, p.shutterInput = 12;
         }),
         widgetWith(43, {{35, 1}, {36, 1}, {37, 2}, {38, 1}, {39, 1}, {40, 0x01}, {41, 0x80}, {42, 12}})},
        {"shutters: raise, no input", 20,
         params([](AppParams& p) { p.function = 1, p.shutters = 4; }),
         widgetWith(43, {{35, 0}, {36, 0}, {37, 0}, {38, 0}, {39, 1}, {40, 4}, {41, 0}, {42, 0}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> w(43, kUntouched);
        storeAppParams(w, c.type, c.params);
        EXPECT_EQ(w, c.expected);
        EXPECT_EQ(loadAppParams(w, c.type), c.params);
    }
    // Types with no app page must write nothing and load as default AppParams, even with mask,
    // sensor and partition set.
    for (int type : {0, 8, 10, 11, 12, 13, 14, 37, 45, 48, 200}) {
        SCOPED_TRACE(type);
        std::vector<uint8_t> w(43, kUntouched);
        storeAppParams(w, type, params([](AppParams& p) { p.mask = 0xFFFFFFFF, p.sensor = 3, p.zone1 = true; }));
        EXPECT_EQ(w, std::vector<uint8_t>(43, kUntouched));
        EXPECT_EQ(loadAppParams(w, type), AppParams{});
    }
    // Type 48 and an out-of-table 255 both give the empty page.
    EXPECT_EQ(appPageOf(48), AppPage::Empty);
    EXPECT_EQ(appPageOf(255), AppPage::Empty);
}

TEST(TouchPanelSettings, ANeverFilledRecordTakesTheDefaults)
{
    WorkingRecords r;
    test::fillRecords(r, 11);
    for (int slot = 0; slot < kTouchSlots; ++slot) {
        SCOPED_TRACE(slot);
        const Sec sec = touchPanelSection(slot);
        // Each slot's settings lie in the section M_DXT1 plus the slot number, so the sections for
        // the slots are consecutive.
        EXPECT_EQ(sec, static_cast<Sec>(static_cast<int>(Sec::M_DXT1) + slot));
        r[sec][72] = 7; // filled once: left alone
        const WorkingRecords before = r;
        // A nonzero byte 72 marks a record already filled. Init then reports false and must not
        // change any record.
        EXPECT_FALSE(initTouchPanel(r, slot));
        EXPECT_TRUE(r == before);

        // Zero at byte 72 marks a never-filled record, which init must fill.
        r[sec][72] = 0;
        WorkingRecords expected = r;
        // `e` is a view into `expected`, so writes through it change what the whole-record
        // comparison expects.
        const auto e = expected[sec];
        for (int i = 0; i < 32; ++i)
            e[72 + static_cast<std::size_t>(i)] = static_cast<uint8_t>(i + 1);
        e[120] = 32;
        // Slot 0 gets 1 in both bytes, slot 1 gets 2, and any later slot gets 0.
        e[61] = e[62] = static_cast<uint8_t>(slot == 0 ? 1 : slot == 1 ? 2 : 0);
        e[24] = e[25] = e[26] = e[28] = 1;
        // Filling reports true. Only the bytes set above may differ from the record before.
        EXPECT_TRUE(initTouchPanel(r, slot));
        EXPECT_TRUE(r == expected); // the other options, slots and sections as they were
    }
}

TEST(TouchPanelSettings, SavingRefreshesTheNameCopiesAndTheTamperBit)
{
    WorkingRecords r;
    test::fillRecords(r, 12);
    // Setup fails the test at once if a key is unknown or setValue returns an error.
    auto set = [&](const std::string& key, const fields::Value& v) {
        const auto f = fields::findField(key).ref;
        ASSERT_TRUE(f) << key;
        ASSERT_FALSE(fields::setValue(r, *f, v)) << key;
    };
    auto text = [&](const std::string& key) {
        const auto f = fields::findField(key).ref;
        EXPECT_TRUE(f) << key;
        return f ? std::get<std::string>(fields::getValue(r, *f)) : std::string();
    };
    set("inputs[1].name", std::string("Drzwi wejściowe"));
    set("inputs[32].name", std::string("Garaż"));
    set("outputs[24].name", std::string("Syrena"));
    set("zones[2].name", std::string("Piętro"));
    set("analog_input.name", std::string("Ciśnienie"));
    set("analog_input.unit", std::string("bar"));

    // The field names count panels from one, so slot 2 is "m_dxt3".
    const int slot = 2;
    const Sec sec = touchPanelSection(slot);
    r[sec][27] = 1; // "3 wrong codes = tamper"
    // Bit 0 is preset to show that the refresh changes only bit `slot` and keeps the other bits.
    r[Sec::OPT][92] = 0x01;
    const WorkingRecords before = r;
    refreshTouchPanel(r, slot);

    const std::string p = "m_dxt3.";
    EXPECT_EQ(text(p + "input_names[1].name"), "Drzwi wejściowe");
    EXPECT_EQ(text(p + "input_names[32].name"), "Garaż");
    EXPECT_EQ(text(p + "output_names[24].name"), "Syrena");
    EXPECT_EQ(text(p + "zone_names[2].name"), "Piętro");
    EXPECT_EQ(text(p + "analog_name"), "Ciśnienie");
    EXPECT_EQ(text(p + "analog_unit"), "bar");
    // Byte for byte, with the input names' bytes past their zero.
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(0, std::memcmp(&r[sec][121 + 21 * static_cast<std::size_t>(i)],
                                 &r[Sec::INPUT][layout::input::RecordSize * static_cast<std::size_t>(i)], 21));
    // The analog area past the name: zero, nothing read beyond the analog
    // input's own bytes.
    for (std::size_t i = 2557 + 21; i < 2909; ++i)
        ASSERT_EQ(r[sec][i], 0) << i;
    // The fixed bytes.
    EXPECT_EQ(r[sec][60], 0);
    // The bytes F4 01 give 500, as u16At shows.
    EXPECT_EQ(u16At(r[sec], 64), 500);
    EXPECT_EQ(u16At(r[sec], 66), 500);
    // Bit `slot` of the options byte 92 follows the option; the other bits stay.
    EXPECT_EQ(r[Sec::OPT][92], 0x01 | 0x04);
    // What the refresh does not own is as it was: the options, masks and the
    // display list of this record, the other slots.
    for (std::size_t i : {0u, 22u, 24u, 27u, 39u, 44u, 61u, 62u, 72u, 120u, 800u, 2914u, 2919u})
        EXPECT_EQ(r[sec][i], before[sec][i]) << i;
    // A refresh of one slot must leave every other slot's section byte-for-byte as it was.
    for (int other = 0; other < kTouchSlots; ++other)
        if (other != slot) {
            const auto a = r[touchPanelSection(other)];
            const auto b = before[touchPanelSection(other)];
            EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin())) << other;
        }

    // Clearing the option clears only bit 0x04, so 0xFF becomes 0xFB.
    r[sec][27] = 0;
    r[Sec::OPT][92] = 0xFF;
    refreshTouchPanel(r, slot);
    EXPECT_EQ(r[Sec::OPT][92], 0xFF & ~0x04);
}

TEST(TouchScreens, DefaultScreensOfASlot)
{
    WorkingRecords r;
    test::fillRecords(r, 13);
    // The screens section is prefilled so that any stray write outside slot 1's block would show.
    test::fillScreen(r[Sec::TOUCH_SCREENS], 14);
    const WorkingRecords before = r;
    // Only slot 1's block is rewritten, with defaults for its 30 widgets.
    defaultTouchScreens(r, 1);
    struct Expect {
        int index, type, p37, p38;
    };
    // Widgets 0 to 11 get types and page bytes. From widget 12 on, the type is 0, as the cases at
    // 12 and 29 check.
    const Expect widgets[] = {
        {0, 1, 1, 1}, {1, 3, 1, 1}, {2, 2, 1, 1}, {3, 4, 255, 0}, {4, 7, 255, 3}, {5, 8, 0, 0}, {6, 10, 0, 0},
        {7, 11, 0, 0}, {8, 12, 0, 0}, {9, 13, 0, 0}, {10, 14, 0, 0}, {11, 15, 0, 0}, {12, 0, 0, 0}, {29, 0, 0, 0},
    };
    for (const Expect& e : widgets) {
        SCOPED_TRACE(e.index);
        // Returns slot 1's widget at `index`. Its caption is at bytes 7 to 36, its type at byte 0
        // and its parameters from byte 37.
        const auto w = touchWidget(r, 1, e.index);
        EXPECT_EQ(w[0], e.type);
        EXPECT_EQ(w[37], e.p37);
        EXPECT_EQ(w[38], e.p38);
        // Defaults leave every caption empty.
        EXPECT_EQ(captionOf(w.subspan(7, 30)), "");
        const TilePlace t = touchTilePlace(e.index);
        EXPECT_EQ(u16At(w, 2), t.x);
        EXPECT_EQ(u16At(w, 4), t.y);
        EXPECT_EQ(w[6], t.screen);
    }
    // The other slots' blocks stay.
    const auto a = r[Sec::TOUCH_SCREENS];
    const auto b = before[Sec::TOUCH_SCREENS];
    EXPECT_TRUE(std::equal(a.begin(), a.begin() + kScreenSlotSize, b.begin()));
    EXPECT_TRUE(std::equal(a.begin() + 2 * kScreenSlotSize, a.end(), b.begin() + 2 * kScreenSlotSize));
}

TEST(AppScreen, DefaultLayout)
{
    // 1032 bytes hold 24 widgets of 43 bytes each, and every one of them is checked below.
    std::vector<uint8_t> section(1032, kUntouched);
    defaultAppScreen(section);
    struct Expect {
        int index, type, p35, p36;
    };
    // Only widgets 0 to 10 get a type and parameters.
    const Expect widgets[] = {
        {0, 1, 1, 1}, {1, 3, 1, 1}, {2, 40, 0, 0}, {3, 7, 255, 0}, {4, 9, 0, 0},  {5, 13, 0, 0},
        {6, 17, 3, 0}, {7, 6, 0, 0}, {8, 11, 0, 0}, {9, 15, 4, 0}, {10, 12, 0, 0},
    };
    for (const Expect& e : widgets) {
        SCOPED_TRACE(e.index);
        const auto w = std::span<const uint8_t>(section).subspan(static_cast<std::size_t>(e.index) * 43, 43);
        EXPECT_EQ(w[0], e.type);
        EXPECT_EQ(w[35], e.p35);
        EXPECT_EQ(w[36], e.p36);
    }
    for (int i = 0; i < kAppWidgets; ++i) {
        SCOPED_TRACE(i);
        const auto w = std::span<const uint8_t>(section).subspan(static_cast<std::size_t>(i) * 43, 43);
        const AppPlace place = appTilePlace(i);
        // Bytes 1 and 2 hold the tile place and byte 3 holds a flag. All three are written for
        // every widget, even an empty one.
        EXPECT_EQ(w[1], place.x);
        EXPECT_EQ(w[2], place.y);
        EXPECT_EQ(w[3], place.page == 1 && place.x < 128 ? 1 : 0); // x read as a signed byte
        EXPECT_EQ(captionOf(w.subspan(4, 30)), "");
        if (i > 10) {
            EXPECT_EQ(w[0], 0);
            // From byte 4 on, an unused widget is all zero, all 39 of its bytes, caption included.
            EXPECT_EQ(std::count(w.begin() + 4, w.end(), 0), 43 - 4);
        }
    }
    // Twelve tiles a page, three to a row.
    EXPECT_EQ(appTilePlace(0).page, 0);
    EXPECT_EQ(appTilePlace(11).page, 0);
    // Tile 12 starts page 1 at tile 0's own x and y.
    EXPECT_EQ(appTilePlace(12), (AppPlace{appTilePlace(0).x, appTilePlace(0).y, 1}));
    // With three tiles to a row, tile 4 sits directly below tile 1.
    EXPECT_EQ(appTilePlace(4).x, appTilePlace(1).x);
    EXPECT_GT(appTilePlace(4).y, appTilePlace(1).y);
}

} // namespace
} // namespace dm::screens
