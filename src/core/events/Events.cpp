/*
 * Decodes fixed-size event log records into text columns and exports them as CSV. A record's code
 * is looked up in kNames through kNameIndex. decodeEvent then builds the date, the name, and
 * per-code source and details texts from the record's fields A to D and its payload overlays.
 * EventStore holds the raw bytes plus a count; rows decodes the first validCount records, skips
 * codes with no name, and numbers each row by its position. eventsCsv writes a header row and then
 * one row per EventRow, and writeEventsCsv hands that text to writeFileAtomically.
 */
#include "core/events/Events.h"

#include "core/base/AtomicFile.h"
#include "core/base/ByteOrder.h"
#include "core/base/Csv.h"
#include "core/status/Troubles.h"
#include "core/text/SafeFormat.h"
#include "core/text/TextCodec.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace dm {
namespace {

using enum EventName::Kind;

// Codes run upward from 1 to 130. Codes 0, 57, 63, 123 and 124 have no entry and decode to
// nothing. A trailing true sets fallsBack, which makes nameText use trFallback. The Record entry
// takes its name from the record's own free text.
constexpr EventName kNames[] = {
    {1, Key, "IDS_9", {}},
    {2, Key, "IDS_10", {}},
    {3, Key, "IDS_11", {}},
    {4, Key, "IDS_12", {}},
    {5, Key, "IDS_42", {}},
    {6, Key, "IDS_534a", {}},
    {7, Key, "IDS_43", {}},
    {8, Key, "IDS_44", {}},
    {9, Key, "IDS_45", {}},
    {10, Key, "IDS_523A", {}},
    {11, Key, "IDS_209", {}},
    {12, Key, "IDS_210", {}},
    {13, Key, "IDS_1", {}},
    {14, Key, "IDS_48", {}},
    {15, Key, "IDS_49", {}},
    {16, Key, "IDS_167", {}},
    {17, Key, "IDS_171", {}},
    {18, Key, "IDS_50", {}},
    {19, Key, "IDS_51", {}},
    {20, Key, "IDS_13", {}},
    {21, Key, "IDS_14", {}},
    {22, Key, "IDS_15", {}},
    {23, Key, "IDS_16", {}},
    {24, Key, "IDS_17", {}},
    {25, Key, "IDS_52", {}},
    {26, Key, "IDS_20", {}},
    {27, Key, "IDS_21", {}},
    {28, Key, "IDS_819", {}},
    {29, Key, "IDS_176", {}},
    {30, Key, "IDS_53", {}},
    {31, Key, "IDS_25", {}},
    {32, Key, "IDS_26", {}},
    {33, Key, "IDS_27", {}},
    {34, Key, "IDS_28", {}},
    {35, Key, "IDS_54", {}},
    {36, Key, "IDS_55", {}},
    {37, Key, "IDS_56", {}},
    {38, Key, "IDS_58", {}},
    {39, Key, "IDS_47", {}},
    {40, Key, "IDS_195", {}},
    {41, Key, "IDS_59", {}},
    {42, Key, "IDS_60", {}},
    {43, Key, "IDS_22", {}},
    {44, Key, "IDS_23", {}},
    {45, Key, "IDS_30", {}},
    {46, Key, "IDS_211", {}},
    {47, Key, "IDS_31", {}},
    {48, Key, "IDS_32", {}},
    {49, Key, "IDS_904", {}},
    {50, Key, "IDS_905", {}},
    {51, Key, "IDS_489", {}},
    {52, Key, "DM_EVENT_52", {}},
    {53, Key, "IDS_143", {}},
    {54, Key, "IDS_162", {}},
    {55, Key, "IDS_61", {}},
    {56, Key, "IDS_24", {}},
    {58, Key, "IDS_39", {}},
    {59, Key, "IDS_29", {}},
    {60, Key, "IDS_33", {}},
    {61, Key, "IDS_118", {}},
    {62, Key, "IDS_119", {}},
    {64, Key, "IDS_208", {}},
    {65, Key, "IDS_120", {}},
    {66, Key, "IDS_18", {}},
    {67, Key, "IDS_199", {}},
    {68, Key, "IDS_200", {}},
    {69, Key, "IDS_204", {}},
    {70, Key, "IDS_9095", {}},
    {71, Key, "IDS_131", {}},
    {72, Key, "IDS_166", {}},
    {73, Key, "IDS_192", {}},
    {74, Key, "IDS_46", {}},
    {75, Key, "IDS_41", {}},
    {76, Key, "IDS_62", {}},
    {77, Key, "IDS_63", {}},
    {78, Key, "IDS_280", {}},
    {79, Key, "IDS_311", {}},
    {80, Key, "IDS_163", {}},
    {81, Key, "IDS_312", {}},
    {82, Key, "IDS_317", {}},
    {83, Key, "IDS_320", {}},
    {84, Key, "IDS_321", {}},
    {85, Key, "IDS_228", {}},
    {86, Key, "IDS_322", {}},
    {87, Key, "IDS_907", {}},
    {88, Key, "DM_EVENT_88", {}},
    {89, Key, "IDS_906", {}},
    {90, Key, "DM_EVENT_90", {}},
    {91, Key, "IDS_908", {}},
    {92, Key, "IDS_909", {}},
    {93, Key, "IDS_337", {}},
    {94, Key, "IDS_338", {}},
    {95, Key, "IDS_339", {}},
    {96, Key, "IDS_340", {}},
    {97, Key, "IDS_324", {}},
    {98, Key, "IDS_820", {}},
    {99, Key, "IDS_821", {}},
    {100, Key, "IDS_822", {}},
    {101, Key, "IDS_326", {}},
    {102, Key, "IDS_327", {}},
    {103, Key, "IDS_333", {}},
    {104, Key, "IDS_334", {}},
    {105, Key, "IDS_335", {}},
    {106, Key, "IDS_349", {}},
    {107, Key, "IDS_246", {}, true},
    {108, Key, "IDS_351", {}},
    {109, Key, "IDS_356", {}},
    {110, Key, "IDS_361", {}},
    {111, Key, "IDS_364", {}},
    {112, Key, "IDS_365", {}},
    {113, Key, "IDS_369", {}},
    {114, Key, "IDS_370", {}},
    {115, Key, "IDS_379", {}},
    {116, Key, "IDS_380", {}},
    {117, Key, "IDS_383", {}},
    {118, Record, {}, {}},
    {119, Key, "IDS_132", {}, true},
    {120, Key, "IDS_138", {}, true},
    {121, Key, "IDS_153", {}, true},
    {122, Key, "IDS_248", {}, true},
    {125, Key, "IDS_250", {}, true},
    {126, Key, "IDS_252", {}, true},
    {127, Key, "IDS_254", {}, true},
    {128, Key, "IDS_258", {}, true},
    {129, Key, "IDS_259", {}, true},
    {130, Key, "IDS_251", {}, true},
};
// 130 codes minus the four gaps inside 1..130 gives 126.
static_assert(std::size(kNames) == 126);

// Built at compile time: one slot per byte value, holding the index into kNames or -1. If a code
// were listed twice, the later entry would win.
constexpr std::array<int16_t, 256> kNameIndex = [] {
    std::array<int16_t, 256> index{};
    index.fill(-1);
    for (std::size_t i = 0; i < std::size(kNames); ++i)
        index[kNames[i].code] = static_cast<int16_t>(i);
    return index;
}();

// Offsets of the payload overlays.
constexpr std::size_t kValueOffset = 10;
// The overlays overlap: the value at 10 and the user name at 12 share bytes, so each code reads
// only the overlay it needs.
constexpr std::size_t kUserNameOffset = 12;
constexpr std::size_t kFreeTextOffset = 9;

std::string num(long long v)
{
    return std::to_string(v);
}

// "%s %i" of a text and a number, built without handing the text to a formatter.
std::string textNumber(std::string_view key, long long n, Lang lang)
{
    // Key text, a space, then the number, e.g. n 3 gives "<text> 3".
    std::string s = tr(key, lang);
    s += ' ';
    s += num(n);
    return s;
}

std::string dateText(const EventRecord& r, Lang lang)
{
    // Markers get their own text before the date fields are checked at all.
    if (r.isMarker())
        return tr("IDS_388", lang);
    // Year 0 and year 0xFF both mean no date; any other year is an offset from 2000.
    if (r.year() == 0 || r.year() == 0xFF)
        return tr("IDS_58", lang);
    // An impossible date (month 13, hour 99) is shown as it stands.
    char buf[48];
    // For example, year 24, month 3, day 5 at 7:08:09 gives "2024.03.05 07:08:09".
    std::snprintf(buf, sizeof buf, "%04i.%02i.%02i %02i:%02i:%02i", r.year() + 2000, r.month(), r.day(), r.hour(),
                  r.minute(), r.second());
    return buf;
}

std::string nameText(const EventName& e, const EventRecord& r, Lang lang)
{
    switch (e.kind) {
    case Key:
        return e.fallsBack ? trFallback(e.key, lang) : tr(e.key, lang);
    case Fixed:
        return std::string(e.text);
    case Record:
        return r.freeText();
    }
    // Reached only if kind holds a value outside the three listed.
    return {};
}

// Source and details of arming (3) and disarming (4), by method A.
void armingTexts(const EventRecord& r, Lang lang, DecodedEvent& out)
{
    // B and D are shown 1-based.
    const int b1 = r.b() + 1;
    const int d1 = r.d() + 1;
    // A selects the method; a value with no case leaves both source and details empty.
    switch (r.a()) {
    case 0:
        out.source = tr("IDS_67", lang);
        out.details = formatKey("IDS_390a", lang, {b1});
        break;
    case 1:
        out.source = tr("IDS_66", lang);
        out.details = formatKey("IDS_392", lang, {d1, b1});
        break;
    case 2:
        out.source = tr("IDS_230", lang);
        break;
    case 3:
    case 4:
        out.source = tr("IDS_342", lang);
        // The user name is read from the overlay at kUserNameOffset.
        out.details = r.userName() + ' ' + formatKey("IDS_390a", lang, {b1});
        break;
    case 5:
        out.source = tr("IDS_347", lang);
        break;
    case 6:
        out.source = tr("IDS_405", lang);
        out.details = formatKey("IDS_399", lang, {d1, b1});
        break;
    case 7:
        out.source = tr("IDS_437", lang) + num(d1);
        out.details = formatKey("IDS_390a", lang, {b1});
        break;
    default:
        break;
    }
    // For code 3 only, C chooses one of two suffixes. The suffix is appended even when details is
    // still empty, as it is for A 2.
    if (r.code() == 3)
        out.details += tr(r.c() != 0 ? "IDS_400" : "IDS_401", lang);
}

// Picks the key for A from a short list; an empty key (or A past the list) means no text.
std::string byA(int a, std::initializer_list<std::string_view> keys, Lang lang)
{
    // With four keys, A 2 picks the third key, and A 4 gives an empty text.
    if (a < 0 || static_cast<std::size_t>(a) >= keys.size())
        return {};
    const std::string_view key = keys.begin()[a];
    // An empty entry gives no text; case 37 uses one to fill slot 0.
    return key.empty() ? std::string() : tr(key, lang);
}

void sourceAndDetails(const EventRecord& r, Lang lang, DecodedEvent& out)
{
    const int code = r.code();
    const int a = r.a();
    const int b = r.b();
    switch (code) {
    case 1: case 2: case 5: case 6: case 7: case 8: case 9: case 10: case 11: case 12:
    case 15: case 16: case 17: case 18: case 19: case 125:
        // These codes show a key text plus A + 1, e.g. A 0 gives "<text> 1".
        out.source = textNumber("IDS_66", a + 1, lang);
        break;
    case 3:
    case 4:
        armingTexts(r, lang, out);
        break;
    case 13:
        out.source = byA(a, {"IDS_72", "IDS_403", "IDS_404", "IDS_264"}, lang);
        break;
    case 20:
    case 21:
        // The source comes from A through a six-key list; the details show B + 1.
        out.source = byA(a, {"IDS_238", "IDS_72", "IDS_402", "IDS_403", "IDS_404", "IDS_405"}, lang);
        out.details = formatKey("IDS_409", lang, {b + 1});
        break;
    case 24: case 58: case 60:
        out.source = textNumber("IDS_78", a + 1, lang);
        break;
    case 26:
        // Outcomes 4 and 5 have no text of their own: show the number.
        if (a == 4 || a == 5)
            out.source = "A=" + num(a);
        else
            out.source = byA(a, {"IDS_83", "IDS_84", "IDS_85", "IDS_86"}, lang);
        break;
    case 27:
        // A 0 and A 1 have their own keys; every other A uses the third key.
        out.source = tr(a == 0 ? "IDS_76" : a == 1 ? "IDS_273" : "IDS_77", lang);
        break;
    case 28:
        out.source = byA(a, {"IDS_902", "IDS_901"}, lang);
        break;
    case 31:
    case 32:
        // Unlike most cases, A goes in unchanged, not plus one.
        out.source = formatKey("IDS_430", lang, {a});
        break;
    case 35:
        out.source = tr(a != 0 ? "IDS_102" : "IDS_103", lang);
        break;
    case 36:
        out.source = tr(a == 1 ? "IDS_823" : "IDS_824", lang);
        break;
    case 37:
        // Only A 1 to 6 reach the list, so its empty first slot is never picked. Any other A is
        // shown as a key text followed by the raw number.
        if (a >= 1 && a <= 6)
            out.source = byA(a, {"", "IDS_410", "IDS_411", "IDS_426", "IDS_427", "IDS_428", "IDS_429"}, lang);
        else
            out.source = tr("IDS_82", lang) + num(a);
        break;
    case 38:
        out.source = tr(a == 1 ? "IDS_87" : "IDS_88", lang);
        break;
    case 40: case 49: case 50:
        out.source = byA(a, {"IDS_102", "IDS_186"}, lang);
        break;
    case 42:
        out.source = tr(a == 1 ? "IDS_438" : "IDS_99", lang);
        break;
    case 45:
        out.source = "id:" + num(a);
        break;
    case 53: case 54: case 55: case 56:
        out.source = tr(a != 0 ? "IDS_901" : "IDS_902", lang);
        break;
    case 62:
        out.source = tr("IDS_464a", lang) + num(a);
        break;
    case 64: case 66: case 67: case 68: case 69:
        // A 9 has its own text; any other A is numbered as A + 1.
        out.source = a == 9 ? tr("IDS_111", lang) : tr("IDS_78", lang) + num(a + 1);
        break;
    case 65:
        out.source = tr("IDS_78", lang) + num(a + 1);
        break;
    case 76: case 77: case 78: case 79:
        out.source = tr(a == 1 ? "IDS_9090" : "IDS_9091", lang);
        break;
    case 80:
        out.source = tr(a != 0 ? "IDS_102" : "IDS_103", lang);
        out.details = formatKey("IDS_431", lang, {b + 1});
        break;
    case 81: case 82: case 83: case 84: case 85: case 86: {
        out.source = formatKey("IDS_432", lang, {a + 1});
        // The float comes from the value overlay. Exactly -999.0 gets a text of its own; any other
        // value is shown with one decimal and "°C".
        const float f = r.value();
        out.details = f == -999.0f ? tr("IDS_433", lang) : formatFixed1(f) + "°C";
        break;
    }
    case 87: case 88: case 89: case 90: case 91: case 92:
        out.source = formatFixed1(r.value());
        break;
    case 97: case 98: case 99: case 100:
        out.source = tr(a == 1 ? "IDS_435" : "IDS_436", lang);
        out.details = tr(b == 1 ? "IDS_265" : "IDS_54", lang);
        break;
    case 101: case 102: case 103: case 104: case 105: case 106: case 107:
        out.source = tr("IDS_437", lang) + num(a);
        break;
    case 109: case 110: case 111: case 112:
        out.source = tr("IDS_78", lang) + num(a + 1);
        break;
    case 113: case 114: case 115: case 116:
        // Slots past the 14-entry table are named by number.
        out.source = a < 14 ? moduleTypeNames(a, lang) : tr("DM_EVENT_MODULE", lang) + num(a);
        break;
    case 117:
        // A indexes ScriptErrorTexts and B goes into the source text; an A past the table gives
        // "?" in both columns.
        if (static_cast<std::size_t>(a) < ScriptErrorTexts.size()) {
            out.source = formatKey("IDS_434", lang, {b});
            out.details = std::string(ScriptErrorTexts[static_cast<std::size_t>(a)]);
        } else {
            out.source = "?";
            out.details = "?";
        }
        break;
    case 119: {
        // The checks run in order: A 3, then A 2, then a non-zero B, which is formatted into the
        // text, and finally the plain key.
        if (a == 3)
            out.source = tr("IDS_268", lang);
        else if (a == 2)
            out.source = tr("IDS_270", lang);
        else if (b != 0)
            out.source = formatKey("IDS_274", lang, {b});
        else
            out.source = tr("IDS_272", lang);
        const auto ip = r.ipv4();
        out.details = "IP:" + num(ip[0]) + '.' + num(ip[1]) + '.' + num(ip[2]) + '.' + num(ip[3]);
        break;
    }
    case 122:
        out.source = formatKey("IDS_275", lang, {a});
        break;
    case 126: case 127: case 128: case 129: case 130: {
        out.source = formatKey("IDS_432", lang, {a + 1});
        // Truncating a float that is not a number or lies outside 0..255
        // would be undefined; the panel reports no sensor then anyway.
        const float f = r.value();
        if (!std::isfinite(f) || f < 0.0f || f > 255.0f) {
            out.details = tr("IDS_433", lang);
        } else {
            // Truncation drops the fraction, e.g. 42.7 gives "42%". A result of 254 or 255 shows
            // the same text as an out-of-range value.
            const int t = static_cast<int>(f);
            out.details = t == 254 || t == 255 ? tr("IDS_433", lang) : num(t) + "%";
        }
        break;
    }
    default:
        break;
    }
}

} // namespace

