// Small helpers the editors share: a field by its key, read and written
// through the tables, and texts brought into a form their field can hold.
#pragma once

#include "core/config/Fields.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace dm::editors {

// The field at `key`; the editors' keys are fixed, so a missing one is a
// programming error (it aborts in debug builds).
const fields::FieldRef& field(const std::string& key);

int64_t getInt(const WorkingRecords& records, const std::string& key);
bool getFlag(const WorkingRecords& records, const std::string& key);
std::string getText(const WorkingRecords& records, const std::string& key);

// Writes through the table. Numbers are brought within the field's limits
// and onto its step; texts the editors hand over were made to fit, so a
// refusal is a programming error too.
void setInt(WorkingRecords& records, const std::string& key, int64_t value);
void setFlag(WorkingRecords& records, const std::string& key, bool value);
void setText(WorkingRecords& records, const std::string& key, const std::string& value);

// A UTF-8 name as its field holds it: ill-formed bytes and anything from a
// NUL on dropped, cut at a character boundary to at most `maxBytes`.
std::string fitUtf8(std::string_view text, std::size_t maxBytes);
// An 8-bit text as its field holds it: what the code page lacks becomes
// "?", cut to `maxChars` characters (one byte each), nothing from a NUL on.
std::string fitCodePage(std::string_view text, std::size_t maxChars);

} // namespace dm::editors
