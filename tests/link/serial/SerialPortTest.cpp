// SerialPort on a pseudo-terminal pair standing in for the panel's USB port.
#include "../Pty.h"
#include "link/serial/SerialPort.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace dm;
using dm::test::Pty;

namespace {

int kindOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const SerialPortError& e) {
        return e.kind();
    }
    return 0;
}

void masterWrite(const Pty& p, std::vector<uint8_t> bytes)
{
    ASSERT_EQ(::write(p.master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

std::vector<uint8_t> masterRead(const Pty& p, std::size_t n, int timeoutMs = 2000)
{
    dm::test::FdChannel ch(p.master);
    std::vector<uint8_t> v;
    while (v.size() < n) {
        const int c = ch.readByte(timeoutMs);
        if (c < 0)
            break;
        v.push_back(static_cast<uint8_t>(c));
    }
    return v;
}

} // namespace

TEST(SerialPort, StateRules)
{
    Pty pty;
    ASSERT_TRUE(pty.ok());
    SerialPort port;

    // Closed: every I/O call raises kind 7; the baud rate is only stored.
    uint8_t buf[4];
    EXPECT_EQ(kindOf([&] { port.readByte(); }), SerialPortError::NotOpen);
    EXPECT_EQ(kindOf([&] { port.writeByte(1); }), SerialPortError::NotOpen);
    EXPECT_EQ(kindOf([&] { port.bytesWaiting(); }), SerialPortError::NotOpen);
    EXPECT_EQ(kindOf([&] { port.flush(); }), SerialPortError::NotOpen);
    EXPECT_EQ(kindOf([&] { port.discard(1); }), SerialPortError::NotOpen);
    EXPECT_EQ(kindOf([&] { port.readBytes(buf, 2); }), SerialPortError::NotOpen);
    EXPECT_EQ(kindOf([&] { port.setBaudRate(115200); }), 0);
    EXPECT_EQ(port.baudRate(), 115200);
    port.setBaudRate(SerialPort::DefaultBaudRate);

    port.setPortName(QString::fromStdString("/dev/nonexistent-panel"));
    EXPECT_EQ(kindOf([&] { port.open(); }), SerialPortError::OpenFailed);
    EXPECT_FALSE(port.isOpen());

    port.setPortName(QString::fromStdString(pty.slavePath));
    ASSERT_EQ(kindOf([&] { port.open(); }), 0);
    pty.closeSlave();
    EXPECT_TRUE(port.isOpen());
    EXPECT_EQ(kindOf([&] { port.open(); }), 0); // already open: nothing happens
    EXPECT_EQ(kindOf([&] { port.setPortName(QStringLiteral("/dev/other")); }), SerialPortError::NameWhileOpen);
    EXPECT_EQ(port.portName().toStdString(), pty.slavePath);

    // Exclusive: a second opener is refused while we hold the port.
    SerialPort second;
    second.setPortName(QString::fromStdString(pty.slavePath));
    EXPECT_EQ(kindOf([&] { second.open(); }), SerialPortError::OpenFailed);

    port.close();
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(kindOf([&] { port.close(); }), 0);
    EXPECT_EQ(kindOf([&] { second.open(); }), 0); // free again
}

TEST(SerialPort, ReadsWritesAndPurges)
{
    Pty pty;
    SerialPort port;
    port.setPortName(QString::fromStdString(pty.slavePath));
    port.open();
    pty.closeSlave();

    // Every byte value passes unchanged both ways: no flow control (0x11,
    // 0x13), no line-ending translation (0x0D, 0x0A), no signals (0x03).
    std::vector<uint8_t> all(256);
    for (int i = 0; i < 256; ++i)
        all[static_cast<std::size_t>(i)] = static_cast<uint8_t>(i);
    port.writeBytes(all);
    EXPECT_EQ(masterRead(pty, 256), all);
    masterWrite(pty, all);
    std::vector<uint8_t> in(257);
    EXPECT_EQ(port.readBytes(in.data(), 256), 256);
    in.resize(256);
    EXPECT_EQ(in, all);

    // A short read leaves a zero after the last byte.
    masterWrite(pty, {9, 8, 7});
    uint8_t buf[9];
    std::fill(std::begin(buf), std::end(buf), 0xEE);
    EXPECT_EQ(port.readBytes(buf, 8), 3);
    EXPECT_EQ(buf[2], 7);
    EXPECT_EQ(buf[3], 0);
    EXPECT_EQ(buf[4], 0xEE);

    // Purge does nothing while the link is being aborted.
    std::atomic<bool> abort{true};
    masterWrite(pty, {1, 2, 3});
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    port.purgeInput(&abort, nullptr);
    EXPECT_EQ(port.bytesWaiting(), 3);
    abort = false;
    port.purgeInput(&abort, nullptr);
    EXPECT_EQ(port.bytesWaiting(), 0);
}

TEST(SerialPort, ReadByteTimeout)
{
    Pty pty;
    SerialPort port;
    port.setPortName(QString::fromStdString(pty.slavePath));
    port.open();
    pty.closeSlave();
    std::atomic<bool> ready{false}, abort{false};
    QElapsedTimer t;

    t.start();
    masterWrite(pty, {0x42});
    EXPECT_EQ(port.readByteTimeout(1000, &abort, &ready), -1); // port not ready: at once
    EXPECT_LT(t.elapsed(), 500);

    ready = true;
    EXPECT_EQ(port.readByteTimeout(1000, &abort, &ready), 0x42);

    t.start();
    EXPECT_EQ(port.readByteTimeout(150, &abort, &ready), -1); // nothing: about n ms
    EXPECT_GE(t.elapsed(), 140);

    // An abort from another thread ends the wait well before its time-out.
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        abort = true;
    });
    t.start();
    EXPECT_EQ(port.readByteTimeout(5000, &abort, &ready), -1);
    EXPECT_LT(t.elapsed(), 2000);
    stopper.join();
}
