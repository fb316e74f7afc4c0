// Placeholder until the generator lands.
#include "core/logic/ScriptGenerator.h"

namespace dm::logic {

VocabularyLoad loadVocabulary(const std::filesystem::path&) { return {}; }
const VocabularyLists& vocabulary()
{
    static VocabularyLists lists;
    return lists;
}
void setVocabulary(VocabularyLists) {}
GeneratedScript generateScript(std::span<const uint8_t>, const VocabularyLists&) { return {}; }
std::array<bool, 24> outputsDrivenBy(std::string_view) { return {}; }
int relayRowCount(std::span<const uint8_t> logbin) { return logbin.size() > 6212 ? logbin[6212] : 1; }

} // namespace dm::logic
