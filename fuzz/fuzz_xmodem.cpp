// The receivers fed from a hostile line: a channel that replays the fuzz
// input byte by byte (a time-out once it runs dry) and swallows all writes.
// Nothing may be stored past the buffer, and the result never exceeds it.
#include "core/protocol/Xmodem.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

class ReplayChannel : public dm::ByteChannel {
public:
    ReplayChannel(const uint8_t* data, size_t size)
        : data_(data)
        , size_(size)
    {
    }
    int readByte(int) override { return pos_ < size_ ? data_[pos_++] : -1; }
    bool writeBytes(std::span<const uint8_t>) override { return true; }
    void purgeInput() override {}
    void flushOutput() override {}

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    // Byte 0: capacity (in 16-byte steps, 0 = the 40440-byte image) and mode.
    const std::size_t capacity = (data[0] & 0x3F) == 0 ? 40440 : (data[0] & 0x3F) * 16u;
    const unsigned mode = data[1] & 3;
    ReplayChannel channel(data + 2, size - 2);
    dm::Xmodem xm(channel);
    xm.setSleep([](int) {});
    std::vector<uint8_t> buffer(capacity);
    int r = 0;
    switch (mode) {
    case 0: r = xm.xmodemReceive(buffer); break;
    case 1: r = xm.fastBlockReceive(buffer); break;
    case 2:
        xm.directLink = true;
        r = xm.linkReceive(buffer);
        break;
    default:
        xm.relaySession = true;
        r = xm.linkReceive(buffer);
        break;
    }
    if (r > static_cast<int>(capacity))
        std::abort();
    const int p = xm.progress;
    if (p < 0 || p > 100)
        std::abort();
    return 0;
}
