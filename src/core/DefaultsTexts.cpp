// Built-in texts of texts a new configuration holds.
#include "Messages.h"

namespace dm {

std::span<const MessageText> defaultsTexts()
{
    return {};
}

} // namespace dm
