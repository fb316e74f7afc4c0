/*
 * Reads names and output locations straight from raw configuration bytes. recordName slices one
 * record's name field out of a section. moduleRange turns a DEV entry into the part of its range
 * that lies within the panel's limits, and outputLocation walks the module slots with it to place
 * an output.
 */
#include "app/pages/ConfigLabels.h"

#include "app/shell/WindowTexts.h"

#include "core/status/Troubles.h"
#include "core/text/TextCodec.h"

#include <algorithm>

namespace dm::app {

std::string recordName(std::span<const uint8_t> section, std::size_t recordSize, int index, std::size_t nameSize)
{
    // A name field wider than its record would run into the next record, so it is refused.
    if (index < 0 || nameSize > recordSize)
        return {};
    const std::size_t start = static_cast<std::size_t>(index) * recordSize;
    // Example: index 3 of 20-byte records with a 16-byte name needs bytes 60 to 75, so a section
    // shorter than 76 bytes gives an empty name.
    if (start + nameSize > section.size())
        return {};
    return readUtf8Field(section.subspan(start, nameSize));
}

std::optional<ModuleRange> moduleRange(std::span<const uint8_t> dev, int slot, RangeKind kind)
{
    if (slot < 0 || slot >= kModuleSlotCount)
        return std::nullopt;
    const std::size_t at = static_cast<std::size_t>(slot) * kModuleRecordSize;
    if (at + kModuleRecordSize > dev.size())
        return std::nullopt;
    const auto rec = dev.subspan(at, kModuleRecordSize);
    using namespace layout::dev;
    if (rec[Present] == 0)
        return std::nullopt;
    const bool inputs = kind == RangeKind::Inputs;
    const int count = inputs ? rec[InputCount] : rec[OutputCount];
    const int first = inputs ? rec[FirstInput] : rec[FirstOutput];
    const int limit = inputs ? kLiveInputs : kLiveOutputs;
    // Clipping to the panel: first 30 with count 4 and 32 inputs gives end 32 and the range {30,
    // 2}. A first of 35 gives end 32, below first, so the result is nothing.
    const int end = std::min(first + count, limit);
    if (count == 0 || first >= end)
        return std::nullopt;
    return ModuleRange{first, end - first};
}

std::string outputLocation(std::span<const uint8_t> dev, int index, Lang lang)
{
    if (index < 0 || index >= kLiveOutputs)
        return {};
    if (index < kBoardOutputs)
        return trFallback("IDS_477", lang, windowTexts());
    // Slots are tried in order, so where two module ranges overlap the lower slot wins.
    for (int slot = 0; slot < kModuleSlotCount; ++slot) {
        const auto range = moduleRange(dev, slot, RangeKind::Outputs);
        if (range && range->contains(index))
            return moduleTypeNames(slot, lang) + " O" + std::to_string(index - range->first + 1);
    }
    return {};
}

} // namespace dm::app
