// Undo and redo of edits to the working records. An edit is recorded as the
// bytes it changed (before and after), so a step costs what it touched, and
// undoing it puts back exactly those bytes, whatever page made it.
#pragma once

#include "core/config/Configuration.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dm {

class EditHistory {
public:
    explicit EditHistory(std::size_t maxSteps = 500) : maxSteps_(maxSteps) {}

    // Records the change from `before` to `after` as one step (dropping any
    // steps that were undone). A step with the same non-empty `mergeKey` as
    // the newest one, recorded right after it, joins it: typing a name is one
    // step, not one per key. Returns false when nothing changed.
    bool record(const WorkingRecords& before, const WorkingRecords& after, std::string label,
                std::string mergeKey = {});

    bool canUndo() const { return position_ > 0; }
    bool canRedo() const { return position_ < steps_.size(); }
    std::string undoLabel() const;
    std::string redoLabel() const;

    // Put back the bytes of the newest step / apply the next undone one. The
    // sections touched are returned (empty when there was nothing to do).
    std::vector<Sec> undo(WorkingRecords& records);
    std::vector<Sec> redo(WorkingRecords& records);

    // Changed since the last markSaved (or clear).
    bool modified() const { return position_ != savedPosition_; }
    // The records now match what was saved (file, panel).
    void markSaved();
    // Forget all steps (a new, opened or read configuration); not modified.
    void clear();
    // Stop merging into the newest step (focus left the field).
    void closeMerge() { mergeOpen_ = false; }

    std::size_t size() const { return steps_.size(); }

private:
    struct Patch {
        uint8_t area;   // a Sec, or KeyfobArea / NtpArea
        uint32_t offset;
        std::vector<uint8_t> before, after;
    };
    struct Step {
        std::string label;
        std::string mergeKey;
        std::vector<Patch> patches;
    };
    // Past every record's number (the screen image's too).
    static constexpr uint8_t KeyfobArea = static_cast<uint8_t>(kRecordCount);
    static constexpr uint8_t NtpArea = KeyfobArea + 1;
    static_assert(kRecordCount + 1 < 256);

    static std::vector<Patch> compare(const WorkingRecords& before, const WorkingRecords& after);
    static void apply(WorkingRecords& records, const std::vector<Patch>& patches, bool forward);
    static std::vector<Sec> sectionsOf(const std::vector<Patch>& patches);

    std::vector<Step> steps_;
    std::size_t position_ = 0;      // steps below this are applied
    std::size_t savedPosition_ = 0; // SIZE_MAX: the saved state is no longer reachable
    bool mergeOpen_ = false;
    std::size_t maxSteps_;
};

} // namespace dm
