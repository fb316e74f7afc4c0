/*
 * Converts a panel configuration to and from a JSON document and builds a JSON Schema that
 * describes the document. All three walk the same section tables and record definitions: export
 * prints fields, nested child records and arrays of records in table order through Writer;
 * Importer follows the same tree while it checks each JSON value and writes it into a copy of the
 * working records. Errors are collected with their JSON paths (past a limit only counted), and
 * only an import with no errors at all replaces the records, versions and board ID in the
 * configuration. Both directions fold the keyfob block and NTP host working areas into the NAPIS
 * section, so the document holds them where a pack puts them.
 */
#include "ConfigJson.h"

#include "core/text/SafeFormat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>

namespace dm::configjson {
namespace {

using fields::FieldDef;
using fields::FieldRef;
using fields::Kind;
using fields::RecordDef;
using fields::Value;

// ---------------------------------------------------------------- writing

// Appends `s` as a JSON string. Bytes that are not UTF-8 become U+FFFD, so
// the document stays valid whatever a damaged text field holds.
void appendString(std::string& out, std::string_view s)
{
    // Works through the text in steps: a run of plain printable ASCII, one escaped ASCII byte, or
    // one whole UTF-8 sequence (or a U+FFFD for a byte that cannot start one).
    out += '"';
    for (std::size_t i = 0; i < s.size();) {
        // Plain characters go in as one run.
        std::size_t run = i;
        // The run stops at control characters, quotes, backslashes and any byte from 0x80 up;
        // those take the slower paths below.
        while (run < s.size()) {
            const auto c = static_cast<unsigned char>(s[run]);
            if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\')
                break;
            ++run;
        }
        if (run > i) {
            out.append(s.data() + i, run - i);
            i = run;
            continue;
        }
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            if (c == '"' || c == '\\') {
                out += '\\';
                out += static_cast<char>(c);
            } else if (c < 0x20) {
                static const char* const hex = "0123456789abcdef";
                switch (c) {
                case '\n': out += "\\n"; break;
                case '\t': out += "\\t"; break;
                case '\r': out += "\\r"; break;
                default:
                    out += "\\u00";
                    out += hex[c >> 4];
                    out += hex[c & 15];
                }
            } else {
                out += static_cast<char>(c);
            }
            ++i;
            continue;
        }
        // The length of a well-formed sequence starting here, or 0.
        std::size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        // A sequence cut short by the end of the text counts as malformed; each of its bytes then
        // becomes one U+FFFD on its own, since a continuation byte never starts a sequence.
        if (n != 0 && i + n <= s.size()) {
            const auto c1 = static_cast<unsigned char>(s[i + 1]);
            // The second byte's allowed range depends on the lead: after E0 and F0 it excludes
            // overlong forms, after ED the surrogate range, after F4 code points past U+10FFFF.
            // Example: C3 A9 passes and is copied; C3 followed by '(' gives U+FFFD, and '(' is
            // handled next.
            const bool secondOk = c == 0xE0 ? c1 >= 0xA0 && c1 <= 0xBF
                                : c == 0xED ? c1 >= 0x80 && c1 <= 0x9F
                                : c == 0xF0 ? c1 >= 0x90 && c1 <= 0xBF
                                : c == 0xF4 ? c1 >= 0x80 && c1 <= 0x8F
                                            : (c1 & 0xC0) == 0x80;
            bool ok = secondOk;
            for (std::size_t k = 2; ok && k < n; ++k)
                ok = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
            if (!ok)
                n = 0;
        } else {
            n = 0;
        }
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(s.substr(i, n));
            i += n;
        }
    }
    out += '"';
}

void appendHex(std::string& out, std::span<const uint8_t> bytes)
{
    static const char* const digits = "0123456789abcdef";
    const std::size_t at = out.size();
    // Grows the string once, by two digits per byte plus the two quotes (3 bytes → 8 characters),
    // and fills it in place.
    out.resize(at + bytes.size() * 2 + 2);
    char* p = out.data() + at;
    *p++ = '"';
    for (const uint8_t b : bytes) {
        *p++ = digits[b >> 4];
        *p++ = digits[b & 15];
    }
    *p = '"';
}

// Indented JSON in the order things are written (QJsonObject would sort the
// keys, and the tables' order is the one people read in).
class Writer {
public:
    // The document built so far; callers also append values to it directly.
    std::string out;

    void open(char c)
    {
        // Only `first_` is reset; the separator before this container's own value comes from the
        // key() or next() the caller made before opening it.
        out += c;
        ++depth_;
        first_ = true;
    }
    void close(char c)
    {
        --depth_;
        // An empty container gets no newline, so it comes out as {} or []. Setting first_
        // afterwards makes the next sibling get its comma.
        if (!first_)
            newline();
        out += c;
        first_ = false;
    }
    // Before every member of an object or element of an array.
    void next()
    {
        // The comma goes only between members: first_ is true right after open().
        if (!first_)
            out += ',';
        newline();
        first_ = false;
    }
    void key(std::string_view k)
    {
        next();
        appendString(out, k);
        out += ": ";
    }
    // Callers of integer(), real() and the raw appends must first call key() inside an object or
    // next() inside an array.
    void integer(int64_t v) { out += std::to_string(v); }

