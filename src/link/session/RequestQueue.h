// The ten-entry queue between the window (or the command line) and the
// communication task. Each entry owns a copy of its payload, taken when it
// was posted, so a queued command never sees later edits or another
// command's bytes.
#pragma once

#include "core/protocol/Requests.h"

#include <deque>
#include <functional>
#include <mutex>
#include <optional>

namespace dm {

class RequestQueue {
public:
    static constexpr std::size_t Capacity = 10;

    // Called after every accepted post (the task wakes up on it). Set
    // before anything is posted.
    void setOnPost(std::function<void()> f) { onPost_ = std::move(f); }

    // False (and the request dropped) when ten are already pending.
    bool post(Request r)
    {
        {
            std::lock_guard lock(mutex_);
            if (entries_.size() >= Capacity)
                return false;
            entries_.push_back(std::move(r));
        }
        if (onPost_)
            onPost_();
        return true;
    }
    bool post(int code, int value = 0) { return post(makeRequest(code, value)); }

    std::optional<Request> take()
    {
        std::lock_guard lock(mutex_);
        if (entries_.empty())
            return std::nullopt;
        Request r = std::move(entries_.front());
        entries_.pop_front();
        return r;
    }

    void clear()
    {
        std::lock_guard lock(mutex_);
        entries_.clear();
    }

    std::size_t pending() const
    {
        std::lock_guard lock(mutex_);
        return entries_.size();
    }

private:
    mutable std::mutex mutex_;
    std::deque<Request> entries_;
    std::function<void()> onPost_;
};

} // namespace dm
