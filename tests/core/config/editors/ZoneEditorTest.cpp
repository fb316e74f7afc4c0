// The zone page's rules, on the records without widgets.
#include "core/config/Layout.h"
#include "core/config/editors/ZoneEditor.h"

#include <gtest/gtest.h>

#include <random>

namespace dm::editors {
namespace {

// Size of one zone record; zone 2's fields sit kRec bytes after zone 1's.
constexpr std::size_t kRec = layout::zone::RecordSize;

TEST(ZoneEditor, FieldsGoToTheirZoneRecord)
{
    WorkingRecords r;
    // z is a view of the section, so the checks after storing see the new bytes.
    auto z = r[Sec::STREFY];
    z[26] = 0xA0; // bits no box shows
    z[kRec + 28] = 0xF0;
    ZonesState s = showZones(r);
    s.zones[0].name = "Parter";
    s.zones[0].entryTimeS = 600;
    s.zones[0].fullArmingTimers = {true, false, false, true};
    s.zones[1].name = "Piętro";
    s.zones[1].exitTimeS = 900; // the most is 600
    s.zones[1].nightArmingTimers = {false, true, false, false};
    s.zones[1].timerOnlyArms = s.zones[1].tamper24h = s.zones[1].noEntryTimeNight = true;
    storeZones(s, r);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(z.data())), "Parter");
    EXPECT_EQ(z[22] | z[23] << 8, 600);
    // Full-arming timers 1 and 4 set bits 0 and 3 of byte 26, and the loaded 0xA0 stays above
    // them.
    EXPECT_EQ(z[26], 0xA9);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(z.data()) + kRec), "Piętro");
    // Exit time 900 is lowered to 600 and stored in zone 2's bytes 24 and 25.
    EXPECT_EQ(z[kRec + 24] | z[kRec + 25] << 8, 600);
    EXPECT_EQ(z[kRec + 27], 0x02);
    // The three boxes set bits 0, 2 and 3 of byte 28 above the loaded 0xF0. Bit 1, the deferred
    // arming box, stays clear.
    EXPECT_EQ(z[kRec + 28], 0xFD);
    // The state is brought to the clamped value before it is compared with what is shown.
    s.zones[1].exitTimeS = 600;
    EXPECT_EQ(showZones(r), s);
}

TEST(ZoneEditor, DeferredArmingIsOneBoxForBothZones)
{
    struct Case {
        uint8_t zone1Bit, zone2Bit;
        bool shown;
    };
    // The box shows bit 1 of zone 2's byte 28, whatever zone 1 holds, and storing writes the
    // toggled value into both zones.
    for (const Case& c : {Case{1, 0, false}, Case{0, 1, true}, Case{1, 1, true}}) {
        WorkingRecords r;
        r[Sec::STREFY][28] = c.zone1Bit << 1;
        r[Sec::STREFY][kRec + 28] = c.zone2Bit << 1;
        ZonesState s = showZones(r);
        EXPECT_EQ(s.deferArmingNotReady, c.shown);
        s.deferArmingNotReady = !s.deferArmingNotReady;
        storeZones(s, r);
        EXPECT_EQ((r[Sec::STREFY][28] >> 1) & 1, !c.shown);
        EXPECT_EQ((r[Sec::STREFY][kRec + 28] >> 1) & 1, !c.shown);
    }
}

TEST(ZoneEditor, ShowThenStoreOfRandomRecordsChangesNothing)
{
    std::mt19937 rng(2);
    for (int round = 0; round < 50; ++round) {
        WorkingRecords r;
        for (uint8_t& b : r[Sec::STREFY])
            b = static_cast<uint8_t>(rng());
        const WorkingRecords before = r;
        // Show then store must leave the random zone records exactly as they were.
        storeZones(showZones(r), r);
        ASSERT_EQ(r, before) << "round " << round;
    }
}

} // namespace
} // namespace dm::editors