    void real(double v)
    {
        if (!std::isfinite(v)) { // JSON has no such numbers
            out += "null";
            return;
        }
        char buf[40];
        // With no format given, to_chars writes the shortest text that reads back as the same
        // double (0.1 → "0.1"); 40 characters hold any such double.
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        out.append(buf, r.ptr);
    }

private:
    void newline()
    {
        out += '\n';
        // Two spaces per open level.
        out.append(static_cast<std::size_t>(depth_) * 2, ' ');
    }
    int depth_ = 0;
    bool first_ = true;
};

// Linear search returning the first item whose raw number matches; nullptr when none does.
const fields::EnumItem* itemByRaw(const FieldDef& f, int64_t raw)
{
    for (const auto& item : f.items)
        if (item.raw == raw)
            return &item;
    return nullptr;
}

void writeValue(Writer& w, const FieldDef& f, const Value& v)
{
    // The value's alternative decides the JSON form; an Enum raw number that matches no item falls
    // back to a plain integer.
    if (const auto* i = std::get_if<int64_t>(&v)) {
        if (f.kind == Kind::Enum)
            if (const auto* item = itemByRaw(f, *i)) {
                appendString(w.out, item->value);
                return;
            }
        w.integer(*i);
    } else if (const auto* b = std::get_if<bool>(&v)) {
        w.out += *b ? "true" : "false";
    } else if (const auto* d = std::get_if<double>(&v)) {
        w.real(*d);
    } else {
        appendString(w.out, std::get<std::string>(v));
    }
}

// A float that is no finite number goes out as its bits ("0x7fc00000"):
// JSON has no such numbers, and the bytes must come back as they were.
constexpr std::string_view kRawFloatPrefix = "0x";

void writeRecord(Writer& w, const WorkingRecords& records, Sec section, const RecordDef& record, uint32_t base,
                 bool redact)
{
    w.open('{');
    for (const FieldDef& f : record.fields) {
        // With `redact`, fields flagged Secret are left out entirely, key and value.
        if (redact && (f.options & fields::Secret))
            continue;
        FieldRef ref;
        ref.def = &f;
        ref.section = section;
        // Offsets are absolute within the section: the record's base plus the field's own offset.
        ref.offset = base + f.offset;
        w.key(f.key);
        const Value v = fields::getValue(records, ref);
        // Only a non-finite float takes this path; its four stored bytes are printed last byte
        // first, so stored 00 00 c0 7f give "0x7fc00000", and the importer reverses them back.
        if (const auto* d = std::get_if<double>(&v); d && !std::isfinite(*d)) {
            const auto b = records[section].subspan(ref.offset, 4);
            char hex[16];
            std::snprintf(hex, sizeof hex, "%02x%02x%02x%02x", b[3], b[2], b[1], b[0]);
            appendString(w.out, std::string(kRawFloatPrefix) + hex);
            continue;
        }
        writeValue(w, f, v);
    }
    for (const fields::Child& c : record.children) {
        w.key(c.key);
        // A child with count 0 is one nested object; otherwise it is an array of `count` records
        // laid end to end.
        if (c.count == 0) {
            writeRecord(w, records, section, *c.record, base + c.offset, redact);
            continue;
        }
        w.open('[');
        for (uint32_t i = 0; i < c.count; ++i) {
            w.next();
            // Element i sits i record sizes past the child's start: child offset 8, record size
            // 12, i = 2 → base + 32.
            writeRecord(w, records, section, *c.record, base + c.offset + i * c.record->size, redact);
        }
        w.close(']');
    }
    w.close('}');
}

