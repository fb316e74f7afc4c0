// The virtual panel's end of the line, between its transfer layer and the
// real byte channel (pty, socket or in-memory pair). It adds what a panel
// needs and a plain channel lacks:
//   - reads that give up at once when the panel is stopped;
//   - one byte of push-back, so the idle loop can look at a block header and
//     still hand the whole block to the XMODEM receiver;
//   - pacing of outgoing bytes at a serial wire's rate;
//   - the fault plan (dropped/corrupted bytes, a cut after K bytes);
//   - waits shrunk by the inner channel's time scale, as the tool's are.
#pragma once

#include "core/protocol/ByteChannel.h"
#include "core/protocol/FaultyChannel.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

namespace dm {

class PanelLine : public ByteChannel {
public:
    // `stop` is polled between short waits; `baudRate` 0 sends unpaced.
    // `literalPurge`: a purge drops everything that has come, also with the
    // last USB frame, as the firmware's does; otherwise see purgeInput().
    PanelLine(ByteChannel& inner, const std::atomic<bool>& stop, int baudRate, const std::optional<FaultPlan>& faults,
              bool literalPurge = false);

    int readByte(int timeoutMs) override;
    bool writeBytes(std::span<const uint8_t> bytes) override;
    // Drops what has arrived. Right after we sent an EOT, a 'C' among it
    // is kept (unless purges are literal): the tool, done receiving, already
    // asks for our next transfer, and losing that would cost a 400 ms wait
    // for its next 'C'.
    void purgeInput() override;
    void flushOutput() override;
    double timeScale() const override { return inner_.timeScale(); }

    // Gives `b` back: the next read returns it. With `swallowRequest` the next
    // single 'C' written is dropped: the receiver we hand the block to asks
    // for it with 'C' first, but the sender has already started.
    void pushBack(uint8_t b, bool swallowRequest);

    // The channel reported itself broken (peer gone) or a write failed.
    bool broken() const { return broken_; }

    // Sleeps about `ms` (scaled like the waits), waking early when stopped.
    // False when stopped.
    bool pause(int ms);

private:
    ByteChannel& out();

    ByteChannel& inner_;
    std::unique_ptr<FaultyChannel> faulty_;
    const std::atomic<bool>& stop_;
    int baud_;
    std::chrono::steady_clock::time_point wireFree_{};
    int pushed_ = -1;
    bool swallowRequest_ = false;
    bool lastWriteWasEot_ = false;
    bool literalPurge_ = false;
    bool broken_ = false;
};

} // namespace dm
