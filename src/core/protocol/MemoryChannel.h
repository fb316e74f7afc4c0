// Two connected in-memory byte channels, like the two ends of a cable. Used
// by tests and by the built-in virtual panel to run both sides of the link
// in one process, on two threads.
#pragma once

#include "core/protocol/ByteChannel.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>

namespace dm {

class MemoryChannel : public ByteChannel {
public:
    struct Pipe {
        std::mutex mutex;
        std::condition_variable ready;
        std::deque<uint8_t> bytes;
        bool closed = false;
    };

    MemoryChannel(std::shared_ptr<Pipe> in, std::shared_ptr<Pipe> out);
    ~MemoryChannel() override;

    int readByte(int timeoutMs) override;
    bool writeBytes(std::span<const uint8_t> bytes) override;
    void purgeInput() override;
    void flushOutput() override {}
    void setAbortFlag(const std::atomic<bool>* abort) override { abort_ = abort; }
    void wake() override;

    // Cuts the cable: the peer's reads see Broken once its input is drained,
    // writes on either end fail.
    void close();
    // Waits are multiplied by this (tests shrink 400 ms waits to a few ms).
    void setTimeScale(double scale) { timeScale_ = scale; }
    double timeScale() const override { return timeScale_; }
    std::size_t bytesWritten() const { return written_; }

private:
    std::shared_ptr<Pipe> in_;
    std::shared_ptr<Pipe> out_;
    double timeScale_ = 1.0;
    std::size_t written_ = 0;
    std::atomic<const std::atomic<bool>*> abort_{nullptr};
};

std::pair<std::unique_ptr<MemoryChannel>, std::unique_ptr<MemoryChannel>> makeMemoryChannelPair();

} // namespace dm