// The board ID's bytes as characters U+0000..U+00FF, without the zero bytes
// at its end.
std::string boardIdString(const BoardId& id)
{
    // Trailing zero bytes are trimmed; zero bytes before the last non-zero byte stay in the
    // string.
    std::size_t n = id.size();
    while (n > 0 && id[n - 1] == 0)
        --n;
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        const uint8_t b = id[i];
        if (b < 0x80) {
            s += static_cast<char>(b);
        } else {
            // Bytes from 0x80 up are written as their two-byte UTF-8 form: 0xE9 gives C3 A9.
            s += static_cast<char>(0xC0 | (b >> 6));
            s += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return s;
}

// "sections": every section, or those in `only`; `onlyRecord` (1-based):
// of repeated records only that one, those before it as {}.
void writeSections(Writer& w, const WorkingRecords& records, std::span<const Sec> only, bool redact, int onlyRecord = 0)
{
    // Sections come out in table order, so the document reads in the same order as the tables.
    w.key("sections");
    w.open('{');
    for (const fields::SectionTable& table : fields::sectionTables()) {
        if (!only.empty() && std::find(only.begin(), only.end(), table.section) == only.end())
            continue;
        w.key(table.key);
        if (!table.described) {
            // A section without field descriptions is written whole, as {"bytes": "<hex>"}.
            w.open('{');
            w.key("bytes");
            appendHex(w.out, records[table.section]);
            w.close('}');
        } else if (table.count == 0) {
            writeRecord(w, records, table.section, *table.record, 0, redact);
        } else {
            w.open('[');
            // With onlyRecord, the array stops at that record and everything before it is an empty
            // object, keeping its position: onlyRecord 3 gives [{}, {}, {…}]. A value past
            // table.count is cut to the last record.
            const uint32_t count = onlyRecord > 0 ? std::min<uint32_t>(static_cast<uint32_t>(onlyRecord), table.count)
                                                  : table.count;
            for (uint32_t i = 0; i < count; ++i) {
                w.next();
                if (onlyRecord > 0 && i + 1 < count)
                    w.out += "{}";
                else
                    writeRecord(w, records, table.section, *table.record, i * table.record->size, redact);
            }
            w.close(']');
        }
    }
    w.close('}');
}

// ---------------------------------------------------------------- reading

std::optional<std::vector<uint8_t>> parseHex(const QString& s, std::size_t bytes)
{
    // The text must hold exactly two hex digits per byte; a wrong length or any other character
    // gives nullopt.
    if (static_cast<std::size_t>(s.size()) != bytes * 2)
        return std::nullopt;
    std::vector<uint8_t> out(bytes);
    for (std::size_t i = 0; i < bytes * 2; ++i) {
        const char16_t c = s[static_cast<qsizetype>(i)].unicode();
        int v;
        if (c >= u'0' && c <= u'9')
            v = c - u'0';
        else if (c >= u'a' && c <= u'f')
            v = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            v = c - u'A' + 10;
        else
            return std::nullopt;
        // Each digit is shifted into its byte: "A1" gives 0xA0 after the first digit's nibble and
        // 0xA1 after the second.
        out[i / 2] = static_cast<uint8_t>(out[i / 2] << 4 | v);
    }
    return out;
}

bool integral(const QJsonValue& v)
{
    // Strings, booleans and other non-numbers are never integral.
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    // Beyond ±2^62 no field can hold it anyway; refusing keeps the conversion exact.
    return std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 4.6e18;
}

std::string keyText(const QString& k)
{
    return k.toStdString();
}

// Applies a parsed document to the working records it was given, field by field, and collects
// every error in `result_`; it never commits anything itself.
class Importer {
public:
    Importer(WorkingRecords& records, Lang lang, ImportResult& result)
        : records_(records), lang_(lang), result_(result)
    {
    }

    void error(const std::string& path, const std::string& reason)
    {
        // After kMaxErrors messages, further errors are only counted, so a badly wrong document
        // cannot flood the output.
        if (result_.errors.size() >= kMaxErrors) {
            ++result_.moreErrors;
            return;
        }
        result_.errors.push_back(path.empty() ? reason : path + ": " + reason);
    }
    void errorKey(const std::string& path, std::string_view key) { error(path, tr(key, lang_)); }

    // A section's value from "sections".
    void section(const fields::SectionTable& table, const QJsonValue& v)
    {
        // A section without descriptions accepts only the {"bytes": …} form; a described one takes
        // a record or an array of records.
        const std::string path(table.key);
        if (!table.described) {
            if (!v.isObject()) {
                errorKey(path, "DM_JSON_EXPECT_OBJECT");
                return;
            }
            block(table, v.toObject(), path);
            return;
        }
        // Documents written before the section was described field by field
        // hold it as one block; they still import.
        if (v.isObject() && v.toObject().size() == 1 && v.toObject().contains(QLatin1String("bytes"))
            && !hasField(*table.record, "bytes")) {
            block(table, v.toObject(), path);
            return;
        }
        repeated(table.section, *table.record, 0, table.count, v, path);
    }

private:
    static bool hasField(const RecordDef& record, std::string_view key)
    {
        return std::any_of(record.fields.begin(), record.fields.end(), [&](const FieldDef& f) { return f.key == key; })
            || std::any_of(record.children.begin(), record.children.end(),
                           [&](const fields::Child& c) { return c.key == key; });
    }

    // {"bytes": "<hex>"}: the whole section.
    void block(const fields::SectionTable& table, const QJsonObject& o, const std::string& path)
    {
        // Keys are checked one by one, so one bad key is reported without stopping the others.
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (it.key() != QLatin1String("bytes")) {
                errorKey(path + "." + keyText(it.key()), "DM_JSON_UNKNOWN_KEY");
                continue;
            }
            auto target = records_[table.section];
            // The hex must cover the whole section exactly; on success it overwrites every byte of
            // the section.
            const auto bytes = it.value().isString() ? parseHex(it.value().toString(), target.size()) : std::nullopt;
            if (!bytes) {
                error(path + ".bytes", formatKey("DM_JSON_HEX", lang_, {static_cast<int>(target.size() * 2)}));
                continue;
            }
            std::memcpy(target.data(), bytes->data(), bytes->size());
        }
    }

    // A record (count 0) or an array of up to `count` records.
    void repeated(Sec section, const RecordDef& record, uint32_t base, uint16_t count, const QJsonValue& v,
                  const std::string& path)
    {
        // Count 0 means a single record given as an object; anything else means an array.
        if (count == 0) {
            if (!v.isObject()) {
                errorKey(path, "DM_JSON_EXPECT_OBJECT");
                return;
            }
            this->record(section, record, base, v.toObject(), path);
            return;
        }
        if (!v.isArray()) {
            errorKey(path, "DM_JSON_EXPECT_ARRAY");
            return;
        }
        const QJsonArray a = v.toArray();
        // Too long an array is reported, and its first `count` items are still checked so their
        // errors show too; a shorter array leaves the later records as they were.
        if (a.size() > count)
            error(path, formatKey("DM_JSON_TOO_MANY", lang_, {static_cast<int>(count)}));
        const qsizetype n = std::min<qsizetype>(a.size(), count);
        for (qsizetype i = 0; i < n; ++i) {
            // Element paths count from 1: the third record of "zones" is reported as "zones[3]".
            const std::string itemPath = path + "[" + std::to_string(i + 1) + "]";
            const QJsonValue item = a.at(i);
            if (!item.isObject()) {
                errorKey(itemPath, "DM_JSON_EXPECT_OBJECT");
                continue;
            }
            this->record(section, record, base + static_cast<uint32_t>(i) * record.size, item.toObject(), itemPath);
        }
    }

    void record(Sec section, const RecordDef& record, uint32_t base, const QJsonObject& o, const std::string& path)
    {
        // Keys missing from the object leave their bytes untouched, so a document may hold only
        // the fields it changes.
        for (auto it = o.begin(); it != o.end(); ++it) {
            const QByteArray k = it.key().toUtf8();
            const std::string_view key(k.constData(), static_cast<std::size_t>(k.size()));
            const FieldDef* field = nullptr;
            // A key is looked up among the fields first and the child records second; a key in
            // neither is an error.
            for (const FieldDef& f : record.fields)
                if (f.key == key) {
                    field = &f;
                    break;
                }
            if (field) {
                this->field(section, *field, base + field->offset, it.value(), path);
                continue;
            }
            const fields::Child* child = nullptr;
            for (const fields::Child& c : record.children)
                if (c.key == key) {
                    child = &c;
                    break;
                }
            const std::string keyPath = path + "." + std::string(key);
            if (child)
                repeated(section, *child->record, base + child->offset, child->count, it.value(), keyPath);
            else
                errorKey(keyPath, "DM_JSON_UNKNOWN_KEY");
        }
    }

    // `recordPath`: the key of the record holding the field (its own key is
    // put together only for a message).
    void field(Sec section, const FieldDef& f, uint32_t offset, const QJsonValue& v, const std::string& recordPath)
    {
        FieldRef ref;
        ref.def = &f;
        ref.section = section;
        ref.offset = offset;
        // The field's path is put together only when an error needs it.
        const auto path = [&] { return recordPath + "." + std::string(f.key); };
        Value value;
        switch (f.kind) {
        case Kind::U8: case Kind::U16: case Kind::U32:
        case Kind::I8: case Kind::I16: case Kind::I32: case Kind::Bits:
            // Integer kinds need a whole number here; the field's own range is checked later by
            // setValue.
            if (!integral(v))
                return errorKey(path(), "DM_JSON_EXPECT_INTEGER");
            value = static_cast<int64_t>(v.toInteger());
            break;
        case Kind::Enum:
            // The value id, or the raw number.
            if (v.isString()) {
                // A string goes through parseValue, which matches it against the field's value
                // ids; a number is taken as the raw value.
                auto parsed = fields::parseValue(ref, v.toString().toStdString());
                if (const auto* p = std::get_if<fields::Problem>(&parsed))
                    return error(path(), fields::describeProblem(*p, lang_));
                value = std::get<Value>(std::move(parsed));
            } else if (integral(v)) {
                value = static_cast<int64_t>(v.toInteger());
            } else {
                return errorKey(path(), "DM_JSON_EXPECT_TEXT");
            }
            break;
        case Kind::Flag:
            if (!v.isBool())
                return errorKey(path(), "DM_JSON_EXPECT_BOOLEAN");
            value = v.toBool();
            break;
        case Kind::Float:
            if (v.isString()) {
                // The bits of a float that is no finite number, as exported.
                const QString s = v.toString();
                // Only the "0x" form with exactly 8 hex digits is accepted as text; its bytes are
                // stored in reverse order, undoing the export, and setValue is skipped for it.
                const auto bits = s.startsWith(QLatin1String(kRawFloatPrefix.data(), 2)) ? parseHex(s.mid(2), 4)
                                                                                          : std::nullopt;
                if (!bits)
                    return errorKey(path(), "DM_JSON_EXPECT_NUMBER");
                auto target = records_[section].subspan(offset, 4);
                for (std::size_t i = 0; i < 4; ++i)
                    target[i] = (*bits)[3 - i];
                return;
            }
            if (!v.isDouble())
                return errorKey(path(), "DM_JSON_EXPECT_NUMBER");
            value = v.toDouble();
            break;
        case Kind::Utf8Text: case Kind::CpText: case Kind::Digits: case Kind::Ipv4: case Kind::Reserved:
            if (!v.isString())
                return errorKey(path(), "DM_JSON_EXPECT_TEXT");
            value = v.toString().toStdString();
            break;
        }
        // setValue applies the field's own rules; what it rejects is reported under the field's
        // path.
        if (const auto problem = fields::setValue(records_, ref, value))
            error(path(), fields::describeProblem(*problem, lang_));
    }

    WorkingRecords& records_;
    Lang lang_;
    ImportResult& result_;
};

