// Built-in texts of the link: the identify exchange, the communication task
// and the replies of the requests.
#include "Messages.h"

namespace dm {
namespace {

constexpr MessageText kTexts[] = {
    {"IDS_133", "Konfiguracja odczytana", "Configuration read"},
};

} // namespace

std::span<const MessageText> linkTexts()
{
    return kTexts;
}

} // namespace dm
