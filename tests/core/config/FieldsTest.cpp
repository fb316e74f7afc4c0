// The field tables and the engine that reads them.
#include "core/config/EditHistory.h"
#include "core/config/FactoryDefaults.h"
#include "core/config/FieldRules.h"
#include "core/config/Fields.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace dm::fields {
namespace {

// Every bit of every section is named by exactly one field: nothing is
// silently dropped by an export, and no two fields fight over a bit.
TEST(FieldTables, EveryBitOfEverySectionIsNamedOnce)
{
    std::map<Sec, std::vector<uint8_t>> seen; // bits set per byte
    for (const SectionTable& t : sectionTables())
        seen[t.section].assign(sectionDef(t.section).size, 0);
    forEachField([&](const FieldRef& f) {
        auto& bytes = seen[f.section];
        const FieldDef& d = *f.def;
        // Every field must end inside its section. An ASSERT inside the lambda only returns from
        // the lambda, so the remaining fields are still visited.
        ASSERT_LE(f.offset + d.width, bytes.size()) << f.key;
        // Bit-addressed kinds count bitLo..bitHi from bit 0 of the field's first byte. Bit 11, for
        // example, lands in byte offset+1 under mask 1<<3. Each bit may be marked only once.
        if (d.kind == Kind::Bits || d.kind == Kind::Flag || d.kind == Kind::Enum) {
            ASSERT_LE(d.bitLo, d.bitHi) << f.key;
            ASSERT_LT(d.bitHi, d.width * 8) << f.key;
            for (int bit = d.bitLo; bit <= d.bitHi; ++bit) {
                uint8_t& b = bytes[f.offset + static_cast<std::size_t>(bit / 8)];
                const uint8_t m = static_cast<uint8_t>(1u << (bit % 8));
                EXPECT_FALSE(b & m) << f.key << " bit " << bit << " named twice";
                b |= m;
            }
        } else {
            // Whole-byte kinds claim every byte of their width as 0xFF. A byte that already
            // carries any bit from another field is nonzero, so it is reported as named twice.
            for (std::size_t i = 0; i < d.width; ++i) {
                EXPECT_EQ(bytes[f.offset + i], 0) << f.key << " byte " << i << " named twice";
                bytes[f.offset + i] = 0xFF;
            }
        }
    });
    // A byte left with only some bits set is not 0xFF, so unnamed spare bits are reported as well
    // as wholly unnamed bytes.
    for (const auto& [sec, bytes] : seen)
        for (std::size_t i = 0; i < bytes.size(); ++i)
            EXPECT_EQ(bytes[i], 0xFF) << sectionDef(sec).name << " byte " << i << " is not named by any field";
}

// findField parses a dotted key with 1-based indexes into a section and an absolute offset within
// it. Each expected offset is built as (index-1) times the record stride plus the member offset.
// For example, inputs[3].delay_s is 2*122+32 = 276, so input records are 122 bytes apart.
TEST(FieldTables, KeysFindTheirFieldsAndTheLayoutOfTheRecords)
{
    struct Case {
        const char* key;
        Sec sec;
        uint32_t offset;
    };
    // Nested arrays add their strides. For example, logbin.rules[10].else[4].a8 is 324 + 9*520 +
    // 356 + 3*40 + 32 = 5512. That places it just below logbin.rule_count at 5524.
    const Case cases[] = {
        {"inputs[1].name", Sec::INPUT, 0},
        {"inputs[3].delay_s", Sec::INPUT, 2 * 122 + 32},
        {"inputs[32].restore.flash_sms", Sec::INPUT, 31 * 122 + 79 + 40},
        {"outputs[24].switched_on.sms_to", Sec::OUT, 4708},
        {"outputs[24].switched_off.sms_to", Sec::OUT, 4751},
        {"outputs[24].reserved_192", Sec::OUT, 4792},
        {"zones[2].exit_time_s", Sec::STREFY, 34 + 24},
        {"timers[2].moments[5].hour", Sec::TIMR, 162 + 2 + 4 * 8 + 4},
        {"options.input_group_1", Sec::OPT, 100},
        {"options.push", Sec::OPT, 97},
        {"comm.tcp_key", Sec::COMM, 13},
        {"phones[8].number", Sec::TEL, 7 * 17},
        {"emails[2].address", Sec::EMAIL, 31},
        {"wifi.dns_2", Sec::WIFI, 125},
        {"monitoring.inputs_failure_end", Sec::GPRSCFG, 224},
        {"texts.ntp_host", Sec::NAPIS, 809},
        {"texts.phone_book[8].name", Sec::NAPIS, 1444 + 7 * 21},
        {"logbin.start[8].text_slot", Sec::LOGBIN, 7 * 40 + 38},
        {"logbin.rules[3].condition_2_a2", Sec::LOGBIN, 324 + 2 * 520 + 12},
        {"logbin.rules[3].condition_4_link", Sec::LOGBIN, 324 + 2 * 520 + 35},
        {"logbin.rules[10].else[4].a8", Sec::LOGBIN, 324 + 9 * 520 + 356 + 3 * 40 + 32},
        {"logbin.rules[1].else_rows", Sec::LOGBIN, 324 + 518},
        {"logbin.rule_count", Sec::LOGBIN, 5524},
        {"logbin.texts[1].text", Sec::LOGBIN, 5528 + 31},
        {"logbin.comments[10].text", Sec::LOGBIN, 5838 + 9 * 21},
        {"logbin.relays[20].time_s", Sec::LOGBIN, 6052 + 19 * 8 + 4},
    };
    for (const Case& c : cases) {
        const Lookup l = findField(c.key);
        ASSERT_TRUE(l.ref) << c.key << ": " << l.error;
        // The ref carries the key in its canonical form, which for these cases is exactly the text
        // that was looked up.
        EXPECT_EQ(l.ref->key, c.key);
        EXPECT_EQ(l.ref->section, c.sec) << c.key;
        EXPECT_EQ(l.ref->offset, c.offset) << c.key;
    }
    // Each of these keys is refused. The reasons shown are: index 0 or 33 outside the 1..32
    // inputs, a missing or malformed index, an unknown member, a key naming a record rather than a
    // leaf, a leaf followed by more, an index on a non-array, and the empty key.
    for (const char* bad : {"inputs[0].name", "inputs[33].name", "inputs.name", "zones[1].nope", "inputs[1]",
                            "inputs[1].violation", "timers[1].moments[21].hour", "options[1].impulse_line", "x.y",
                            "inputs[1x].name", "", "inputs[1].name.more", "logbin.texts[10].text",
                            "logbin.bytes"}) {
        const Lookup l = findField(bad);
        EXPECT_FALSE(l.ref) << bad;
        // A refusal always carries an error text, so a user of the lookup can be told why the key
        // failed.
        EXPECT_FALSE(l.error.empty()) << bad;
    }
}

// The sections of the events, the test, the thermostat, the humidity
// sensors and the shutters: their records sit where the panel keeps them.
TEST(FieldTables, DeviceAndEventSectionsLayout)
{
    struct Case {
        const char* key;
        Sec sec;
        uint32_t offset;
    };
    // Event records are 94 bytes apart. For example, events.fire.alarm.text is 9*94+4 = 850.
    const Case cases[] = {
        {"events.alarm.start.sms_to", Sec::EVNT, 0},
        {"events.alarm.end.push", Sec::EVNT, 43 + 40},
        {"events.arming.zone_2", Sec::EVNT, 94 + 88},
        {"events.tamper.add_zone_number", Sec::EVNT, 4 * 94 + 87},
        {"events.fire.alarm.text", Sec::EVNT, 9 * 94 + 4},
        {"events.fire.loud_alarm", Sec::EVNT, 9 * 94 + 86},
        {"test.text", Sec::TEST, 5},
        {"test.report_humidity_2", Sec::TEST, 31},
        {"thermostat.t5_c", Sec::TERMOST, 56},
        {"thermostat.monday.night.level", Sec::TERMOST, 72 + 9 + 2},
        {"thermostat.lin_channel", Sec::TERMOST, 144},
        {"humidity_sensors[2].failure_notification.push", Sec::HUMI, 168 + 113 + 40},
        {"humidity_sensors[2].log_interval_min", Sec::HUMI, 168 + 156},
        {"shutters.shutters[16].output", Sec::SHUTT, 15 * 32 + 28},
        {"shutters.groups[4].local_input", Sec::SHUTT, 512 + 3 * 34 + 30},
        {"shutters.shutters_in_use", Sec::SHUTT, 693},
    };
    for (const Case& c : cases) {
        const Lookup l = findField(c.key);
        ASSERT_TRUE(l.ref) << c.key << ": " << l.error;
        EXPECT_EQ(l.ref->section, c.sec) << c.key;
        EXPECT_EQ(l.ref->offset, c.offset) << c.key;
    }
    // The second records of the one-event groups have no button: kept as loaded.
    EXPECT_FALSE(findField("events.panic.end.text").ref);
    // The reserved bytes are still addressable as a field of kind Reserved. The ref is
    // dereferenced unchecked, so this key must resolve.
    EXPECT_EQ(findField("events.panic.reserved_43").ref->def->kind, Kind::Reserved);

    // Temperature levels are single floats in the file.
    Configuration c;
    // newConfiguration fills every record with the values of a new configuration; here thermostat
    // level t2 reads 21.0.
    newConfiguration(c);
    WorkingRecords& r = c.records();
    const FieldRef t2 = *findField("thermostat.t2_c").ref;
    EXPECT_EQ(std::get<double>(getValue(r, t2)), 21.0);
    // setValue returns an empty result on success and a Problem on refusal. Every ASSERT_FALSE
    // around it in this file means "accepted".
    ASSERT_FALSE(setValue(r, t2, 21.5));
    const uint8_t expected[] = {0x00, 0x00, 0xAC, 0x41}; // 21.5f
    // Level t2 is stored at TERMOST byte 44 as a little-endian single float.
    EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), r[Sec::TERMOST].begin() + 44));
    // Both values come back as a Problem and are not written. The test does not check which
    // message they carry.
    EXPECT_TRUE(setValue(r, *findField("humidity_sensors[1].threshold_a_rh").ref, int64_t{101}));
    EXPECT_TRUE(setValue(r, *findField("humidity_sensors[1].log_interval_min").ref, int64_t{0}));
}

