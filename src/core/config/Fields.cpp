/*
 * Maps dotted keys such as inputs[3].name onto byte offsets in the working records' sections, then
 * reads, checks, writes, formats, parses, diffs and validates the values stored there. findField
 * resolves one key by stepping through the section tables and the records' children. walkSection
 * and walkRecord list every field of a section using the same offset arithmetic, so both paths
 * must agree on how repeated records are numbered and placed. Units are read and written
 * little-endian. For NAPIS, the keyfob and NTP host working areas are laid over the record before
 * reading, and setValue copies them back out through syncNapisAreas after a write. checkValue
 * gates setValue and validate, and masks any quoted value of a secret field.
 */
#include "core/config/Fields.h"

#include "core/base/ByteOrder.h"
#include "core/config/FieldRules.h"
#include "core/config/ModuleCheck.h"
#include "core/text/SafeFormat.h"
#include "core/text/TextCodec.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace dm::fields {

namespace {

// ---------------------------------------------------------------- paths

struct Segment {
    // Name before any '[': for "inputs[3]" this is "inputs".
    std::string_view name;
    // One-based index from the brackets; problems and labels treat 0 as "not numbered".
    int number = 0; // 0: no index given
    // False for an empty name, an empty or non-numeric index, an index below 1 or a missing
    // closing bracket.
    bool ok = true;
};

// Examples: "inputs[3]" gives name "inputs" and number 3; "inputs" gives number 0; "inputs[0]",
// "inputs[-2]", "inputs[]" and "[3]" are all not ok.
Segment parseSegment(std::string_view s)
{
    Segment seg;
    const auto open = s.find('[');
    if (open == std::string_view::npos) {
        seg.name = s;
        seg.ok = !s.empty();
        return seg;
    }
    seg.name = s.substr(0, open);
    // Needs ']' as the last character and at least one character between the brackets. For "a[]",
    // open is 1 and size is 3, so 1+2 > 2 rejects it.
    if (s.back() != ']' || open + 2 > s.size() - 1) {
        seg.ok = false;
        return seg;
    }
    const std::string_view digits = s.substr(open + 1, s.size() - open - 2);
    int n = 0;
    const auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // from_chars refuses a leading '+' and reports overflow through ec. A '-' parses, but n > 0
    // then rejects it.
    seg.ok = !seg.name.empty() && ec == std::errc() && p == digits.data() + digits.size() && n > 0;
    seg.number = n;
    return seg;
}

// Splits on every dot and keeps empty parts: "a.b" gives {"a","b"}, "a..b" gives an empty middle
// part and "" gives one empty part. The <= bound lets the text after the last dot be taken.
std::vector<std::string_view> split(std::string_view key)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= key.size()) {
        const auto dot = key.find('.', start);
        const auto end = dot == std::string_view::npos ? key.size() : dot;
        parts.push_back(key.substr(start, end - start));
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
    return parts;
}

// Only repeated levels (count > 0) get "[n]", so a single child appears bare: indexed("inputs", 8,
// 3) is "inputs[3]", indexed("gsm", 0, 1) is "gsm".
std::string indexed(std::string_view name, uint16_t count, int number)
{
    std::string s(name);
    if (count > 0)
        s += "[" + std::to_string(number) + "]";
    return s;
}

// Walks a record: fields first, then the children in order.
void walkRecord(const RecordDef& rec, Sec sec, uint32_t base, std::string& prefix, std::vector<int>& numbers,
                std::vector<std::string_view>& labels, const std::function<void(const FieldRef&)>& visit)
{
    // Each FieldRef copies the numbers and labels as they stand at this depth, so later pushes and
    // pops do not change refs already visited.
    for (const FieldDef& f : rec.fields) {
        FieldRef ref;
        ref.def = &f;
        ref.section = sec;
        ref.offset = base + f.offset;
        ref.key = prefix + "." + std::string(f.key);
        ref.numbers = numbers;
        ref.pathLabelKeys = labels;
        visit(ref);
    }
    for (const Child& c : rec.children) {
        // A child with count 0 is still visited once, as a single unnumbered record.
        const int n = std::max<int>(c.count, 1);
        for (int i = 1; i <= n; ++i) {
            // The prefix is cut back after each instance so siblings do not pile up on each
            // other's path.
            const std::size_t keep = prefix.size();
            prefix += "." + indexed(c.key, c.count, i);
            // Numbers are pushed only for repeated levels, while a label is pushed for every
            // level. The two vectors can therefore differ in length.
            if (c.count > 0)
                numbers.push_back(i);
            labels.push_back(c.labelKey);
            // Instance i sits (i-1) record sizes after the child's offset. With base 0, child
            // offset 100 and record size 20, the third instance starts at 140.
            walkRecord(*c.record, sec, base + c.offset + static_cast<uint32_t>((i - 1) * c.record->size), prefix,
                       numbers, labels, visit);
            labels.pop_back();
            if (c.count > 0)
                numbers.pop_back();
            prefix.resize(keep);
        }
    }
}

