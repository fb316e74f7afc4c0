// A byte pipe to the panel: the serial port, a TCP connection, or an
// in-memory pair in tests. The transfer layer talks to the panel only
// through this.
#pragma once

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
};

} // namespace dm