// ---------------------------------------------------------------- schema

QJsonObject fieldSchema(const FieldDef& f)
{
    // The description is the English label followed by the unit: label "Delay" and unit "s" give
    // "Delay, s"; either may be missing.
    QJsonObject s;
    const std::string label = tr(f.labelKey, Lang::English);
    std::string description = label;
    if (!f.unitKey.empty()) {
        const std::string unit = tr(f.unitKey, Lang::English);
        if (!unit.empty())
            description += (description.empty() ? "" : ", ") + unit;
    }
    if (!description.empty())
        s[QStringLiteral("description")] = QString::fromStdString(description);
    switch (f.kind) {
    case Kind::U8: case Kind::U16: case Kind::U32:
    case Kind::I8: case Kind::I16: case Kind::I32: case Kind::Bits:
        s[QStringLiteral("type")] = QStringLiteral("integer");
        s[QStringLiteral("minimum")] = static_cast<qint64>(f.min);
        // Bounds come straight from the field's min and max.
        s[QStringLiteral("maximum")] = static_cast<qint64>(f.max);
        // JSON Schema counts steps from zero; only then is it the same rule.
        if (f.step > 1 && f.min % f.step == 0)
            s[QStringLiteral("multipleOf")] = static_cast<qint64>(f.step);
        break;
    case Kind::Enum: {
        QJsonArray values;
        // Only the value ids are listed, in table order.
        for (const auto& item : f.items)
            values.append(QString::fromUtf8(item.value.data(), static_cast<qsizetype>(item.value.size())));
        s[QStringLiteral("enum")] = values;
        break;
    }
    case Kind::Flag:
        s[QStringLiteral("type")] = QStringLiteral("boolean");
        break;
    case Kind::Float:
        // Or the bits of a float that is no finite number.
        s[QStringLiteral("type")] = QJsonArray{QStringLiteral("number"), QStringLiteral("string")};
        s[QStringLiteral("pattern")] = QStringLiteral("^0x[0-9a-fA-F]{8}$");
        if (f.min < f.max) {
            s[QStringLiteral("minimum")] = static_cast<qint64>(f.min);
            s[QStringLiteral("maximum")] = static_cast<qint64>(f.max);
        }
        break;
    case Kind::Utf8Text: case Kind::CpText:
        s[QStringLiteral("type")] = QStringLiteral("string");
        // Characters, not bytes: a bound that a text within the field's bytes always keeps.
        s[QStringLiteral("maxLength")] = static_cast<qint64>(f.max > 0 ? f.max : f.width);
        break;
    case Kind::Digits:
        s[QStringLiteral("type")] = QStringLiteral("string");
        s[QStringLiteral("maxLength")] = static_cast<qint64>(f.max > 0 ? f.max : f.width);
        s[QStringLiteral("pattern")] = QStringLiteral("^[0-9]*$");
        break;
    case Kind::Ipv4: {
        // An octet from 0 to 255 without leading zeros: "7", "42", "199" and "255" match, "256"
        // and "007" do not.
        const QString octet = QStringLiteral("(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])");
        s[QStringLiteral("type")] = QStringLiteral("string");
        s[QStringLiteral("pattern")] = QStringLiteral("^(%1\\.){3}%1$").arg(octet);
        break;
    }
    case Kind::Reserved:
        s[QStringLiteral("type")] = QStringLiteral("string");
        // Exactly two lowercase hex digits per byte of the field's width.
        s[QStringLiteral("pattern")] = QStringLiteral("^[0-9a-f]{%1}$").arg(f.width * 2);
        break;
    }
    if (f.options & fields::Secret) {
        // A redacted document leaves it out; tools should not show it.
        s[QStringLiteral("writeOnly")] = true;
        s[QStringLiteral("x-secret")] = true;
    }
    return s;
}

