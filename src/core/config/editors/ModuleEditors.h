// The module pages' states and the rules between them and their records:
// a module's own settings (DEV) and the keyfob buttons of the RQ-4
// controller (M_RQ4), the wireless system (APCFG) and the radio controller
// (its block of NAPIS). Every store writes only the fields whose values
// differ, so bytes and bits no control edits, and loaded values the page
// cannot show, survive.
#pragma once

#include "core/config/Configuration.h"
#include "core/config/Fields.h"
#include "core/config/Modules.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dm::editors {

// ---------------------------------------------------------------- module

struct ModuleState {
    int64_t address = 0;
    int64_t tamperZone = 0; // raw enum value
    modules::Range inputs, outputs; // zero-based; count 0: none
    bool operator==(const ModuleState&) const = default;
};

// "modules[5].tamper_zone" for slot 4 (slots are zero-based, records from 1).
std::string moduleKey(int slot, std::string_view field);
ModuleState showModule(const WorkingRecords& records, int slot);
// The tamper zone, where the module has one; the rest is shown only.
std::vector<fields::Problem> storeModule(const ModuleState& state, WorkingRecords& records, int slot);

// ---------------------------------------------------------------- keyfobs

enum class KeyfobSet {
    Rq4,      // M_RQ4: buttons a-d, zone bits
    Wireless, // APCFG: buttons a-e, a zone choice, the buzzer
    Lin,      // the radio controller's block: buttons A-D, zone bits, PUSH flags
};
inline constexpr int kMaxKeyfobButtons = 5;
int keyfobButtons(KeyfobSet set);
// "rq4", "wireless", "texts.lin_keyfobs".
std::string keyfobPrefix(KeyfobSet set);
// A field of button b (0 = a) ("rq4.button_b.function"), or of the set
// itself when b < 0 ("wireless.buzzer").
std::string keyfobKey(KeyfobSet set, int button, std::string_view field);

struct KeyfobButtonState {
    int64_t function = 0;
    bool zone1 = false, zone2 = false; // RQ-4 and the radio controller
    int64_t zone = 0;                  // the wireless system: 0 zone 1, 1 zone 2
    int64_t addNumber = 0;             // 0/1; a loaded other value is kept
    std::string sms1, sms2;            // UTF-8 in the page, 8-bit in the record
    int64_t push = 0;                  // the radio controller only; 0/1
    bool operator==(const KeyfobButtonState&) const = default;
};

struct KeyfobsState {
    std::array<KeyfobButtonState, kMaxKeyfobButtons> buttons{};
    int64_t smsTo = 0, emailTo = 0; // bit k-1: phone-book entry k
    bool buzzer = false;            // the wireless system only
    bool operator==(const KeyfobsState&) const = default;
};

KeyfobsState showKeyfobs(const WorkingRecords& records, KeyfobSet set);
// A new SMS text is brought into what its field holds (code page, 30 characters).
std::vector<fields::Problem> storeKeyfobs(const KeyfobsState& state, WorkingRecords& records, KeyfobSet set);

// The name of phone-book entry k (1-8), for the recipient lists.
std::string phoneBookName(const WorkingRecords& records, int k);

} // namespace dm::editors
