// Built-in texts of the status view and the trouble lists.
#include "Messages.h"

namespace dm {
namespace {

constexpr MessageText kTexts[] = {
    {"IDS_183", "wyłączony", "off"},
};

} // namespace

std::span<const MessageText> statusTexts()
{
    return kTexts;
}

} // namespace dm