void walkSection(const SectionTable& t, const std::function<void(const FieldRef&)>& visit)
{
    // Repeated sections place instance i at (i-1) times the record size. An unrepeated section is
    // walked once from offset 0.
    const int n = std::max<int>(t.count, 1);
    std::vector<int> numbers;
    std::vector<std::string_view> labels{t.labelKey};
    for (int i = 1; i <= n; ++i) {
        std::string prefix = indexed(t.key, t.count, i);
        if (t.count > 0)
            numbers = {i};
        walkRecord(*t.record, t.section, static_cast<uint32_t>((i - 1) * t.record->size), prefix, numbers, labels,
                   visit);
    }
}

// ---------------------------------------------------------------- bytes

// The section's bytes as the pack will write them (NAPIS with its two
// working areas laid over it).
std::span<const uint8_t> sectionBytes(const WorkingRecords& records, Sec sec, std::vector<uint8_t>& scratch)
{
    // Other sections are returned as a direct view of the records. For NAPIS the view points into
    // scratch, so it is valid only while scratch lives and is not reassigned.
    if (sec != Sec::NAPIS)
        return records[sec];
    const auto rec = records[Sec::NAPIS];
    scratch.assign(rec.begin(), rec.end());
    std::memcpy(&scratch[napis::Keyfobs], records.keyfobs().data(), napis::KeyfobsSize);
    std::memcpy(&scratch[napis::NtpHost], records.ntpHost().data(), napis::NtpHostSize);
    return scratch;
}

// Little-endian: byte i lands at bits 8i. The bytes 0x34 0x12 with width 2 give 0x1234. The caller
// must keep at+width inside b.
uint64_t readUnit(std::span<const uint8_t> b, std::size_t at, std::size_t width)
{
    uint64_t v = 0;
    for (std::size_t i = 0; i < width; ++i)
        v |= static_cast<uint64_t>(b[at + i]) << (8 * i);
    return v;
}

