// The tool's side of the panel's replies: the identify reply, the
// configuration reply (raw or length + compressed) and the event transfer
// framing, fed from the fuzz input. Transfers are framed correctly by a
// channel that plays the sender, so the fuzzer works on what they carry
// (counts, lengths, compressed streams) rather than on block checksums.
#include "core/base/ByteOrder.h"
#include "core/base/Crc16.h"
#include "core/protocol/Requests.h"
#include "core/protocol/Xmodem.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

namespace {

// Answers the receiver as an XMODEM sender would, one transfer after another.
class SenderChannel : public dm::ByteChannel {
public:
    explicit SenderChannel(std::vector<std::vector<uint8_t>> transfers)
        : transfers_(std::move(transfers))
    {
    }
    int readByte(int) override
    {
        if (out_.empty())
            return -1;
        const uint8_t b = out_.front();
        out_.pop_front();
        return b;
    }
    bool writeBytes(std::span<const uint8_t> bytes) override
    {
        for (uint8_t b : bytes) {
            if (b == 'C' && state_ == Idle && next_ < transfers_.size()) {
                blocks_ = frame(transfers_[next_++]);
                block_ = 0;
                state_ = Sending;
                queueBlock();
            } else if (b == dm::xm::ACK && state_ == Sending) {
                if (++block_ < blocks_.size()) {
                    queueBlock();
                } else {
                    out_.push_back(dm::xm::EOT);
                    state_ = Ending;
                }
            } else if (b == dm::xm::ACK && state_ == Ending) {
                state_ = Idle;
            } else if (b == dm::xm::NAK && state_ == Sending) {
                queueBlock();
            }
        }
        return true;
    }
    void purgeInput() override {}
    void flushOutput() override {}

private:
    static std::vector<std::vector<uint8_t>> frame(const std::vector<uint8_t>& payload)
    {
        const std::size_t size = dm::xmodemBlockSize(payload.size());
        const uint8_t header = size == 1024 ? dm::xm::STX : size == 128 ? dm::xm::SOH : dm::xm::SHORT;
        std::vector<std::vector<uint8_t>> blocks;
        uint8_t number = 1;
        for (std::size_t sent = 0; sent <= payload.size(); sent += size, ++number) {
            std::vector<uint8_t> field(size, 0);
            const std::size_t n = std::min(size, payload.size() - sent);
            if (n > 0)
                std::memcpy(field.data(), payload.data() + sent, n);
            if (n < size)
                field[n] = dm::xm::PAD;
            std::vector<uint8_t> b{header, number, static_cast<uint8_t>(255 - number)};
            b.insert(b.end(), field.begin(), field.end());
            const uint16_t crc = dm::crc16Xmodem(field);
            b.push_back(static_cast<uint8_t>(crc >> 8));
            b.push_back(static_cast<uint8_t>(crc));
            blocks.push_back(std::move(b));
        }
        return blocks;
    }
    void queueBlock() { out_.insert(out_.end(), blocks_[block_].begin(), blocks_[block_].end()); }

    enum State { Idle, Sending, Ending };
    std::vector<std::vector<uint8_t>> transfers_;
    std::size_t next_ = 0;
    std::vector<std::vector<uint8_t>> blocks_;
    std::size_t block_ = 0;
    State state_ = Idle;
    std::deque<uint8_t> out_;
};

// The rest of the input as transfers: a 16-bit length, then that many bytes.
std::vector<std::vector<uint8_t>> split(const uint8_t* data, size_t size)
{
    std::vector<std::vector<uint8_t>> t;
    size_t i = 0;
    while (i + 2 <= size && t.size() < 40) {
        const size_t n = std::min<size_t>(data[i] | (data[i + 1] << 8), size - i - 2);
        t.emplace_back(data + i + 2, data + i + 2 + n);
        i += 2 + n;
    }
    return t;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0] % 4;
    ++data;
    --size;
    switch (mode) {
    case 0: {
        const dm::IdentifyInfo i = dm::parseIdentify({data, size});
        if (i.modemType.size() > 11 * 3 || i.modemSoftware.size() > 67 * 3)
            std::abort(); // bounded by their fields (UTF-8 may triple a byte at most)
        break;
    }
    case 1: {
        const auto img = dm::parseConfigReply({data, size});
        if (img && size != dm::kConfigDatabaseSize && size > dm::kConfigDatabaseSize)
            std::abort();
        break;
    }
    case 2: {
        SenderChannel ch(split(data, size));
        dm::Xmodem xm(ch);
        const dm::EventReadOutcome out = dm::receiveEvents(xm);
        if (out.store.size() != dm::kEventStoreSize || out.kept < 0 || out.kept > dm::kMaxEvents)
            std::abort();
        break;
    }
    default: {
        SenderChannel ch(split(data, size));
        dm::Xmodem xm(ch);
        (void)dm::receiveConfiguration(xm);
        break;
    }
    }
    return 0;
}
