// The notification record as its editor shows and stores it.
#include "core/config/Layout.h"
#include "core/config/editors/Notification.h"

#include <gtest/gtest.h>

#include <random>

namespace dm::editors {
namespace {

// Bytes of input 3's violation record in INPUT.
std::span<const uint8_t> violationBytes(const WorkingRecords& r)
{
    // Input records are RecordSize apart. Index 2 is the record the 1-based prefix inputs[3]
    // names.
    return r[Sec::INPUT].subspan(2 * layout::input::RecordSize + layout::input::Violation,
                                 layout::notification::RecordSize);
}

const std::string kPrefix = "inputs[3].violation";

TEST(NotificationEditor, GridsAndFlagsGoToTheirBits)
{
    WorkingRecords r;
    NotificationState s = showNotification(r, kPrefix);
    // Each recipient kind is one byte with a bit per entry. SMS entry 1 is 0x01 in byte 0, call
    // entry 8 is 0x80 in byte 1, and e-mail entry 3 is 0x04 in byte 2.
    s.recipients[int(Recipients::Sms)][0] = true;  // entry 1
    s.recipients[int(Recipients::Call)][7] = true; // entry 8
    s.recipients[int(Recipients::Email)][2] = true;
    s.flashSms = true;
    s.push = true;
    // The push class goes to byte 3, and the two flags set bits 0 and 2 of byte 40, which gives
    // 0b101.
    s.pushClass = 3;
    storeNotification(s, r, kPrefix);
    const auto b = violationBytes(r);
    EXPECT_EQ(b[0], 0x01);
    EXPECT_EQ(b[1], 0x80);
    EXPECT_EQ(b[2], 0x04);
    EXPECT_EQ(b[3], 3);
    EXPECT_EQ(b[40], 0b101);
    EXPECT_EQ(showNotification(r, kPrefix), s);
}

TEST(NotificationEditor, TypedCellsAsStored)
{
    struct Case {
        const char* speech;
        const char* tcp;
        const char* text;
        std::string speechBytes; // bytes 35-37
        std::string tcpBytes;    // bytes 38-39
        std::string textBytes;   // bytes 4.. up to the NUL
        const char* speechShown;
    };
    // Speech keeps up to three digits or a to f from the first nine characters, in upper case. The
    // TCP code keeps two characters and clears both bytes for one. Text drops Polish accents,
    // shows an unmappable character as '?', and is cut to 30 bytes.
    const Case cases[] = {
        {"1,2,3,4", "AB", "Alarm", std::string("123", 3), "AB", "Alarm", "1,2,3"},
        {"x9", "A", "", std::string("9\0\0", 3), std::string(2, '\0'), "", "9"},
        {"a,b,f", "ABC", "Zażółć gęślą jaźń", "ABF", "AB", "Zazolc gesla jazn", "A,B,F"},
        {"", "", "Ćma Śnieg ŁÓDŹ", std::string(3, '\0'), std::string(2, '\0'), "Cma Snieg LODZ", ""}, // Ć and Ś too
        // Only the first nine characters count.
        {",,,,,,,,,1", "12", "€ and 中", std::string(3, '\0'), "12", "\x80 and ?", ""},
        {"", "", "123456789012345678901234567890XYZ", std::string(3, '\0'), std::string(2, '\0'),
         "123456789012345678901234567890", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speech + std::string(" | ") + c.tcp + " | " + c.text);
        WorkingRecords r;
        auto in = r[Sec::INPUT];
        // Filling INPUT with 0x55 lets the checks at the end see that no byte beside the record
        // changed.
        std::fill(in.begin(), in.end(), uint8_t{0x55});
        NotificationState s = showNotification(r, kPrefix);
        s.speech = c.speech;
        s.tcpCode = c.tcp;
        s.text = c.text;
        storeNotification(s, r, kPrefix);
        const auto b = violationBytes(r);
        EXPECT_EQ(std::string(b.begin() + 35, b.begin() + 38), c.speechBytes);
        EXPECT_EQ(std::string(b.begin() + 38, b.begin() + 40), c.tcpBytes);
        const std::string text(b.begin() + 4, b.begin() + 35);
        EXPECT_EQ(text.substr(0, text.find('\0')), c.textBytes);
        // The text field runs from byte 4 to 34, which is 31 bytes, so 30 characters always leave
        // room for the NUL at 34.
        EXPECT_EQ(text.size(), 31u);
        EXPECT_EQ(b[34], 0) << "the text always ends within its field";
        EXPECT_EQ(showNotification(r, kPrefix).speech, c.speechShown);
        // Neighbours untouched.
        EXPECT_EQ(b[3], 0x55);
        EXPECT_EQ(b[40], 0x55);
        EXPECT_EQ(r[Sec::INPUT][2 * layout::input::RecordSize + layout::input::Violation - 1], 0x55);
        EXPECT_EQ(r[Sec::INPUT][2 * layout::input::RecordSize + layout::input::Violation + 41], 0x55);
    }
}

TEST(NotificationEditor, ShowThenStoreOfRandomRecordsChangesNothing)
{
    std::mt19937 rng(14);
    for (int round = 0; round < 50; ++round) {
        WorkingRecords r;
        for (Sec s : {Sec::INPUT, Sec::OUT})
            for (uint8_t& b : r[s])
                b = static_cast<uint8_t>(rng());
        const WorkingRecords before = r;
        // These prefixes reach records in both INPUT and OUT: input 1's violation, input 32's
        // restore and output 24's switched_off.
        for (const char* prefix : {"inputs[1].violation", "inputs[32].restore", "outputs[24].switched_off"})
            storeNotification(showNotification(r, prefix), r, prefix);
        ASSERT_EQ(r, before) << "round " << round;
    }
}

} // namespace
} // namespace dm::editors
