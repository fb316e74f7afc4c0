/*
 * Maps the peer's answer words to LoginResult and results back to display texts, screens out lines
 * that cannot be answers at all, and computes the challenge answer with two VMPC encryptions
 * chained through the intermediate block R. Only the nine words in the table are recognized on
 * input; the text mapping is coarser, as several results share one text.
 */
#include "core/protocol/Login.h"

#include <algorithm>
#include <cstring>

namespace dm {

LoginResult loginResultOf(std::string_view line)
{
    struct Word {
        std::string_view text;
        LoginResult result;
    };
    static constexpr Word kWords[] = {
        {"OK", LoginResult::Ok},
        {"LIMIT", LoginResult::Limit},
        {"DEVICE_NOT_FOUND", LoginResult::DeviceNotFound},
        {"ALREADY_REGISTERED", LoginResult::AlreadyRegistered},
        {"NOT_REGISTERED", LoginResult::NotRegistered},
        {"NOT_BINDED", LoginResult::NotBound},
        {"BAD_DEVICE_TYPE", LoginResult::BadDeviceType},
        {"BAD_TCP_KEY", LoginResult::BadTcpKey},
        {"BAD_DEVICE_ID", LoginResult::BadDeviceId},
    };
    // Exact, case-sensitive comparison; any other line, the empty one included, gives
    // OtherProblem.
    for (const auto& w : kWords)
        if (w.text == line)
            return w.result;
    return LoginResult::OtherProblem;
}

std::string_view loginResultText(LoginResult r)
{
    switch (r) {
    case LoginResult::Ok: return "OK";
    case LoginResult::AlreadyConnected: return "ALREADY_CONNECTED";
    case LoginResult::OtherProblem: return "OTHER_PROBLEM";
    case LoginResult::ConnectionRefused:
    // Both refusals show the same word, and the three results below show OTHER_PROBLEM, so the
    // text alone cannot tell them apart.
    case LoginResult::NothingListening: return "CONNECTION_REFUSE";
    case LoginResult::Limit: return "LIMIT";
    case LoginResult::DeviceNotFound: return "DEVICE_NOT_FOUND";
    case LoginResult::AlreadyRegistered: return "ALREADY_REGISTERED";
    case LoginResult::NotRegistered: return "NOT_REGISTERED";
    case LoginResult::OtherOperatorBound: return "OTHER_OPERATOR_BINDED";
    case LoginResult::NotBound: return "NOT_BINDED";
    case LoginResult::ConnectionTimeout: return "CONNECTION_TIMEOUT";
    case LoginResult::ReadTimeout: return "READ_TIMEOUT";
    case LoginResult::BadDeviceType: return "BAD_DEVICE_TYPE";
    case LoginResult::NotLoginAnswer:
    case LoginResult::HostNotFound:
    case LoginResult::NetworkError: return "OTHER_PROBLEM";
    case LoginResult::BadTcpKey: return "IDS_360";
    case LoginResult::BadDeviceId: return "IDS_366";
    }
    return "OTHER_PROBLEM";
}

bool looksLikeLoginAnswer(std::string_view line)
{
    // The longest word is 21 characters; leave room for words to come.
    if (line.size() > 64)
        return false;
    // Only printable ASCII passes: a tab, a carriage return or any byte above 0x7E fails, while an
    // empty line passes.
    return std::all_of(line.begin(), line.end(), [](char c) { return c >= 0x20 && c <= 0x7e; });
}

VmpcIv builtinAnswerIv()
{
    return {0x2B, 0x9E, 0x61, 0xD4, 0x37, 0xA8, 0x5F, 0xC3};
}

std::array<uint8_t, 16> loginAnswer(std::string_view boardId16, uint64_t challenge, const VmpcIv& answerIv)
{
    std::array<uint8_t, 16> id{};
    // An ID shorter than 16 bytes is padded with zeros, and a longer one is cut to 16.
    std::memcpy(id.data(), boardId16.data(), std::min<std::size_t>(boardId16.size(), id.size()));
    VmpcKey key;
    std::memcpy(key.data(), id.data(), key.size());
    std::array<uint8_t, 16> r = id;
    VmpcCrypt(r, key, answerIv);

    VmpcKey key2;
    std::memcpy(key2.data(), r.data(), key2.size());
    VmpcIv iv2;
    for (std::size_t i = 0; i < iv2.size(); ++i)
        iv2[i] = static_cast<uint8_t>(challenge >> (8 * i));
    std::array<uint8_t, 16> answer = r;
    VmpcCrypt(answer, key2, iv2);
    return answer;
}

} // namespace dm
