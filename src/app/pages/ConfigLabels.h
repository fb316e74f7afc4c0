// What the live views take from the configuration: the names of inputs,
// outputs and zones, and where each output lives (the board or a module of
// the DEV table). Pure functions of the record bytes, so they can be checked
// without widgets. Module ranges come from files and from the panel; every
// walk over them is bounded by the panel's 32 inputs and 24 outputs.
#pragma once

#include "core/config/Layout.h"
#include "core/config/ModuleCheck.h"
#include "core/status/StatusRecord.h"
#include "core/text/Texts.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace dm::app {

inline constexpr int kLiveInputs = static_cast<int>(layout::input::Count);
inline constexpr int kLiveOutputs = static_cast<int>(layout::out::Count);
inline constexpr int kLiveZones = static_cast<int>(layout::zone::Count);
// Outputs 1..8 are on the board.
inline constexpr int kBoardOutputs = 8;

// Record layouts of INPUT, OUT, STREFY and DEV.
inline constexpr std::size_t kInputRecordSize = layout::input::RecordSize;
inline constexpr std::size_t kOutputRecordSize = layout::out::RecordSize;
inline constexpr std::size_t kZoneRecordSize = layout::zone::RecordSize;
inline constexpr std::size_t kInputNameSize = layout::input::NameField;
inline constexpr std::size_t kOutputNameSize = layout::out::NameField;
inline constexpr std::size_t kZoneNameSize = layout::zone::NameField;
inline constexpr std::size_t kModuleRecordSize = layout::dev::EntrySize;
inline constexpr int kModuleSlotCount = static_cast<int>(kModuleSlots);

// The UTF-8 name at the start of record `index` of a section of records of
// `recordSize` bytes, read within its `nameSize`-byte field; empty when the
// section does not hold that record.
std::string recordName(std::span<const uint8_t> section, std::size_t recordSize, int index, std::size_t nameSize);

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

// Where output `index` (zero-based) is: "Centrala" for the board's outputs,
// else the first present module whose range holds it, as its name, " O" and
// the output's number within the module. Empty when no module holds it or
// the index is not an output.
std::string outputLocation(std::span<const uint8_t> dev, int index, Lang lang);

} // namespace dm::app
