// The logic creator's vocabulary and the script generator: the creator
// tables (section LOGBIN) turned into the panel's logic script (LOGTXT).
// Scripts are single-byte (Windows-1250) text with lines ended by a CR.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dm::logic {

// The six pick lists of the creator (item 0 is "----", "not set"). LOGBIN
// stores indexes into them, so their order is part of the stored format.
// Items are UTF-8 here.
struct VocabularyLists {
    std::vector<std::string> results;            // "Wynik do", a relay's output
    std::vector<std::string> arguments;          // A1–A8, condition A2, relay trigger/reset
    std::vector<std::string> functions;          // an action's "Funkcja"
    std::vector<std::string> conditionFunctions; // a condition's "Funkcja"
    std::vector<std::string> conditionArguments; // a condition's A1
    std::vector<std::string> relayTypes;         // "tond on delay", ...
};

struct VocabularyLoad {
    VocabularyLists lists;
    std::vector<std::string> unreadable; // files that could not be read (their lists hold only "----")
};

// The list files of `dataDir` (data/logic/*.txt beside the program).
VocabularyLoad loadVocabulary(const std::filesystem::path& dataDir);
// The lists in use. Until setVocabulary() is called they are loaded once
// from $DRAVALON_DATA or the source tree's data folder.
const VocabularyLists& vocabulary();
void setVocabulary(VocabularyLists lists);

struct GeneratedScript {
    std::string text;     // single-byte, CR line ends
    bool complete = true; // false: an unset choice ("----") is left in the text
};

// The script the creator tables of `logbin` (6216 bytes) describe.
GeneratedScript generateScript(std::span<const uint8_t> logbin, const VocabularyLists& lists);

// Outputs 1–24 the script drives through seto(n, …) (index 0 = output 1).
std::array<bool, 24> outputsDrivenBy(std::string_view script);

// The number of time-relay rows of the creator (1–20), which bounds the
// relay slots a simulated run lets elapse.
int relayRowCount(std::span<const uint8_t> logbin);

} // namespace dm::logic