float EventRecord::value() const
{
    // Reads four bytes at kValueOffset through getU32 and reinterprets their bits as a float, so
    // the byte order is getU32's.
    return std::bit_cast<float>(getU32(b_, kValueOffset));
}

std::string EventRecord::userName() const
{
    // Reads from kUserNameOffset to the end of the record.
    return readUtf8Field(b_.subspan(kUserNameOffset));
}

std::string EventRecord::freeText() const
{
    // Reads from kFreeTextOffset to the end of the record.
    return readUtf8Field(b_.subspan(kFreeTextOffset));
}

std::span<const EventName> eventNameTable()
{
    return kNames;
}

const EventName* findEventName(uint8_t code)
{
    const int i = kNameIndex[code];
    // A slot still at -1 means no entry for the code, which gives nullptr.
    return i < 0 ? nullptr : &kNames[i];
}

std::optional<DecodedEvent> decodeEvent(const EventRecord& record, Lang lang)
{
    const EventName* name = findEventName(record.code());
    // An unknown code gives nullopt, and rows then skips that record.
    if (!name)
        return std::nullopt;
    DecodedEvent out;
    out.date = dateText(record, lang);
    out.name = nameText(*name, record, lang);
    // For codes without a case, source and details stay empty.
    sourceAndDetails(record, lang, out);
    return out;
}

