// Field tables: one declarative table per configuration section, and the
// generic operations that read them. The codec of the editors, the command
// line's export/import/get/set/diff/validate, the JSON Schema and the
// window's widgets all work through these tables; nothing describes a field
// by hand anywhere else.
//
// Keys are stable English paths. Repeated records are numbered from 1, as the
// installer counts them: "inputs[3].name", "outputs[12].on_time_s",
// "inputs[1].violation.sms_to", "timers[2].moments[5].hour". A section that is
// not described field by field yet is one byte block ("logbin.bytes").
//
// A described record covers every bit of its bytes: gaps are named reserved
// blocks or bit ranges, so an export holds the whole image and an import
// rebuilds it byte for byte.
#pragma once

#include "core/config/Configuration.h"
#include "core/text/Texts.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace dm::fields {

enum class Kind : uint8_t {
    U8, U16, U32, I8, I16, I32, // whole bytes, little-endian
    Bits,     // an unsigned bit range bitLo..bitHi of a 1-, 2- or 4-byte unit
    Flag,     // one bit (bitLo) of a unit
    Enum,     // a bit range holding one of `items` (raw values)
    Float,    // IEEE single, little-endian
    Utf8Text, // UTF-8, cut at a character boundary, zero-padded
    CpText,   // 8-bit Windows-1250 text, zero-padded
    Digits,   // 8-bit text of the digits 0-9 only
    Ipv4,     // four bytes a.b.c.d
    Reserved, // bytes nobody edits: kept, exported as hex
};

enum FieldOption : uint8_t {
    NoOption = 0,
    Transliterate = 1, // CpText: Polish letters become their base letters when stored
    Secret = 2,        // passwords, keys: masked in the window, left out of logs
    MayFill = 4,       // texts: the text may fill the field without a NUL
};

struct EnumItem {
    std::string_view value;    // stable English id ("ordinary", "2eol_nc")
    std::string_view labelKey; // language key of its text
    int64_t raw;
};

struct FieldDef {
    std::string_view key;      // last part of the path ("entry_time_s")
    uint16_t offset;           // from the start of its record
    Kind kind;
    uint16_t width;            // bytes: of the number, the text field, the block;
                               // Bits/Flag/Enum: of the unit holding the bits (1, 2, 4)
    uint8_t bitLo = 0, bitHi = 0;
    int64_t min = 0, max = 0;  // numbers: limits; texts: the most bytes of text
    int64_t step = 1;
    std::string_view labelKey; // language key of its label
    std::string_view unitKey;  // language key of its unit, or empty
    std::span<const EnumItem> items;
    uint8_t options = NoOption;
    int64_t bias = 0;          // numbers: the value is the stored number plus this (a year kept as year - 1900)
};

struct RecordDef;

// A record repeated `count` times (count 0: once, without an index) at
// `offset`, one after the other.
struct Child {
    std::string_view key;
    const RecordDef* record;
    uint16_t offset;
    uint16_t count;
    std::string_view labelKey;
};

struct RecordDef {
    std::string_view key;
    uint16_t size;
    std::span<const FieldDef> fields;
    std::span<const Child> children;
};

// A section: its record repeated `count` times (0: once, no index) from the
// start of the section's working record.
struct SectionTable {
    Sec section;
    std::string_view key;      // "inputs", "zones", "options", "comm"
    const RecordDef* record;
    uint16_t count;
    std::string_view labelKey;
    bool described;            // false: a single byte block, to be described later
};

// Every section, in directory order.
std::span<const SectionTable> sectionTables();
const SectionTable& sectionTable(Sec s);

using Value = std::variant<int64_t, double, bool, std::string>;

// A field located in the configuration: its definition, its section, where
// its bytes start in the section's working record, its full key and the
// 1-based numbers of the records on its path (outermost first).
struct FieldRef {
    const FieldDef* def = nullptr;
    Sec section{};
    uint32_t offset = 0;
    std::string key;
    std::vector<int> numbers;
    // Label keys of the records on the path, outermost first (one per level).
    std::vector<std::string_view> pathLabelKeys;
};

struct Lookup {
    std::optional<FieldRef> ref;
    std::string error; // English, names the part of the key that is wrong
};
Lookup findField(std::string_view key);
// The key of record `n` of a repeated record ("outputs", 5, "name" →
// "outputs[5].name"); with no field, the prefix of its fields ("outputs[5].").
std::string itemKey(std::string_view list, int n, std::string_view field = {});

// Calls `visit` for every field of every section (or of one section) in
// table order: records in number order, fields before child records.
void forEachField(const std::function<void(const FieldRef&)>& visit);
void forEachField(Sec section, const std::function<void(const FieldRef&)>& visit);

// The field's value in the working records: integers (U*, I*, Bits, Enum raw
// value) as int64_t, Flag as bool, Float as double, texts, IPv4 ("a.b.c.d")
// and reserved blocks (lower-case hex) as strings.
Value getValue(const WorkingRecords& records, const FieldRef& field);

// Why a value cannot be stored. The message key is a language key taking
// printf-style arguments given in `args`, already as text.
struct Problem {
    enum class Severity { Error, Warning };
    Severity severity = Severity::Error;
    std::string key;           // the field's key, or a rule's name
    std::string_view messageKey;
    std::vector<std::string> args;
};
std::string describeProblem(const Problem& p, Lang lang);

// Whether `value` can be stored in the field: the right kind, within limits,
// on the step, one of the enum items (a raw value no item names is accepted
// only when it is what the field already holds), a text that fits and can be
// written in its code page.
std::optional<Problem> checkValue(const FieldRef& field, const Value& value);

// Checks, then writes the value into the records; nothing changes when the
// check fails. Bits outside the field's range are kept.
std::optional<Problem> setValue(WorkingRecords& records, const FieldRef& field, const Value& value);

// Text forms. `formatValue` gives what `parseValue` reads back: numbers in
// decimal, flags "true"/"false", enums their English value id (the raw number
// when no item names it), texts as they are, reserved blocks as hex.
std::string formatValue(const FieldRef& field, const Value& value);
// Parses the text form; enums also accept the raw number, flags 1/0/yes/no.
std::variant<Value, Problem> parseValue(const FieldRef& field, std::string_view text);
// The value for people: enum items and flags by their translated text,
// numbers with their unit.
std::string displayValue(const FieldRef& field, const Value& value, Lang lang);
// "Wejście 3 › Naruszenie › Sms do" in the chosen language.
std::string fieldLabel(const FieldRef& field, Lang lang);

struct FieldChange {
    FieldRef field;
    Value before;
    Value after;
};
// The fields whose values differ, in table order.
std::vector<FieldChange> diffRecords(const WorkingRecords& before, const WorkingRecords& after);

// Every field's current value against its limits, and the named rules that
// span fields (module ranges). Errors stop a write; warnings are shown.
std::vector<Problem> validate(const WorkingRecords& records);

// The keyfob block and the NTP host of NAPIS have working areas of their
// own; after the NAPIS record was changed as bytes, this copies them out.
void syncNapisAreas(WorkingRecords& records);

} // namespace dm::fields
