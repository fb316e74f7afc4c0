// What the live views take from the configuration: the names of inputs,
// outputs and zones, and where each output lives (the board or a module of
// the DEV table). Pure functions of the record bytes, so they can be checked
// without widgets. Module ranges come from files and from the panel; every
// walk over them is bounded by the panel's 32 inputs and 24 outputs.
#pragma once

#include "core/text/Texts.h"
#include "core/status/StatusRecord.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace dm::app {

inline constexpr int kLiveInputs = 32;
inline constexpr int kLiveOutputs = 24;
inline constexpr int kLiveZones = 2;
// Outputs 1..8 are on the board.
inline constexpr int kBoardOutputs = 8;

// Record layouts of INPUT, OUT, STREFY and DEV.
inline constexpr std::size_t kInputRecordSize = 122;
inline constexpr std::size_t kOutputRecordSize = 200;
inline constexpr std::size_t kZoneRecordSize = 34;
inline constexpr std::size_t kInputNameSize = 21;
inline constexpr std::size_t kOutputNameSize = 21;
inline constexpr std::size_t kZoneNameSize = 22;
inline constexpr std::size_t kModuleRecordSize = kModuleEntrySize;
inline constexpr int kModuleSlotCount = static_cast<int>(kModuleSlots);

// The UTF-8 name at the start of record `index` of a section of records of
// `recordSize` bytes, read within its `nameSize`-byte field; empty when the
// section does not hold that record.
std::string recordName(std::span<const uint8_t> section, std::size_t recordSize, int index, std::size_t nameSize);

enum class RangeKind { Inputs, Outputs };

// Zero-based, half-open: [first, first + count).
struct ModuleRange {
    int first = 0;
    int count = 0;
    bool contains(int index) const { return index >= first && index < first + count; }
    bool operator==(const ModuleRange&) const = default;
};

// The part of a present module's input or output range that lies within the
// panel's inputs (32) or outputs (24). Nothing when the slot is outside the
// table (or the table is short), the module is absent, or no part of its
// range is within.
std::optional<ModuleRange> moduleRange(std::span<const uint8_t> dev, int slot, RangeKind kind);

// Two present modules (byte 9 = 1) with inputs (or outputs) that start at
// the same index: the panel would number them twice, so writing is refused.
bool modulesShareFirstIndex(std::span<const uint8_t> dev, RangeKind kind);

// Where output `index` (zero-based) is: "Centrala" for the board's outputs,
// else the first present module whose range holds it, as its name, " O" and
// the output's number within the module. Empty when no module holds it or
// the index is not an output.
std::string outputLocation(std::span<const uint8_t> dev, int index, Lang lang);

} // namespace dm::app
