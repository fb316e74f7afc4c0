#include "core/config/editors/RecordAccess.h"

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
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    fields::Lookup l = fields::findField(key);
    assert(l.ref && "no field with this key in the tables");
    return cache.emplace(key, l.ref ? *l.ref : fields::FieldRef{}).first->second;
}

const fields::FieldRef& RecordAccess::ref(std::string_view name) const { return field(prefix_ + std::string(name)); }

fields::Value RecordAccess::get(const WorkingRecords& r, std::string_view field) const
{
    return fields::getValue(r, ref(field));
}

int64_t RecordAccess::number(const WorkingRecords& r, std::string_view field) const
{
    return std::get<int64_t>(get(r, field));
}

bool RecordAccess::flag(const WorkingRecords& r, std::string_view field) const
{
    return std::get<bool>(get(r, field));
}

std::string RecordAccess::text(const WorkingRecords& r, std::string_view field) const
{
    return std::get<std::string>(get(r, field));
}

void RecordAccess::set(WorkingRecords& r, std::string_view field, const fields::Value& value)
{
    const fields::FieldRef& f = ref(field);
    // Unchanged values are left alone: a loaded value outside the table's
    // limits (or an enum number no item names) survives an edit of another
    // field instead of being refused.
    if (fields::getValue(r, f) == value)
        return;
    if (auto p = fields::setValue(r, f, value))
        problems_.push_back(std::move(*p));
}

void RecordAccess::setClamped(WorkingRecords& r, std::string_view field, int64_t value)
{
    const fields::FieldRef& f = ref(field);
    // Checked before the value is brought into range, so a held value
    // outside the limits is not pulled in by an edit of another field.
    if (fields::getValue(r, f) == fields::Value{value})
        return;
    if (f.def && f.def->kind != fields::Kind::Enum) {
        const fields::FieldDef& d = *f.def;
        value = std::clamp(value, d.min, d.max);
        if (d.step > 1)
            value = std::min(d.min + (value - d.min + d.step / 2) / d.step * d.step, d.max - (d.max - d.min) % d.step);
    }
    set(r, field, fields::Value{value});
}

void setName(RecordAccess& a, WorkingRecords& r, std::string_view field, const std::string& name)
{
    if (a.text(r, field) == name)
        return;
    a.set(r, field, fitUtf8(name, static_cast<std::size_t>(a.ref(field).def->max)));
}

std::string fitUtf8(std::string_view text, std::size_t maxBytes)
{
    text = text.substr(0, text.find('\0'));
    const std::string valid = utf8FromBytes(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    return utf8CutToBytes(valid, maxBytes);
}

std::string fitCodePage(std::string_view text, std::size_t maxChars)
{
    text = text.substr(0, text.find('\0'));
    std::vector<uint8_t> bytes = cp1250Encode(text);
    if (bytes.size() > maxChars)
        bytes.resize(maxChars);
    return cp1250Decode(bytes);
}

} // namespace dm::editors