// Inverse of readUnit. Bits above the width are dropped, so 0x1FF written with width 1 stores
// 0xFF.
void writeUnit(std::span<uint8_t> b, std::size_t at, std::size_t width, uint64_t v)
{
    for (std::size_t i = 0; i < width; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// bitLo 2 and bitHi 4 give (1<<3)-1 = 7 shifted left by 2, which is 0x1C.
uint64_t bitMask(const FieldDef& d) { return ((uint64_t{1} << (d.bitHi - d.bitLo + 1)) - 1) << d.bitLo; }

// Bits counts as an integer but Enum does not; checkUnmasked handles Enum separately within the
// same branch.
bool isInteger(Kind k)
{
    switch (k) {
    case Kind::U8: case Kind::U16: case Kind::U32: case Kind::I8: case Kind::I16: case Kind::I32: case Kind::Bits:
        return true;
    default:
        return false;
    }
}

// These kinds hold strings that displayValue wraps in quotes.
bool isText(Kind k) { return k == Kind::Utf8Text || k == Kind::CpText || k == Kind::Digits; }

const char* hexDigits = "0123456789abcdef";

// Lowercase, two digits per byte, high nibble first: {0xAB, 0x01} gives "ab01". setValue parses
// this form back for Reserved fields.
std::string toHex(std::span<const uint8_t> b)
{
    std::string s;
    s.reserve(b.size() * 2);
    for (uint8_t x : b) {
        s.push_back(hexDigits[x >> 4]);
        s.push_back(hexDigits[x & 15]);
    }
    return s;
}


// Names the expected kind in DM_P_KIND messages. Every integer kind, Bits included, falls to the
// default "integer".
std::string kindName(Kind k)
{
    switch (k) {
    case Kind::Flag: return "true/false";
    case Kind::Enum: return "enum";
    case Kind::Float: return "number";
    case Kind::Utf8Text: case Kind::CpText: case Kind::Digits: return "text";
    case Kind::Ipv4: return "IPv4 address";
    case Kind::Reserved: return "hex";
    default: return "integer";
    }
}

Problem problem(const FieldRef& f, std::string_view messageKey, std::vector<std::string> args,
                Problem::Severity s = Problem::Severity::Error)
{
    // The problem carries the field's full key, such as inputs[3].name, so it can be traced back
    // to the field.
    return Problem{s, f.key, messageKey, std::move(args)};
}

// The text as it will be stored (notification texts lose their Polish letters).
std::string storedText(const FieldDef& d, const std::string& text)
{
    // The checks run on this text too, so the length and codepage tests judge what setValue
    // actually writes.
    return (d.options & Transliterate) ? transliteratePolish(text) : text;
}

// Comma-separated English ids, such as "off, on", given as the second argument of DM_P_ENUM.
std::string enumValues(const FieldDef& d)
{
    std::string s;
    for (const EnumItem& i : d.items) {
        if (!s.empty())
            s += ", ";
        s += i.value;
    }
    return s;
}

} // namespace

// ---------------------------------------------------------------- lookup

std::string itemKey(std::string_view list, int n, std::string_view field)
{
    // itemKey("inputs", 3, "name") gives "inputs[3].name", the form findField accepts.
    std::string key(list);
    key += '[';
    key += std::to_string(n);
    key += "].";
    key += field;
    return key;
}

Lookup findField(std::string_view key)
{
    Lookup out;
    const auto parts = split(key);
    // At least a section and a field are needed: "inputs[3]" alone has one part and fails here.
    if (parts.size() < 2) {
        out.error = "a key names a field: section.field, e.g. inputs[3].name";
        return out;
    }
    const Segment first = parseSegment(parts[0]);
    const SectionTable* table = nullptr;
    // The loop does not stop early, so if two tables share a key the last one wins.
    for (const SectionTable& t : sectionTables())
        if (t.key == first.name)
            table = &t;
    if (!first.ok || !table) {
        out.error = "no section \"" + std::string(parts[0]) + "\"";
        return out;
    }
    // A number must be given exactly when the section repeats, and it may not exceed the count.
    // With count 8, "inputs" and "inputs[9]" fail; with count 0, "x[1]" fails.
    if ((table->count > 0) != (first.number > 0) || first.number > table->count) {
        out.error = table->count > 0 ? "\"" + std::string(table->key) + "\" needs a number 1-" + std::to_string(table->count)
                                     : "\"" + std::string(table->key) + "\" takes no number";
        return out;
    }
    FieldRef ref;
    ref.section = table->section;
    ref.key = indexed(table->key, table->count, first.number);
    ref.pathLabelKeys.push_back(table->labelKey);
    if (table->count > 0)
        ref.numbers.push_back(first.number);
    const RecordDef* rec = table->record;
    // Start of the chosen instance within the section: instance 3 with record size 40 starts at
    // 80.
    uint32_t base = table->count > 0 ? static_cast<uint32_t>((first.number - 1) * rec->size) : 0;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const Segment seg = parseSegment(parts[i]);
        if (!seg.ok) {
            out.error = "\"" + std::string(parts[i]) + "\" is not a field name";
            return out;
        }
        const bool last = i + 1 == parts.size();
        // Fields are matched only on the last segment and only without an index. Anything else
        // goes on to the children, so "a.b[2]" finds a child b and then fails as a record.
        if (last && seg.number == 0) {
            for (const FieldDef& f : rec->fields) {
                if (f.key == seg.name) {
                    ref.def = &f;
                    ref.offset = base + f.offset;
                    ref.key += "." + std::string(f.key);
                    out.ref = std::move(ref);
                    return out;
                }
            }
        }
        const Child* child = nullptr;
        // As with tables, the last child with a matching key wins.
        for (const Child& c : rec->children)
            if (c.key == seg.name)
                child = &c;
        if (!child) {
            out.error = "no field \"" + std::string(seg.name) + "\" in " + ref.key;
            return out;
        }
        if ((child->count > 0) != (seg.number > 0) || seg.number > child->count) {
            out.error = child->count > 0 ? "\"" + std::string(child->key) + "\" needs a number 1-" + std::to_string(child->count)
                                         : "\"" + std::string(child->key) + "\" takes no number";
            return out;
        }
        if (last) {
            out.error = ref.key + "." + std::string(parts[i]) + " is a record, not a field";
            return out;
        }
        ref.key += "." + indexed(child->key, child->count, seg.number);
        ref.pathLabelKeys.push_back(child->labelKey);
        if (child->count > 0)
            ref.numbers.push_back(seg.number);
        // The max guards unnumbered children, whose number is 0, so their offset gets no (0-1)
        // step.
        base += child->offset + static_cast<uint32_t>(std::max(seg.number - 1, 0) * child->record->size);
        rec = child->record;
    }
    out.error = "no field in \"" + std::string(key) + "\"";
    return out;
}