class SchemaBuilder {
public:
    // Filled as records are first referenced; it becomes the schema's "$defs" only after every
    // section has been visited.
    QJsonObject defs;

    // A reference to the record's definition, added on first use.
    QJsonObject ref(const RecordDef& record)
    {
        // A record definition met again gets the same $ref, so it is defined once however often it
        // appears.
        auto it = names_.find(&record);
        if (it == names_.end()) {
            QString name = QString::fromUtf8(record.key.data(), static_cast<qsizetype>(record.key.size()));
            if (name.isEmpty())
                name = QStringLiteral("record");
            const QString base = name;
            // Names that collide get a number: a second record keyed "zone" becomes "zone_2", a
            // third "zone_3".
            for (int n = 2; defs.contains(name); ++n)
                name = base + QLatin1Char('_') + QString::number(n);
            // The name is registered before build() runs, so a record reached again while its own
            // definition is being built gets a reference instead of being built a second time.
            it = names_.emplace(&record, name).first;
            defs[name] = QJsonObject(); // reserves the name while the record is built
            defs[name] = build(record);
        }
        return QJsonObject{{QStringLiteral("$ref"), QStringLiteral("#/$defs/") + it->second}};
    }

    QJsonObject repeated(const RecordDef& record, uint16_t count)
    {
        if (count == 0)
            return ref(record);
        // maxItems matches the importer's count limit; fewer items are allowed.
        return QJsonObject{{QStringLiteral("type"), QStringLiteral("array")},
                           {QStringLiteral("maxItems"), count},
                           {QStringLiteral("items"), ref(record)}};
    }

private:
    QJsonObject build(const RecordDef& record)
    {
        QJsonObject props;
        for (const FieldDef& f : record.fields)
            props[QString::fromUtf8(f.key.data(), static_cast<qsizetype>(f.key.size()))] = fieldSchema(f);
        for (const fields::Child& c : record.children)
            props[QString::fromUtf8(c.key.data(), static_cast<qsizetype>(c.key.size()))] = repeated(*c.record, c.count);
        // additionalProperties false matches the importer, which reports any key not in the
        // record.
        return QJsonObject{{QStringLiteral("type"), QStringLiteral("object")},
                           {QStringLiteral("properties"), props},
                           {QStringLiteral("additionalProperties"), false}};
    }