std::optional<DecodedEvent> decodeEvent(std::span<const uint8_t, kEventRecordSize> record, Lang lang)
{
    return decodeEvent(EventRecord(record), lang);
}

std::array<std::string, 5> eventColumnHeaders(Lang lang)
{
    return {tr("DM_EVENTS_COL_ID", lang), tr("DM_EVENTS_COL_DATE", lang), tr("DM_EVENTS_COL_EVENT", lang),
            tr("DM_EVENTS_COL_SOURCE", lang), tr("DM_EVENTS_COL_DETAILS", lang)};
}

int EventStore::validCount() const
{
    // The stored count comes in raw from assign and may be negative or too large; e.g. -3 reads as
    // 0 and a larger count as kMaxEvents.
    return std::clamp<int32_t>(count, 0, kMaxEvents);
}

EventRecord EventStore::record(int index) const
{
    // An out-of-range index reads the first or last slot instead of going past the buffer.
    const std::size_t i = static_cast<std::size_t>(std::clamp(index, 0, kMaxEvents - 1));
    return EventRecord(std::span<const uint8_t, kEventRecordSize>(records.data() + i * kEventRecordSize, kEventRecordSize));
}

void EventStore::assign(std::span<const uint8_t> bytes, int32_t validRecords)
{
    // At most the buffer's size is copied, and the rest is zero-filled, so no record from an
    // earlier assign survives past the new data.
    const std::size_t n = std::min(bytes.size(), records.size());
    if (n > 0)
        std::memcpy(records.data(), bytes.data(), n);
    std::fill(records.begin() + static_cast<std::ptrdiff_t>(n), records.end(), uint8_t{0});
    // The count is kept as given; only validCount clamps it.
    count = validRecords;
}