void forEachField(const std::function<void(const FieldRef&)>& visit)
{
    // Sections are visited in the order sectionTables lists them, each instance in turn.
    for (const SectionTable& t : sectionTables())
        walkSection(t, visit);
}

void forEachField(Sec section, const std::function<void(const FieldRef&)>& visit)
{
    walkSection(sectionTable(section), visit);
}

// ---------------------------------------------------------------- values

Value getValue(const WorkingRecords& records, const FieldRef& field)
{
    const FieldDef& d = *field.def;
    // The section view may point into scratch, so scratch must outlive b.
    std::vector<uint8_t> scratch;
    const auto b = sectionBytes(records, field.section, scratch);
    const std::size_t at = field.offset;
    switch (d.kind) {
    case Kind::U8: case Kind::U16: case Kind::U32:
        // Stored value plus bias. With bias 1, a raw 0 reads as 1; setValue subtracts the bias
        // again.
        return static_cast<int64_t>(readUnit(b, at, d.width)) + d.bias;
    case Kind::I8:
        // Casting through int8_t sign-extends, so 0xFF reads as -1 before the bias is added.
        return static_cast<int64_t>(static_cast<int8_t>(readUnit(b, at, 1))) + d.bias;
    case Kind::I16:
        return static_cast<int64_t>(static_cast<int16_t>(readUnit(b, at, 2))) + d.bias;
    case Kind::I32:
        return static_cast<int64_t>(static_cast<int32_t>(readUnit(b, at, 4))) + d.bias;
    case Kind::Bits: case Kind::Enum:
        // Field bits, shifted down and with no bias: unit 0x14 with bits 2-4 gives (0x14 & 0x1C)
        // >> 2 = 5.
        return static_cast<int64_t>((readUnit(b, at, d.width) & bitMask(d)) >> d.bitLo);
    case Kind::Flag:
        // Only the bit at bitLo is read; bitHi plays no part for flags.
        return ((readUnit(b, at, d.width) >> d.bitLo) & 1) != 0;
    case Kind::Float: {
        // Four little-endian bytes holding a single-precision float; memcpy reinterprets the bits
        // without conversion.
        const uint32_t raw = static_cast<uint32_t>(readUnit(b, at, 4));
        float f;
        std::memcpy(&f, &raw, 4);
        return static_cast<double>(f);
    }
    case Kind::Utf8Text:
        return readUtf8Field(b.subspan(at, d.width));
    case Kind::CpText: case Kind::Digits:
        return readCp1250Field(b.subspan(at, d.width));
    case Kind::Ipv4:
        return formatIpv4(b.subspan(at).first<4>());
    case Kind::Reserved:
        return toHex(b.subspan(at, d.width));
    }
    // Reached only for a kind the switch does not list.
    return int64_t{0};
}

namespace {

// Messages that quote the value; a secret's is masked in them, since
// problems go to terminals and logs.
Problem masked(const FieldRef& f, Problem p)
{
    // Only these messages quote the value, always as the first argument. DM_P_TOO_LONG quotes byte
    // counts, not the text, so it is left as is.
    static constexpr std::string_view quoting[] = {"DM_P_RANGE", "DM_P_STEP", "DM_P_ENUM", "DM_P_IPV4", "DM_P_CODEPAGE"};
    if ((f.def->options & Secret) && !p.args.empty()
        && std::find(std::begin(quoting), std::end(quoting), p.messageKey) != std::end(quoting))
        p.args.front() = "***";
    return p;
}

// Declared here so that checkValue, defined outside the anonymous namespace, can call it before
// its definition.
std::optional<Problem> checkUnmasked(const FieldRef& field, const Value& value);

} // namespace

std::optional<Problem> checkValue(const FieldRef& field, const Value& value)
{
    // Every problem returned from here has passed through masked.
    if (auto p = checkUnmasked(field, value))
        return masked(field, std::move(*p));
    return std::nullopt;
}

