/*
 * Undo history for the working records. compare turns two states into byte patches, covering every
 * record plus the keyfob and NTP areas. apply writes a patch list's before or after bytes back.
 * record appends or merges steps and keeps the list at most maxSteps_ long. position_ splits
 * applied steps from undone ones, and savedPosition_ follows the saved state through trims, merges
 * and drops so that modified stays correct.
 */
#include "core/config/EditHistory.h"

#include <algorithm>
#include <limits>

namespace dm {

namespace {
constexpr std::size_t kUnreachable = std::numeric_limits<std::size_t>::max();

// Runs of differing bytes closer than this are joined into one patch.
constexpr std::size_t kJoinGap = 8;

// Both spans must be the same length, which holds because both sides come from WorkingRecords. For
// example, diffs at 3 and 10 (gap 7) become one 8-byte patch at offset 3, while diffs at 3 and 12
// (gap 9) become two patches.
template <typename Out>
void compareArea(uint8_t area, std::span<const uint8_t> a, std::span<const uint8_t> b, Out& out)
{
    std::size_t i = 0;
    const std::size_t n = a.size();
    while (i < n) {
        if (a[i] == b[i]) {
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        std::size_t lastDiff = i;
        // The scan stops once 9 bytes past the last difference have been seen, so equal bytes at
        // the tail are never included in the patch.
        while (end < n && end - lastDiff <= kJoinGap) {
            if (a[end] != b[end])
                lastDiff = end;
            ++end;
        }
        const std::size_t len = lastDiff + 1 - i;
        out.push_back({area, static_cast<uint32_t>(i), std::vector<uint8_t>(a.begin() + i, a.begin() + i + len),
                       std::vector<uint8_t>(b.begin() + i, b.begin() + i + len)});
        i = lastDiff + 1;
    }
}
} // namespace

std::vector<EditHistory::Patch> EditHistory::compare(const WorkingRecords& before, const WorkingRecords& after)
{
    std::vector<Patch> out;
    for (std::size_t s = 0; s < kRecordCount; ++s)
        compareArea(static_cast<uint8_t>(s), before[static_cast<Sec>(s)], after[static_cast<Sec>(s)], out);
    compareArea(KeyfobArea, before.keyfobs(), after.keyfobs(), out);
    compareArea(NtpArea, before.ntpHost(), after.ntpHost(), out);
    return out;
}

void EditHistory::apply(WorkingRecords& records, const std::vector<Patch>& patches, bool forward)
{
    for (const Patch& p : patches) {
        std::span<uint8_t> area = p.area == KeyfobArea ? std::span<uint8_t>(records.keyfobs())
                                  : p.area == NtpArea  ? std::span<uint8_t>(records.ntpHost())
                                                       : records[static_cast<Sec>(p.area)];
        const auto& bytes = forward ? p.after : p.before;
        // A patch's offset and length come from compare over records of the same sizes, so the
        // copy stays inside the area.
        std::copy(bytes.begin(), bytes.end(), area.begin() + p.offset);
    }
}

std::vector<Sec> EditHistory::sectionsOf(const std::vector<Patch>& patches)
{
    std::vector<Sec> out;
    for (const Patch& p : patches) {
        // The keyfob and NTP areas are parts of NAPIS, so a change to either reports NAPIS.
        const Sec s = p.area >= KeyfobArea ? Sec::NAPIS : static_cast<Sec>(p.area);
        if (std::find(out.begin(), out.end(), s) == out.end())
            out.push_back(s);
    }
    return out;
}

bool EditHistory::record(const WorkingRecords& before, const WorkingRecords& after, std::string label,
                         std::string mergeKey)
{
    std::vector<Patch> patches = compare(before, after);
    if (patches.empty())
        return false;
    // Steps that were undone cannot be redone after a new edit.
    if (position_ < steps_.size()) {
        steps_.erase(steps_.begin() + static_cast<std::ptrdiff_t>(position_), steps_.end());
        // If the saved state was one of the erased redo steps, it can no longer be reached.
        if (savedPosition_ > position_ && savedPosition_ != kUnreachable)
            savedPosition_ = kUnreachable;
    }
    // A step is never merged into while it is the saved point. Otherwise a later edit would make
    // modified() report false.
    const bool merge = mergeOpen_ && !mergeKey.empty() && position_ > 0 && position_ == steps_.size() &&
                       steps_.back().mergeKey == mergeKey && savedPosition_ != position_;
    if (merge) {
        // Before: the merged step's; after: the newest. Recompute against the
        // state before the step by undoing it on a copy.
        WorkingRecords start = before;
        // `before` must equal the state after the newest step. Undoing that step on the copy gives
        // the state the step began from.
        apply(start, steps_.back().patches, false);
        steps_.back().patches = compare(start, after);
        if (steps_.back().patches.empty()) {
            // The edits cancelled out: the step is gone.
            steps_.pop_back();
            --position_;
            mergeOpen_ = false;
        }
        return true;
    }
    steps_.push_back({std::move(label), std::move(mergeKey), std::move(patches)});
    ++position_;
    mergeOpen_ = true;
    // When the oldest step is dropped, the saved index shifts down by one. If the saved state was
    // the starting state (0), it is lost.
    if (steps_.size() > maxSteps_) {
        steps_.erase(steps_.begin());
        --position_;
        if (savedPosition_ != kUnreachable)
            savedPosition_ = savedPosition_ == 0 ? kUnreachable : savedPosition_ - 1;
    }
    return true;
}

std::string EditHistory::undoLabel() const { return canUndo() ? steps_[position_ - 1].label : std::string(); }

std::string EditHistory::redoLabel() const { return canRedo() ? steps_[position_].label : std::string(); }

std::vector<Sec> EditHistory::undo(WorkingRecords& records)
{
    if (!canUndo())
        return {};
    mergeOpen_ = false;
    --position_;
    // position_ is decremented first, so it indexes the step being undone. redo applies first and
    // increments after.
    apply(records, steps_[position_].patches, false);
    return sectionsOf(steps_[position_].patches);
}

std::vector<Sec> EditHistory::redo(WorkingRecords& records)
{
    if (!canRedo())
        return {};
    mergeOpen_ = false;
    apply(records, steps_[position_].patches, true);
    ++position_;
    return sectionsOf(steps_[position_ - 1].patches);
}

void EditHistory::markSaved()
{
    savedPosition_ = position_;
    mergeOpen_ = false;
}

void EditHistory::clear()
{
    steps_.clear();
    position_ = 0;
    // The empty history counts as the saved state, so modified() is false.
    savedPosition_ = 0;
    mergeOpen_ = false;
}

} // namespace dm