    // Keyed by the record definition's address, so records with the same key but different
    // definitions get separate names.
    std::map<const RecordDef*, QString> names_;
};

QJsonObject hexSchema(std::size_t bytes)
{
    // Lowercase hex only, two digits per byte, as appendHex writes it.
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("string")},
                       {QStringLiteral("pattern"), QStringLiteral("^[0-9a-f]{%1}$").arg(bytes * 2)}};
}

} // namespace

QJsonValue jsonValue(const FieldRef& field, const Value& value)
{
    // Same mapping as writeValue: a known Enum raw number becomes its value id, an unknown one
    // stays a number.
    if (const auto* i = std::get_if<int64_t>(&value)) {
        if (field.def->kind == Kind::Enum)
            if (const auto* item = itemByRaw(*field.def, *i))
                return QString::fromUtf8(item->value.data(), static_cast<qsizetype>(item->value.size()));
        return static_cast<qint64>(*i);
    }
    if (const auto* b = std::get_if<bool>(&value))
        return *b;
    // A default QJsonValue is JSON null, given for NaN and infinities.
    if (const auto* d = std::get_if<double>(&value))
        return std::isfinite(*d) ? QJsonValue(*d) : QJsonValue();
    return QString::fromStdString(std::get<std::string>(value));
}

std::vector<std::string> secretKeys()
{
    std::vector<std::string> keys;
    // Collects the key of every field flagged Secret, in the order forEachField visits them.
    fields::forEachField([&](const FieldRef& f) {
        if (f.def->options & fields::Secret)
            keys.push_back(f.key);
    });
    return keys;
}

std::string exportJson(const Configuration& config, bool redact)
{
    // The keyfob block and NTP host have working areas of their own; the
    // document shows NAPIS as a pack would put it.
    WorkingRecords records = config.records();
    // Only the copy is changed, so the configuration itself keeps NAPIS as it is.
    auto napisRecord = records[Sec::NAPIS];
    std::memcpy(&napisRecord[napis::Keyfobs], records.keyfobs().data(), napis::KeyfobsSize);
    std::memcpy(&napisRecord[napis::NtpHost], records.ntpHost().data(), napis::NtpHostSize);

    Writer w;
    // Reserves room up front to avoid repeated growth while the document is appended to.
    w.out.reserve(400000);
    w.open('{');
    w.key("format");
    appendString(w.out, kFormat);
    w.key("version");
    w.integer(kVersion);
    // secret_keys is written whether or not the document is redacted.
    w.key("secret_keys");
    w.open('[');
    for (const std::string& k : secretKeys()) {
        w.next();
        appendString(w.out, k);
    }
    w.close(']');
    w.key("redacted");
    // The importer checks only that this is a boolean.
    w.out += redact ? "true" : "false";
    w.key("panel");
    w.open('{');
    w.key("software");
    w.integer(config.panelVersions().soft);
    w.key("hardware");
    w.integer(config.panelVersions().hard);
    w.close('}');
    w.key("board_id");
    appendString(w.out, boardIdString(config.boardId()));
    writeSections(w, records, {}, redact);
    w.close('}');
    w.out += '\n';
    // Moving out avoids copying the large string.
    return std::move(w.out);
}

std::string exportSectionsJson(const Configuration& config, std::span<const Sec> only, int onlyRecord)
{
    // Holds only format, version and the chosen sections, never redacted, with no panel or board
    // ID.
    Writer w;
    w.open('{');
    w.key("format");
    appendString(w.out, kFormat);
    w.key("version");
    w.integer(kVersion);
    writeSections(w, config.records(), only, false, onlyRecord);
    w.close('}');
    w.out += '\n';
    return std::move(w.out);
}

ImportResult importJson(QByteArrayView json, Configuration& config, Lang lang)
{
    // An empty section list means the whole document may apply.
    return importJson(json, config, lang, {});
}

