// The link's byte channel on the USB serial port.
#pragma once

#include "link/serial/SerialPort.h"
#include "core/protocol/ByteChannel.h"

#include <atomic>

namespace dm {

class SerialChannel : public ByteChannel {
public:
    // `linkAbort` and `portReady` belong to the link session and to discovery;
    // either may be null (never aborted / always ready).
    SerialChannel(SerialPort& port, const std::atomic<bool>* linkAbort, const std::atomic<bool>* portReady = nullptr);

    // The link session's abort flag, once the session exists.
    void setAbortFlag(const std::atomic<bool>* linkAbort) override { abort_ = linkAbort; }

    int readByte(int timeoutMs) override;
    bool writeBytes(std::span<const uint8_t> bytes) override;
    void purgeInput() override;
    void flushOutput() override;

    // The last port failure (kind 0 when none), for the caller's report.
    int lastErrorKind() const { return lastErrorKind_; }

private:
    SerialPort& port_;
    const std::atomic<bool>* abort_;
    const std::atomic<bool>* ready_;
    int lastErrorKind_ = 0;
};

} // namespace dm
