// The link's transfer layer: every message between the tool and the panel
// travels as one transfer, either in XMODEM-family blocks (64, 128 or 1024
// bytes, CRC-16 or checksum, every block acknowledged) or, on relay sessions
// whose panel is on the cellular network, as one fast "S" block. On network
// links the payload is scrambled with VmpcCrypt under the TCP/IP key.
//
// One Xmodem object serves one link session; its state is atomics so that
// another thread can abort a transfer or read its progress. Several sessions
// can run in one process (tests, the virtual panel).
#pragma once

#include "ByteChannel.h"
#include "VmpcCrypt.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace dm {

class WorkingRecords;

namespace xm {
inline constexpr uint8_t SOH = 0x01;
inline constexpr uint8_t STX = 0x02;
inline constexpr uint8_t SHORT = 0x19; // header of a 64-byte block
inline constexpr uint8_t EOT = 0x04;
inline constexpr uint8_t ACK = 0x06;
inline constexpr uint8_t NAK = 0x15;
inline constexpr uint8_t CAN = 0x18;
inline constexpr uint8_t CRC_REQUEST = 'C';
inline constexpr uint8_t FAST_HEADER = 'S';
inline constexpr uint8_t PAD = 0x1A;
} // namespace xm

// Result codes (see each operation).
namespace xr {
inline constexpr int Aborted = -1;
inline constexpr int NoStart = -2;      // send: no start request; receive: no valid block
inline constexpr int TooManyRepeats = -3;
inline constexpr int FastNoHeader = -3;
inline constexpr int FastLost = -2;     // fast receive: data or CRC lost, or CRC wrong
inline constexpr int NotAcknowledged = -4;
inline constexpr int EotNotAcknowledged = -5;
} // namespace xr

// The built-in IV of the link scrambler; the panel firmware uses the same.
VmpcIv builtinLinkIv();

// Block size for a payload of `length` bytes: 1024, 128 or 64.
std::size_t xmodemBlockSize(std::size_t length);

class Xmodem {
public:
    explicit Xmodem(ByteChannel& channel);

    // --- shared transfer state --------------------------------------------
    std::atomic<bool> linkAbort{false};
    std::atomic<bool> readTimedOut{false};
    std::atomic<int> progress{0};
    // Channel selection, kept by the network client: a transfer is a network
    // transfer when either is set; the fast protocol runs exactly when
    // relaySession is set and directLink is clear.
    std::atomic<bool> directLink{false};
    std::atomic<bool> relaySession{false};
    // From the identify reply: 1 when the panel's own link is Wi-Fi/LAN.
    std::atomic<bool> fastLink{true};

    void setChannel(ByteChannel& channel) { channel_ = &channel; }
    void setLinkKey(const VmpcKey& key) { linkKey_ = key; }
    const VmpcKey& linkKey() const { return linkKey_; }
    void setLinkIv(const VmpcIv& iv) { linkIv_ = iv; }
    // Pauses of the fast sender; tests replace the real sleep.
    void setSleep(std::function<void(int ms)> sleep) { sleep_ = std::move(sleep); }

    bool networkTransfer() const { return directLink || relaySession; }
    bool fastTransfer() const { return relaySession && !directLink; }

    // Copies the 16-byte TCP/IP key of the COMM record into the link key.
    void LoadLinkKey(const WorkingRecords& records);

    // --- transfers ------------------------------------------------------------
    int LinkSend(std::span<const uint8_t> data);
    int LinkReceive(std::span<uint8_t> buffer);

    int XmodemSend(std::span<const uint8_t> data);
    int XmodemReceive(std::span<uint8_t> buffer);
    int FastBlockSend(std::span<const uint8_t> data);
    int FastBlockReceive(std::span<uint8_t> buffer);

    // --- byte channel as the transfers use it ----------------------------------
    int ReadByte(int timeoutMs);
    bool SendBytes(std::span<const uint8_t> bytes);
    bool SendByte(uint8_t b) { return SendBytes({&b, 1}); }
    void PurgeInput();
    void FlushOutput();

private:
    void setProgress(std::size_t count, std::size_t total);
    // Two CANs in a row: the first was just read; reads the second.
    bool secondCan();
    // The sender saw a CAN: a second one cancels (acknowledged, input purged).
    bool receiverCancelled();
    void cancel(bool senderSide);

    ByteChannel* channel_;
    VmpcKey linkKey_{};
    VmpcIv linkIv_;
    std::function<void(int)> sleep_;
    std::vector<uint8_t> frame_;
};

} // namespace dm
