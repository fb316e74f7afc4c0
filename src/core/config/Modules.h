// The expansion modules a configuration supervises and how their input and
// output numbers are laid out: adding and removing a module, adopting the
// modules the panel reports, the numbering table the installer reorders, and
// the wiring proposal from the line measurements of the wired inputs.
//
// Everything here works on the module table (DEV, 14 entries of 17 bytes) and
// the working records; counts and first indexes may come from the panel or a
// file, so every walk over a range stops at the panel's 32 inputs and 24
// outputs.
#pragma once

#include "core/config/ModuleCheck.h" // RangeKind
#include "core/text/Texts.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace dm {
class WorkingRecords;
}

namespace dm::modules {

inline constexpr int kSlots = 14;
inline constexpr int kPanelInputs = 32;
inline constexpr int kPanelOutputs = 24;
// Inputs 1..8 are on the panel's board; modules number from index 8.
inline constexpr int kBoardInputs = 8;
inline constexpr int kFirstModuleIndex = 8;
// The last slot holds no module.
inline constexpr int kEmptySlot = 13;

// What a slot holds; a page edits each kind.
enum class Kind {
    TouchPanel,      // slots 0-3
    InputExpander,   // KIM-8, KIM-8R:1, KIM-8R:2
    OutputExpander,  // KOM-8R:1, KOM-8R:2
    Wireless,        // the wireless system (keyfob buttons in APCFG)
    PowerSupply,
    RadioRq4,        // keyfob buttons in M_RQ4
    RadioLin,        // the radio controller (keyfob block of NAPIS)
    None,            // slot 13, or outside the table
};
Kind slotKind(int slot);
inline bool isTouchPanel(int slot) { return slot >= 0 && slot < 4; }
// The module's tamper is signalled in a zone the installer chooses
// (`modules[N].tamper_zone`).
bool hasTamperZone(int slot);

// Display name of a slot (the module's name); empty for slot 13.
std::string slotName(int slot, Lang lang);
// The slot with that display name, or none. Names are compared exactly.
std::optional<int> slotByName(const std::string& name, Lang lang);

struct Range {
    int first = 0; // zero-based index of the first panel input/output
    int count = 0;
    int end() const { return first + count; } // one past the last
    bool operator==(const Range&) const = default;
};

bool present(std::span<const uint8_t> dev, int slot);
Range range(std::span<const uint8_t> dev, int slot, RangeKind kind);
// Slots present, in slot order.
std::vector<int> presentSlots(std::span<const uint8_t> dev);
// Slots that can still be added (not present), in slot order; never slot 13.
std::vector<int> availableSlots(std::span<const uint8_t> dev);
// The input page shows 32 inputs when a present module supplies inputs,
// otherwise the 8 of the board.
int inputsShown(std::span<const uint8_t> dev);
inline int outputsShown() { return kPanelOutputs; }

// Marks the module present. A touch panel's input display list starts as
// 1..32 with 32 entries. False (nothing changed) for slot 13 or a bad slot.
bool addModule(WorkingRecords& records, int slot);
// Clears the present flag and sets the wiring of every input the module
// supplied (inside the panel's 32) to NO; the inputs' other fields stay.
bool removeModule(WorkingRecords& records, int slot);

// The module list the panel answers the identification with: 14 entries laid
// out like DEV, byte 10 set for a module found. Shorter lists: the entries
// they hold.
std::vector<int> detectedSlots(std::span<const uint8_t> moduleList);

// The modules the installer chose to supervise become the present ones, and
// every slot takes the ranges the panel reported (bytes 2-8 of its entry).
// Returns the kinds whose ranges now collide (open the numbering windows).
std::vector<RangeKind> adoptModules(WorkingRecords& records, std::span<const uint8_t> moduleList,
                                    const std::vector<int>& supervised);
// Two present modules numbering from the same (non-zero) first index.
bool rangesCollide(std::span<const uint8_t> dev, RangeKind kind);

// ---- numbering table --------------------------------------------------------

struct NumberingRow {
    int slot = 0;
    int first = 0; // zero-based
    int count = 0;
    bool operator==(const NumberingRow&) const = default;
};
// The present modules numbering something of this kind, by first index
// (slot order among equals).
std::vector<NumberingRow> numberingRows(std::span<const uint8_t> dev, RangeKind kind);
// The panel's inputs (32) or outputs (24).
int panelLimit(RangeKind kind);

struct RowMarks {
    bool overlaps = false; // shares numbers with the row before or after
    bool pastEnd = false;  // numbers beyond the panel's inputs/outputs
};
std::vector<RowMarks> markRows(const std::vector<NumberingRow>& rows, RangeKind kind);

// Moves the module of row `index` (zero-based) up or down: the modules swap
// places, the first indexes of the rows from there on follow one another.
// False (nothing changed) on the first row up, the last row down.
bool moveUp(std::vector<NumberingRow>& rows, std::size_t index);
bool moveDown(std::vector<NumberingRow>& rows, std::size_t index);
// The present modules numbering this kind, in slot order, one after the other
// from index 8. The table itself is not changed.
std::vector<NumberingRow> renumbered(std::span<const uint8_t> dev, RangeKind kind);
// Stores the rows' first indexes (and, for outputs, counts) into the table.
void saveNumbering(std::span<uint8_t> dev, const std::vector<NumberingRow>& rows, RangeKind kind);

// Where input n (1..32) is: "Centrala" for the board's inputs, else the
// module whose input range holds it and " I" with its number within the
// module; empty when no present module holds it.
std::string inputLocation(std::span<const uint8_t> dev, int input, Lang lang);

// ---- wired input type detection ---------------------------------------------

enum class LineClass { Ok, Violated, OutOfRange };
// A 2EOL/NC line measures 801..1599 when quiet and 1801..2699 when violated.
LineClass classifyLine(uint16_t measurement);

inline constexpr uint8_t kWiring2EolNc = 3;
inline constexpr uint8_t kWiringNone = 6;

// The wiring of input n (1..32), bits 0-2 of its type byte.
uint8_t wiring(const WorkingRecords& records, int input);
// Adopts the proposal: inputs wired 2EOL/NC become "none", then every
// checked input (index 0 = input 1) becomes 2EOL/NC; the other bits of the
// byte stay. Returns the inputs (1..32) whose wiring changed.
std::vector<int> adoptLineWiring(WorkingRecords& records, const std::array<bool, kPanelInputs>& checked);

} // namespace dm::modules