namespace {

// Checks kind, range and encoding only; cross-field rules live in validateRules.
std::optional<Problem> checkUnmasked(const FieldRef& field, const Value& value)
{
    const FieldDef& d = *field.def;
    if (isInteger(d.kind) || d.kind == Kind::Enum) {
        const int64_t* v = std::get_if<int64_t>(&value);
        // Integers and enums accept only int64_t, so 3.0 given as a double fails with DM_P_KIND.
        if (!v)
            return problem(field, "DM_P_KIND", {kindName(d.kind)});
        // Enums check membership alone; min, max and step are not applied to them.
        if (d.kind == Kind::Enum) {
            for (const EnumItem& i : d.items)
                if (i.raw == *v)
                    return std::nullopt;
            return problem(field, "DM_P_ENUM", {std::to_string(*v), enumValues(d)});
        }
        // Bounds are inclusive.
        if (*v < d.min || *v > d.max)
            return problem(field, "DM_P_RANGE", {std::to_string(*v), std::to_string(d.min), std::to_string(d.max)});
        // Steps count from min: with min 10 and step 5, 25 passes and 27 fails, since (27-10) % 5
        // is 2.
        if (d.step > 1 && (*v - d.min) % d.step != 0)
            return problem(field, "DM_P_STEP", {std::to_string(*v), std::to_string(d.step)});
        return std::nullopt;
    }
    switch (d.kind) {
    case Kind::Flag:
        // Only a bool passes; textual forms such as "on" are turned into bool by parseValue.
        if (!std::holds_alternative<bool>(value))
            return problem(field, "DM_P_KIND", {kindName(d.kind)});
        return std::nullopt;
    case Kind::Float: {
        const double* v = std::get_if<double>(&value);
        const int64_t* i = std::get_if<int64_t>(&value);
        if (!v && !i)
            return problem(field, "DM_P_KIND", {kindName(d.kind)});
        // An integer is accepted for a float and widened.
        const double x = v ? *v : static_cast<double>(*i);
        // Infinity, NaN and magnitudes above 3.4e38, just under the largest finite float, are
        // refused, so the narrowing in setValue stays finite.
        if (!std::isfinite(x) || std::fabs(x) > 3.4e38)
            return problem(field, "DM_P_KIND", {kindName(d.kind)});
        return std::nullopt;
    }
    case Kind::Utf8Text: case Kind::CpText: case Kind::Digits: {
        const std::string* s = std::get_if<std::string>(&value);
        if (!s)
            return problem(field, "DM_P_KIND", {kindName(d.kind)});
        if (s->find('\0') != std::string::npos)
            return problem(field, "DM_P_NUL", {});
        const std::string text = storedText(d, *s);
        std::size_t bytes = text.size();
        if (d.kind == Kind::Utf8Text) {
            // The bytes are decoded and compared with the input; any difference means they were
            // not valid UTF-8.
            if (utf8FromBytes(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size())) != text)
                return problem(field, "DM_P_UTF8", {});
        } else {
            if (!cp1250CanEncode(text))
                return problem(field, "DM_P_CODEPAGE", {text});
            // Length is counted in encoded bytes: "łódź" is 7 bytes in UTF-8 but 4 in CP1250.
            bytes = cp1250Encode(text).size();
            if (d.kind == Kind::Digits && !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
                return problem(field, "DM_P_DIGITS", {});
        }
        // Room is the smaller of max and width, less one terminator byte unless MayFill. Width 16
        // with max 32 gives 15, or 16 with MayFill.
        const std::size_t room = std::min<std::size_t>(static_cast<std::size_t>(d.max), (d.options & MayFill) ? d.width : d.width - 1u);
        if (bytes > room)
            return problem(field, "DM_P_TOO_LONG", {std::to_string(bytes), std::to_string(room)});
        return std::nullopt;
    }
    case Kind::Ipv4: {
        const std::string* s = std::get_if<std::string>(&value);
        if (!s)
            return problem(field, "DM_P_KIND", {kindName(d.kind)});
        if (!parseIpv4(*s))
            return problem(field, "DM_P_IPV4", {*s});
        return std::nullopt;
    }
    case Kind::Reserved: {
        const std::string* s = std::get_if<std::string>(&value);
        if (!s)
            return problem(field, "DM_P_KIND", {kindName(d.kind)});
        // Exactly two hex digits per byte are needed: a width of 4 wants 8 characters.
        // hexDigitValue is negative for anything else.
        if (s->size() != std::size_t{d.width} * 2 || !std::all_of(s->begin(), s->end(), [](char c) { return hexDigitValue(c) >= 0; }))
            return problem(field, "DM_P_HEX", {std::to_string(std::size_t{d.width} * 2)});
        return std::nullopt;
    }
    default:
        // Kinds not listed are accepted without checks.
        return std::nullopt;
    }
}

} // namespace

