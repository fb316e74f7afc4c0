#include "Xmodem.h"

#include "Configinout.h"
#include "Crc16.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace dm {

namespace {
constexpr std::size_t kCommTcpKeyOffset = 13;
constexpr int kSyncTries = 16;
constexpr int kBlockSendings = 4;
constexpr int kEotSendings = 10;
constexpr int kEotQuietWaits = 3;
// Quiet that must follow an EOT on a serial line before we take it: the rest
// of a block whose header was damaged into an EOT follows within microseconds.
constexpr int kEotQuietMs = 5;
constexpr int kHeaderWaits = 16;
constexpr int kFastReadyTries = 4;
constexpr int kFastMissLimit = 9;
} // namespace

VmpcIv builtinLinkIv()
{
    return {0x5D, 0x17, 0xA2, 0x6B, 0xC9, 0x34, 0xE8, 0x71};
}

std::size_t xmodemBlockSize(std::size_t length)
{
    if (length >= 1024)
        return 1024;
    if (length >= 65)
        return 128;
    return 64;
}

Xmodem::Xmodem(ByteChannel& channel)
    : channel_(&channel)
    , linkIv_(builtinLinkIv())
    , sleep_([](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); })
{
    frame_.reserve(3 + 1024 + 2);
}

void Xmodem::LoadLinkKey(const WorkingRecords& records)
{
    const auto comm = records[Sec::COMM];
    std::memcpy(linkKey_.data(), comm.data() + kCommTcpKeyOffset, linkKey_.size());
}

// ---------------------------------------------------------------- channel

int Xmodem::ReadByte(int timeoutMs)
{
    readTimedOut = false;
    const bool network = networkTransfer();
    int r = -1;
    if (network || !linkAbort) {
        r = channel_->readByte(timeoutMs);
        if (r == ByteChannel::Broken) {
            // A broken port ends the whole exchange; a broken socket reads
            // like a time-out and its next write fails.
            if (!network)
                linkAbort = true;
            r = -1;
        }
    }
    if (r < 0)
        readTimedOut = true;
    return r;
}

bool Xmodem::SendBytes(std::span<const uint8_t> bytes)
{
    if (!networkTransfer() && linkAbort)
        return false;
    if (!channel_->writeBytes(bytes)) {
        linkAbort = true;
        return false;
    }
    return true;
}

void Xmodem::PurgeInput()
{
    if (!networkTransfer() && linkAbort)
        return;
    channel_->purgeInput();
}

void Xmodem::FlushOutput()
{
    channel_->flushOutput();
}

void Xmodem::setProgress(std::size_t count, std::size_t total)
{
    if (total == 0)
        return;
    const double p = std::round(static_cast<double>(count) * 100.0 / static_cast<double>(total));
    progress = static_cast<int>(std::clamp(p, 0.0, 100.0));
}

bool Xmodem::secondCan()
{
    return ReadByte(200) == xm::CAN;
}

bool Xmodem::receiverCancelled()
{
    if (!secondCan())
        return false;
    SendByte(xm::ACK);
    PurgeInput();
    return true;
}

void Xmodem::cancel(bool senderSide)
{
    static constexpr uint8_t cans[3] = {xm::CAN, xm::CAN, xm::CAN};
    if (senderSide) {
        SendBytes(cans);
        PurgeInput();
    } else {
        PurgeInput();
        SendBytes(cans);
    }
}

// ---------------------------------------------------------------- XMODEM

