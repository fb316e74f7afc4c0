/*
 * Shared field helpers for the editors. field() parses a key once and caches the resulting
 * FieldRef in a static, mutex-guarded map; std::map keeps its nodes in place, so the returned
 * reference stays valid. The get functions read a value through fields::getValue and coerce the
 * variant, while the set functions write through fields::setValue and assert that the field
 * accepts the value. The fit functions cut texts down to the form a field holds before they are
 * written.
 */
#include "core/config/editors/EditorFields.h"

#include "core/text/TextCodec.h"

#include <algorithm>
#include <cassert>
#include <map>
#include <mutex>

namespace dm::editors {

const fields::FieldRef& field(const std::string& key)
{
    // Keys are looked up on every show and store; the parse is cached.
    static std::mutex lock;
    static std::map<std::string, fields::FieldRef, std::less<>> cache;
    const std::lock_guard guard(lock);
    // On a hit, the cached reference is returned without parsing again.
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    fields::Lookup l = fields::findField(key);
    assert(l.ref && "no field with this key in the tables");
    // With a missing key in builds without assert, an empty FieldRef is cached and returned from
    // then on.
    return cache.emplace(key, l.ref ? *l.ref : fields::FieldRef{}).first->second;
}

// A bool reads as 0 or 1; a text, or any other alternative, reads as 0.
int64_t getInt(const WorkingRecords& records, const std::string& key)
{
    const fields::Value v = fields::getValue(records, field(key));
    if (const auto* i = std::get_if<int64_t>(&v))
        return *i;
    if (const auto* b = std::get_if<bool>(&v))
        return *b ? 1 : 0;
    return 0;
}

bool getFlag(const WorkingRecords& records, const std::string& key) { return getInt(records, key) != 0; }

std::string getText(const WorkingRecords& records, const std::string& key)
{
    const fields::Value v = fields::getValue(records, field(key));
    const auto* s = std::get_if<std::string>(&v);
    return s ? *s : std::string();
}

void setInt(WorkingRecords& records, const std::string& key, int64_t value)
{
    const fields::FieldRef& f = field(key);
    // Enum fields skip clamping and step snapping, and so does a ref with no def.
    if (f.def && f.def->kind != fields::Kind::Enum) {
        // A typed number lands on the nearest value the field can hold.
        const fields::FieldDef& d = *f.def;
        value = std::clamp(value, d.min, d.max);
        // Rounds to the nearest step from min, then caps at the last step at or below max.
        // Example: with min 0, max 98 and step 5, a value of 12 gives 10, 13 gives 15, and 98
        // first rounds to 100 before the cap of 98 − 98 % 5 = 95 brings it down to 95.
        if (d.step > 1)
            value = std::min(d.min + (value - d.min + d.step / 2) / d.step * d.step, d.max - (d.max - d.min) % d.step);
    }
    [[maybe_unused]] const auto p = fields::setValue(records, f, fields::Value{value});
    assert(!p && "an editor stored a value its field refuses");
}

void setFlag(WorkingRecords& records, const std::string& key, bool value)
{
    [[maybe_unused]] const auto p = fields::setValue(records, field(key), fields::Value{value});
    assert(!p && "an editor stored a value its field refuses");
}

void setText(WorkingRecords& records, const std::string& key, const std::string& value)
{
    [[maybe_unused]] const auto p = fields::setValue(records, field(key), fields::Value{value});
    assert(!p && "an editor stored a text its field refuses");
}

std::string fitUtf8(std::string_view text, std::size_t maxBytes)
{
    // When no NUL is present, find returns npos and substr keeps the whole text.
    text = text.substr(0, text.find('\0'));
    const std::string valid = utf8FromBytes(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    return utf8CutToBytes(valid, maxBytes);
}

std::string fitCodePage(std::string_view text, std::size_t maxChars)
{
    text = text.substr(0, text.find('\0'));
    // The text is encoded before cutting, so the limit counts code-page bytes, one per character,
    // rather than UTF-8 bytes.
    std::vector<uint8_t> bytes = cp1250Encode(text);
    if (bytes.size() > maxChars)
        bytes.resize(maxChars);
    // Decoding the cut bytes again yields the text exactly as the field will show it, including
    // any "?" substitutions.
    return cp1250Decode(bytes);
}

} // namespace dm::editors