std::optional<Problem> setValue(WorkingRecords& records, const FieldRef& field, const Value& value)
{
    if (auto p = checkValue(field, value)) {
        // A raw value no item names is kept when it is what the field holds
        // (a file or a panel gave it): setting it back changes nothing.
        if (p->messageKey == "DM_P_ENUM" && getValue(records, field) == value)
            return std::nullopt;
        // Any other problem, or an unnamed raw value that differs from the stored one, is returned
        // and nothing is written.
        return p;
    }
    const FieldDef& d = *field.def;
    // The keyfob block and the NTP host live in their own working areas;
    // the record's copies may be stale, so lay the areas over it first or
    // the copy back below would undo edits made there.
    if (field.section == Sec::NAPIS) {
        auto rec = records[Sec::NAPIS];
        std::memcpy(&rec[napis::Keyfobs], records.keyfobs().data(), napis::KeyfobsSize);
        std::memcpy(&rec[napis::NtpHost], records.ntpHost().data(), napis::NtpHostSize);
    }
    // A writable view of the section, so the writes below change the records directly.
    auto b = records[field.section];
    const std::size_t at = field.offset;
    switch (d.kind) {
    case Kind::U8: case Kind::U16: case Kind::U32: case Kind::I8: case Kind::I16: case Kind::I32:
        // Inverse of getValue: bias removed, then the low width bytes kept, so an I8 value of -1
        // is stored as 0xFF.
        writeUnit(b, at, d.width, static_cast<uint64_t>(std::get<int64_t>(value) - d.bias));
        break;
    case Kind::Bits: case Kind::Enum: {
        // Read-modify-write keeps the unit's other bits: unit 0xFF with bits 2-4 set to 1 gives
        // (0xFF & ~0x1C) | 0x04 = 0xE7.
        const uint64_t unit = readUnit(b, at, d.width);
        const uint64_t v = (static_cast<uint64_t>(std::get<int64_t>(value)) << d.bitLo) & bitMask(d);
        writeUnit(b, at, d.width, (unit & ~bitMask(d)) | v);
        break;
    }
    case Kind::Flag: {
        const uint64_t unit = readUnit(b, at, d.width);
        const uint64_t bit = uint64_t{1} << d.bitLo;
        // Only the bit at bitLo is set or cleared.
        writeUnit(b, at, d.width, std::get<bool>(value) ? (unit | bit) : (unit & ~bit));
        break;
    }
    case Kind::Float: {
        const double x = std::holds_alternative<double>(value) ? std::get<double>(value)
                                                               : static_cast<double>(std::get<int64_t>(value));
        // Narrowing may round the value, so 0.1 is stored as the nearest float and reads back
        // slightly different.
        const float f = static_cast<float>(x);
        uint32_t raw;
        std::memcpy(&raw, &f, 4);
        writeUnit(b, at, 4, raw);
        break;
    }
    case Kind::Utf8Text:
        writeUtf8Field(b.subspan(at, d.width), std::get<std::string>(value),
                       (d.options & MayFill) ? Terminator::Optional : Terminator::Required);
        break;
    case Kind::CpText: case Kind::Digits:
        // The same transliteration checkUnmasked applied, so what is stored is the text that
        // passed the checks.
        writeCp1250Field(b.subspan(at, d.width), storedText(d, std::get<std::string>(value)),
                         (d.options & MayFill) ? Terminator::Optional : Terminator::Required);
        break;
    case Kind::Ipv4: {
        const auto ip = parseIpv4(std::get<std::string>(value));
        // checkValue has already accepted this string, so parseIpv4 yields an address here.
        std::copy(ip->begin(), ip->end(), b.begin() + static_cast<std::ptrdiff_t>(at));
        break;
    }
    case Kind::Reserved: {
        const std::string& s = std::get<std::string>(value);
        for (std::size_t i = 0; i < d.width; ++i)
            b[at + i] = static_cast<uint8_t>(hexDigitValue(s[2 * i]) * 16 + hexDigitValue(s[2 * i + 1]));
        break;
    }
    }
    // Copies the record's bytes back into the working areas so edits to keyfobs or the NTP host
    // show there as well.
    if (field.section == Sec::NAPIS)
        syncNapisAreas(records);
    return std::nullopt;
}

