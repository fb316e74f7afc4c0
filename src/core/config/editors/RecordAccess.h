// Reading and writing an editor's fields by key through the field tables,
// collecting what a table refuses, and texts brought into a form their
// field can hold.
#pragma once

#include "core/config/Configuration.h"
#include "core/config/Fields.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dm::editors {

// The field at `key`; the editors' keys are fixed, so a missing one is a
// programming error (it aborts in debug builds).
const fields::FieldRef& field(const std::string& key);

// The fields of one record ("outputs[3]."): read, and written unless the
// record already holds the value.
class RecordAccess {
public:
    RecordAccess(std::string prefix) : prefix_(std::move(prefix)) {}

    const fields::FieldRef& ref(std::string_view field) const;

    fields::Value get(const WorkingRecords& r, std::string_view field) const;
    int64_t number(const WorkingRecords& r, std::string_view field) const;
    bool flag(const WorkingRecords& r, std::string_view field) const;
    std::string text(const WorkingRecords& r, std::string_view field) const;

    // A refusal leaves the field as it was and is kept in problems().
    void set(WorkingRecords& r, std::string_view field, const fields::Value& value);
    // A typed number: one the record already holds stays, even outside the
    // limits; any other lands on the nearest value the field can hold
    // (within its limits, on its step; enums are taken as they are).
    void setClamped(WorkingRecords& r, std::string_view field, int64_t value);

    const std::vector<fields::Problem>& problems() const { return problems_; }
    std::vector<fields::Problem> takeProblems() { return std::move(problems_); }

private:
    std::string prefix_;
    std::vector<fields::Problem> problems_;
};

// A UTF-8 name the page shows as its field holds it stays; a new one is cut
// to fit its field.
void setName(RecordAccess& a, WorkingRecords& r, std::string_view field, const std::string& name);

// A UTF-8 name as its field holds it: ill-formed bytes and anything from a
// NUL on dropped, cut at a character boundary to at most `maxBytes`.
std::string fitUtf8(std::string_view text, std::size_t maxBytes);
// An 8-bit text as its field holds it: what the code page lacks becomes
// "?", cut to `maxChars` characters (one byte each), nothing from a NUL on.
std::string fitCodePage(std::string_view text, std::size_t maxChars);

} // namespace dm::editors
