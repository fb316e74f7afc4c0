/*
 * Reads and edits the DEV module table and the working records through helpers that accept a slot
 * only in 0..13 with its whole 17-byte entry inside the table, so a short table gives empty ranges
 * or no change. adoptModules clears every present flag, re-adds the supervised slots, then copies
 * the panel's ranges, in that order. Numbering rows are built from present modules and reordered
 * in memory; only saveNumbering writes them back. The wiring helpers rewrite bits 0-2 of each
 * input's type byte.
 */
#include "core/config/Modules.h"

#include "core/config/Configuration.h"
#include "core/config/Layout.h"
#include "core/status/Troubles.h"

#include <algorithm>
#include <numeric>

namespace dm::modules {
namespace {

using namespace layout::dev;

constexpr Kind kKinds[kSlots] = {
    Kind::TouchPanel,     Kind::TouchPanel,    Kind::TouchPanel,     Kind::TouchPanel, Kind::InputExpander,
    Kind::Wireless,       Kind::PowerSupply,   Kind::RadioRq4,       Kind::InputExpander,
    Kind::InputExpander,  Kind::OutputExpander, Kind::OutputExpander, Kind::RadioLin, Kind::None,
};

// A touch panel's settings record: the inputs it displays and how many.
constexpr std::size_t kDisplayList = 72;
// The list at 72 ends at 104, so a panel record longer than 120 bytes holds both the list and the
// count byte.
constexpr std::size_t kDisplayListSize = 32;
constexpr std::size_t kDisplayCount = 120;

bool validSlot(int slot) { return slot >= 0 && slot < kSlots; }

std::size_t entryAt(int slot) { return EntrySize * static_cast<std::size_t>(slot); }

bool holdsEntry(std::span<const uint8_t> dev, int slot)
{
    return validSlot(slot) && entryAt(slot) + EntrySize <= dev.size();
}

std::size_t countByte(RangeKind kind) { return kind == RangeKind::Inputs ? InputCount : OutputCount; }
std::size_t firstByte(RangeKind kind) { return kind == RangeKind::Inputs ? FirstInput : FirstOutput; }

// Slot 2 maps to the Sec value two past M_DXT1.
Sec touchPanelSection(int slot) { return static_cast<Sec>(static_cast<int>(Sec::M_DXT1) + slot); }

} // namespace

Kind slotKind(int slot) { return validSlot(slot) ? kKinds[slot] : Kind::None; }

bool hasTamperZone(int slot) { return slot >= 4 && slot <= 12; }

std::string slotName(int slot, Lang lang) { return moduleTypeNames(slot, lang); }

std::optional<int> slotByName(const std::string& name, Lang lang)
{
    // An empty name never matches; otherwise the lowest slot with an equal name wins.
    if (name.empty())
        return std::nullopt;
    for (int slot = 0; slot < kSlots; ++slot)
        if (moduleTypeNames(slot, lang) == name)
            return slot;
    return std::nullopt;
}

bool present(std::span<const uint8_t> dev, int slot)
{
    return holdsEntry(dev, slot) && dev[entryAt(slot) + Present] != 0;
}

Range range(std::span<const uint8_t> dev, int slot, RangeKind kind)
{
    if (!holdsEntry(dev, slot))
        return {};
    const std::size_t at = entryAt(slot);
    return {dev[at + firstByte(kind)], dev[at + countByte(kind)]};
}

std::vector<int> presentSlots(std::span<const uint8_t> dev)
{
    std::vector<int> slots;
    for (int slot = 0; slot < kSlots; ++slot)
        if (present(dev, slot))
            slots.push_back(slot);
    return slots;
}

std::vector<int> availableSlots(std::span<const uint8_t> dev)
{
    std::vector<int> slots;
    for (int slot = 0; slot < kEmptySlot; ++slot)
        if (!present(dev, slot))
            slots.push_back(slot);
    return slots;
}

int inputsShown(std::span<const uint8_t> dev)
{
    for (int slot : presentSlots(dev))
        if (range(dev, slot, RangeKind::Inputs).count != 0)
            return kPanelInputs;
    return kBoardInputs;
}

bool addModule(WorkingRecords& records, int slot)
{
    // Adding an already present slot succeeds again and, for a touch panel, resets its display
    // list.
    if (!validSlot(slot) || slot == kEmptySlot)
        return false;
    std::span<uint8_t> dev = records[Sec::DEV];
    if (!holdsEntry(dev, slot))
        return false;
    dev[entryAt(slot) + Present] = 1;
    if (isTouchPanel(slot)) {
        std::span<uint8_t> panel = records[touchPanelSection(slot)];
        // A panel record of 120 bytes or fewer leaves the module present with its list untouched;
        // otherwise the list reads 1..32 and byte 120 holds 32.
        if (panel.size() > kDisplayCount) {
            for (std::size_t i = 0; i < kDisplayListSize; ++i)
                panel[kDisplayList + i] = static_cast<uint8_t>(i + 1);
            panel[kDisplayCount] = static_cast<uint8_t>(kDisplayListSize);
        }
    }
    return true;
}

bool removeModule(WorkingRecords& records, int slot)
{
    std::span<uint8_t> dev = records[Sec::DEV];
    if (!holdsEntry(dev, slot))
        return false;
    // The module's own counts and first indexes stay in its entry.
    const Range inputs = range(dev, slot, RangeKind::Inputs);
    dev[entryAt(slot) + Present] = 0;
    std::span<uint8_t> in = records[Sec::INPUT];
    // The table may come from a file or the panel: only the panel's own
    // inputs are touched, whatever the range says.
    for (int i = inputs.first; i < std::min(inputs.end(), kPanelInputs); ++i) {
        // First 8 and count 8 touch indexes 8..15 (inputs 9..16), the first type byte at 122 * 8 +
        // 21 = 997; only the wiring bits are cleared to 0, the type in bits 3-7 stays.
        const std::size_t at = layout::input::RecordSize * static_cast<std::size_t>(i) + layout::input::Type;
        if (at < in.size())
            in[at] = static_cast<uint8_t>(in[at] & ~0x07u);
    }
    return true;
}

std::vector<int> detectedSlots(std::span<const uint8_t> moduleList) { return detectedModuleSlots(moduleList); }

bool rangesCollide(std::span<const uint8_t> dev, RangeKind kind)
{
    const std::vector<int> slots = presentSlots(dev);
    for (std::size_t a = 0; a < slots.size(); ++a) {
        const Range ra = range(dev, slots[a], kind);
        // A module at first index 0 never opens a pair; the second only needs a non-zero count,
        // and the first pair found ends the search.
        if (ra.count == 0 || ra.first == 0)
            continue;
        for (std::size_t b = a + 1; b < slots.size(); ++b) {
            const Range rb = range(dev, slots[b], kind);
            if (rb.count != 0 && rb.first == ra.first)
                return true;
        }
    }
    return false;
}

std::vector<RangeKind> adoptModules(WorkingRecords& records, std::span<const uint8_t> moduleList,
                                    const std::vector<int>& supervised)
{
    std::span<uint8_t> dev = records[Sec::DEV];
    // Clearing first leaves every slot missing from `supervised` absent.
    for (int slot = 0; slot < kSlots; ++slot)
        if (holdsEntry(dev, slot))
            dev[entryAt(slot) + Present] = 0;
    // Each supervised touch panel gets its display list reset; a duplicate is added once and slot
    // 13 is refused.
    for (int slot : supervised)
        if (!present(dev, slot))
            addModule(records, slot);
    // The ranges (and the module's own bytes) as the panel reported them.
    for (int slot = 0; slot < kSlots; ++slot) {
        const std::size_t at = entryAt(slot);
        if (!holdsEntry(dev, slot) || at + EntrySize > moduleList.size())
            continue;
        // Copies bytes 2-8 when the entry lies whole in both tables; bytes 0-1 and the flags from
        // byte 9 keep DEV's values, so the present flags set above survive.
        std::copy(moduleList.begin() + static_cast<std::ptrdiff_t>(at + 2),
                  moduleList.begin() + static_cast<std::ptrdiff_t>(at + 9), dev.begin() + static_cast<std::ptrdiff_t>(at + 2));
    }
    std::vector<RangeKind> collisions;
    for (RangeKind kind : {RangeKind::Inputs, RangeKind::Outputs})
        if (rangesCollide(dev, kind))
            collisions.push_back(kind);
    return collisions;
}

// ---------------------------------------------------------------- numbering

int panelLimit(RangeKind kind) { return kind == RangeKind::Inputs ? kPanelInputs : kPanelOutputs; }

std::vector<NumberingRow> numberingRows(std::span<const uint8_t> dev, RangeKind kind)
{
    std::vector<NumberingRow> rows;
    for (int slot : presentSlots(dev)) {
        const Range r = range(dev, slot, kind);
        if (r.count != 0)
            rows.push_back({slot, r.first, r.count});
    }
    // A stable sort over slot-ordered rows keeps slot order among equal first indexes.
    std::stable_sort(rows.begin(), rows.end(), [](const NumberingRow& a, const NumberingRow& b) { return a.first < b.first; });
    return rows;
}

std::vector<RowMarks> markRows(const std::vector<NumberingRow>& rows, RangeKind kind)
{
    std::vector<RowMarks> marks(rows.size());
    for (std::size_t a = 0; a < rows.size(); ++a) {
        // Outputs with first 20 and count 8 end at 28, past 24.
        marks[a].pastEnd = rows[a].first + rows[a].count > panelLimit(kind);
        for (std::size_t b = 0; b < rows.size(); ++b) {
            // Any two intersecting half-open ranges mark each other, not only neighbours: [8,16)
            // and [12,20) overlap, [8,16) and [16,20) do not.
            if (a != b && rows[a].first < rows[b].first + rows[b].count && rows[b].first < rows[a].first + rows[a].count)
                marks[a].overlaps = true;
        }
    }
    return marks;
}

namespace {

// After a swap at `from`, each row starts where the one before it ends.
void followOn(std::vector<NumberingRow>& rows, std::size_t from)
{
    // Row 0 keeps its first index; from there each row starts where the previous one ends, closing
    // gaps and overlaps.
    for (std::size_t r = std::max<std::size_t>(from, 1); r < rows.size(); ++r)
        rows[r].first = rows[r - 1].first + rows[r - 1].count;
}

void swapModules(std::vector<NumberingRow>& rows, std::size_t a, std::size_t b)
{
    std::swap(rows[a].slot, rows[b].slot);
    std::swap(rows[a].count, rows[b].count);
}

} // namespace

bool moveUp(std::vector<NumberingRow>& rows, std::size_t index)
{
    if (index == 0 || index >= rows.size())
        return false;
    // Rows (A, 8, 8) and (B, 16, 4) with row 1 moved up: the swap gives (B, 8, 4), (A, 16, 8),
    // then followOn sets A's first to 12.
    swapModules(rows, index, index - 1);
    followOn(rows, index - 1);
    return true;
}

bool moveDown(std::vector<NumberingRow>& rows, std::size_t index)
{
    if (index + 1 >= rows.size())
        return false;
    swapModules(rows, index, index + 1);
    followOn(rows, index);
    return true;
}

std::vector<NumberingRow> renumbered(std::span<const uint8_t> dev, RangeKind kind)
{
    std::vector<NumberingRow> rows;
    // Two 8-input expanders in slots 4 and 8 get first indexes 8 and 16.
    int next = kFirstModuleIndex;
    for (int slot : presentSlots(dev)) {
        const Range r = range(dev, slot, kind);
        if (r.count == 0)
            continue;
        rows.push_back({slot, next, r.count});
        next += r.count;
    }
    return rows;
}

void saveNumbering(std::span<uint8_t> dev, const std::vector<NumberingRow>& rows, RangeKind kind)
{
    for (const NumberingRow& row : rows) {
        if (!holdsEntry(dev, row.slot))
            continue;
        const std::size_t at = entryAt(row.slot);
        // The first index is clamped to a byte; input counts are never written; rows whose slot
        // has no whole entry are skipped.
        dev[at + firstByte(kind)] = static_cast<uint8_t>(std::clamp(row.first, 0, 255));
        if (kind == RangeKind::Outputs)
            dev[at + OutputCount] = static_cast<uint8_t>(std::clamp(row.count, 0, 255));
    }
}

std::string inputLocation(std::span<const uint8_t> dev, int input, Lang lang)
{
    if (input >= 1 && input <= kBoardInputs)
        return tr("IDS_477", lang);
    // Input 12 in a module with first 8 and count 8 is index 11, shown as the module's name and "
    // I4"; the first present slot holding the index wins.
    const int index = input - 1;
    for (int slot : presentSlots(dev)) {
        const Range r = range(dev, slot, RangeKind::Inputs);
        if (r.count != 0 && index >= r.first && index < r.end())
            return slotName(slot, lang) + " I" + std::to_string(index - r.first + 1);
    }
    return {};
}

// ---------------------------------------------------------------- wiring

LineClass classifyLine(uint16_t m)
{
    // Both bounds are exclusive: 800, 1600-1800 and 2700 upward are out of range.
    if (m > 800 && m < 1600)
        return LineClass::Ok;
    if (m > 1800 && m < 2700)
        return LineClass::Violated;
    return LineClass::OutOfRange;
}

uint8_t wiring(const WorkingRecords& records, int input)
{
    const std::span<const uint8_t> in = records[Sec::INPUT];
    const std::size_t at = layout::input::RecordSize * static_cast<std::size_t>(input - 1) + layout::input::Type;
    // Inputs outside 1..32, or whose record lies past the INPUT section, read as 0.
    if (input < 1 || input > kPanelInputs || at >= in.size())
        return 0;
    return static_cast<uint8_t>(in[at] & 0x07u);
}

std::vector<int> adoptLineWiring(WorkingRecords& records, const std::array<bool, kPanelInputs>& checked)
{
    std::vector<int> changed;
    std::span<uint8_t> in = records[Sec::INPUT];
    for (int n = 1; n <= kPanelInputs; ++n) {
        const std::size_t at = layout::input::RecordSize * static_cast<std::size_t>(n - 1) + layout::input::Type;
        // The first record outside INPUT ends the walk; later inputs are neither changed nor
        // listed.
        if (at >= in.size())
            break;
        const uint8_t before = in[at];
        uint8_t w = before & 0x07u;
        // So an unchecked input wired 2EOL/NC becomes none while other wirings stay.
        if (w == kWiring2EolNc)
            w = kWiringNone;
        if (checked[static_cast<std::size_t>(n - 1)])
            w = kWiring2EolNc;
        // An unchecked type byte 0x1B (type 3, 2EOL/NC) becomes 0x1E; a checked input already on
        // 2EOL/NC keeps its byte and is not listed.
        in[at] = static_cast<uint8_t>((before & ~0x07u) | w);
        if (in[at] != before)
            changed.push_back(n);
    }
    return changed;
}

} // namespace dm::modules