// ---------------------------------------------------------------- text forms

std::string formatValue(const FieldRef& field, const Value& value)
{
    const FieldDef& d = *field.def;
    // Output matches what parseValue reads back: booleans as true and false.
    if (const bool* b = std::get_if<bool>(&value))
        return *b ? "true" : "false";
    if (const int64_t* v = std::get_if<int64_t>(&value)) {
        // A named raw value prints as its id and an unnamed one as a plain number, which
        // parseValue also accepts.
        if (d.kind == Kind::Enum)
            for (const EnumItem& i : d.items)
                if (i.raw == *v)
                    return std::string(i.value);
        return std::to_string(*v);
    }
    if (const double* x = std::get_if<double>(&value)) {
        char buf[64];
        // to_chars with no format gives the shortest text that reads back to the same double.
        const auto r = std::to_chars(buf, buf + sizeof buf, *x);
        return std::string(buf, r.ptr);
    }
    // Text, IPv4 and hex values are already strings and are returned unchanged.
    return std::get<std::string>(value);
}

std::variant<Value, Problem> parseValue(const FieldRef& field, std::string_view text)
{
    const FieldDef& d = *field.def;
    // Rejects empty text, trailing characters and overflow, and allows a leading '-'. Range is
    // left to checkValue.
    const auto parseInt = [&](std::string_view t) -> std::optional<int64_t> {
        int64_t v = 0;
        const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
        if (ec != std::errc() || p != t.data() + t.size() || t.empty())
            return std::nullopt;
        return v;
    };
    // Ids are tried first, then a raw number. So "3" parses even when no item has raw 3, and
    // checkValue or setValue decide then.
    if (d.kind == Kind::Enum) {
        for (const EnumItem& i : d.items)
            if (i.value == text)
                return Value{i.raw};
        if (const auto v = parseInt(text))
            return Value{*v};
        // Masked because the text is quoted.
        return masked(field, problem(field, "DM_P_ENUM", {std::string(text), enumValues(d)}));
    }
    if (isInteger(d.kind)) {
        if (const auto v = parseInt(text))
            return Value{*v};
        return problem(field, "DM_P_KIND", {kindName(d.kind)});
    }
    switch (d.kind) {
    case Kind::Flag:
        // Besides true and false, 1/0, yes/no and on/off are accepted, case-sensitive.
        if (text == "true" || text == "1" || text == "yes" || text == "on")
            return Value{true};
        if (text == "false" || text == "0" || text == "no" || text == "off")
            return Value{false};
        return problem(field, "DM_P_KIND", {kindName(d.kind)});
    case Kind::Float: {
        double x = 0;
        // from_chars also takes "inf" and "nan"; checkValue refuses those afterwards.
        const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), x);
        if (ec != std::errc() || p != text.data() + text.size() || text.empty())
            return problem(field, "DM_P_KIND", {kindName(d.kind)});
        return Value{x};
    }
    default:
        // Text, IPv4 and hex come back unchecked; checkValue validates them.
        return Value{std::string(text)};
    }
}

std::string displayValue(const FieldRef& field, const Value& value, Lang lang)
{
    const FieldDef& d = *field.def;
    if (const bool* b = std::get_if<bool>(&value))
        return trFallback(*b ? "DM_V_YES" : "DM_V_NO", lang);
    if (const int64_t* v = std::get_if<int64_t>(&value)) {
        if (d.kind == Kind::Enum) {
            for (const EnumItem& i : d.items)
                if (i.raw == *v)
                    return trFallback(i.labelKey, lang);
            // An unnamed raw value is shown with " (?)" rather than rejected.
            return std::to_string(*v) + " (?)";
        }
        std::string s = std::to_string(*v);
        if (!d.unitKey.empty())
            s += " " + trFallback(d.unitKey, lang);
        return s;
    }
    if (d.kind == Kind::Reserved) {
        const std::string& hex = std::get<std::string>(value);
        // More than 32 hex digits (16 bytes) are cut: 64 digits show the first 32 followed by "…
        // (32 B)".
        return hex.size() > 32 ? hex.substr(0, 32) + "… (" + std::to_string(hex.size() / 2) + " B)" : hex;
    }
    if (isText(d.kind))
        return "\"" + std::get<std::string>(value) + "\"";
    return formatValue(field, value);
}

