// Built-in texts of the live views and the event page.
#include "Messages.h"

namespace dm {

std::span<const MessageText> viewTexts()
{
    return {};
}

} // namespace dm
