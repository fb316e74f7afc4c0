#include "PanelLine.h"

#include "core/protocol/Xmodem.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace dm {

namespace {
// Longest single wait, so that a stop is seen promptly even inside a 400 ms
// read of the transfer layer.
constexpr int kSliceMs = 40;
// Below this much debt a write goes out at once; the debt carries over to
// the next write, so small writes stay cheap and the average rate holds.
constexpr auto kPaceSlack = std::chrono::milliseconds(1);
constexpr int kUsbFrameMs = 1;
} // namespace

PanelLine::PanelLine(ByteChannel& inner, const std::atomic<bool>& stop, int baudRate,
                     const std::optional<FaultPlan>& faults, bool literalPurge)
    : inner_(inner)
    , stop_(stop)
    , baud_(std::max(0, baudRate))
    , literalPurge_(literalPurge)
{
    if (faults) {
        faulty_ = std::make_unique<FaultyChannel>(inner_, *faults);
        // A held-back byte waits as long as the line's other waits do.
        faulty_->setSleep([this](int ms) { pause(ms); });
    }
}

ByteChannel& PanelLine::out()
{
    return faulty_ ? static_cast<ByteChannel&>(*faulty_) : inner_;
}

int PanelLine::readByte(int timeoutMs)
{
    if (stop_)
        return Broken;
    if (pushed_ >= 0) {
        const int b = pushed_;
        pushed_ = -1;
        return b;
    }
    // In real time; the inner channel takes its waits in scaled milliseconds.
    const double scale = std::max(1e-6, inner_.timeScale());
    const auto deadline = std::chrono::steady_clock::now()
                        + std::chrono::microseconds(static_cast<long long>(std::max(0, timeoutMs) * 1000.0 * scale));
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
        const double sliceMs = std::clamp<double>(static_cast<double>(left.count()) / 1000.0, 0, kSliceMs);
        const int r = inner_.readByte(static_cast<int>(std::ceil(sliceMs / scale)));
        if (r == Broken) {
            broken_ = true;
            return Broken;
        }
        if (r >= 0)
            return r;
        if (stop_)
            return Broken;
        if (std::chrono::steady_clock::now() >= deadline)
            return -1;
    }
}

bool PanelLine::writeBytes(std::span<const uint8_t> bytes)
{
    if (stop_ || broken_)
        return false;
    if (swallowRequest_ && bytes.size() == 1 && bytes[0] == xm::CRC_REQUEST) {
        swallowRequest_ = false;
        return true;
    }
    swallowRequest_ = false;
    if (baud_ > 0 && !bytes.empty()) {
        // 10 bits a byte on the wire (start, 8 data, stop). The bytes are let
        // go when the last of them would have left, never earlier.
        const auto now = std::chrono::steady_clock::now();
        const auto start = std::max(now, wireFree_);
        wireFree_ = start + std::chrono::nanoseconds(static_cast<long long>(bytes.size()) * 10'000'000'000LL / baud_);
        if (wireFree_ - now > kPaceSlack) {
            while (std::chrono::steady_clock::now() < wireFree_) {
                if (stop_)
                    return false;
                const auto left = wireFree_ - std::chrono::steady_clock::now();
                std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(kSliceMs)));
            }
        }
    }
    lastWriteWasEot_ = bytes.size() == 1 && bytes[0] == xm::EOT;
    if (!out().writeBytes(bytes)) {
        broken_ = true;
        return false;
    }
    return true;
}

void PanelLine::purgeInput()
{
    pushed_ = -1;
    // A panel on USB gets the host's bytes a frame (1 ms) at a time: what the
    // tool sent right behind the answer just read arrived with it, and goes
    // with the purge.
    if (literalPurge_)
        pause(kUsbFrameMs);
    bool request = false;
    if (lastWriteWasEot_ && !literalPurge_) {
        for (int b; (b = inner_.readByte(0)) >= 0;)
            request = request || b == xm::CRC_REQUEST;
    }
    inner_.purgeInput();
    lastWriteWasEot_ = false;
    if (request)
        pushed_ = xm::CRC_REQUEST;
}

void PanelLine::flushOutput()
{
    out().flushOutput();
}

void PanelLine::pushBack(uint8_t b, bool swallowRequest)
{
    pushed_ = b;
    swallowRequest_ = swallowRequest;
}

bool PanelLine::pause(int ms)
{
    const auto deadline = std::chrono::steady_clock::now()
                        + std::chrono::microseconds(static_cast<long long>(ms * 1000.0 * inner_.timeScale()));
    while (!stop_) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return true;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(deadline - now, std::chrono::milliseconds(kSliceMs)));
    }
    return false;
}

} // namespace dm