// The module table, the temperature sensors, the analog input and the
// keyfob buttons: where their fields sit, what a new configuration holds, and
// what the tables refuse.
TEST(FieldTables, ModuleSensorAndKeyfobSections)
{
    struct Case {
        const char* key;
        Sec sec;
        uint32_t offset;
    };
    // Module entries are 17 bytes apart. For example, modules[5].first_input is 4*17+3 = 71.
    const Case cases[] = {
        {"modules[5].first_input", Sec::DEV, 4 * 17 + 3},
        {"modules[14].present", Sec::DEV, 13 * 17 + 9},
        {"temperature_sensors[2].gradient_notification.text", Sec::WIRE, 228 + 129 + 4},
        {"temperature_sensors[2].failure_notification.push", Sec::WIRE, 228 + 172 + 40},
        {"temperature_sensors[2].correction_half_c", Sec::WIRE, 228 + 218},
        {"analog_input.unit", Sec::ANINP, 40},
        {"analog_input.gradient_notification.push", Sec::ANINP, 148 + 40},
        {"analog_input.delay_ms", Sec::ANINP, 60},
        {"rq4.button_d.sms_2", Sec::M_RQ4, 192 + 33},
        {"rq4.email_to", Sec::M_RQ4, 257},
        {"wireless.button_e.zone", Sec::APCFG, 256},
        {"wireless.buzzer", Sec::APCFG, 321},
        {"wireless.email_to", Sec::APCFG, 322},
    };
    for (const Case& c : cases) {
        const Lookup l = findField(c.key);
        ASSERT_TRUE(l.ref) << c.key << ": " << l.error;
        EXPECT_EQ(l.ref->section, c.sec) << c.key;
        EXPECT_EQ(l.ref->offset, c.offset) << c.key;
    }
    // Module index 15 is refused while 14 resolves, so the module table ends at 14.
    EXPECT_FALSE(findField("modules[15].address").ref);
    EXPECT_FALSE(findField("rq4.button_e.function").ref); // the RQ-4 has four buttons

    Configuration c;
    newConfiguration(c);
    WorkingRecords& r = c.records();
    // The helper dereferences the lookup without checking it, so every key passed to it must
    // exist.
    const auto get = [&](const char* key) { return getValue(r, *findField(key).ref); };
    EXPECT_EQ(get("modules[6].address"), Value{int64_t{224}});
    EXPECT_EQ(get("modules[6].first_output"), Value{int64_t{24}});
    EXPECT_EQ(get("modules[13].module_byte"), Value{int64_t{255}});
    EXPECT_EQ(get("temperature_sensors[2].threshold_a_c"), Value{99.0});
    EXPECT_EQ(get("temperature_sensors[1].alarm_b"), Value{int64_t{2}});
    EXPECT_EQ(get("analog_input.unit"), Value{std::string("V")});
    EXPECT_EQ(get("analog_input.raw_b"), Value{int64_t{10000}});
    EXPECT_EQ(get("analog_input.value_b"), Value{10.0});

    // The RQ-4 function shares its byte with the zone bits.
    ASSERT_FALSE(setValue(r, *findField("rq4.button_b.zone_2").ref, true));
    ASSERT_FALSE(setValue(r, *findField("rq4.button_b.function").ref, int64_t{6}));
    EXPECT_EQ(r[Sec::M_RQ4][64], 0x26);
    // Only the wireless system's buttons can ask for the state; its zone is a choice.
    EXPECT_EQ(setValue(r, *findField("rq4.button_a.function").ref, int64_t{7})->messageKey, "DM_P_ENUM");
    ASSERT_FALSE(setValue(r, *findField("wireless.button_c.function").ref, int64_t{7}));
    ASSERT_FALSE(setValue(r, *findField("wireless.button_c.zone").ref, int64_t{1}));
    // Button C's byte at 2*64 = 128 ends as 0x10 for zone 1 combined with function 7.
    EXPECT_EQ(r[Sec::APCFG][128], 0x17);

    // Six letters of unit would need the next field's first byte for the NUL.
    const FieldRef unit = *findField("analog_input.unit").ref;
    // Byte 46 lies past the unit text. It is given a marker so the test can show a long unit never
    // spills onto it.
    r[Sec::ANINP][46] = 0x2A;
    const WorkingRecords before = r;
    // A refused set leaves every record byte as it was; there is no partial write.
    EXPECT_EQ(setValue(r, unit, std::string("litres"))->messageKey, "DM_P_TOO_LONG");
    EXPECT_EQ(r, before);
    // "m3/h" takes bytes 40..43 and its NUL lands on byte 44, while the marker at 46 stays.
    ASSERT_FALSE(setValue(r, unit, std::string("m3/h")));
    EXPECT_EQ(r[Sec::ANINP][44], 0);
    EXPECT_EQ(r[Sec::ANINP][46], 0x2A);

    // The correction is kept in half degrees.
    ASSERT_FALSE(setValue(r, *findField("temperature_sensors[1].correction_half_c").ref,
                          int64_t{temperatureCorrectionToStore(-1.5)}));
    EXPECT_EQ(static_cast<int8_t>(r[Sec::WIRE][218]), -3);
    EXPECT_EQ(temperatureCorrectionFromStored(-3), -1.5);
    EXPECT_EQ(temperatureCorrectionToStore(7.0), 10);   // clamped to 5 °C
    EXPECT_EQ(temperatureCorrectionToStore(-0.8), -2);  // to the nearest half degree
    EXPECT_EQ(temperatureCorrectionToStore(std::nan("")), 0);
    // -11 half degrees lies past the 10 half degrees (5 °C) the clamp keeps to, so the field check
    // refuses it.
    EXPECT_EQ(setValue(r, *findField("temperature_sensors[1].correction_half_c").ref, int64_t{-11})->messageKey,
              "DM_P_RANGE");
}

