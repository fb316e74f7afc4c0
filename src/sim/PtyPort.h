// A pseudo-terminal that stands in for the panel's USB port: the tool opens
// the slave by its path, as it would open /dev/ttyACM0; the virtual panel
// talks on the master side.
#pragma once

#include "core/protocol/ByteChannel.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace dm {

class PtyPort {
public:
    PtyPort();
    ~PtyPort();
    PtyPort(const PtyPort&) = delete;
    PtyPort& operator=(const PtyPort&) = delete;

    bool ok() const { return master_ >= 0; }
    // Why opening failed (empty when ok()).
    const std::string& error() const { return error_; }
    const std::string& slavePath() const { return slavePath_; }
    int master() const { return master_; }

    // While we hold a descriptor of the slave ourselves, the master never sees
    // a hang-up: the tool may close and reopen the port (as it does after a
    // panel restart) and finds the panel still there. Giving it up lets the
    // master see the tool go away.
    int heldSlave() const { return slave_; }
    void releaseSlave();

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
    std::string error_;
};

// The master side as a byte channel, with reads buffered like a serial
// driver's input queue. While we hold the slave ourselves, a client that
// closes the port breaks the channel all the same (as a panel sees the host
// let go of its USB port): a read then reports Broken once, and
// clientClosed() tells why.
class PtyChannel : public ByteChannel {
public:
    // `releaseOnInput`: give up our slave descriptor once the peer has spoken,
    // so that its leaving breaks the channel.
    PtyChannel(PtyPort& port, bool releaseOnInput);
    ~PtyChannel() override;
    PtyChannel(const PtyChannel&) = delete;
    PtyChannel& operator=(const PtyChannel&) = delete;

    // A Broken read came from a client closing the port; cleared by a purge.
    bool clientClosed() const { return clientClosed_; }

    int readByte(int timeoutMs) override;
    bool writeBytes(std::span<const uint8_t> bytes) override;
    void purgeInput() override;
    void flushOutput() override {}

private:
    // Bytes we wrote that nobody read pile up in the port while the tool has
    // it closed; past a few blocks' worth they are stale, and a full queue
    // would stall our writes.
    void dropUnread();

    // True when a client has closed the slave since we last looked.
    bool closedSinceLastLook();

    PtyPort& port_;
    bool releaseOnInput_;
    int watch_ = -1; // inotify descriptor watching the slave's closes
    bool clientClosed_ = false;
    uint8_t buf_[4096];
    std::size_t pos_ = 0, len_ = 0;
};

} // namespace dm