int Xmodem::XmodemSend(std::span<const uint8_t> data)
{
    if (linkAbort)
        return xr::Aborted;

    // 1. Wait for the receiver to ask for CRC ('C') or checksum (NAK) mode.
    bool crcMode = false;
    bool synced = false;
    for (int i = 0; i < kSyncTries && !synced; ++i) {
        const int c = ReadByte(400);
        if (linkAbort)
            return xr::Aborted;
        if (c == xm::CRC_REQUEST) {
            crcMode = true;
            synced = true;
        } else if (c == xm::NAK) {
            synced = true;
        } else if (c == xm::CAN && (receiverCancelled() || linkAbort)) {
            return xr::Aborted;
        }
    }
    if (!synced) {
        cancel(true);
        return xr::NoStart;
    }

    PurgeInput();
    const std::size_t length = data.size();
    const std::size_t size = xmodemBlockSize(length);
    const uint8_t header = size == 1024 ? xm::STX : size == 128 ? xm::SOH : xm::SHORT;
    uint8_t number = 1;
    std::size_t sent = 0;

    // 4. Blocks while rest >= 0: a payload that fills its last block exactly
    // (or is empty) gets one more block holding only the pad byte.
    while (sent <= length) {
        const std::size_t rest = length - sent;
        frame_.assign(3 + size, 0);
        frame_[0] = header;
        frame_[1] = number;
        frame_[2] = static_cast<uint8_t>(255 - number);
        const std::size_t n = std::min(rest, size);
        if (n > 0)
            std::memcpy(frame_.data() + 3, data.data() + sent, n);
        if (n < size)
            frame_[3 + n] = xm::PAD;
        const std::span<const uint8_t> field(frame_.data() + 3, size);
        if (crcMode) {
            const uint16_t crc = crc16Xmodem(field);
            frame_.push_back(static_cast<uint8_t>(crc >> 8));
            frame_.push_back(static_cast<uint8_t>(crc & 0xFF));
        } else {
            unsigned sum = 0;
            for (uint8_t b : field)
                sum += b;
            frame_.push_back(static_cast<uint8_t>(sum & 0xFF));
        }

        bool acked = false;
        for (int attempt = 0; attempt < kBlockSendings && !acked; ++attempt) {
            if (linkAbort)
                return xr::Aborted;
            // Before a repeat, drop what is left of the answers to the last
            // sending: a late NAK read as the answer to this one would put
            // every later answer one block out of step.
            if (attempt > 0)
                PurgeInput();
            if (!SendBytes(frame_))
                return xr::NotAcknowledged;
            const int c = ReadByte(200);
            if (linkAbort)
                return xr::Aborted;
            if (c == xm::ACK)
                acked = true;
            else if (c == xm::CAN && (receiverCancelled() || linkAbort))
                return xr::Aborted;
        }
        if (!acked) {
            cancel(true);
            return xr::NotAcknowledged;
        }
        sent += size;
        ++number;
        setProgress(sent, length);
    }

    // 6. End of transmission. A NAK or other answer gets the EOT again at
    // once; silence only after three waits, since common receivers take an
    // EOT as real only when a second of quiet follows it, and answer it then.
    bool eotAcked = false;
    for (int i = 0; i < kEotSendings && !eotAcked; ++i) {
        if (!SendByte(xm::EOT) && linkAbort)
            return xr::Aborted;
        for (int wait = 0; wait < kEotQuietWaits; ++wait) {
            const int c = ReadByte(400);
            if (linkAbort)
                return xr::Aborted;
            eotAcked = c == xm::ACK;
            if (c >= 0)
                break;
        }
    }
    PurgeInput();
    return eotAcked ? static_cast<int>(sent) : xr::EotNotAcknowledged;
}

int Xmodem::XmodemReceive(std::span<uint8_t> buffer)
{
    if (linkAbort)
        return xr::Aborted;

    const std::size_t capacity = buffer.size();
    uint8_t expected = 1;
    std::size_t stored = 0;
    bool requestPending = true; // 'C': we only ever ask for CRC mode
    bool nakOutstanding = false; // the last answer was a NAK: a block is owed
    int allowance = 4;
    uint8_t block[1024 + 4];

    for (;;) {
        // 2. Wait for a header.
        std::size_t size = 0;
        for (int i = 0; i < kHeaderWaits && size == 0; ++i) {
            if (requestPending)
                SendByte(xm::CRC_REQUEST);
            const int c = ReadByte(400);
            if (linkAbort)
                return xr::Aborted;
            if (c == xm::SOH) {
                size = 128;
            } else if (c == xm::STX) {
                size = 1024;
            } else if (c == xm::SHORT) {
                size = 64;
            } else if (c == xm::EOT) {
                // A sender ends only after its last block was acknowledged,
                // and then waits quietly for our answer. An EOT while a block
                // is still owed, or one followed at once by more bytes, is a
                // damaged header: taking it would end the transfer short.
                const bool quiet = networkTransfer() || ReadByte(kEotQuietMs) < 0;
                if (linkAbort)
                    return xr::Aborted;
                if (!nakOutstanding && quiet) {
                    progress = 100;
                    PurgeInput();
                    SendByte(xm::ACK);
                    return static_cast<int>(stored);
                }
                if (!requestPending) {
                    PurgeInput();
                    SendByte(xm::NAK);
                    nakOutstanding = true;
                    i = -1; // a fresh count of waits
                }
            } else if (c == xm::CAN) {
                const bool two = secondCan();
                if (linkAbort)
                    return xr::Aborted;
                if (two) {
                    PurgeInput();
                    SendByte(xm::ACK);
                    return xr::Aborted;
                }
            }
        }
        if (size == 0) {
            cancel(false);
            return xr::NoStart;
        }

        // 3. The rest of the block: number, complement, data, CRC.
        requestPending = false;
        const std::size_t total = 2 + size + 2;
        bool complete = true;
        for (std::size_t k = 0; k < total; ++k) {
            const int c = ReadByte(200);
            if (linkAbort)
                return xr::Aborted;
            if (c < 0) {
                complete = false;
                break;
            }
            block[k] = static_cast<uint8_t>(c);
        }

        // 4. Validate.
        const uint8_t number = block[0];
        const std::span<const uint8_t> field(block + 2, size);
        const bool valid = complete && block[1] == static_cast<uint8_t>(255 - number)
                        && (number == expected || number == static_cast<uint8_t>(expected - 1))
                        && crc16Xmodem(field) == ((block[2 + size] << 8) | block[3 + size]);
        if (!valid) {
            // 5. Ask for it again.
            PurgeInput();
            SendByte(xm::NAK);
            nakOutstanding = true;
            continue;
        }
        nakOutstanding = false;
        if (number == expected) {
            const std::size_t room = capacity > stored ? capacity - stored : 0;
            const std::size_t n = std::min(size, room);
            if (n > 0) {
                std::memcpy(buffer.data() + stored, field.data(), n);
                stored += n;
                setProgress(stored, capacity);
            }
            ++expected;
            allowance = 5;
        }
        if (--allowance == 0) {
            cancel(false);
            return xr::TooManyRepeats;
        }
        SendByte(xm::ACK);
    }
}