ImportResult importJson(QByteArrayView json, Configuration& config, Lang lang, std::span<const Sec> only)
{
    ImportResult result;
    // Too large a document is refused before parsing; the limit is given in whole MiB
    // (kMaxDocumentSize >> 20).
    if (static_cast<std::size_t>(json.size()) > kMaxDocumentSize) {
        result.errors.push_back(formatKey("DM_JSON_TOO_LARGE", lang, {static_cast<int>(kMaxDocumentSize >> 20)}));
        return result;
    }
    QJsonParseError parseError{};
    // Parse errors report Qt's message with the byte offset where parsing stopped.
    const QJsonDocument doc = QJsonDocument::fromJson(json.toByteArray(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        result.errors.push_back(formatKey("DM_JSON_NOT_JSON", lang,
                                          {parseError.errorString().toStdString(), static_cast<int>(parseError.offset)}));
        return result;
    }
    if (!doc.isObject()) {
        result.errors.push_back(tr("DM_JSON_EXPECT_OBJECT", lang));
        return result;
    }
    const QJsonObject root = doc.object();
    // Without the right format and version nothing else can be read sensibly.
    if (root.value(QStringLiteral("format")).toString() != QLatin1String(kFormat)) {
        result.errors.push_back("format: " + formatKey("DM_JSON_NOT_CONFIG", lang, {kFormat}));
        return result;
    }
    // A missing version shows as "-"; any other value is shown as compact JSON, cut to 40
    // characters. Wrapping it in an array lets any value, even a bare string, be serialised;
    // mid(1).chopped(1) then strips the brackets, so the string "2" shows as "2" with its quotes.
    if (const QJsonValue v = root.value(QStringLiteral("version")); !integral(v) || v.toInteger() != kVersion) {
        const std::string found = v.isUndefined() ? std::string("-")
                                                  : QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact)
                                                        .mid(1).chopped(1).left(40).toStdString();
        result.errors.push_back("version: " + formatKey("DM_JSON_VERSION", lang, {found, kVersion}));
        return result;
    }

    // Changes go into a copy; the configuration is replaced only at the end, when no error was
    // found.
    WorkingRecords records = config.records();
    // NAPIS as a pack would put it, so that taking its working areas back out
    // at the end keeps the base's keyfob block and NTP host.
    auto napisRecord = records[Sec::NAPIS];
    std::memcpy(&napisRecord[napis::Keyfobs], records.keyfobs().data(), napis::KeyfobsSize);
    std::memcpy(&napisRecord[napis::NtpHost], records.ntpHost().data(), napis::NtpHostSize);
    // Versions and board ID start from the configuration's own, so a document without them keeps
    // those.
    PanelVersions versions = config.panelVersions();
    BoardId boardId = config.boardId();
    Importer in(records, lang, result);

    auto byteValue = [&](const QJsonValue& v, const std::string& path, uint8_t& out) {
        // A version must be a whole number from 0 to 255.
        if (!integral(v) || v.toInteger() < 0 || v.toInteger() > 255)
            return in.errorKey(path, "DM_JSON_BYTE");
        out = static_cast<uint8_t>(v.toInteger());
    };

    // A document for part of the configuration: what else it holds is named
    // and refused, never applied.
    std::string onlyList;
    // A readable list of the sections this import takes, used in every "not taken" message.
    for (const Sec sec : only)
        onlyList += (onlyList.empty() ? "" : ", ") + std::string(fields::sectionTable(sec).key);
    // The touch_screens section also opens the door to the old screen_image block.
    const bool screensOnly = std::find(only.begin(), only.end(), Sec::TOUCH_SCREENS) != only.end();
    if (!only.empty() && screensOnly)
        onlyList += ", screen_image";
    const auto notTaken = [&](const std::string& path) { in.error(path, formatKey("DM_JSON_NOT_TAKEN", lang, {onlyList})); };

    // Older exports carry the touch panels' screens as one block beside the
    // sections; it goes in first, so a touch_screens section refines it.
    if (const QJsonValue v = root.value(QStringLiteral("screen_image")); !v.isUndefined()) {
        // The block must hold exactly kScreenImageSize bytes as hex, and fills the start of
        // touch_screens with them.
        const auto bytes = v.isString() ? parseHex(v.toString(), kScreenImageSize) : std::nullopt;
        if (!only.empty() && !screensOnly)
            notTaken("screen_image");
        else if (!bytes)
            in.error("screen_image", formatKey("DM_JSON_HEX", lang, {static_cast<int>(kScreenImageSize * 2)}));
        else
            std::memcpy(records[Sec::TOUCH_SCREENS].data(), bytes->data(), kScreenImageSize);
    }
    for (auto it = root.begin(); it != root.end(); ++it) {
        const QString& key = it.key();
        const QJsonValue& v = it.value();
        // These three are handled above and skipped here.
        if (key == QLatin1String("format") || key == QLatin1String("version") || key == QLatin1String("screen_image")) {
            continue;
        } else if (!only.empty() && key != QLatin1String("sections")) {
            notTaken(keyText(key));
        } else if (key == QLatin1String("secret_keys")) {
            // Says which fields are secret; the tables know that already.
            bool ok = v.isArray();
            // The names themselves are ignored; only the shape, an array of strings, is checked.
            for (const QJsonValue& k : v.toArray())
                ok = ok && k.isString();
            if (!ok)
                in.errorKey("secret_keys", "DM_JSON_EXPECT_ARRAY");
        } else if (key == QLatin1String("redacted")) {
            if (!v.isBool())
                in.errorKey("redacted", "DM_JSON_EXPECT_BOOLEAN");
        } else if (key == QLatin1String("panel")) {
            if (!v.isObject()) {
                in.errorKey("panel", "DM_JSON_EXPECT_OBJECT");
                continue;
            }
            const QJsonObject panel = v.toObject();
            // Keys other than software and hardware are reported; a missing one keeps the current
            // version.
            for (auto p = panel.begin(); p != panel.end(); ++p) {
                if (p.key() == QLatin1String("software"))
                    byteValue(p.value(), "panel.software", versions.soft);
                else if (p.key() == QLatin1String("hardware"))
                    byteValue(p.value(), "panel.hardware", versions.hard);
                else
                    in.errorKey("panel." + keyText(p.key()), "DM_JSON_UNKNOWN_KEY");
            }
        } else if (key == QLatin1String("board_id")) {
            const QString s = v.toString();
            // At most kBoardIdSize characters, each in U+0000..U+00FF, so that each fits in one
            // byte.
            bool ok = v.isString() && s.size() <= static_cast<qsizetype>(kBoardIdSize);
            for (qsizetype i = 0; ok && i < s.size(); ++i)
                ok = s[i].unicode() <= 0xFF;
            if (!ok) {
                in.errorKey("board_id", "DM_JSON_BOARD_ID");
                continue;
            }
            // Cleared first, so a shorter ID is padded with zero bytes: "AB" gives 41 42 00 00 …,
            // the inverse of boardIdString.
            boardId.fill(0);
            for (qsizetype i = 0; i < s.size(); ++i)
                boardId[static_cast<std::size_t>(i)] = static_cast<uint8_t>(s[i].unicode());
        } else if (key == QLatin1String("sections")) {
            if (!v.isObject()) {
                in.errorKey("sections", "DM_JSON_EXPECT_OBJECT");
                continue;
            }
            const QJsonObject sections = v.toObject();
            for (auto s = sections.begin(); s != sections.end(); ++s) {
                const QByteArray name = s.key().toUtf8();
                const fields::SectionTable* table = nullptr;
                // Section keys are compared as UTF-8 against the table keys.
                for (const fields::SectionTable& t : fields::sectionTables())
                    if (t.key == std::string_view(name.constData(), static_cast<std::size_t>(name.size())))
                        table = &t;
                if (!table)
                    in.errorKey(name.toStdString(), "DM_JSON_UNKNOWN_KEY");
                else if (!only.empty() && std::find(only.begin(), only.end(), table->section) == only.end())
                    notTaken(name.toStdString());
                else
                    in.section(*table, s.value());
            }
        } else {
            in.errorKey(keyText(key), "DM_JSON_UNKNOWN_KEY");
        }
    }
    // Any error, even one for a single field, leaves the configuration exactly as it was.
    if (!result.ok())
        return result;

    // Runs on the copy after every section has been applied, so the NAPIS bytes, whether from the
    // document or folded in from the base, decide the working areas.
    fields::syncNapisAreas(records);
    config.records() = std::move(records);
    config.panelVersions() = versions;
    config.boardId() = boardId;
    // The versions go into the database header, which a pack leaves alone.
    config.resetDatabase();
    return result;
}

