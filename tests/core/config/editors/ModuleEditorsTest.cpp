// A module's own settings and the keyfob buttons of the three radio modules
// on the bytes of their records.
#include "core/config/editors/ModuleEditors.h"

#include "core/config/FactoryDefaults.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace dm::editors {
namespace {

// Overwrites every byte of section s with the low byte of the next draw from the shared generator,
// so each call moves rng on and the sections filled one after another get different bytes.
void fillRandom(WorkingRecords& r, Sec s, std::mt19937& rng)
{
    for (uint8_t& b : r[s])
        b = static_cast<uint8_t>(rng());
}

// The block's working area as the loaded NAPIS holds it.
void syncKeyfobs(WorkingRecords& r)
{
    // Both copies take their length from the working area, so NAPIS must reach at least that many
    // bytes past offsets 520 and 809. After this the working areas agree with the random NAPIS,
    // which is what the round trip compares against.
    std::memcpy(r.keyfobs().data(), r[Sec::NAPIS].data() + 520, r.keyfobs().size());
    std::memcpy(r.ntpHost().data(), r[Sec::NAPIS].data() + 809, r.ntpHost().size());
}

// Where each set keeps its bytes.
std::span<const uint8_t> bytesOf(const WorkingRecords& r, KeyfobSet set)
{
    // RQ-4 and wireless buttons live in whole sections, so their span is the full record. Lin
    // buttons live in the separate keyfob working area.
    switch (set) {
    case KeyfobSet::Rq4: return r[Sec::M_RQ4];
    case KeyfobSet::Wireless: return r[Sec::APCFG];
    // Lin falls through to the shared return, so every enumerator is handled and the function
    // still returns a span for any other value.
    case KeyfobSet::Lin: break;
    }
    return r.keyfobs();
}

} // namespace

// Random bytes include values the controls never offer. Showing and storing them back must still
// report no problem and alter no byte of any record, for every module slot and all three keyfob
// sets.
TEST(ModuleEditors, ShowThenStoreOfRandomRecordsChangesNothing)
{
    // A fixed seed draws the same bytes on every run, so the round printed on failure can be
    // replayed.
    std::mt19937 rng(1215);
    for (int round = 0; round < 60; ++round) {
        WorkingRecords r;
        for (Sec s : {Sec::DEV, Sec::M_RQ4, Sec::APCFG, Sec::NAPIS})
            fillRandom(r, s, rng);
        syncKeyfobs(r);
        // The snapshot is taken after syncKeyfobs, so the final comparison covers the keyfob and
        // NTP working areas as well.
        const WorkingRecords loaded = r;
        for (int slot = 0; slot < modules::kSlots; ++slot)
            EXPECT_TRUE(storeModule(showModule(r, slot), r, slot).empty());
        for (KeyfobSet set : {KeyfobSet::Rq4, KeyfobSet::Wireless, KeyfobSet::Lin})
            EXPECT_TRUE(storeKeyfobs(showKeyfobs(r, set), r, set).empty());
        // ASSERT stops at the first round that differs, so one failing round does not bury the
        // report.
        ASSERT_EQ(r, loaded) << "round " << round;
    }
}