// The radio controller's keyfob block of NAPIS: each field sits at its place
// in the block's working area, a write changes that byte (or bit) alone and
// the NAPIS record's own copy is no second place to edit.
TEST(FieldTables, RadioControllerKeyfobBlock)
{
    struct Case {
        const char* key;
        Value value;
        std::size_t at;   // within the block
        uint8_t expected; // the byte after the write (from 0xA5 everywhere)
    };
    // Each case starts from 0xA5 in every keyfob byte. Function 7 turns 0xA5 into 0xA7, replacing
    // only the low bits. zone_1 sets mask 0x10 (0xB5) and zone_2 false clears 0x20 (0x85).
    const Case cases[] = {
        {"texts.lin_keyfobs.button_a.function", int64_t{7}, 0, 0xA7},
        {"texts.lin_keyfobs.button_b.zone_1", true, 64, 0xB5},
        {"texts.lin_keyfobs.button_c.zone_2", false, 128, 0x85},
        {"texts.lin_keyfobs.button_d.add_keyfob_number", int64_t{1}, 192 + 1, 1},
        {"texts.lin_keyfobs.button_d.sms_2", std::string("Z"), 192 + 33, 'Z'},
        {"texts.lin_keyfobs.sms_to", int64_t{0x81}, 256, 0x81},
        {"texts.lin_keyfobs.email_to", int64_t{2}, 257, 2},
        {"texts.lin_keyfobs.push_a", int64_t{1}, 258, 1},
        {"texts.lin_keyfobs.push_d", int64_t{0}, 261, 0},
    };
    for (const Case& c : cases) {
        WorkingRecords r;
        // Filling the keyfob working area does not touch the NAPIS record's bytes. That is why the
        // NAPIS copy taken next can be compared afterwards.
        r.keyfobs().fill(0xA5);
        const auto napis = std::vector<uint8_t>(r[Sec::NAPIS].begin(), r[Sec::NAPIS].end());
        const Lookup l = findField(c.key);
        ASSERT_TRUE(l.ref) << c.key << ": " << l.error;
        EXPECT_EQ(l.ref->section, Sec::NAPIS) << c.key;
        // Keyfob fields are addressed as NAPIS offsets from napis::Keyfobs, yet setValue and
        // getValue act on the keyfob working area.
        EXPECT_EQ(l.ref->offset, napis::Keyfobs + c.at) << c.key;
        ASSERT_FALSE(setValue(r, *l.ref, c.value)) << c.key;
        // Only the byte at the case's position may differ from 0xA5. A text is exempt for its
        // 31-byte span, since everything after its first character is padding or NUL.
        for (std::size_t i = 0; i < napis::KeyfobsSize; ++i) {
            // A text's first byte is the one checked; the rest of its field is its end.
            if (i > c.at && i < c.at + 31 && std::holds_alternative<std::string>(c.value))
                continue;
            EXPECT_EQ(r.keyfobs()[i], i == c.at ? c.expected : 0xA5) << c.key << " byte " << i;
        }
        EXPECT_EQ(getValue(r, *l.ref), c.value) << c.key;
        // Outside the working areas, the record is as it was.
        for (std::size_t i = 0; i < napis.size(); ++i)
            if (i < napis::Keyfobs || (i >= napis::Keyfobs + napis::KeyfobsSize && i < napis::NtpHost))
                ASSERT_EQ(r[Sec::NAPIS][i], napis[i]) << c.key << " NAPIS byte " << i;
    }
    EXPECT_FALSE(findField("texts.lin_keyfobs.button_e.function").ref); // four buttons, A to D
    EXPECT_FALSE(findField("texts.keyfobs").ref);

    // The status request is offered; the spare bits 6-7 stay as loaded.
    WorkingRecords r;
    // Bits 6 and 7 are preset so the test can show that function and zone writes keep them.
    r.keyfobs()[64] = 0xC0;
    ASSERT_FALSE(setValue(r, *findField("texts.lin_keyfobs.button_b.function").ref, int64_t{7}));
    ASSERT_FALSE(setValue(r, *findField("texts.lin_keyfobs.button_b.zone_2").ref, true));
    // 0xE7 is the kept 0xC0, plus zone_2 (0x20), plus function 7.
    EXPECT_EQ(r.keyfobs()[64], 0xE7);
    // A 31-character text fills the whole 31-byte span with no room for a NUL, so it is refused.
    EXPECT_EQ(setValue(r, *findField("texts.lin_keyfobs.button_a.sms_1").ref, std::string(31, 'x'))->messageKey,
              "DM_P_TOO_LONG");
    // The push flags take 0 or 1 in the cases above; 2 is out of range.
    EXPECT_EQ(setValue(r, *findField("texts.lin_keyfobs.push_b").ref, int64_t{2})->messageKey, "DM_P_RANGE");
}

// Two present modules numbering from the same index are reported on the first
// module's first-index field.
TEST(FieldValues, ModuleNumberingClashNamesTheModuleField)
{
    Configuration c;
    newConfiguration(c);
    WorkingRecords& r = c.records();
    const auto set = [&](const std::string& key, int64_t v) { ASSERT_FALSE(setValue(r, *findField(key).ref, v)) << key; };
    set("modules[12].present", 1); // KOM-8R:2, 8 outputs from index 16
    set("modules[13].present", 1); // NXm-Lin, 16 outputs from index 16
    // Collects the key of every Problem validate reports, in the order validate reports them.
    const auto keys = [&] {
        std::vector<std::string> k;
        for (const Problem& p : validate(r))
            k.push_back(p.key);
        return k;
    };
    EXPECT_EQ(keys(), (std::vector<std::string>{"modules[12].first_output"}));
    set("modules[1].present", 1);
    set("modules[2].present", 1);
    set("modules[2].first_input", 8); // both touch panels from index 8
    // The clash of the two touch panels is reported ahead of the output clash, on the first
    // module's first_input.
    EXPECT_EQ(keys(), (std::vector<std::string>{"modules[1].first_input", "modules[12].first_output"}));
    set("modules[12].first_output", 8);
    set("modules[2].first_input", 10);
    // With these start indexes no two present modules number from the same index, so validate
    // reports nothing.
    EXPECT_TRUE(keys().empty());
}