QJsonObject schema()
{
    SchemaBuilder b;
    QJsonObject sections;
    // The sections object is built first, because it fills the builder's $defs that is added to
    // the schema last.
    for (const fields::SectionTable& table : fields::sectionTables()) {
        const QString key = QString::fromUtf8(table.key.data(), static_cast<qsizetype>(table.key.size()));
        if (!table.described) {
            sections[key] = QJsonObject{
                {QStringLiteral("type"), QStringLiteral("object")},
                {QStringLiteral("properties"),
                 QJsonObject{{QStringLiteral("bytes"), hexSchema(sectionDef(table.section).size)}}},
                {QStringLiteral("additionalProperties"), false}};
        } else {
            sections[key] = b.repeated(*table.record, table.count);
        }
    }
    // The same 0..255 range that byteValue enforces on import.
    const QJsonObject byte{{QStringLiteral("type"), QStringLiteral("integer")},
                           {QStringLiteral("minimum"), 0},
                           {QStringLiteral("maximum"), 255}};
    QJsonObject props;
    props[QStringLiteral("format")] = QJsonObject{{QStringLiteral("const"), QLatin1String(kFormat)}};
    props[QStringLiteral("version")] = QJsonObject{{QStringLiteral("const"), kVersion}};
    props[QStringLiteral("secret_keys")] = QJsonObject{{QStringLiteral("type"), QStringLiteral("array")},
                                                       {QStringLiteral("items"), QJsonObject{{QStringLiteral("type"), QStringLiteral("string")}}}};
    props[QStringLiteral("redacted")] = QJsonObject{{QStringLiteral("type"), QStringLiteral("boolean")}};
    props[QStringLiteral("panel")] = QJsonObject{
        {QStringLiteral("type"), QStringLiteral("object")},
        {QStringLiteral("properties"), QJsonObject{{QStringLiteral("software"), byte}, {QStringLiteral("hardware"), byte}}},
        {QStringLiteral("additionalProperties"), false}};
    props[QStringLiteral("board_id")] = QJsonObject{{QStringLiteral("type"), QStringLiteral("string")},
                                                    {QStringLiteral("maxLength"), static_cast<int>(kBoardIdSize)},
                                                    {QStringLiteral("pattern"), QStringLiteral("^[\\u0000-\\u00ff]*$")}};
    props[QStringLiteral("sections")] = QJsonObject{{QStringLiteral("type"), QStringLiteral("object")},
                                                    {QStringLiteral("properties"), sections},
                                                    {QStringLiteral("additionalProperties"), false}};
    // Read from older documents; the section touch_screens holds it now.
    QJsonObject screenImage = hexSchema(kScreenImageSize);
    screenImage[QStringLiteral("deprecated")] = true;
    props[QStringLiteral("screen_image")] = screenImage;

    QJsonObject s;
    s[QStringLiteral("$schema")] = QStringLiteral("https://json-schema.org/draft/2020-12/schema");
    s[QStringLiteral("title")] = QStringLiteral("Dravalon panel configuration");
    s[QStringLiteral("type")] = QStringLiteral("object");
    // Only format and version are required, since the importer accepts documents that hold any
    // part of the rest.
    s[QStringLiteral("required")] = QJsonArray{QStringLiteral("format"), QStringLiteral("version")};
    s[QStringLiteral("properties")] = props;
    s[QStringLiteral("additionalProperties")] = false;
    // Read only after all sections are built, so every referenced record has its definition here.
    s[QStringLiteral("$defs")] = b.defs;
    return s;
}

} // namespace dm::configjson
