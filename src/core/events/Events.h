// The panel's event log: the 64-byte event records, their decoding into the
// four texts of the event grid (date, name, source, details), the store the
// event read fills, and its export as CSV.
#pragma once

#include "core/protocol/Requests.h" // kEventRecordSize, kMaxEvents, kEventStoreSize
#include "core/text/Texts.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dm {

// A view of one 64-byte record. Multi-byte values are little-endian; the
// text fields end at their first NUL and never run past offset 63.
class EventRecord {
public:
    explicit EventRecord(std::span<const uint8_t, kEventRecordSize> bytes) : b_(bytes) {}

    static constexpr uint8_t kMarker = 0xFF;

    bool isMarker() const { return b_[0] == kMarker; }
    uint8_t year() const { return b_[1]; } // year - 2000; 0 and 0xFF: clock not set
    uint8_t month() const { return b_[2]; }
    uint8_t day() const { return b_[3]; }
    uint8_t hour() const { return b_[4]; }
    uint8_t minute() const { return b_[5]; }
    uint8_t second() const { return b_[6]; }
    uint8_t code() const { return b_[7]; }
    uint8_t a() const { return b_[9]; }
    uint8_t b() const { return b_[10]; }
    uint8_t c() const { return b_[11]; }
    uint8_t d() const { return b_[12]; }
    // Value F: the float at offsets 10-13 (temperature, analog value, humidity).
    float value() const;
    // User name from offset 12 (at most 52 bytes), UTF-8; ill-formed bytes become U+FFFD.
    std::string userName() const;
    // Free text from offset 9 (at most 55 bytes), UTF-8, as for the user name.
    std::string freeText() const;
    // IPv4 address in reading order: bytes 14, 13, 12, 11.
    std::array<uint8_t, 4> ipv4() const { return {b_[14], b_[13], b_[12], b_[11]}; }

    std::span<const uint8_t, kEventRecordSize> bytes() const { return b_; }

private:
    std::span<const uint8_t, kEventRecordSize> b_;
};

// One entry of the event name table.
struct EventName {
    enum class Kind {
        Key,    // the text of `key` in the active language
        Fixed,  // `text`, the same in every language
        Record, // the record's free text
    };
    uint8_t code;
    Kind kind;
    std::string_view key;  // Kind::Key
    std::string_view text; // Kind::Fixed
    // The name falls back to the default language when the active one has
    // no text (a language table may lack some); the others show nothing then.
    bool fallsBack = false;
};

// The 126 listed codes in ascending order. Codes 0, 57, 63, 123, 124 and
// 131-255 are not listed.
std::span<const EventName> eventNameTable();
// The entry of `code`, or nullptr when the code is not listed.
const EventName* findEventName(uint8_t code);

// The interpreter's error texts, shown untranslated by the event log (code 117).
inline constexpr std::array<std::string_view, 19> ScriptErrorTexts = {
    "syntax error",
    "unbalanced parentheses",
    "no expression present",
    "equals sign expected",
    "not a variable",
    "parameter error",
    "semicolon expected",
    "unbalanced braces",
    "function undefined",
    "type specifier expected",
    "too many nested function calls",
    "return without call",
    "parentheses expected",
    "while expected",
    "closing quote expected",
    "not a string",
    "too many local variables",
    "quote expected",
    "runtime",
};

struct DecodedEvent {
    std::string date, name, source, details;
    friend bool operator==(const DecodedEvent&, const DecodedEvent&) = default;
};

// The four texts of a record in `lang`; nullopt when its code is not listed.
// Never fails otherwise: arguments outside the tables give empty texts (or
// the neutral forms "A=4", "moduł 20", …).
std::optional<DecodedEvent> decodeEvent(const EventRecord& record, Lang lang);
std::optional<DecodedEvent> decodeEvent(std::span<const uint8_t, kEventRecordSize> record, Lang lang);

// One written row of the event grid. `id` is the record's position in the
// store counted from 1, which is also the grid row it goes to: a record whose
// code is not listed writes no row, so the ids of the rows can skip.
struct EventRow {
    int id = 0;
    DecodedEvent event;
};

// The column headers of the event grid in `lang`.
std::array<std::string, 5> eventColumnHeaders(Lang lang);

// What the event read copies from the panel: up to 1500 records in the order
// the panel sent them, and how many of them are valid.
struct EventStore {
    std::array<uint8_t, kEventStoreSize> records{};
    int32_t count = 0;

    // The count as far as the store can hold it: 0..1500.
    int validCount() const;
    EventRecord record(int index) const; // index 0..1499
    // Replaces the contents: at most 96000 bytes are taken (the rest of the
    // store is zeroed) and the count is kept as given.
    void assign(std::span<const uint8_t> bytes, int32_t validRecords);

    // The rows records 0..validCount()-1 write, in store order.
    std::vector<EventRow> rows(Lang lang) const;
};

// The CSV text of the grid: the header row, then one line per row (ID, date,
// name, source, details).
std::string eventsCsv(std::span<const EventRow> rows, Lang lang);
// Writes eventsCsv to `path` as a whole or not at all. Returns an empty string
// on success, else the reason.
std::string writeEventsCsv(const std::filesystem::path& path, std::span<const EventRow> rows, Lang lang);

} // namespace dm