// Random valid values through set and get: what is set reads back, and
// bytes outside the field do not change.
TEST(FieldTables, SetThenGetKeepsEverythingElse)
{
    // A fixed seed makes the random bytes and values the same on every run, so a failure can be
    // repeated.
    std::mt19937 rng(7);
    WorkingRecords records;
    // Random bytes everywhere, spare bits included, mean that a write clearing or rewriting a
    // neighbour's bits shows up as a changed byte.
    for (std::size_t s = 0; s < kRecordCount; ++s)
        for (uint8_t& b : records[static_cast<Sec>(s)])
            b = static_cast<uint8_t>(rng());
    syncNapisAreas(records); // as after a load: NAPIS and its working areas agree
    int checked = 0;
    forEachField([&](const FieldRef& f) {
        const FieldDef& d = *f.def;
        Value v;
        // A valid value is chosen per kind. Enum picks a listed raw value. Reserved takes two hex
        // characters per byte. Digits is cut to d.max characters. Float gives half steps from -50
        // to 149.5 (0..399 halved, minus 50).
        switch (d.kind) {
        case Kind::Enum: v = d.items[rng() % d.items.size()].raw; break;
        case Kind::Flag: v = (rng() & 1) != 0; break;
        // The sample text holds Polish letters, so multi-byte UTF-8 goes through each UTF-8 field.
        case Kind::Utf8Text: v = std::string("Łąka ") + std::to_string(rng() % 100); break;
        case Kind::CpText: v = std::string("ab"); break;
        case Kind::Reserved: v = std::string(d.width * 2, 'a'); break;
        case Kind::Digits: v = std::string("12").substr(0, static_cast<std::size_t>(d.max)); break;
        case Kind::Ipv4: v = std::string("10.0.") + std::to_string(rng() % 256) + ".255"; break;
        case Kind::Float: v = static_cast<double>(rng() % 400) / 2.0 - 50.0; break;
        // Numbers are drawn on the step grid: min + k*step with k from 0 to (max-min)/step. For
        // example, min 0, max 600 and step 10 give k in 0..60.
        default: v = d.min + static_cast<int64_t>(rng() % static_cast<uint64_t>((d.max - d.min) / d.step + 1)) * d.step;
        }
        // UTF-8 fields with a max below 8 are too short for the sample text and are skipped.
        if (d.kind == Kind::Utf8Text && d.max < 8)
            return;
        WorkingRecords before = records;
        const auto problem = setValue(records, f, v);
        // The message after << is evaluated only when the assertion fails, so *problem is
        // dereferenced only when a problem exists.
        ASSERT_FALSE(problem) << f.key << ": " << describeProblem(*problem, Lang::English);
        EXPECT_EQ(getValue(records, f), v) << f.key;
        for (std::size_t s = 0; s < kRecordCount; ++s) {
            const Sec sec = static_cast<Sec>(s);
            const auto a = before[sec];
            const auto b = records[sec];
            // Sections other than the field's own must stay byte for byte as they were.
            if (sec != f.section) {
                EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin())) << "setting " << f.key << " changed " << sectionDef(sec).name;
                continue;
            }
            // Within its own section only the bytes [offset, offset+width) may change. Bits shared
            // inside that range are covered by the bit-level tests above.
            const auto end = f.offset + d.width;
            EXPECT_TRUE(std::equal(a.begin(), a.begin() + f.offset, b.begin()) &&
                        std::equal(a.begin() + end, a.end(), b.begin() + end))
                << "setting " << f.key << " changed bytes outside it";
        }
        ++checked;
    });
    // More than 2000 accepted fields shows the walk reached the repeated records, not just a few
    // top-level fields.
    EXPECT_GT(checked, 2000);
}

// Every label, unit and choice the tables name has a text in each language,
// and the texts tell the fields of a record (and the choices of a field)
// apart: a diff line or a combo box that shows two alike is useless.
TEST(FieldTables, LabelsAndChoicesHaveDistinctTextsInEveryLanguage)
{
    const Lang langs[] = {Lang::Polish, Lang::English, Lang::Slovak};
    const auto expectText = [&](std::string_view key, const std::string& where) {
        for (Lang lang : langs)
            EXPECT_FALSE(builtinText(key, lang).empty())
                << where << ": " << key << " has no text in language " << static_cast<int>(lang);
    };
    // Per language, each text maps to the first key that produced it. The same key met again is
    // fine; only two different keys reading alike fail.
    const auto expectDistinct = [&](const std::vector<std::string_view>& keys, const std::string& where) {
        for (Lang lang : langs) {
            std::map<std::string_view, std::string_view> seen; // text -> key
            for (std::string_view key : keys) {
                const std::string_view text = builtinText(key, lang);
                const auto [it, fresh] = seen.emplace(text, key);
                EXPECT_TRUE(fresh || it->second == key) << where << ": " << key << " and " << it->second
                                                        << " both read \"" << text << "\"";
            }
        }
    };
    // Counts every RecordDef visited, children included, for the check after the walk.
    int records = 0;
    // A std::function is used so the lambda can call itself for child records.
    const std::function<void(const RecordDef&, const std::string&)> walk = [&](const RecordDef& r,
                                                                               const std::string& where) {
        ++records;
        std::vector<std::string_view> labels;
        for (const FieldDef& f : r.fields) {
            const std::string at = where + "." + std::string(f.key);
            expectText(f.labelKey, at);
            if (!f.unitKey.empty())
                expectText(f.unitKey, at);
            std::vector<std::string_view> items;
            for (const EnumItem& i : f.items) {
                expectText(i.labelKey, at + "=" + std::string(i.value));
                items.push_back(i.labelKey);
            }
            expectDistinct(items, at);
            // Reserved fields are left out of the distinctness check because they may share one
            // reserved label.
            if (f.kind != Kind::Reserved && f.labelKey != "DM_F_RESERVED")
                labels.push_back(f.labelKey);
        }
        // A child record's label competes with the field labels of its parent, and the child is
        // then walked on its own.
        for (const Child& c : r.children) {
            expectText(c.labelKey, where + "." + std::string(c.key));
            labels.push_back(c.labelKey);
            walk(*c.record, where + "." + std::string(c.key));
        }
        expectDistinct(labels, where);
    };
    std::vector<std::string_view> sections;
    for (const SectionTable& t : sectionTables()) {
        expectText(t.labelKey, std::string(t.key));
        sections.push_back(t.labelKey);
        walk(*t.record, std::string(t.key));
    }
    expectDistinct(sections, "sections");
    EXPECT_GT(records, static_cast<int>(kSectionCount)); // the child records were walked too

    // Put together as the window and the command line show them.
    const FieldRef smsTo = *findField("inputs[3].violation.sms_to").ref;
    // fieldLabel joins the labels of each record level and the field with " › ", with indexes as
    // the key gives them.
    EXPECT_EQ(fieldLabel(smsTo, Lang::Polish), "Wejście 3 › Naruszenie › Sms do");
    EXPECT_EQ(fieldLabel(smsTo, Lang::English), "Input 3 › Violation › SMS to");
    EXPECT_EQ(fieldLabel(*findField("timers[2].moments[5].weekday").ref, Lang::Slovak),
              "Časovač 2 › Okamih 5 › Deň v týždni");
    // displayValue adds the field's unit to a number and shows an enum value as its item label.
    EXPECT_EQ(displayValue(*findField("zones[1].entry_time_s").ref, int64_t{30}, Lang::Slovak), "30 s");
    EXPECT_EQ(displayValue(*findField("timers[1].moments[1].weekday").ref, int64_t{3}, Lang::Polish), "Środa");
}

