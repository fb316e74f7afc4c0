/*
 * Adapts SerialPort to ByteChannel by turning each SerialPortError into the channel's failure
 * value, Broken or false, and recording its kind in lastErrorKind_.
 */
#include "link/serial/SerialChannel.h"

namespace dm {

SerialChannel::SerialChannel(SerialPort& port, const std::atomic<bool>* linkAbort, const std::atomic<bool>* portReady)
    : port_(port)
    , abort_(linkAbort)
    , ready_(portReady)
{
}

int SerialChannel::readByte(int timeoutMs)
{
    try {
        return port_.readByteTimeout(timeoutMs, abort_, ready_);
    } catch (const SerialPortError& e) {
        lastErrorKind_ = e.kind();
        return Broken;
    }
}

bool SerialChannel::writeBytes(std::span<const uint8_t> bytes)
{
    try {
        port_.writeBytes(bytes);
        return true;
    } catch (const SerialPortError& e) {
        lastErrorKind_ = e.kind();
        return false;
    }
}

void SerialChannel::purgeInput()
{
    // Purge and flush failures are swallowed apart from the recorded kind. A later success leaves
    // the recorded kind unchanged.
    try {
        port_.purgeInput(abort_, ready_);
    } catch (const SerialPortError& e) {
        lastErrorKind_ = e.kind();
    }
}

void SerialChannel::flushOutput()
{
    try {
        port_.flush();
    } catch (const SerialPortError& e) {
        lastErrorKind_ = e.kind();
    }
}

} // namespace dm
