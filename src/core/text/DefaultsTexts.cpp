// Built-in texts of texts a new configuration holds.
#include "core/text/Texts.h"

namespace dm {

namespace {

// Names get the number appended, so the trailing blank belongs to the text.
constexpr MessageText kDefaultsTexts[] = {
    {"IDS_481", "Wejście ", "Input "},
    {"IDS_482", "Wyjście ", "Output "},
};

} // namespace

std::span<const MessageText> defaultsTexts()
{
    return kDefaultsTexts;
}

} // namespace dm