TEST(FieldValues, RefusalsNameTheReason)
{
    struct Case {
        const char* key;
        Value value;
        std::string_view messageKey;
    };
    // The refusals shown: 601 is past the range, 7 is off the step grid, and 21 ASCII letters are
    // too long. Eleven two-byte letters are refused as well, so the limit counts bytes, not
    // letters. An integer given to a text or a flag is DM_P_KIND. A year of 1899 is below the
    // stored base of 1900.
    const Case cases[] = {
        {"zones[1].entry_time_s", int64_t{601}, "DM_P_RANGE"},
        {"outputs[1].delay_on_s", int64_t{7}, "DM_P_STEP"},
        {"inputs[1].wiring", int64_t{7}, "DM_P_ENUM"},
        {"inputs[1].name", std::string(21, 'x'), "DM_P_TOO_LONG"},
        {"inputs[1].name", std::string("ąąąąąąąąąąą"), "DM_P_TOO_LONG"}, // 22 bytes
        {"inputs[1].violation.text", std::string("日本"), "DM_P_CODEPAGE"},
        {"inputs[1].name", int64_t{3}, "DM_P_KIND"},
        {"inputs[1].night_line", int64_t{1}, "DM_P_KIND"},
        {"dpg1.bytes", std::string("00"), "DM_P_HEX"},
        {"wifi.ip", std::string("192.168.1"), "DM_P_IPV4"},
        {"wifi.gateway", std::string("300.1.1.1"), "DM_P_IPV4"},
        {"options.sim_pin", std::string("12a4"), "DM_P_DIGITS"},
        {"options.gmt_offset_h", int64_t{-25}, "DM_P_RANGE"},
        {"wifi.ssid", std::string(33, 's'), "DM_P_TOO_LONG"},
        {"timers[1].moments[1].year", int64_t{1899}, "DM_P_RANGE"},
    };
    for (const Case& c : cases) {
        const auto f = findField(c.key).ref;
        ASSERT_TRUE(f) << c.key;
        // A default WorkingRecords is the baseline, and the whole set is compared after the
        // refusal.
        WorkingRecords r;
        const WorkingRecords before = r;
        const auto p = setValue(r, *f, c.value);
        ASSERT_TRUE(p) << c.key;
        EXPECT_EQ(p->messageKey, c.messageKey) << c.key;
        EXPECT_EQ(p->key, c.key);
        EXPECT_FALSE(describeProblem(*p, Lang::Polish).empty());
        EXPECT_EQ(r, before) << c.key << ": a refused value changed the records";
    }
}

// A choice this program has no item for (from a newer panel or file) is kept:
// setting it back is no change, validation only warns, another such value is refused.
TEST(FieldValues, AnUnnamedChoiceHeldIsKeptButNotTaken)
{
    const FieldRef type = *findField("test.type").ref;
    WorkingRecords r;
    // Raw 9 is written straight into the byte, bypassing setValue, as a load from a file would.
    r[Sec::TEST][type.offset] = 9;
    const WorkingRecords held = r;
    EXPECT_EQ(getValue(r, type), Value(int64_t{9}));
    // Setting the held raw value again is accepted and changes nothing.
    EXPECT_FALSE(setValue(r, type, int64_t{9}));
    EXPECT_EQ(r, held);
    // Another unlisted raw value is refused, and the held 9 stays in place.
    const auto refused = setValue(r, type, int64_t{10});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->messageKey, "DM_P_ENUM");
    EXPECT_EQ(r, held);
    bool warned = false;
    // validate reports the held unlisted value as a warning, not an error.
    for (const Problem& p : validate(r))
        if (p.key == "test.type") {
            warned = true;
            EXPECT_EQ(p.severity, Problem::Severity::Warning);
        }
    EXPECT_TRUE(warned);
}

TEST(FieldValues, TextFormsReadBack)
{
    WorkingRecords r;
    const auto set = [&](const char* key, std::string_view text) {
        const FieldRef f = *findField(key).ref;
        // parseValue returns either a Value or an error. formatValue must give the same text back
        // after the set and get.
        auto parsed = parseValue(f, text);
        ASSERT_TRUE(std::holds_alternative<Value>(parsed)) << key;
        ASSERT_FALSE(setValue(r, f, std::get<Value>(parsed))) << key;
        EXPECT_EQ(formatValue(f, getValue(r, f)), text) << key;
    };
    set("inputs[2].type", "24h");
    set("inputs[2].wiring", "2eol_nc");
    set("inputs[2].night_line", "true");
    set("timers[1].moments[1].year", "2025");
    set("outputs[3].on_time_s", "1000000");
    // The year is kept as year minus 1900, so 2025 is stored as 125.
    EXPECT_EQ(r[Sec::TIMR][3], 125); // year - 1900
    // Input 2's byte 21 (record base 122) holds type raw 9 shifted left by 3, with wiring raw 3 in
    // the low three bits.
    EXPECT_EQ(r[Sec::INPUT][122 + 21], (9 << 3) | 3);
    // Notification texts lose their Polish letters when stored.
    const FieldRef text = *findField("inputs[1].violation.text").ref;
    ASSERT_FALSE(setValue(r, text, std::string("Włamanie łazienka")));
    // The stored text keeps plain letters in place of the Polish ones, so the read-back differs
    // from what was set.
    EXPECT_EQ(std::get<std::string>(getValue(r, text)), "Wlamanie lazienka");
    EXPECT_EQ(displayValue(*findField("inputs[2].type").ref, int64_t{9}, Lang::Polish), "10.24H");
}

TEST(FieldValues, FactoryConfigurationPassesValidation)
{
    // Each language's new configuration must validate with no problem at all, since the language
    // may change the default texts.
    for (Lang lang : {Lang::Polish, Lang::English, Lang::Slovak}) {
        Configuration c;
        FactoryOptions o;
        o.lang = lang;
        newConfiguration(c, o);
        for (const Problem& p : validate(c.records()))
            ADD_FAILURE() << p.key << ": " << describeProblem(p, Lang::English);
    }
}

TEST(FieldValues, ValidateFindsValuesAndRulesThatCannotBeWritten)
{
    Configuration c;
    newConfiguration(c);
    WorkingRecords& r = c.records();
    // Bytes 22..23 form the little-endian 0x02BC, which is 700 s and past the 600 s that a set
    // accepts.
    r[Sec::STREFY][22] = 0xBC; // entry time 700 s
    r[Sec::STREFY][23] = 0x02;
    r[Sec::INPUT][21] = 5;    // input 1 driven by an output ...
    r[Sec::INPUT][26] = 0;    // ... with no output number
    r[Sec::INPUT][27] = 0;
    std::vector<std::string> keys;
    for (const Problem& p : validate(r))
        keys.push_back(p.key);
    // Both problems come back in this order, the zone before the input. The input's problem is
    // named on its sensitivity field.
    EXPECT_EQ(keys, (std::vector<std::string>{"zones[1].entry_time_s", "inputs[1].sensitivity_ms"}));
}

