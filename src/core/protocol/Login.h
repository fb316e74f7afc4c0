// The login exchange that opens a network connection to a panel, directly on
// the local network or through the relay server: the board ID goes out, a
// challenge comes back, and the answer proves the tool knows the board ID.
// The wire words and the answer are pure functions here; the exchange over
// a socket lives in the link layer.
#pragma once

#include "core/config/Configuration.h"
#include "core/base/VmpcCrypt.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace dm {

namespace login {
inline constexpr std::string_view ClientKind = "0000000000000009"; // the configuration program
inline constexpr std::string_view ExchangeVersion = "1.0";
inline constexpr std::string_view RegistryId = "0000000000000000";  // on the device-database port
inline constexpr uint16_t PanelPort = 8982;
inline constexpr uint16_t RelayPort = 8080;
inline constexpr uint16_t RegistryPort = 8082;
} // namespace login

// Result codes of one login attempt.
enum class LoginResult : int {
    Ok = 0,
    AlreadyConnected = 1,
    OtherProblem = 2,
    ConnectionRefused = 3,
    Limit = 4,
    DeviceNotFound = 5,
    AlreadyRegistered = 6,
    NotRegistered = 7,
    OtherOperatorBound = 8,
    NotBound = 9,
    ConnectionTimeout = 10,
    ReadTimeout = 11,
    BadDeviceType = 12,
    // Ours, not the peer's: the TCP connection itself was refused (nothing
    // listens at that address and port).
    NothingListening = 13,
    // Ours: the peer sent bytes that are no answer line of the exchange
    // (binary data, a line without end, far too long): not a panel or relay.
    NotLoginAnswer = 14,
    // Ours: the host name does not resolve.
    HostNotFound = 15,
    // Ours: any other network error (unreachable network, …).
    NetworkError = 16,
    BadTcpKey = 100,
    BadDeviceId = 101,
};

// The answer line of the peer mapped to a result (exact, case-sensitive).
LoginResult loginResultOf(std::string_view line);
// The text shown for a result (the server's word; the message key for 100/101).
std::string_view loginResultText(LoginResult r);
// Whether `line` can be an answer of the exchange at all: a short line of
// printable characters. Anything else came from something that is neither a
// panel nor the relay server.
bool looksLikeLoginAnswer(std::string_view line);

// The built-in IV of the answer's first encryption (a setting overrides it;
// the relay and the panels use the same value).
VmpcIv builtinAnswerIv();

// R = VMPC(ID) under key ID and the answer IV; the answer is VMPC(R) under key
// R with the challenge's 8 bytes (least significant first) as the IV.
std::array<uint8_t, 16> loginAnswer(std::string_view boardId16, uint64_t challenge, const VmpcIv& answerIv);

} // namespace dm