// Each edit of a button or of the set changes its own byte (or bits) and
// nothing else of the set's record.
TEST(ModuleEditors, KeyfobEditsChangeOnlyTheirBytes)
{
    // The field at is an offset into the span bytesOf returns for the set. Buttons are 64 bytes
    // apart, so button d's first byte is 3*64 = 192.
    struct Case {
        const char* what;
        KeyfobSet set;
        void (*edit)(KeyfobsState&);
        std::size_t at;
        uint8_t expected; // from 0xA5
    };
    const Case cases[] = {
        {"RQ-4 button c function", KeyfobSet::Rq4, [](KeyfobsState& s) { s.buttons[2].function = 6; }, 128, 0xA6},
        {"RQ-4 button a zone 1", KeyfobSet::Rq4, [](KeyfobsState& s) { s.buttons[0].zone1 = true; }, 0, 0xB5},
        {"RQ-4 button d zone 2", KeyfobSet::Rq4, [](KeyfobsState& s) { s.buttons[3].zone2 = false; }, 192, 0x85},
        {"RQ-4 e-mail", KeyfobSet::Rq4, [](KeyfobsState& s) { s.emailTo = 0x0F; }, 257, 0x0F},
        {"Brisa button e status", KeyfobSet::Wireless, [](KeyfobsState& s) { s.buttons[4].function = 7; }, 256, 0x07},
        {"Brisa button b zone 2", KeyfobSet::Wireless, [](KeyfobsState& s) { s.buttons[1].zone = 1; }, 64, 0x15},
        {"Brisa add number", KeyfobSet::Wireless, [](KeyfobsState& s) { s.buttons[1].addNumber = 1; }, 65, 0x01},
        {"Brisa buzzer off", KeyfobSet::Wireless, [](KeyfobsState& s) { s.buzzer = false; }, 321, 0xA4},
        {"Brisa SMS", KeyfobSet::Wireless, [](KeyfobsState& s) { s.smsTo = 0x80; }, 320, 0x80},
        {"Lin button b status", KeyfobSet::Lin, [](KeyfobsState& s) { s.buttons[1].function = 7; }, 64, 0xA7},
        {"Lin button d zone 1", KeyfobSet::Lin, [](KeyfobsState& s) { s.buttons[3].zone1 = true; }, 192, 0xB5},
        {"Lin PUSH c", KeyfobSet::Lin, [](KeyfobsState& s) { s.buttons[2].push = 1; }, 260, 0x01},
        {"Lin SMS", KeyfobSet::Lin, [](KeyfobsState& s) { s.smsTo = 0x03; }, 256, 0x03},
    };
    for (const Case& c : cases) {
        WorkingRecords r;
        for (Sec s : {Sec::M_RQ4, Sec::APCFG})
            std::fill(r[s].begin(), r[s].end(), uint8_t{0xA5});
        r.keyfobs().fill(0xA5);
        // The byte-wide 0/1 fields and the wireless zone hold what their tables allow.
        for (KeyfobSet set : {KeyfobSet::Rq4, KeyfobSet::Wireless, KeyfobSet::Lin}) {
            const std::span<uint8_t> b = set == KeyfobSet::Rq4        ? r[Sec::M_RQ4]
                                         : set == KeyfobSet::Wireless ? r[Sec::APCFG]
                                                                      : std::span<uint8_t>(r.keyfobs());
            // Byte 1 of each button block is zeroed because 0xA5 is no valid 0/1 value there.
            // Button k's block starts at 64*k.
            for (int k = 0; k < keyfobButtons(set); ++k)
                b[64 * static_cast<std::size_t>(k) + 1] = 0;
            // The first byte of each wireless button gets 0x05. The Brisa zone case then expects
            // 0x15, with zone 1 landing in the high nibble and the low nibble kept.
            if (set == KeyfobSet::Wireless)
                for (int k = 0; k < 5; ++k)
                    b[64 * static_cast<std::size_t>(k)] = 0x05;
            // Lin bytes 258 to 261 are cleared; the PUSH c case then writes 1 into byte 260 of
            // this run.
            if (set == KeyfobSet::Lin)
                std::fill_n(b.begin() + 258, 4, uint8_t{0});
        }
        // The snapshot follows the preparation, so only the edit itself may show as a difference.
        const WorkingRecords before = r;
        KeyfobsState s = showKeyfobs(r, c.set);
        c.edit(s);
        ASSERT_TRUE(storeKeyfobs(s, r, c.set).empty()) << c.what;
        // Within the edited set, only byte c.at may differ from the snapshot.
        const std::span<const uint8_t> now = bytesOf(r, c.set), was = bytesOf(before, c.set);
        for (std::size_t i = 0; i < now.size(); ++i)
            EXPECT_EQ(now[i], i == c.at ? c.expected : was[i]) << c.what << " byte " << i;
        // An edit to one set must leave the bytes of the other two sets exactly as they were.
        for (KeyfobSet other : {KeyfobSet::Rq4, KeyfobSet::Wireless, KeyfobSet::Lin}) {
            if (other != c.set) {
                EXPECT_TRUE(std::ranges::equal(bytesOf(r, other), bytesOf(before, other))) << c.what;
            }
        }
        // Showing again must give back the edited state, so the bits written decode to the same
        // values.
        EXPECT_EQ(showKeyfobs(r, c.set), s) << c.what;
    }
}

TEST(ModuleEditors, SmsTextsAndTamperZone)
{
    Configuration c;
    // Starts from the configuration newConfiguration sets up, rather than from zeroed records.
    newConfiguration(c);
    WorkingRecords& r = c.records();

    // A new text is brought into the panel's code page and its 30 characters.
    KeyfobsState s = showKeyfobs(r, KeyfobSet::Lin);
    // The arrow has no code-page character and comes back as '?', while the Polish letters are
    // kept. The prefix is 20 characters, so the 30-character limit keeps only 10 of the 20 x.
    s.buttons[0].sms1 = "Alarm w domu → żółw " + std::string(20, 'x');
    s.buttons[3].sms2 = "Rozbrojono";
    ASSERT_TRUE(storeKeyfobs(s, r, KeyfobSet::Lin).empty());
    const KeyfobsState shown = showKeyfobs(r, KeyfobSet::Lin);
    EXPECT_EQ(shown.buttons[0].sms1, "Alarm w domu ? żółw xxxxxxxxxx");
    EXPECT_EQ(shown.buttons[3].sms2, "Rozbrojono");
    // Button d's second text starts 33 bytes into its block at 3*64 = 192. Read as a C string, it
    // stops at the NUL stored after the text.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.keyfobs().data()) + 192 + 33), "Rozbrojono");

    // The tamper zone is stored for a module that has one, and only there.
    ModuleState kim = showModule(r, 4);
    EXPECT_EQ(kim.inputs, (modules::Range{16, 8}));
    EXPECT_EQ(kim.outputs.count, 0);
    kim.tamperZone = 1;
    const WorkingRecords before = r;
    ASSERT_TRUE(storeModule(kim, r, 4).empty());
    // DEV holds 17 bytes per slot, so slot 4's tamper zone lands at 4*17+1 = 69.
    EXPECT_EQ(r[Sec::DEV][4 * 17 + 1], 1);
    r = before;
    // The store for slot 0 succeeds but writes no byte, since only a module with a tamper zone
    // stores it.
    ModuleState panel = showModule(r, 0);
    panel.tamperZone = 1;
    EXPECT_TRUE(storeModule(panel, r, 0).empty());
    EXPECT_EQ(r, before);
    EXPECT_EQ(showModule(r, 13).address, 0);
    EXPECT_EQ(showModule(r, 14), ModuleState{});

    // A button index becomes a letter (4 gives e). An index of -1 gives a set-wide key under
    // texts.lin_keyfobs.
    EXPECT_EQ(keyfobKey(KeyfobSet::Wireless, 4, "zone"), "wireless.button_e.zone");
    EXPECT_EQ(keyfobKey(KeyfobSet::Lin, -1, "push_a"), "texts.lin_keyfobs.push_a");
    EXPECT_EQ(keyfobKey(KeyfobSet::Rq4, 4, "function"), "rq4.function"); // the RQ-4 has no button e
}

} // namespace dm::editors