// The text forms of the communication settings and the thermostat levels:
// each rule's cases against the factory configuration, which passes.
TEST(FieldValues, CommunicationTextsAndThermostatLevelsAreChecked)
{
    using S = Problem::Severity;
    // An empty problem means the value must validate clean; otherwise exactly one problem with
    // that severity and message is expected.
    struct Case {
        const char* key;
        Value value;
        std::optional<S> problem; // none: the value passes
        const char* messageKey = "";
    };
    // These cases show the rules: phone numbers take digits with an optional leading +. IPv4
    // refuses missing or extra parts, values over 255, leading zeros and spaces. Ports run
    // 1..65535. The PIN must be four digits. Levels from 5 to 35 in half degrees pass; anything
    // else warns.
    const Case cases[] = {
        {"phones[3].number", std::string("+48600100200"), {}},
        {"phones[3].number", std::string("600100200"), {}},
        {"phones[3].number", std::string(""), {}},
        {"phones[3].number", std::string("600 100 200"), S::Warning, "DM_P_PHONE"},
        {"phones[3].number", std::string("48+600"), S::Warning, "DM_P_PHONE"},
        {"options.sim_number", std::string("+"), {}},
        {"options.sms_centre", std::string("+48-601"), S::Warning, "DM_P_PHONE"},
        {"emails[2].address", std::string("jan.kowalski@example.com"), {}},
        {"emails[2].address", std::string("a@b.pl"), {}},
        {"emails[2].address", std::string("jan kowalski@example.com"), S::Warning, "DM_P_EMAIL"},
        {"emails[2].address", std::string("jan@localhost"), S::Warning, "DM_P_EMAIL"},
        {"emails[2].address", std::string("jan@@example.com"), S::Warning, "DM_P_EMAIL"},
        {"emails[2].address", std::string("@example.com"), S::Warning, "DM_P_EMAIL"},
        {"emails[2].address", std::string("jan@example..com"), S::Warning, "DM_P_EMAIL"},
        {"emails[2].address", std::string("jan@example.c"), S::Warning, "DM_P_EMAIL"},
        {"smtp.sender_address", std::string("centrala@"), S::Warning, "DM_P_EMAIL"},
        {"monitoring.station_ip", std::string("192.168.1.10"), {}},
        {"monitoring.station_ip", std::string("0.0.0.0"), {}},
        {"monitoring.station_ip", std::string("255.255.255.255"), {}},
        {"monitoring.station_ip", std::string("192.168.1"), S::Error, "DM_P_IPV4"},
        {"monitoring.station_ip", std::string("192.168.1.256"), S::Error, "DM_P_IPV4"},
        {"monitoring.station_ip", std::string("192.168.01.1"), S::Error, "DM_P_IPV4"},
        {"monitoring.station_ip", std::string("192.168.1.1."), S::Error, "DM_P_IPV4"},
        {"monitoring.backup_ip", std::string("rms.example"), S::Error, "DM_P_IPV4"},
        {"monitoring.backup_ip", std::string(" 10.0.0.1"), S::Error, "DM_P_IPV4"},
        {"monitoring.port", std::string("9000"), {}},
        {"monitoring.port", std::string("65535"), {}},
        {"monitoring.port", std::string("0"), S::Error, "DM_P_PORT"},
        {"monitoring.backup_port", std::string("65536"), S::Error, "DM_P_PORT"},
        {"monitoring.backup_port", std::string("99999"), S::Error, "DM_P_PORT"},
        {"options.sim_pin", std::string("0000"), {}},
        {"options.sim_pin", std::string("123"), S::Error, "DM_P_PIN"},
        {"options.sim_pin", std::string("1"), S::Error, "DM_P_PIN"},
        {"thermostat.t2_c", 5.0, {}},
        {"thermostat.t2_c", 35.0, {}},
        {"thermostat.t2_c", 21.5, {}},
        {"thermostat.t2_c", 4.5, S::Warning, "DM_P_TEMPERATURE"}, // the thermostat is off
        {"thermostat.t2_c", 35.5, S::Warning, "DM_P_TEMPERATURE"},
        {"thermostat.t2_c", -40.0, S::Warning, "DM_P_TEMPERATURE"},
        {"thermostat.t4_c", 21.3, S::Warning, "DM_P_HALF_DEGREE"},
    };
    // The factory configuration validates clean, so any problem found comes from the one field
    // changed.
    Configuration factory;
    newConfiguration(factory);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + formatValue(*findField(c.key).ref, c.value));
        WorkingRecords r = factory.records();
        // Each value passes setValue's field check; the rules under test run only in validate. For
        // example, "123" is accepted as a PIN here but then warned about by validate.
        ASSERT_FALSE(setValue(r, *findField(c.key).ref, c.value));
        const std::vector<Problem> problems = validate(r);
        if (!c.problem) {
            for (const Problem& p : problems)
                ADD_FAILURE() << p.key << ": " << describeProblem(p, Lang::English);
            continue;
        }
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0].key, c.key);
        EXPECT_EQ(problems[0].severity, *c.problem);
        EXPECT_EQ(problems[0].messageKey, c.messageKey);
    }

    // Rules that depend on another field.
    WorkingRecords r = factory.records();
    const auto set = [&](const char* key, const Value& v) { ASSERT_FALSE(setValue(r, *findField(key).ref, v)) << key; };
    // Asserts that validate reports exactly one problem, on the given key, with the given
    // severity.
    const auto only = [&](const char* key, S severity) {
        const std::vector<Problem> problems = validate(r);
        ASSERT_EQ(problems.size(), 1u) << (problems.empty() ? "" : problems[0].key);
        EXPECT_EQ(problems[0].key, key);
        EXPECT_EQ(problems[0].severity, severity);
    };
    // Port 0 of the e-mail account only matters while sending is on.
    set("smtp.port", int64_t{0});
    // With sending off, port 0 raises nothing.
    EXPECT_TRUE(validate(r).empty());
    set("smtp.active", int64_t{1});
    only("smtp.port", S::Error);
    set("smtp.port", int64_t{587});
    EXPECT_TRUE(validate(r).empty());
    // An active thermostat refuses a level out of range.
    set("thermostat.active", int64_t{1});
    set("thermostat.t5_c", 40.0);
    // The same out-of-range level that only warns with the thermostat off is an error once it is
    // active.
    only("thermostat.t5_c", S::Error);
    set("thermostat.t5_c", 10.0);
    // The monitoring key: any bytes in hex, typeable text otherwise.
    set("monitoring.key", std::string("0102030405060708090a0b0c0d0e0f1011ff"));
    only("monitoring.key", S::Warning);
    set("monitoring.key_hex", int64_t{1});
    EXPECT_TRUE(validate(r).empty());
    set("monitoring.key_hex", int64_t{0});
    set("monitoring.key", std::string("4b6c75637a31323334353637383961620000")); // "Klucz123456789ab"
    EXPECT_TRUE(validate(r).empty());
    set("monitoring.key", std::string("4b6c75637a3132333435363738396162630a")); // 17 characters, no NUL
    only("monitoring.key", S::Warning);
    // NaN in a level is refused by the field check alone.
    const FieldRef t1 = *findField("thermostat.t1_c").ref;
    // 0x7FC00000 is the IEEE 754 single-precision quiet NaN. It is copied in raw because setValue
    // would not store it.
    const uint32_t nan = 0x7FC00000;
    std::memcpy(&r[Sec::TERMOST][t1.offset], &nan, 4);
    set("monitoring.key_hex", int64_t{1});
    only("thermostat.t1_c", S::Error);
}

// Texts outside the code page are refused where they are set, in every
// section holding texts; a secret's refusal does not quote it.
TEST(FieldValues, TextsOutsideTheCodePageAreRefusedWithoutQuotingSecrets)
{
    // Chinese characters lie outside the code page, so every code-page text field must refuse
    // them.
    const std::string han = "中文";
    for (const char* key : {"comm.password", "phones[1].number", "emails[8].address", "options.ussd_code", "wifi.ssid",
                            "wifi.wpa_key", "smtp.server", "smtp.password", "monitoring.apn",
                            "monitoring.apn_password", "texts.ntp_host", "texts.phone_book[2].name",
                            "events.fire.alarm.text", "test.text", "humidity_sensors[1].alarm_a_notification.text"}) {
        SCOPED_TRACE(key);
        const FieldRef f = *findField(key).ref;
        WorkingRecords r;
        const auto p = setValue(r, f, han + "x");
        ASSERT_TRUE(p);
        EXPECT_EQ(p->key, key);
        EXPECT_EQ(p->messageKey, "DM_P_CODEPAGE");
        // The refused set leaves the records equal to a fresh default set.
        EXPECT_EQ(r, WorkingRecords{});
        // For a field flagged Secret, the message must not contain the value; for any other field
        // it must, in every language.
        const bool secret = (f.def->options & Secret) != 0;
        for (Lang lang : {Lang::Polish, Lang::English, Lang::Slovak})
            EXPECT_EQ(describeProblem(*p, lang).find(han) == std::string::npos, secret) << describeProblem(*p, lang);
    }
    // UTF-8 names take any character but refuse broken bytes.
    for (const char* key : {"thermostat.name", "humidity_sensors[2].name", "shutters.shutters[16].name",
                            "shutters.groups[4].name", "smtp.sender_name"}) {
        SCOPED_TRACE(key);
        WorkingRecords r;
        EXPECT_FALSE(setValue(r, *findField(key).ref, han));
        // A lone 0xFF byte is never valid UTF-8, so even the fields that take any character refuse
        // it as DM_P_UTF8.
        const auto p = setValue(r, *findField(key).ref, std::string("\xff"));
        ASSERT_TRUE(p);
        EXPECT_EQ(p->messageKey, "DM_P_UTF8");
    }
    // A secret out of range or of a wrong form is not quoted either.
    const FieldRef pin = *findField("options.sim_pin").ref;
    for (const std::string& bad : {std::string("12a4"), std::string("123456")}) {
        // checkValue runs the field check without writing. Both a non-digit PIN and a six-digit
        // one are refused without echoing the value.
        const auto p = checkValue(pin, bad);
        ASSERT_TRUE(p) << bad;
        EXPECT_EQ(describeProblem(*p, Lang::English).find(bad), std::string::npos);
    }
}

