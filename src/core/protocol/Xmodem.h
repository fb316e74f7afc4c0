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

#include "core/protocol/ByteChannel.h"
#include "core/base/VmpcCrypt.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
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

// A block given back by damaged copies of it: what followed its header
// (number, complement, data, CRC), `length` bytes each or up to three short
// where bytes were lost (such a copy is placed where it agrees best with the
// others). Each byte is the value that at least two copies, and more copies
// than agree on any other value, hold; nothing with fewer than three usable
// copies or when two or more bytes have no such value. A single byte in
// doubt (held by one copy, by none, or tied) is settled by `check` (the
// block's number and CRC): a CRC-16 tells every change of one byte, so at
// most one value passes. Without `check`, a byte in doubt gives nothing.
// The caller checks the result's number and CRC in any case.
std::optional<std::vector<uint8_t>> rebuildBlock(std::span<const std::vector<uint8_t>> copies, std::size_t length,
                                                 const std::function<bool(std::span<const uint8_t>)>& check = {});

class Xmodem {
public:
    // Whose rules the XMODEM transfers follow.
    //  - Tool: ours. Each block sending gets at most one answer, and only
    //    while its sender still waits for it, so answers never go stale;
    //    damaged or lost bytes on either side are recovered; input that was
    //    there before a transfer asked for anything is not taken for it.
    //  - Panel: the panel firmware's, to the letter (fixed waits of 200 and
    //    400 ms, four sendings of a block, any other byte taken for a NAK or
    //    counted as a wait). The virtual panel runs these, so the tool is
    //    tried against the panel as it is.
    enum class Rules { Tool, Panel };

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

    void setRules(Rules rules) { rules_ = rules; }
    Rules rules() const { return rules_; }
    void setChannel(ByteChannel& channel) { channel_ = &channel; }
    // How much faster than real time the channel's waits run.
    double timeScale() const { return channel_->timeScale(); }
    void setLinkKey(const VmpcKey& key) { linkKey_ = key; }
    const VmpcKey& linkKey() const { return linkKey_; }
    void setLinkIv(const VmpcIv& iv) { linkIv_ = iv; }
    // Pauses of the fast sender; tests replace the real sleep.
    void setSleep(std::function<void(int ms)> sleep) { sleep_ = std::move(sleep); }

    bool networkTransfer() const { return directLink || relaySession; }
    bool fastTransfer() const { return relaySession && !directLink; }

    // Copies the 16-byte TCP/IP key of the COMM record into the link key.
    void loadLinkKey(const WorkingRecords& records);

    // --- transfers ------------------------------------------------------------
    int linkSend(std::span<const uint8_t> data);
    // `headerWaitMs` (in the link's own time, above 0): how long an XMODEM
    // receiver waits for the first block instead of its usual header waits;
    // a wait for a reply that has its own deadline.
    int linkReceive(std::span<uint8_t> buffer, double headerWaitMs = 0);

    int xmodemSend(std::span<const uint8_t> data);
    int xmodemReceive(std::span<uint8_t> buffer, double headerWaitMs = 0);
    int fastBlockSend(std::span<const uint8_t> data);
    int fastBlockReceive(std::span<uint8_t> buffer);

    // The last xmodemSend had every block acknowledged and ended with
    // EotNotAcknowledged: the receiver holds all the data, but whether it
    // took the end is not known (its answer may have been lost while it
    // went on to its reply).
    bool endUnconfirmed() const { return endUnconfirmed_; }
    // The bytes the last xmodemReceive stored in its buffer, also when it
    // then failed: whole blocks, each checked, from the start.
    std::size_t lastStored() const { return lastStored_; }

    // After a failed exchange, before it is tried again: cancels whatever the
    // peer is still doing (sending, waiting for a block or for a start),
    // answers a peer still ending a transfer, and waits until the line is
    // quiet. Tool rules only; a few hundred milliseconds.
    void resynchronise();

    // What the receiver did to recover, since the object was made (tests
    // and benchmarks read it).
    struct Counters {
        int naks = 0;          // blocks asked for again
        int repeatsIgnored = 0; // repeated blocks left unanswered, their sender already had the answer
        int staleEnds = 0;     // ends of earlier transfers answered
        int repaired = 0;      // blocks rebuilt from damaged copies
    };
    const Counters& counters() const { return counters_; }

    // --- byte channel as the transfers use it ----------------------------------
    int readByte(int timeoutMs);
    bool sendBytes(std::span<const uint8_t> bytes);
    bool sendByte(uint8_t b) { return sendBytes({&b, 1}); }
    void purgeInput();
    void flushOutput();

private:
    int sendPanel(std::span<const uint8_t> data);
    int receivePanel(std::span<uint8_t> buffer);
    int sendTool(std::span<const uint8_t> data);
    int receiveTool(std::span<uint8_t> buffer, double headerWaitMs);
    // Builds block `number` of `data` (already `sent` bytes out) in frame_.
    void buildBlock(std::span<const uint8_t> data, std::size_t sent, std::size_t size, uint8_t number, bool crcMode);

    void setProgress(std::size_t count, std::size_t total);
    // Two CANs in a row: the first was just read; reads the second.
    bool secondCan();
    // The sender saw a CAN: a second one cancels (acknowledged, input purged).
    bool receiverCancelled();
    void cancel(bool senderSide);

    // The transfer's clock, in the protocol's milliseconds: real time divided
    // by the channel's time scale, and a wait that ended early without a
    // byte counts as the whole wait (so a channel that gives up at once
    // cannot make a wait loop spin).
    double now();

    ByteChannel* channel_;
    Rules rules_ = Rules::Tool;
    VmpcKey linkKey_{};
    VmpcIv linkIv_;
    std::function<void(int)> sleep_;
    std::vector<uint8_t> frame_;
    bool endUnconfirmed_ = false;
    std::size_t lastStored_ = 0;
    // When this session's receiver last acknowledged the end of a transfer
    // (the protocol clock; below zero: never).
    double endAckedAt_ = -1e9;
    double clockMs_ = 0;
    std::chrono::steady_clock::time_point clockReal_;
    Counters counters_;
};

} // namespace dm
