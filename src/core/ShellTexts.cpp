// Built-in texts of the main window, its menus and dialogs.
#include "Messages.h"

namespace dm {

std::span<const MessageText> shellTexts()
{
    return {};
}

} // namespace dm