TEST(FieldDiff, ListsChangedFieldsWithLabels)
{
    Configuration c;
    newConfiguration(c);
    WorkingRecords a = c.records();
    WorkingRecords b = a;
    ASSERT_FALSE(setValue(b, *findField("inputs[3].name").ref, std::string("Garaż")));
    ASSERT_FALSE(setValue(b, *findField("outputs[12].on_time_s").ref, int64_t{90}));
    ASSERT_FALSE(setValue(b, *findField("options.impulse_line").ref, true));
    // diffRecords compares the two record sets field by field. Each change carries its FieldRef
    // and its after value.
    const auto changes = diffRecords(a, b);
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0].field.key, "inputs[3].name");
    EXPECT_EQ(changes[1].field.key, "outputs[12].on_time_s");
    EXPECT_EQ(changes[2].field.key, "options.impulse_line");
    EXPECT_EQ(std::get<std::string>(changes[0].after), "Garaż");
    // The label of the changed input includes its index 3.
    EXPECT_NE(fieldLabel(changes[0].field, Lang::English).find("3"), std::string::npos);
    EXPECT_TRUE(diffRecords(a, a).empty());
}

TEST(FieldRules, WhatTheTablesCannotSay)
{
    // Speech messages keep letters (upper-cased) and digits and drop everything else. Only the
    // first nine characters are read; the display form puts commas between them.
    EXPECT_EQ(speechMessagesFromText("1,2,3,4"), "123");
    EXPECT_EQ(speechMessagesFromText("x9"), "9");
    EXPECT_EQ(speechMessagesFromText("a,b"), "AB");
    EXPECT_EQ(speechMessagesFromText("xxxxxxxxx1"), ""); // only the first 9 characters count
    EXPECT_EQ(speechMessagesForDisplay("123"), "1,2,3");
    // A TCP code keeps the first two characters and needs at least two. It counts letters, not
    // bytes: "ŁĄ1" keeps both two-byte letters.
    EXPECT_EQ(tcpCodeFromText("A"), "");
    EXPECT_EQ(tcpCodeFromText("ABC"), "AB");
    EXPECT_EQ(tcpCodeFromText("ŁĄ1"), "ŁĄ");
    EXPECT_EQ(inputZoneBytes(false, false).zone1, 1);
    // Of the three cases shown, only both arguments true gives true.
    EXPECT_FALSE(activeWhenApplies(false, false));
    EXPECT_FALSE(activeWhenApplies(false, true));
    EXPECT_TRUE(activeWhenApplies(true, true));
    EXPECT_TRUE(momentColumns(4).year);
    EXPECT_FALSE(momentColumns(5).time);

    // Only exactly four digits are stored; any other PIN stores as empty.
    EXPECT_EQ(simPinToStore("1234"), "1234");
    for (const char* pin : {"123", "12345", "12a4", ""})
        EXPECT_EQ(simPinToStore(pin), "") << pin;
    EXPECT_EQ(modeToStore(false, 1), 0);
    EXPECT_EQ(modeToStore(true, 1), 2);
    // Spaces become underscores. A two-byte letter that would not fit whole is dropped rather than
    // split.
    EXPECT_EQ(senderNameToStore("Jan Kowalski"), "Jan_Kowalski");
    EXPECT_EQ(senderNameToStore(std::string(29, 'x') + "ż"), std::string(29, 'x')); // no half letter
    // The note is cut to 512 letters, not bytes. A leading two-byte letter therefore gives 513
    // bytes, while a trailing one past the limit is cut off.
    EXPECT_EQ(installerNoteToStore(std::string(600, 'n')).size(), 512u);
    EXPECT_EQ(installerNoteToStore(std::string(600, 'n') + "ł"), std::string(512, 'n'));
    EXPECT_EQ(installerNoteToStore("ł" + std::string(600, 'n')).size(), 513u); // 512 letters, one of two bytes
    // Channel letters are lower-cased, unknown ones dropped and repeats dropped, keeping first
    // appearance: G,w,x,g,S gives "gws".
    EXPECT_EQ(monitoringChannelsFromText("G,w,x,g,S"), "gws");

    struct Code {
        int64_t protocol;
        const char* typed;
        std::array<uint8_t, 4> bytes;
    };
    // Protocol 0 keeps the four typed characters as bytes. Protocols 1 and 3 store 123456
    // (0x01E240) as a number, big-endian for 1 and little-endian for 3.
    for (const Code& c : {Code{0, "AB12", {'A', 'B', '1', '2'}}, Code{1, "123456", {0, 0x01, 0xE2, 0x40}},
                          Code{3, "123456", {0x40, 0xE2, 0x01, 0}}}) {
        const auto b = objectCodeBytes(c.protocol, c.typed);
        ASSERT_TRUE(b) << c.typed;
        EXPECT_EQ(*b, c.bytes) << c.protocol;
        // Each stored form must read back as the text it came from.
        EXPECT_EQ(objectCodeText(c.protocol, *b), c.typed);
    }
    EXPECT_FALSE(objectCodeBytes(2, "1234"));   // not kept for this protocol
    EXPECT_FALSE(objectCodeBytes(1, "12x"));
    EXPECT_FALSE(objectCodeBytes(1, "1234567")); // six digits at most
    EXPECT_FALSE(objectCodeBytes(0, "ABCDE"));
}

