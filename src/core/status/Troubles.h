// The panel's current troubles as the main window lists them: board, modem
// and module (expander) troubles, rebuilt from the trouble bits and the module
// status table of each status record. Also the display names of the module
// slots, which name the modules in these lists, the event log and the tabs.
#pragma once

#include "core/text/Texts.h"
#include "core/status/StatusRecord.h" // TroubleBits

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace dm {

// Display name of a module slot; empty for slot 13 and for any slot outside
// the 14-entry table.
std::string moduleTypeNames(int slot, Lang lang);

// The slots, in order, of the modules the panel detected: the module list it
// answers the module identification with (14 entries of 17 bytes laid out like
// DEV) marks each with byte 10. Entries the span does not hold count as absent.
std::vector<int> detectedModuleSlots(std::span<const uint8_t> moduleList);
// The slots of the modules the configuration supervises (DEV byte 9).
std::vector<int> configuredModuleSlots(std::span<const uint8_t> dev);

class TroubleLists {
public:
    // Each returns true when its list was rebuilt. Called in this order after
    // every decoded status record, with the same bits. A list whose bits have
    // not changed keeps its texts, even when the language has.
    bool updateBoardTroubles(const TroubleBits& bits, Lang lang);
    bool updateModemTroubles(const TroubleBits& bits, Lang lang);
    // `moduleTable`: 14 entries of 17 bytes; entries the span does not hold
    // count as absent. The table itself is not compared, so the list is also
    // rebuilt on every sixth call without a change of the bits.
    bool updateModuleTroubles(const TroubleBits& bits, std::span<const uint8_t> moduleTable, Lang lang);

    const std::vector<std::string>& board() const { return board_; }
    const std::vector<std::string>& modem() const { return modem_; }
    const std::vector<std::string>& modules() const { return modules_; }

    // The bits each list was last built from (zeros before the first build).
    const TroubleBits& lastBoard() const { return lastBoard_; }
    const TroubleBits& lastModem() const { return lastModem_; }
    const TroubleBits& lastModule() const { return lastModule_; }
    int moduleCallCounter() const { return moduleCalls_; }

private:
    std::vector<std::string> board_, modem_, modules_;
    TroubleBits lastBoard_{}, lastModem_{}, lastModule_{};
    int moduleCalls_ = 0;
};

} // namespace dm
