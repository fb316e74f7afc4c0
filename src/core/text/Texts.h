// Built-in texts of the message keys, Polish and English. This is the fallback
// the language table falls back to; callers look texts up by key.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace dm {

enum class Lang { Polish = 1, English = 2, Slovak = 3 };

// One built-in text: the Polish and English wording of a message key.
struct MessageText {
    std::string_view key;
    std::string_view pl;
    std::string_view en; // empty: the English table has no text of its own
};

// The built-in text of `key` in `lang` (Slovak falls back to English here);
// an unknown key gives an empty view.
std::string_view builtinText(std::string_view key, Lang lang);

// The tables of the units (defined beside them).
std::span<const MessageText> linkTexts();   // LinkTexts.cpp: messages of the link and the task
std::span<const MessageText> statusTexts(); // StatusTexts.cpp: the status view and trouble lists
std::span<const MessageText> eventTexts();  // EventTexts.cpp: the event log
std::span<const MessageText> shellTexts();  // ShellTexts.cpp: the main window, its menus and dialogs
std::span<const MessageText> viewTexts();   // ViewTexts.cpp: the live views and the event page
std::span<const MessageText> defaultsTexts(); // DefaultsTexts.cpp: texts a new configuration holds
// Every built-in table, in lookup order (the first entry of a key wins).
std::span<const std::span<const MessageText>> builtinTables();

// The text of a key in `lang`: from the installed language table
// (Localisation.h) when it holds the key, empty when it holds no text in that
// language; else the built-in text.
std::string tr(std::string_view key, Lang lang);
// As tr(), but an empty text is replaced by the Polish (default) one.
std::string trFallback(std::string_view key, Lang lang);

} // namespace dm
