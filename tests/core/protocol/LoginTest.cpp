#include "core/protocol/Login.h"

#include <gtest/gtest.h>

using namespace dm;

namespace {

std::string hex(const std::array<uint8_t, 16>& a)
{
    static const char* d = "0123456789abcdef";
    std::string s;
    for (uint8_t b : a) {
        s += d[b >> 4];
        s += d[b & 15];
    }
    return s;
}

} // namespace

TEST(LoginAnswer, StoredVectorAndDependencies)
{
    // Computed once: the relay and the panels compute the same, so a change
    // here would lock every installation out.
    const auto a = loginAnswer("ABCD0123EFGH4567", 0x0123456789ABCDEFull, builtinAnswerIv());
    EXPECT_EQ(hex(a), "afd42910908ed514f8696f5377de8569");
    EXPECT_NE(loginAnswer("ABCD0123EFGH4568", 0x0123456789ABCDEFull, builtinAnswerIv()), a);
    EXPECT_NE(loginAnswer("ABCD0123EFGH4567", 0x0123456789ABCDEEull, builtinAnswerIv()), a);
    VmpcIv other = builtinAnswerIv();
    other[7] ^= 1;
    EXPECT_NE(loginAnswer("ABCD0123EFGH4567", 0x0123456789ABCDEFull, other), a);
}

TEST(LoginAnswer, AnswerWords)
{
    struct Case {
        const char* line;
        LoginResult r;
    };
    const Case cases[] = {
        {"OK", LoginResult::Ok},
        {"BAD_TCP_KEY", LoginResult::BadTcpKey},
        {"BAD_DEVICE_ID", LoginResult::BadDeviceId},
        {"DEVICE_NOT_FOUND", LoginResult::DeviceNotFound},
        {"LIMIT", LoginResult::Limit},
        {"NOT_BINDED", LoginResult::NotBound},
        {"ok", LoginResult::OtherProblem}, // exact and case-sensitive
        {"OK ", LoginResult::OtherProblem},
        {"WHATEVER", LoginResult::OtherProblem},
        {"", LoginResult::OtherProblem},
    };
    for (const auto& c : cases)
        EXPECT_EQ(loginResultOf(c.line), c.r) << c.line;
    EXPECT_EQ(loginResultText(LoginResult::OtherProblem), "OTHER_PROBLEM");

    // Any line of text may be a relay's word (shown as OTHER_PROBLEM); binary
    // bytes or a very long line come from something else altogether.
    for (std::string_view line : {"OK", "WHATEVER", "ok ", "", "HTTP/1.1 400 Bad Request"})
        EXPECT_TRUE(looksLikeLoginAnswer(line)) << line;
    const std::string longLine(65, 'A');
    for (std::string_view line : {std::string_view("OK\0", 3), std::string_view("\x80\x83\x86"), std::string_view("O\tK"),
                                  std::string_view(longLine)})
        EXPECT_FALSE(looksLikeLoginAnswer(line)) << line;
    EXPECT_EQ(loginResultText(LoginResult::ConnectionRefused), "CONNECTION_REFUSE");
}
