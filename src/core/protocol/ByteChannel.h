// A byte pipe to the panel: the serial port, a TCP connection, or an
// in-memory pair in tests. The transfer layer talks to the panel only
// through this.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>

namespace dm {

class ByteChannel {
public:
    // readByte result when the channel itself broke (distinct from a time-out).
    static constexpr int Broken = -2;

    virtual ~ByteChannel() = default;

    // The next byte (0..255), -1 when none arrived in time, Broken when the
    // channel failed. Network channels may apply their own read time-out.
    virtual int readByte(int timeoutMs) = 0;
    // Writes all bytes; false when the channel failed.
    virtual bool writeBytes(std::span<const uint8_t> bytes) = 0;
    // Drops whatever has arrived and not been read.
    virtual void purgeInput() = 0;
    // Pushes buffered output out to the device or socket.
    virtual void flushOutput() = 0;
    // How much faster than real time the channel's waits run (tests and
    // benchmarks shrink them); 1 for real lines. Code that measures time
    // between bytes itself divides by this.
    virtual double timeScale() const { return 1.0; }
    // The link session's abort flag (null: none). Once it is set, a read
    // gives up as soon as it sees it: channels that wait in slices look at
    // it between slices, others when wake() is called after setting it.
    virtual void setAbortFlag(const std::atomic<bool>* abort) { (void)abort; }
    // Called from another thread after the abort flag was set.
    virtual void wake() {}
};

} // namespace dm