std::vector<EventRow> EventStore::rows(Lang lang) const
{
    std::vector<EventRow> out;
    const int n = validCount();
    out.reserve(static_cast<std::size_t>(n));
    // Ids come from the position, so a skipped record leaves a gap; e.g. if record 2 is unknown,
    // the ids are 1 and 3.
    for (int i = 0; i < n; ++i) {
        if (auto e = decodeEvent(record(i), lang))
            out.push_back({i + 1, std::move(*e)});
    }
    return out;
}

std::string eventsCsv(std::span<const EventRow> rows, Lang lang)
{
    std::string out;
    // The reserve is only a size estimate; appending past it still works.
    out.reserve(64 + rows.size() * 96);
    const auto headers = eventColumnHeaders(lang);
    appendCsvRow(out, headers);
    for (const EventRow& r : rows) {
        const std::string id = std::to_string(r.id);
        appendCsvRow(out, {id, r.event.date, r.event.name, r.event.source, r.event.details});
    }
    return out;
}

std::string writeEventsCsv(const std::filesystem::path& path, std::span<const EventRow> rows, Lang lang)
{
    const std::string text = eventsCsv(rows, lang);
    // Writes the CSV bytes unchanged through writeFileAtomically with ownerOnly off, and returns
    // that function's string.
    return writeFileAtomically(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                               FileWriteOptions{.ownerOnly = false});
}

} // namespace dm
