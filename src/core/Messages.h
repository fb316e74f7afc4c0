// Built-in texts of the message keys, Polish and English. This is the fallback
// the language table falls back to; callers look texts up by key.
#pragma once

#include <string_view>

namespace dm {

enum class Lang { Polish = 1, English = 2, Slovak = 3 };

// The built-in text of `key` in `lang` (Slovak falls back to English here);
// an unknown key gives an empty view.
std::string_view builtinText(std::string_view key, Lang lang);

} // namespace dm
