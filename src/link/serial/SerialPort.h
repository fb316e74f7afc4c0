// SerialPort: a thin synchronous wrapper around the panel's USB serial port
// (460800 baud, 8N1, no flow control: binary data holds 0x11/0x13), on
// QSerialPort so it works on Linux, Windows and macOS. Every failing
// operation raises SerialPortError with a kind number and the OS error code.
//
// Used from one thread at a time: the communication task's while it runs.
#pragma once

#include "core/text/Texts.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>

class QSerialPort;

namespace dm {

class SerialPortError : public std::runtime_error {
public:
    enum Kind {
        SetBaudRate = 1,
        NameWhileOpen = 6,
        NotOpen = 7,
        OpenFailed = 8,
        WriteFailed = 9,
        ReadFailed = 10,
        CloseFailed = 11,
        FlushFailed = 13,
        GetSettingsFailed = 14,
        SetSettingsFailed = 15,
        QueueSizeFailed = 16,
        TimeoutsFailed = 17,
        StatusFailed = 18,
    };

    SerialPortError(int kind, int osError, const QString& detail = {});
    int kind() const { return kind_; }
    int osError() const { return osError_; }

private:
    int kind_;
    int osError_;
};

// The device file of a port name: "ttyACM0" is /dev/ttyACM0, a path stays.
QString devicePath(const QString& portName);

// Why a port did not open, in words, from the OS error of a failed open:
// no such device, no permission (the dialout group), in use by another
// program, not a serial port, or the system's reason.
QString portOpenProblemText(int osError, const QString& portName, Lang lang);

class SerialPort {
public:
    static constexpr int DefaultBaudRate = 460800;

    SerialPort();
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // The device: "ttyACM0", "/dev/ttyACM0", "COM7", or a pseudo-terminal path.
    void setPortName(const QString& name);
    QString portName() const { return name_; }
    void setBaudRate(int rate);
    int baudRate() const { return baud_; }

    // Exclusive open; does nothing when already open. A failure carries the
    // cause as its OS error: ENOENT, EACCES, EBUSY (another program has the
    // port), ENOTTY (not a serial port), or what the system said.
    void open();
    void close();
    bool isOpen() const { return open_; }

    // Reads up to n bytes within the read time-outs; returns the count. When
    // fewer than n arrived, a zero byte follows the last one read (the buffer
    // must hold n + 1 bytes then).
    int readBytes(uint8_t* buffer, int n);
    // One byte; callers call it only when bytesWaiting() > 0.
    uint8_t readByte();
    void writeByte(uint8_t b);
    void writeBytes(std::span<const uint8_t> bytes);
    int bytesWaiting();
    void flush();
    void discard(int n);

    // Waits up to `ms` for input; true when bytes are waiting.
    bool waitForInput(int ms);

    // The communication task's two operations on the port. `portReady` is the
    // discovery's flag (null: always ready).
    void purgeInput(const std::atomic<bool>* linkAbort, const std::atomic<bool>* portReady);
    // The next byte, or -1 when none came within about `ms` or the port is not
    // ready. Sleeps on the port (no polling loop), waking often enough to see
    // `linkAbort`.
    int readByteTimeout(int ms, const std::atomic<bool>* linkAbort, const std::atomic<bool>* portReady);

private:
    void verifyOpen() const;
    [[noreturn]] void fail(int kind) const;

    std::unique_ptr<QSerialPort> port_;
    QString name_;
    int baud_ = DefaultBaudRate;
    bool open_ = false;
    int lockFd_ = -1;
};

} // namespace dm