// ---------------------------------------------------------------- fast transfer

int Xmodem::FastBlockSend(std::span<const uint8_t> data)
{
    if (linkAbort)
        return xr::Aborted;
    const std::size_t length = data.size();

    PurgeInput();
    bool ready = false;
    for (int i = 0; i < kFastReadyTries && !ready; ++i) {
        ready = ReadByte(2000) == xm::CRC_REQUEST;
        if (linkAbort)
            return xr::Aborted;
    }
    if (!ready)
        return xr::Aborted;

    PurgeInput();
    const uint8_t head[3] = {xm::FAST_HEADER, static_cast<uint8_t>(length & 0xFF),
                             static_cast<uint8_t>((length >> 8) & 0xFF)};
    if (!SendBytes(head))
        return xr::Aborted;

    // The payload goes out in slices ending at every positive multiple of 256,
    // each followed by a flush and a pause that lets a cellular link drain.
    const int pause = fastLink ? 10 : 250;
    std::size_t i = 0;
    while (i < length) {
        const std::size_t end = std::min(length, i == 0 ? std::size_t{257} : i + 256);
        if (!SendBytes(data.subspan(i, end - i)) || linkAbort)
            return xr::Aborted;
        setProgress(end - 1, length);
        i = end;
        if ((end - 1) % 256 == 0 && end - 1 > 0) {
            FlushOutput();
            sleep_(pause);
        }
    }

    const uint16_t crc = crc16Xmodem(data);
    const uint8_t tail[2] = {static_cast<uint8_t>(crc & 0xFF), static_cast<uint8_t>(crc >> 8)};
    if (!SendBytes(tail))
        return xr::Aborted;
    FlushOutput();
    if (!fastLink)
        sleep_(500);
    return static_cast<int>(length);
}

int Xmodem::FastBlockReceive(std::span<uint8_t> buffer)
{
    if (linkAbort)
        return xr::Aborted;

    PurgeInput();
    bool started = false;
    const std::vector<uint8_t> requests(64, xm::CRC_REQUEST);
    for (int round = 0; round < kFastReadyTries && !started; ++round) {
        SendBytes(requests);
        FlushOutput();
        started = ReadByte(2000) == xm::FAST_HEADER;
        if (linkAbort)
            return xr::Aborted;
    }
    if (!started)
        return xr::FastNoHeader;

    const int lo = ReadByte(2000);
    const int hi = ReadByte(2000);
    if (linkAbort)
        return xr::Aborted;
    // Both length bytes must have arrived: a lost first byte would otherwise
    // turn the second into a wrong length.
    if (lo < 0 || hi < 0)
        return xr::Aborted;
    const std::size_t length = static_cast<std::size_t>(lo) + 256u * static_cast<std::size_t>(hi);
    if (length > buffer.size())
        return xr::Aborted;

    int misses = 0;
    for (std::size_t i = 0; i < length;) {
        const int c = ReadByte(2000);
        if (linkAbort)
            return xr::Aborted;
        if (c < 0) {
            if (++misses >= kFastMissLimit)
                return xr::FastLost;
            continue;
        }
        buffer[i] = static_cast<uint8_t>(c);
        if (length > 1)
            setProgress(i, length - 1);
        else
            progress = 100;
        ++i;
    }

    const int clo = ReadByte(2000);
    const int chi = ReadByte(2000);
    if (linkAbort)
        return xr::Aborted;
    if (clo < 0 || chi < 0)
        return xr::FastLost;
    const auto payload = buffer.first(length);
    if (crc16Xmodem(payload) != static_cast<uint16_t>(clo | (chi << 8)))
        return xr::FastLost;
    VmpcCrypt(payload, linkKey_, linkIv_);
    return static_cast<int>(length);
}

// ---------------------------------------------------------------- link

int Xmodem::LinkSend(std::span<const uint8_t> data)
{
    if (!networkTransfer())
        return XmodemSend(data);
    std::vector<uint8_t> copy(data.begin(), data.end());
    VmpcCrypt(copy, linkKey_, linkIv_);
    return fastTransfer() ? FastBlockSend(copy) : XmodemSend(copy);
}

int Xmodem::LinkReceive(std::span<uint8_t> buffer)
{
    if (networkTransfer() && fastTransfer())
        return FastBlockReceive(buffer);
    const int n = XmodemReceive(buffer);
    if (n >= 1 && networkTransfer())
        VmpcCrypt(buffer.first(static_cast<std::size_t>(n)), linkKey_, linkIv_);
    return n;
}

} // namespace dm
