/*
 * Connects two channels through a pair of shared pipes, each a locked byte queue with a condition
 * variable and a closed flag. Writers append and notify; readers wait with a scaled time-out;
 * closing either end marks both pipes, so the peer sees the break.
 */
#include "core/protocol/MemoryChannel.h"

#include <chrono>

namespace dm {

MemoryChannel::MemoryChannel(std::shared_ptr<Pipe> in, std::shared_ptr<Pipe> out)
    : in_(std::move(in))
    , out_(std::move(out))
{
}

MemoryChannel::~MemoryChannel()
{
    close();
}

int MemoryChannel::readByte(int timeoutMs)
{
    // The wait is scaled: 500 ms with a timeScale_ of 0.01 waits 5 ms.
    const auto wait = std::chrono::microseconds(static_cast<long long>(timeoutMs * 1000.0 * timeScale_));
    const auto aborted = [this] {
        const std::atomic<bool>* a = abort_;
        return a && *a;
    };
    std::unique_lock lock(in_->mutex);
    if (!in_->ready.wait_for(lock, wait, [&] { return !in_->bytes.empty() || in_->closed || aborted(); }))
        return -1;
    // Bytes written before a close are still delivered; Broken comes only once the queue is empty,
    // and an abort with nothing queued reads as a time-out.
    if (in_->bytes.empty())
        return in_->closed ? Broken : -1;
    const uint8_t b = in_->bytes.front();
    in_->bytes.pop_front();
    return b;
}

bool MemoryChannel::writeBytes(std::span<const uint8_t> bytes)
{
    {
        std::lock_guard lock(out_->mutex);
        if (out_->closed)
            return false;
        out_->bytes.insert(out_->bytes.end(), bytes.begin(), bytes.end());
    }
    written_ += bytes.size();
    out_->ready.notify_all();
    return true;
}

void MemoryChannel::purgeInput()
{
    std::lock_guard lock(in_->mutex);
    in_->bytes.clear();
}

void MemoryChannel::wake()
{
    // Through the lock: a reader that has just found the flag clear is
    // already waiting when the notification comes.
    { std::lock_guard lock(in_->mutex); }
    in_->ready.notify_all();
}

void MemoryChannel::close()
{
    for (const auto& p : {in_, out_}) {
        {
            std::lock_guard lock(p->mutex);
            p->closed = true;
        }
        p->ready.notify_all();
    }
}

std::pair<std::unique_ptr<MemoryChannel>, std::unique_ptr<MemoryChannel>> makeMemoryChannelPair()
{
    auto aToB = std::make_shared<MemoryChannel::Pipe>();
    auto bToA = std::make_shared<MemoryChannel::Pipe>();
    // Each channel reads the pipe the other writes.
    return {std::make_unique<MemoryChannel>(bToA, aToB), std::make_unique<MemoryChannel>(aToB, bToA)};
}

} // namespace dm
