// The logic script as text: what section LOGTXT holds, script files, and
// the figures the script page shows. A script here is the single-byte
// (Windows-1250) text the panel runs, lines ended by a CR alone, exactly the
// LOGTXT bytes before their terminating zero.
#pragma once

#include "core/config/Configuration.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dm::logic {

// LOGTXT is 2048 bytes: the text and its terminating zero.
inline constexpr std::size_t kScriptMaxChars = 2047;
// A script made by the creator keeps one byte more in reserve.
inline constexpr std::size_t kCreatorScriptMaxChars = 2046;

// The script LOGTXT holds: the bytes before the first zero, never more than
// kScriptMaxChars (the last byte belongs to the terminator).
std::string scriptOf(std::span<const uint8_t> logtxt);

// Puts `script` into LOGTXT and clears the rest of it. A script that does not
// fit (more than kScriptMaxChars) or holds a zero byte is refused: false,
// and not a byte is written.
bool storeScript(std::span<uint8_t> logtxt, std::string_view script);

// CR LF and a lone LF become CR: the panel ends a line with a CR alone.
std::string normaliseLineEnds(std::string_view text);

// Characters still free after a script of `length` characters; negative
// when it is too long. A creator script has one character less.
int remainingChars(std::size_t length, bool fromCreator);

// Between the editor's text (UTF-8, any line ends) and a script. Characters
// Windows-1250 lacks become '?' (check first with scriptCanHold).
std::string scriptFromUtf8(std::string_view utf8);
bool scriptCanHold(std::string_view utf8);
// The script as UTF-8 with LF line ends, for an editor.
std::string scriptToUtf8(std::string_view script);

// Script files: Windows-1250 with CR line ends on save (what the panel
// reads); on load UTF-8 is recognised (valid UTF-8 with at least one byte
// above ASCII, a byte-order mark allowed), anything else is Windows-1250,
// and CR, LF and CR LF all end a line.
enum class ScriptFileProblem {
    None,
    Unreadable,  // not a regular file, or the system refused it (see error)
    Binary,      // a zero byte or a control character no text has
    TooLong,     // more than kScriptMaxChars characters
    Unmappable,  // UTF-8 with characters Windows-1250 lacks
};
struct ScriptFileText {
    std::string script; // empty unless problem is None
    ScriptFileProblem problem = ScriptFileProblem::None;
    std::string error;  // Unreadable: the system's reason
};
ScriptFileText decodeScriptFile(std::span<const uint8_t> bytes);
// Reads the file (a longer one than kScriptFileReadLimit is measured, not
// read) and decodes it.
ScriptFileText readScriptFile(const std::filesystem::path& path);
std::vector<uint8_t> encodeScriptFile(std::string_view script);
// A file longer than this holds no script.
inline constexpr std::size_t kScriptFileReadLimit = 64 * 1024;
// The message key of a problem (empty for None); Unreadable's text is
// followed by the error.
std::string_view scriptFileProblemKey(ScriptFileProblem problem);

// The creation method a loaded configuration starts with: 0 (the creator)
// when LOGTXT is empty (there is no script to lose) or holds what the
// creator tables generate; otherwise 1 (the text editor), so no script is lost.
int methodOnLoad(std::string_view stored, std::string_view generated);

// The outputs' "logic processor" source bit as the script drives them: set
// on outputs 1–24 the script writes with seto(n, …), cleared on the others.
void markDrivenOutputs(WorkingRecords& records, std::string_view script);

} // namespace dm::logic
