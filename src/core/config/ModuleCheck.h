// The check a configuration passes before it is written to a panel: no two
// installed expansion modules may number their inputs (or outputs) from the
// same index, or the panel would give those numbers to both.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace dm {

enum class RangeKind { Inputs, Outputs };

struct ModuleNumberingProblem {
    RangeKind kind;
    int firstSlot;            // the two slots of the DEV table that clash
    int secondSlot;
    std::string_view textKey; // message for the user: IDS_9096 (inputs), IDS_9097 (outputs)
    bool operator==(const ModuleNumberingProblem&) const = default;
};

// The problems of a DEV module table: at most one for the inputs, then at
// most one for the outputs, each naming the first clashing pair. Only present
// modules (byte 9 = 1) that number something (count non-zero) take part. A
// table shorter than 14 entries is read as far as it holds whole entries.
// Empty: the table may be written.
std::vector<ModuleNumberingProblem> checkModuleNumbering(std::span<const uint8_t> dev);

} // namespace dm
