/*
 * Checks the DEV table for inputs and then outputs, reporting for each the first pair of entries
 * that both count something and start at the same index, with both slots and the message key.
 */
#include "core/config/ModuleCheck.h"

#include "core/config/Layout.h"

#include <algorithm>
#include <optional>

namespace dm {
namespace {

std::optional<ModuleNumberingProblem> firstClash(std::span<const uint8_t> dev, RangeKind kind)
{
    using namespace layout::dev;
    const bool inputs = kind == RangeKind::Inputs;
    const std::size_t count = inputs ? InputCount : OutputCount;
    const std::size_t first = inputs ? FirstInput : FirstOutput;
    // Only whole entries are read: a 100-byte table gives 5 slots.
    const std::size_t slots = std::min(Slots, dev.size() / EntrySize);
    const auto numbers = [&](std::size_t slot) {
        const auto e = dev.subspan(slot * EntrySize, EntrySize);
        // An entry takes part with a Present byte of exactly 1 and a non-zero count; a first index
        // of 0 still compares.
        return e[Present] == 1 && e[count] != 0;
    };
    for (std::size_t a = 0; a < slots; ++a) {
        if (!numbers(a))
            continue;
        for (std::size_t b = a + 1; b < slots; ++b) {
            if (numbers(b) && dev[a * EntrySize + first] == dev[b * EntrySize + first])
                return ModuleNumberingProblem{kind, static_cast<int>(a), static_cast<int>(b),
                                              inputs ? "IDS_9096" : "IDS_9097"};
        }
    }
    return std::nullopt;
}

} // namespace

std::vector<ModuleNumberingProblem> checkModuleNumbering(std::span<const uint8_t> dev)
{
    std::vector<ModuleNumberingProblem> problems;
    for (RangeKind kind : {RangeKind::Inputs, RangeKind::Outputs}) {
        if (auto p = firstClash(dev, kind))
            problems.push_back(*p);
    }
    return problems;
}

} // namespace dm