std::string fieldLabel(const FieldRef& field, Lang lang)
{
    std::string s;
    // The numbers belong to the levels that repeat; match them up from the
    // table structure.
    const auto parts = split(field.key);
    std::size_t level = 0;
    // Each segment except the last is paired in order with a path label. Keys from walkRecord and
    // findField have one segment per label, so "inputs[3].name" gives the inputs label, " 3", " ›
    // " and the name label.
    for (std::size_t i = 0; i + 1 < parts.size() && level < field.pathLabelKeys.size(); ++i, ++level) {
        if (!s.empty())
            s += " › ";
        s += trFallback(field.pathLabelKeys[level], lang);
        const Segment seg = parseSegment(parts[i]);
        // The number comes from the key segment, so unrepeated levels show none.
        if (seg.number > 0)
            s += " " + std::to_string(seg.number);
    }
    if (!s.empty())
        s += " › ";
    s += trFallback(field.def->labelKey, lang);
    return s;
}

std::string describeProblem(const Problem& p, Lang lang)
{
    std::vector<FormatArg> args;
    args.reserve(p.args.size());
    for (const std::string& a : p.args)
        args.emplace_back(a);
    // The translation goes first, with the built-in text passed as a fallback, and the problem's
    // arguments are filled in order.
    const std::string text = tr(p.messageKey, lang);
    const std::string builtin(builtinText(p.messageKey, lang));
    return formatText(text, builtin, args);
}

// ---------------------------------------------------------------- diff, validate

std::vector<FieldChange> diffRecords(const WorkingRecords& before, const WorkingRecords& after)
{
    std::vector<FieldChange> out;
    // Scratch buffers for the two sides, reused by each section. The views a and b are only used
    // within one iteration.
    std::vector<uint8_t> sa, sb;
    for (const SectionTable& t : sectionTables()) {
        // Whole sections that are equal are skipped without looking at fields.
        const auto a = sectionBytes(before, t.section, sa);
        const auto b = sectionBytes(after, t.section, sb);
        // The four-iterator equal also compares lengths.
        if (std::equal(a.begin(), a.end(), b.begin(), b.end()))
            continue;
        walkSection(t, [&](const FieldRef& f) {
            const std::size_t n = f.def->width;
            // Bytes are compared over the field's width first. Bits fields sharing a changed unit
            // pass this test and are then filtered by value.
            if (std::equal(a.begin() + f.offset, a.begin() + f.offset + static_cast<std::ptrdiff_t>(n), b.begin() + f.offset))
                return;
            Value va = getValue(before, f), vb = getValue(after, f);
            // Only decoded changes are reported: a changed neighbouring bit in the same byte does
            // not list an untouched flag.
            if (va != vb)
                out.push_back({f, std::move(va), std::move(vb)});
        });
    }
    return out;
}

std::vector<Problem> validate(const WorkingRecords& records)
{
    std::vector<Problem> out;
    forEachField([&](const FieldRef& f) {
        // Reserved bytes are opaque and are never checked.
        if (f.def->kind == Kind::Reserved)
            return;
        const Value v = getValue(records, f);
        if (auto p = checkValue(f, v)) {
            // An item this program does not name may be one the panel knows.
            if (p->messageKey == "DM_P_ENUM")
                p->severity = Problem::Severity::Warning;
            out.push_back(std::move(*p));
            return;
        }
        // Texts read back as they were written: invalid UTF-8 shows as U+FFFD.
        if (f.def->kind == Kind::Utf8Text) {
            std::vector<uint8_t> scratch;
            const auto b = sectionBytes(records, f.section, scratch).subspan(f.offset, f.def->width);
            // fieldBytes yields the stored bytes as they are; they differ from the decoded text
            // only if the bytes did not decode cleanly.
            const std::string_view raw = fieldBytes(b);
            if (raw != std::get<std::string>(v))
                out.push_back(Problem{Problem::Severity::Warning, f.key, "DM_P_UTF8", {}});
        }
    });
    // Cross-field rule problems follow all per-field problems.
    for (Problem& p : validateRules(records))
        out.push_back(std::move(p));
    return out;
}

void syncNapisAreas(WorkingRecords& records)
{
    // The opposite direction to the overlay in sectionBytes and setValue: record bytes are copied
    // out into the working areas.
    const auto rec = records[Sec::NAPIS];
    std::memcpy(records.keyfobs().data(), &rec[napis::Keyfobs], napis::KeyfobsSize);
    std::memcpy(records.ntpHost().data(), &rec[napis::NtpHost], napis::NtpHostSize);
}

} // namespace dm::fields
