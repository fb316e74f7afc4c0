#include "core/config/editors/RecordAccess.h"

#include <cassert>

namespace dm::editors {

fields::FieldRef RecordAccess::ref(std::string_view field) const
{
    fields::Lookup l = fields::findField(prefix_ + std::string(field));
    // The editors name fields of the program's own tables.
    assert(l.ref && "no field with this key");
    return *l.ref;
}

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
    const fields::FieldRef f = ref(field);
    // Unchanged values are left alone: a loaded value outside the table's
    // limits (or an enum number no item names) survives an edit of another
    // field instead of being refused.
    if (fields::getValue(r, f) == value)
        return;
    if (auto p = fields::setValue(r, f, value))
        problems_.push_back(std::move(*p));
}

} // namespace dm::editors