// Communication fields land on the bytes the panel reads, and the parts of
// NAPIS kept in working areas of their own follow a set.
TEST(FieldValues, CommunicationFieldsStoreWhereThePanelReadsThem)
{
    // Every section is filled with 0xA5 and the working areas are synced from NAPIS, so any byte a
    // set touches is visible.
    WorkingRecords r;
    for (std::size_t s = 0; s < kSectionCount; ++s)
        for (uint8_t& b : r[static_cast<Sec>(s)])
            b = 0xA5;
    syncNapisAreas(r);
    // Each set must be accepted and must read back the same value.
    const auto set = [&](const char* key, const Value& v) {
        const auto f = findField(key).ref;
        ASSERT_TRUE(f) << key;
        const auto p = setValue(r, *f, v);
        ASSERT_FALSE(p) << key << ": " << describeProblem(*p, Lang::English);
        EXPECT_EQ(getValue(r, *f), v) << key;
    };

    set("wifi.ip", std::string("192.168.1.10"));
    // The IPv4 address is stored as four bytes in written order at WIFI 109..112.
    EXPECT_EQ((std::vector<uint8_t>(r[Sec::WIFI].begin() + 109, r[Sec::WIFI].begin() + 113)),
              (std::vector<uint8_t>{192, 168, 1, 10}));

    // A full SSID has no NUL and must not run into the key after it.
    const std::vector<uint8_t> key(r[Sec::WIFI].begin() + 40, r[Sec::WIFI].begin() + 104);
    set("wifi.ssid", std::string(32, 'S'));
    EXPECT_EQ(std::vector<uint8_t>(r[Sec::WIFI].begin() + 40, r[Sec::WIFI].begin() + 104), key);

    set("wifi.mode", int64_t{2});
    // The mode lands on byte 4, and this write also leaves byte 7 at 0 where it was 0xA5.
    EXPECT_EQ(r[Sec::WIFI][4], 2);
    EXPECT_EQ(r[Sec::WIFI][7], 0);

    set("comm.password", std::string("640287"));
    // The password starts at COMM byte 1 and is NUL-terminated, so it can be read back as a C
    // string.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r[Sec::COMM][1])), "640287");

    set("texts.ntp_host", std::string("pool.example"));
    // The NTP host is written into its own working area, which is read here as a C string.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.ntpHost().data())), "pool.example");
    // The NAPIS tail from byte 513 and the keyfob area are captured to show that a 512-letter note
    // ends with a NUL at byte 512 and goes no further.
    const std::vector<uint8_t> tail(r[Sec::NAPIS].begin() + 513, r[Sec::NAPIS].end());
    const auto keyfobs = r.keyfobs();
    set("texts.installer_note", std::string(512, 'n'));
    EXPECT_EQ(r[Sec::NAPIS][512], 0);
    EXPECT_EQ(std::vector<uint8_t>(r[Sec::NAPIS].begin() + 513, r[Sec::NAPIS].end()), tail);
    EXPECT_EQ(r.keyfobs(), keyfobs);

    // The keyfob block is reached through its own working area, and an edit
    // made there survives a later write to another NAPIS field.
    const auto fobs = findField("texts.lin_keyfobs.button_a.function").ref;
    ASSERT_TRUE(fobs);
    // The working areas are edited directly. The function then reads as the low four bits: 0x3C
    // gives 0xC.
    r.keyfobs()[0] = 0x3C;
    r.ntpHost()[0] = 'q';
    EXPECT_EQ(std::get<int64_t>(getValue(r, *fobs)), 0xC);
    set("texts.phone_book[1].name", std::string("Jan"));
    EXPECT_EQ(r.keyfobs()[0], 0x3C);
    EXPECT_EQ(r.ntpHost()[0], 'q');
    EXPECT_EQ(testHoursMax(0), 168);
    EXPECT_EQ(testHoursMax(2), 23);
    // In both cases shown the result is the larger of the two arguments.
    EXPECT_EQ(reportRangeLast(7, 3), 7);
    EXPECT_EQ(reportRangeLast(1, 8), 8);
    struct Shutter {
        int64_t module, id;
        int output;
    };
    // Module 1 with an id of 1..24 maps to the output of the same number. Any other id, or any
    // other module, gives 0.
    for (const Shutter& s : {Shutter{1, 5, 5}, Shutter{1, 1, 1}, Shutter{1, 24, 24}, Shutter{1, 25, 0},
                             Shutter{1, 30, 0}, Shutter{1, -1, 0}, Shutter{1, 0, 0}, Shutter{2, 5, 0},
                             Shutter{0, 5, 0}, Shutter{-1, 5, 0}})
        EXPECT_EQ(shutterOutput(s.module, s.id), s.output) << s.module << "/" << s.id;
    const int64_t modules[16] = {0, 0, 1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(shuttersInUse(modules), 5);
    // Only the first two entries are passed, and both are 0, so no shutters count.
    EXPECT_EQ(shuttersInUse(std::span<const int64_t>(modules, 2)), 0);
    const int64_t unknown[3] = {0, -1, 0}; // a type the window did not know still counts
    EXPECT_EQ(shuttersInUse(unknown), 2);
}

TEST(EditHistoryTest, UndoRedoMergeAndSavedState)
{
    WorkingRecords r;
    EditHistory h;
    // Each edit records the records before and after a set. Consecutive edits sharing a non-empty
    // merge key join into one step.
    const auto edit = [&](const char* key, Value v, const char* merge = "") {
        WorkingRecords before = r;
        EXPECT_FALSE(setValue(r, *findField(key).ref, v));
        return h.record(before, r, key, merge);
    };
    EXPECT_FALSE(h.modified());
    edit("inputs[1].name", std::string("G"), "n1");
    edit("inputs[1].name", std::string("Ga"), "n1");
    edit("inputs[1].name", std::string("Gar"), "n1");
    EXPECT_EQ(h.size(), 1u) << "typing is one step";
    edit("outputs[2].on_time_s", int64_t{30});
    EXPECT_TRUE(h.modified());
    h.markSaved();
    EXPECT_FALSE(h.modified());
    const WorkingRecords saved = r;
    // undo restores the last step and returns the sections it put back. It returns an empty list
    // once nothing is left to undo.
    EXPECT_EQ(h.undo(r), std::vector<Sec>{Sec::OUT});
    EXPECT_TRUE(h.modified());
    EXPECT_EQ(h.undo(r), std::vector<Sec>{Sec::INPUT});
    // Undoing both steps brings the records back to a default set.
    EXPECT_EQ(r, WorkingRecords{});
    EXPECT_TRUE(h.undo(r).empty());
    h.redo(r);
    h.redo(r);
    // Redoing both steps returns to the saved state, so modified() is false again.
    EXPECT_EQ(r, saved);
    EXPECT_FALSE(h.modified());
    // A new edit after an undo drops the redo steps; the saved state is then unreachable.
    h.undo(r);
    // This edit branches from the state after the first undo; the redo steps that led to the saved
    // state are gone.
    edit("zones[1].entry_time_s", int64_t{30});
    EXPECT_FALSE(h.canRedo());
    EXPECT_TRUE(h.modified());
    h.undo(r);
    // Undoing the new edit lands on the state before the saved one, not the saved one, so the
    // history stays modified.
    EXPECT_TRUE(h.modified());
    // Nothing changed: no step.
    EXPECT_FALSE(h.record(r, r, "nothing"));
}

// Every working record and the two text areas beside them are steps of
// their own: undoing one puts back its bytes and touches nothing else.
TEST(EditHistoryTest, EveryAreaUndoesOnItsOwn)
{
    WorkingRecords r;
    EditHistory h;
    // Each change must give a step, since record is asked about records that do differ.
    const auto change = [&](std::function<void(WorkingRecords&)> f) {
        const WorkingRecords before = r;
        f(r);
        ASSERT_TRUE(h.record(before, r, "step"));
    };
    change([](WorkingRecords& w) { w[Sec::TOUCH_SCREENS][kScreenImageSize - 1] = 0x5A; });
    change([](WorkingRecords& w) { w.keyfobs()[0] = 'K'; });
    change([](WorkingRecords& w) { w.ntpHost()[0] = 'n'; });
    const WorkingRecords all = r;
    // Undo goes last step first: the NTP host, then the keyfob area. Both are reported as NAPIS.
    EXPECT_EQ(h.undo(r), std::vector<Sec>{Sec::NAPIS});
    EXPECT_EQ(h.undo(r), std::vector<Sec>{Sec::NAPIS});
    EXPECT_EQ(r.keyfobs(), WorkingRecords{}.keyfobs());
    // Undoing the NAPIS areas leaves the touch-screen byte, which belongs to the earlier step, in
    // place.
    EXPECT_EQ(r[Sec::TOUCH_SCREENS][kScreenImageSize - 1], 0x5A);
    EXPECT_EQ(h.undo(r), std::vector<Sec>{Sec::TOUCH_SCREENS});
    EXPECT_EQ(r, WorkingRecords{});
    h.redo(r);
    h.redo(r);
    h.redo(r);
    // Three redos replay all steps in order and restore every area.
    EXPECT_EQ(r, all);
}

} // namespace
} // namespace dm::fields
