#include "core/config/SmsCentres.h"

#include <gtest/gtest.h>

#include <string>

using namespace dm;

namespace {
std::vector<SmsCentre> parse(const std::string& text)
{
    return parseSmsCentres(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}
} // namespace

TEST(SmsCentres, NameAndNumberStayTogether)
{
    // A line without '#' adds nothing, and the entry after it still carries
    // its own number; a one-field line gives a name with no number; further
    // fields and text after the last '#' are ignored.
    const auto list = parse("Plus#+48601000310#x#\n"
                            "no fields here\n"
                            "Orange#+48501200777#\n"
                            "Only a name#\n"
                            "\n"
                            "Play#+48790998250#tail\r\n"
                            "Last#123");
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0], (SmsCentre{"Plus", "+48601000310"}));
    EXPECT_EQ(list[1], (SmsCentre{"Orange", "+48501200777"}));
    EXPECT_EQ(list[2], (SmsCentre{"Only a name", ""}));
    EXPECT_EQ(list[3], (SmsCentre{"Play", "+48790998250"}));
    EXPECT_EQ(list[4], (SmsCentre{"Last", ""}));
}

TEST(SmsCentres, EightBitNamesAndTheNumberLimit)
{
    // "Łódź" in Windows-1250; a number longer than the 15-character field is cut.
    const std::string text = std::string("\xA3\xF3\x64\x9F#+4812345678901234#\n");
    const auto list = parse(text);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, "Łódź");
    EXPECT_EQ(list[0].number, "+48123456789012");
    EXPECT_TRUE(parse("").empty());
}
