/*
 * Moves the logic script between the LOGTXT bytes, the editor's UTF-8 text and script files. Text
 * coming in has its line ends made a lone CR and passes through the Windows-1250 codec.
 * readScriptFile checks the file and hands its bytes to decodeScriptFile, which uses the same
 * line-end and encoding helpers as the editor path, so both paths give the same single-byte form.
 * markDrivenOutputs then keeps each output's logic-processor bit in step with the seto calls the
 * script holds.
 */
#include "core/logic/ScriptText.h"

#include "core/base/AtomicFile.h"
#include "core/config/editors/RecordAccess.h"
#include "core/logic/ScriptGenerator.h"
#include "core/text/TextCodec.h"

#include <algorithm>
#include <cstring>

namespace dm::logic {

std::string scriptOf(std::span<const uint8_t> logtxt)
{
    // The search stops at kScriptMaxChars even in a longer span, so a 2048-byte section holding no
    // zero still yields 2047 characters.
    const std::size_t most = std::min(logtxt.size(), kScriptMaxChars);
    const auto end = std::find(logtxt.begin(), logtxt.begin() + static_cast<std::ptrdiff_t>(most), uint8_t{0});
    return std::string(logtxt.begin(), end);
}

bool storeScript(std::span<uint8_t> logtxt, std::string_view script)
{
    // Every check runs before any write, so a refused script leaves the section untouched; size >=
    // logtxt.size() keeps a byte for the terminator.
    if (script.size() > kScriptMaxChars || script.size() >= logtxt.size() || script.find('\0') != std::string_view::npos)
        return false;
    std::memcpy(logtxt.data(), script.data(), script.size());
    // Zeroing the tail terminates the text and wipes what a longer earlier script left.
    std::fill(logtxt.begin() + static_cast<std::ptrdiff_t>(script.size()), logtxt.end(), uint8_t{0});
    return true;
}

std::string normaliseLineEnds(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The CR of a CR LF pair is skipped and its LF becomes the CR, so "a\r\nb\n" turns into
        // "a\rb\r"; a lone CR passes as it is.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        out.push_back(c == '\n' ? '\r' : c);
    }
    return out;
}

int remainingChars(std::size_t length, bool fromCreator)
{
    const std::size_t capacity = fromCreator ? kCreatorScriptMaxChars : kScriptMaxChars;
    // Capping the length at 2^30 keeps the int cast from overflowing; 2050 characters from the
    // creator leave 2046 - 2050 = -4.
    return static_cast<int>(capacity) - static_cast<int>(std::min<std::size_t>(length, 1u << 30));
}

std::string scriptFromUtf8(std::string_view utf8)
{
    const std::vector<uint8_t> bytes = cp1250Encode(normaliseLineEnds(utf8));
    return std::string(bytes.begin(), bytes.end());
}

bool scriptCanHold(std::string_view utf8) { return cp1250CanEncode(utf8); }

std::string scriptToUtf8(std::string_view script)
{
    std::string text = cp1250Decode(std::span(reinterpret_cast<const uint8_t*>(script.data()), script.size()));
    std::replace(text.begin(), text.end(), '\r', '\n');
    return text;
}

namespace {

bool isTextControl(uint8_t c) { return c == '\t' || c == '\r' || c == '\n'; }

} // namespace

ScriptFileText decodeScriptFile(std::span<const uint8_t> bytes)
{
    ScriptFileText out;
    // Any byte below 0x20 other than tab, CR or LF, or 0x7F, makes the file binary, a zero byte
    // included, before any decoding.
    if (std::ranges::any_of(bytes, [](uint8_t c) { return (c < 0x20 && !isTextControl(c)) || c == 0x7F; })) {
        out.problem = ScriptFileProblem::Binary;
        return out;
    }
    static constexpr uint8_t kBom[] = {0xEF, 0xBB, 0xBF};
    const bool bom = bytes.size() >= 3 && std::equal(bytes.begin(), bytes.begin() + 3, kBom);
    const std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const bool nonAscii = std::ranges::any_of(bytes, [](uint8_t c) { return c >= 0x80; });
    std::string script;
    // The UTF-8 route is taken only when a byte is above 0x7F and utf8FromBytes gives the bytes
    // back unchanged; pure ASCII reads the same either way and takes the single-byte route.
    if (nonAscii && utf8FromBytes(bytes) == raw) {
        const std::string_view text = bom ? raw.substr(3) : raw;
        if (!scriptCanHold(text)) {
            out.problem = ScriptFileProblem::Unmappable;
            return out;
        }
        script = scriptFromUtf8(text);
    } else {
        // Single-byte already: only the line ends change.
        script = normaliseLineEnds(raw);
    }
    // The limit applies after conversion, so a 2100-byte UTF-8 file with 100 two-byte letters
    // becomes 2000 characters and fits.
    if (script.size() > kScriptMaxChars) {
        out.problem = ScriptFileProblem::TooLong;
        return out;
    }
    out.script = std::move(script);
    return out;
}

ScriptFileText readScriptFile(const std::filesystem::path& path)
{
    const HeadRead head = readRegularFile(path, kScriptFileReadLimit);
    ScriptFileText out;
    if (head.notRegular || !head.error.empty()) {
        out.problem = ScriptFileProblem::Unreadable;
        out.error = head.error;
        return out;
    }
    // An oversized file is refused without being decoded.
    if (head.size > kScriptFileReadLimit) {
        out.problem = ScriptFileProblem::TooLong;
        return out;
    }
    return decodeScriptFile(head.data);
}

std::string_view scriptFileProblemKey(ScriptFileProblem problem)
{
    switch (problem) {
    case ScriptFileProblem::None: return {};
    case ScriptFileProblem::Unreadable: return "DM_LOGIC_FILE_UNREADABLE";
    case ScriptFileProblem::Binary: return "DM_LOGIC_FILE_BINARY";
    case ScriptFileProblem::TooLong: return "IDS_813";
    case ScriptFileProblem::Unmappable: return "DM_LOGIC_FILE_UNMAPPABLE";
    }
    return {};
}

std::vector<uint8_t> encodeScriptFile(std::string_view script)
{
    const std::string text = normaliseLineEnds(script);
    return std::vector<uint8_t>(text.begin(), text.end());
}

int methodOnLoad(std::string_view stored, std::string_view generated)
{
    return stored.empty() || stored == generated ? 0 : 1;
}

void markDrivenOutputs(WorkingRecords& records, std::string_view script)
{
    const std::array<bool, 24> driven = outputsDrivenBy(script);
    for (std::size_t n = 0; n < driven.size(); ++n) {
        // Keys are 1-based: index 0 writes "outputs[1].". Every output is written, so a bit an
        // earlier script set is cleared once the new one stops driving it.
        editors::RecordAccess out("outputs[" + std::to_string(n + 1) + "].");
        out.set(records, "logic_processor", driven[n]);
    }
}

} // namespace dm::logic
