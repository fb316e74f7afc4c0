// The editors' field access: what a typed number becomes in its field.
#include "core/config/editors/RecordAccess.h"

#include <gtest/gtest.h>

namespace dm::editors {
namespace {

TEST(RecordAccess, ATypedNumberKeepsAHeldValueAndIsOtherwiseBroughtIntoItsField)
{
    struct Case {
        const char* record;
        const char* field;
        Sec section;
        std::size_t offset, width; // of the held bytes, little-endian
        int64_t held, typed, stored;
        bool refused;
    };
    const Case cases[] = {
        // 0-64: a loaded 200 survives being stored again, a typed one does not.
        {"options.", "violation_counter", Sec::OPT, 78, 1, 200, 200, 200, false},
        {"options.", "violation_counter", Sec::OPT, 78, 1, 200, 100, 64, false},
        {"options.", "violation_counter", Sec::OPT, 78, 1, 3, -5, 0, false},
        // 0-60000 in steps of 10.
        {"options.", "group_1_block_time_s", Sec::OPT, 108, 4, 12345, 12345, 12345, false},
        {"options.", "group_1_block_time_s", Sec::OPT, 108, 4, 0, 12346, 12350, false},
        {"options.", "group_1_block_time_s", Sec::OPT, 108, 4, 0, 99999, 60000, false},
        // A list's number is not moved to a neighbour: one no item names
        // stays while held and is refused when typed.
        {"inputs[1].", "wiring", Sec::INPUT, 21, 1, 7, 7, 7, false},
        {"inputs[1].", "wiring", Sec::INPUT, 21, 1, 7, 6, 6, false},
        {"inputs[1].", "wiring", Sec::INPUT, 21, 1, 0, 7, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " held " + std::to_string(c.held) + " typed " + std::to_string(c.typed));
        WorkingRecords r;
        for (std::size_t i = 0; i < c.width; ++i)
            r[c.section][c.offset + i] = static_cast<uint8_t>(c.held >> (8 * i));
        RecordAccess a(c.record);
        a.setClamped(r, c.field, c.typed);
        EXPECT_EQ(a.number(r, c.field), c.stored);
        EXPECT_EQ(a.problems().size(), c.refused ? 1u : 0u);
    }
}

} // namespace
} // namespace dm::editors
