/*
 * Turns the trouble bits of a status record and the module status table into the three text lists
 * TroubleLists keeps, and names the module slots those lists use. Each update compares the
 * incoming bits with those its list was last built from and rebuilds only on a difference, but the
 * module list is also rebuilt on every sixth call. Table reads go through entryByte, so a short
 * table reads as absent modules. The two slot-finding functions share slotsWithFlag and differ
 * only in the entry byte they test.
 */
#include "core/status/Troubles.h"

#include "core/config/Layout.h"

#include <string_view>

namespace dm {
namespace {

// Every offset passed to entryByte below lies within one entry of this stride.
constexpr std::size_t kEntrySize = layout::dev::EntrySize;
constexpr std::size_t kSlots = layout::dev::Slots;

// One board trouble: bit `bit` of byte `byte` of the trouble bits. A non-empty key is translated,
// through trFallback when `fallback` is set and through tr otherwise; `fixed` is used only when
// the key is empty.
struct BoardTrouble {
    std::size_t byte;
    int bit;
    std::string_view key; // empty: `fixed` in every language
    std::string_view fixed = {};
    bool fallback = false; // looked up with the fallback to the default language
};

// In list order.
constexpr BoardTrouble kBoardTroubles[] = {
    {3, 4, "IDS_479"}, {3, 7, "IDS_480"}, {4, 0, "IDS_485"}, {4, 2, "IDS_486"}, {2, 3, "IDS_195"},
    {2, 4, "IDS_488"}, {2, 5, "IDS_489"}, {2, 6, "IDS_490"}, {2, 7, "IDS_491"}, {3, 0, "IDS_162"},
    {3, 1, "IDS_493"}, {3, 3, "IDS_494"}, {3, 2, "IDS_495"}, {3, 5, "IDS_496"}, {3, 6, "IDS_497"},
    {4, 1, "IDS_498"}, {1, 2, "IDS_499"}, {4, 4, "IDS_500"}, {4, 5, "IDS_502"}, {4, 3, "IDS_503"},
    {2, 2, "IDS_504"},
    // These come from the lookup that falls back to the default language.
    {2, 0, "IDS_261", {}, true}, {1, 7, "IDS_262", {}, true}, {1, 3, "IDS_267", {}, true},
    {1, 6, "IDS_278", {}, true}, {4, 6, "IDS_281", {}, true}, {2, 1, "IDS_283", {}, true},
    {7, 0, "IDS_326", {}, true},
    {7, 1, "IDS_50"}, {7, 2, "DM_TROUBLE_BLIND"},
};

// `bit` is 0..7 and `byte` must be below 8; every entry of kBoardTroubles uses byte 1, 2, 3, 4 or
// 7.
bool bitSet(const TroubleBits& b, std::size_t byte, int bit)
{
    return (b[byte] >> bit) & 1u;
}

// Keys of slots 0 to 11, indexed directly by the slot number in moduleTypeNames.
constexpr std::string_view kModuleKeys[12] = {"IDS_452", "IDS_454", "IDS_455", "IDS_459", "IDS_462", "IDS_463",
                                              "IDS_464", "IDS_467", "IDS_468", "IDS_469", "IDS_470", "IDS_471"};

// Byte of a slot's entry; 0 when the table does not hold it.
uint8_t entryByte(std::span<const uint8_t> table, std::size_t slot, std::size_t offset)
{
    // Byte `offset` of entry `slot`; for example slot 2 at offset 14 is byte 2 * kEntrySize + 14.
    const std::size_t i = slot * kEntrySize + offset;
    // A table that ends before that byte gives 0, which each caller reads as absent or clear, so
    // an empty span yields no modules at all.
    return i < table.size() ? table[i] : 0;
}

} // namespace

std::string moduleTypeNames(int slot, Lang lang)
{
    // Negative and out-of-table slots give an empty name instead of indexing kModuleKeys.
    if (slot < 0 || slot >= static_cast<int>(kSlots))
        return {};
    if (slot < 12)
        return tr(kModuleKeys[slot], lang);
    // Slot 12 has a key of its own; any later slot within the table falls through to the empty
    // name.
    if (slot == 12)
        return tr("DM_MODULE_NXM_LIN", lang);
    return {};
}

bool TroubleLists::updateBoardTroubles(const TroubleBits& bits, Lang lang)
{
    // Only the bits are compared, not `lang`, so a change of language alone returns false and
    // leaves the old texts.
    if (bits == lastBoard_)
        return false;
    std::vector<std::string> list;
    // Texts follow the array's order, not bit order: with byte 3 bit 4 and byte 1 bit 2 both set,
    // IDS_479 comes before IDS_499.
    for (const BoardTrouble& t : kBoardTroubles) {
        if (bitSet(bits, t.byte, t.bit))
            list.push_back(t.key.empty() ? std::string(t.fixed) : t.fallback ? trFallback(t.key, lang) : tr(t.key, lang));
    }
    // List and bits are replaced together, so lastBoard() always describes board().
    board_ = std::move(list);
    lastBoard_ = bits;
    return true;
}

bool TroubleLists::updateModemTroubles(const TroubleBits& bits, Lang lang)
{
    if (bits == lastModem_)
        return false;
    std::vector<std::string> list;
    const uint8_t b0 = bits[0];
    // This one bit yields a single text and suppresses every other modem trouble, byte 1's
    // included. In the chain below the first set bit wins: b0 = 0x0A gives IDS_507 only, because
    // 0x08 is tested before 0x02.
    if (b0 & 0x01) {
        list.push_back(tr("IDS_506", lang)); // no modem: nothing else is meaningful
    } else {
        // At most one of the SIM and network states.
        if (b0 & 0x08)
            list.push_back(tr("IDS_507", lang));
        else if (b0 & 0x02)
            list.push_back(tr("IDS_508", lang));
        else if (b0 & 0x04)
            list.push_back(tr("IDS_509", lang));
        else if (b0 & 0x10)
            list.push_back(tr("IDS_510", lang));
        else if (b0 & 0x20)
            list.push_back(tr("IDS_511", lang));
        // Bits 6 and 7 are independent of the chain and of each other, so they can add up to two
        // more texts.
        if (b0 & 0x40)
            list.push_back(tr("IDS_512", lang));
        if (b0 & 0x80)
            list.push_back(tr("IDS_513", lang));
        // No GPRS is only worth showing while the modem is logged in.
        if ((bits[1] & 0x01) && !(b0 & 0x10))
            list.push_back(tr("IDS_514", lang));
        // Added whenever bit 0 of byte 0 is clear, whatever the other bits of byte 0.
        if (bits[1] & 0x02)
            list.push_back(tr("IDS_515", lang));
    }
    modem_ = std::move(list);
    lastModem_ = bits;
    return true;
}

bool TroubleLists::updateModuleTroubles(const TroubleBits& bits, std::span<const uint8_t> table, Lang lang)
{
    // Counts calls since the last rebuild, the skipped ones included.
    ++moduleCalls_;
    // After a rebuild the counter is 0; calls one to five with the same bits return false, and the
    // sixth makes it 6 and rebuilds. The zero bits held before the first build count as unchanged,
    // so an all-clear first record is listed only on the sixth call.
    if (bits == lastModule_ && moduleCalls_ <= 5)
        return false;
    // Reset on every rebuild, whether changed bits or the counter caused it.
    moduleCalls_ = 0;
    std::vector<std::string> list;
    for (std::size_t slot = 0; slot < kSlots; ++slot) {
        // Slots whose present byte is 0, or that lie beyond the table, produce no line.
        if (entryByte(table, slot, layout::dev::Present) == 0)
            continue;
        // Slots past 12 get an empty name, so their lines hold only the suffix text.
        const std::string name = moduleTypeNames(static_cast<int>(slot), lang);
        // Byte 14 wins over byte 11: with both set, only the IDS_516 line appears.
        if (entryByte(table, slot, 14) != 0)
            list.push_back(name + tr("IDS_516", lang));
        else if (entryByte(table, slot, 11) != 0)
            list.push_back(name + tr("IDS_517", lang));
        // Slots 8 to 11 can add a second line for byte 15, alongside either line above.
        if (slot >= 8 && slot <= 11 && entryByte(table, slot, 15) != 0)
            list.push_back(name + tr("IDS_517a", lang));
    }
    modules_ = std::move(list);
    lastModule_ = bits;
    return true;
}

namespace {
// Slots in ascending order whose byte at `offset` is not zero; entries missing from a short span
// read as 0 and are skipped.
std::vector<int> slotsWithFlag(std::span<const uint8_t> table, std::size_t offset)
{
    std::vector<int> slots;
    for (std::size_t slot = 0; slot < kSlots; ++slot)
        if (entryByte(table, slot, offset) != 0)
            slots.push_back(static_cast<int>(slot));
    return slots;
}
} // namespace

std::vector<int> detectedModuleSlots(std::span<const uint8_t> moduleList)
{
    return slotsWithFlag(moduleList, layout::dev::Detected);
}

// The same scan as detectedModuleSlots, on the present byte, which is also the byte
// updateModuleTroubles requires of a slot.
std::vector<int> configuredModuleSlots(std::span<const uint8_t> dev) { return slotsWithFlag(dev, layout::dev::Present); }

} // namespace dm
