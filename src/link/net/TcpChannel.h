// The link's byte channel on a TCP connection (direct to the panel, or
// through the relay server). Lives on, and is used from, one thread.
#pragma once

#include "core/protocol/ByteChannel.h"

#include <atomic>

class QTcpSocket;

namespace dm {

class TcpChannel : public ByteChannel {
public:
    // The socket stays owned by the caller and must be connected.
    TcpChannel(QTcpSocket& socket, const std::atomic<bool>* linkAbort = nullptr);

    // The connection's read time-out. When set (> 0) it replaces the time-out
    // a transfer asks for, as the network side of the link expects.
    void setReadTimeout(int ms) { readTimeoutMs_ = ms; }
    int readTimeout() const { return readTimeoutMs_; }

    // The link session's abort flag, once the session exists.
    void setAbortFlag(const std::atomic<bool>* linkAbort) override { abort_ = linkAbort; }

    int readByte(int timeoutMs) override;
    bool writeBytes(std::span<const uint8_t> bytes) override;
    void purgeInput() override;
    void flushOutput() override;

private:
    QTcpSocket& socket_;
    const std::atomic<bool>* abort_;
    int readTimeoutMs_ = 0;
};

} // namespace dm
