// Reading and writing an editor's fields by key through the field tables,
// collecting what a table refuses.
#pragma once

#include "core/config/Configuration.h"
#include "core/config/Fields.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dm::editors {

// The fields of one record ("outputs[3]."): read, and written unless the
// record already holds the value.
class RecordAccess {
public:
    RecordAccess(std::string prefix) : prefix_(std::move(prefix)) {}

    fields::Value get(const WorkingRecords& r, std::string_view field) const;
    int64_t number(const WorkingRecords& r, std::string_view field) const;
    bool flag(const WorkingRecords& r, std::string_view field) const;
    std::string text(const WorkingRecords& r, std::string_view field) const;

    // A refusal leaves the field as it was and is kept in problems().
    void set(WorkingRecords& r, std::string_view field, const fields::Value& value);
    const std::vector<fields::Problem>& problems() const { return problems_; }
    std::vector<fields::Problem> takeProblems() { return std::move(problems_); }

private:
    fields::FieldRef ref(std::string_view field) const;

    std::string prefix_;
    std::vector<fields::Problem> problems_;
};

} // namespace dm::editors
