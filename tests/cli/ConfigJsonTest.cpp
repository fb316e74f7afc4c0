// The configuration as a JSON document, in process: random configurations
// go out and come back byte for byte, and any JSON is refused cleanly.
#include "cli/ConfigJson.h"

#include "core/config/ConfigFile.h"
#include "core/config/FactoryDefaults.h"
#include "core/config/Fields.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cstring>
#include <random>

using namespace dm;

namespace {

// A configuration whose every field holds a random value its table allows,
// reserved blocks and bits and undescribed sections random bytes, with a random board
// ID, panel versions and screen image.
void randomConfiguration(Configuration& c, std::mt19937& rng)
{
    auto pick = [&](int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(rng); };
    static const char* const letters[] = {"a", "Z", "7", " ", "-", "ą", "ł", "Ż", "ś", "é", "."};
    auto text = [&](std::size_t room, bool ascii) {
        std::string s;
        const std::size_t want = static_cast<std::size_t>(pick(0, static_cast<int64_t>(room)));
        while (true) {
            const std::string l = letters[pick(0, ascii ? 4 : 10)];
            if (s.size() + l.size() > want)
                return s;
            s += l;
        }
    };
    // Random bytes everywhere first (the touch panels' screens too):
    // reserved blocks and bits keep them.
    for (std::size_t i = 0; i < kRecordCount; ++i)
        for (uint8_t& b : c.records()[static_cast<Sec>(i)])
            b = static_cast<uint8_t>(rng());
    fields::syncNapisAreas(c.records());
    // The fields to fill, looked up once.
    static const std::vector<fields::FieldRef> all = [] {
        std::vector<fields::FieldRef> v;
        fields::forEachField([&](const fields::FieldRef& f) {
            if (f.def->kind != fields::Kind::Reserved)
                v.push_back(f);
        });
        return v;
    }();
    for (const fields::FieldRef& f : all) {
        const fields::FieldDef& d = *f.def;
        const std::size_t room = std::min<std::size_t>(static_cast<std::size_t>(d.max),
                                                       (d.options & fields::MayFill) ? d.width : d.width - 1u);
        fields::Value v;
        switch (d.kind) {
        case fields::Kind::Enum: v = d.items[static_cast<std::size_t>(pick(0, static_cast<int64_t>(d.items.size()) - 1))].raw; break;
        case fields::Kind::Flag: v = pick(0, 1) == 1; break;
        case fields::Kind::Float: v = static_cast<double>(static_cast<float>(pick(-100000, 100000)) / 64.0f); break;
        case fields::Kind::Utf8Text: v = text(room, false); break;
        // Polish letters are in the code page ("é" too); two bytes each in UTF-8, one stored.
        case fields::Kind::CpText: v = text(room, false); break;
        case fields::Kind::Digits: {
            std::string s(static_cast<std::size_t>(pick(0, static_cast<int64_t>(room))), '0');
            for (char& ch : s)
                ch = static_cast<char>('0' + pick(0, 9));
            v = s;
            break;
        }
        case fields::Kind::Ipv4:
            v = std::to_string(pick(0, 255)) + "." + std::to_string(pick(0, 255)) + "." + std::to_string(pick(0, 255))
              + "." + std::to_string(pick(0, 255));
            break;
        default:
            v = d.min + d.step * pick(0, (d.max - d.min) / d.step);
        }
        if (auto p = fields::setValue(c.records(), f, v)) {
            // A text over its room in code-page bytes: store a plain one instead.
            ASSERT_FALSE(fields::setValue(c.records(), f, d.kind == fields::Kind::Utf8Text || d.kind == fields::Kind::CpText
                                                              ? fields::Value{std::string("x")}
                                                              : v))
                << f.key << ": " << fields::describeProblem(*p, Lang::English);
        }
    }
    for (auto& b : c.boardId())
        b = static_cast<uint8_t>(pick(0, 3) == 0 ? 0 : pick(0, 255));
    c.panelVersions() = {static_cast<uint8_t>(pick(0, 255)), static_cast<uint8_t>(pick(0, 255)), 26};
    // The header carries the versions; a pack does not write them.
    c.resetDatabase();
}

std::vector<uint8_t> fileOf(Configuration& c)
{
    EXPECT_EQ(c.packConfiguration(), kConfigDatabaseSize);
    return buildConfigurationFile(c, FileCrypto::builtin());
}

Configuration factory()
{
    Configuration c;
    FactoryOptions o;
    o.randomBytes = [](std::span<uint8_t> b) { std::fill(b.begin(), b.end(), uint8_t{7}); };
    newConfiguration(c, o);
    return c;
}

} // namespace

// Export -> import -> save of `count` random configurations gives the same files.
static void randomRoundTrips(int count, uint32_t seed)
{
    std::mt19937 rng(seed);
    const Configuration base = factory();
    for (int n = 0; n < count; ++n) {
        SCOPED_TRACE(n);
        Configuration original;
        randomConfiguration(original, rng);
        const std::vector<uint8_t> file = fileOf(original);

        Configuration loaded;
        ASSERT_TRUE(loadConfigurationBytes(loaded, file, FileCrypto::builtin()).ok());
        const std::string json = configjson::exportJson(loaded);

        Configuration imported = base;
        const configjson::ImportResult r = configjson::importJson(QByteArrayView(json.data(), static_cast<qsizetype>(json.size())),
                                                                  imported, Lang::English);
        ASSERT_TRUE(r.ok()) << r.errors.front();
        ASSERT_EQ(fileOf(imported), file);
    }
}

#if defined(__SANITIZE_ADDRESS__)
constexpr int kSoakImages = 300; // the sanitizer tree runs the same code ten times slower
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int kSoakImages = 300;
#else
constexpr int kSoakImages = 3000;
#endif
#else
constexpr int kSoakImages = 3000;
#endif

TEST(ConfigJson, RandomConfigurationsComeBackByteForByte) { randomRoundTrips(200, 20261214); }

// Labelled "soak": thousands of images, left out of ./test.sh -L fast.
TEST(ConfigJsonSoak, ThousandsOfRandomConfigurationsComeBackByteForByte) { randomRoundTrips(kSoakImages, 1214); }

// The records as a pack writes them: NAPIS with its two working areas laid
// over it (a factory NAPIS record holds stale copies of them).
static WorkingRecords packed(WorkingRecords r)
{
    auto napisRecord = r[Sec::NAPIS];
    std::memcpy(&napisRecord[napis::Keyfobs], r.keyfobs().data(), napis::KeyfobsSize);
    std::memcpy(&napisRecord[napis::NtpHost], r.ntpHost().data(), napis::NtpHostSize);
    return r;
}

// Every field of the communication, event, test and home-automation sections
// read in its text form and set back changes no byte: what get prints, set
// takes (the factory configuration and random ones).
TEST(ConfigJson, EveryCommunicationAndDeviceFieldSetBackToItsTextChangesNothing)
{
    static constexpr Sec sections[] = {Sec::COMM, Sec::OPT,  Sec::WIFI, Sec::SMTP,    Sec::TEL,  Sec::EMAIL, Sec::GPRSCFG,
                                       Sec::NAPIS, Sec::EVNT, Sec::TEST, Sec::TERMOST, Sec::HUMI, Sec::SHUTT};
    std::mt19937 rng(1215);
    std::vector<Configuration> configs{factory()};
    for (int n = 0; n < 20; ++n) {
        configs.emplace_back();
        randomConfiguration(configs.back(), rng);
    }
    std::size_t checked = 0;
    for (const Configuration& c : configs) {
        for (Sec sec : sections) {
            fields::forEachField(sec, [&](const fields::FieldRef& f) {
                const std::string text = fields::formatValue(f, fields::getValue(c.records(), f));
                auto parsed = fields::parseValue(f, text);
                ASSERT_TRUE(std::holds_alternative<fields::Value>(parsed)) << f.key << "=" << text;
                WorkingRecords r = c.records();
                const auto p = fields::setValue(r, f, std::get<fields::Value>(parsed));
                ASSERT_FALSE(p) << f.key << "=" << text << ": " << fields::describeProblem(*p, Lang::English);
                ASSERT_TRUE(packed(r) == packed(c.records())) << f.key << "=" << text;
                ++checked;
            });
        }
    }
    EXPECT_GT(checked, configs.size() * 700u); // the sections are described field by field
}

// Floats that are no finite number (a damaged image) go out as their bits
// and come back as they were; a finite one stays a number.
TEST(ConfigJson, FloatsThatAreNoNumberComeBackBitForBit)
{
    Configuration c = factory();
    const auto t1 = fields::findField("thermostat.t1_c").ref;
    const auto t2 = fields::findField("thermostat.t2_c").ref;
    const auto t3 = fields::findField("thermostat.t3_c").ref;
    ASSERT_TRUE(t1 && t2 && t3);
    const uint8_t nan[4] = {0x01, 0x00, 0x80, 0x7F}; // a signalling NaN with a payload
    const uint8_t inf[4] = {0x00, 0x00, 0x80, 0xFF}; // -inf
    std::memcpy(&c.records()[Sec::TERMOST][t1->offset], nan, 4);
    std::memcpy(&c.records()[Sec::TERMOST][t2->offset], inf, 4);
    const std::vector<uint8_t> file = fileOf(c);
    const std::string json = configjson::exportJson(c);
    EXPECT_NE(json.find("\"t1_c\": \"0x7f800001\""), std::string::npos);
    EXPECT_NE(json.find("\"t2_c\": \"0xff800000\""), std::string::npos);
    EXPECT_NE(json.find("\"t3_c\": 20"), std::string::npos);

    Configuration imported = factory();
    configjson::ImportResult r = configjson::importJson(QByteArrayView(json.data(), static_cast<qsizetype>(json.size())),
                                                        imported, Lang::English);
    ASSERT_TRUE(r.ok()) << r.errors.front();
    EXPECT_EQ(fileOf(imported), file);

    // Anything else as text is refused.
    for (const char* bad : {"\"nan\"", "\"0x7f80000\"", "\"0x7f80000g\"", "\"7f800001\"", "null"}) {
        const std::string doc = std::string(R"({"format": "dravalon-configuration", "version": 1, "sections": {"thermostat": {"t1_c": )")
                              + bad + "}}}";
        Configuration target = factory();
        r = configjson::importJson(QByteArray::fromStdString(doc), target, Lang::English);
        ASSERT_FALSE(r.ok()) << bad;
        EXPECT_EQ(r.errors.front(), "thermostat.t1_c: expected a number") << bad;
    }
}

TEST(ConfigJson, AnyJsonIsRefusedCleanlyAndLeavesTheBase)
{
    const Configuration base = factory();
    const std::string exported = configjson::exportJson(base);
    const QJsonObject good = QJsonDocument::fromJson(QByteArray::fromStdString(exported)).object();
    auto with = [&](const char* section, const QJsonValue& v) {
        QJsonObject doc = good;
        QJsonObject sections = doc[QStringLiteral("sections")].toObject();
        sections[QLatin1String(section)] = v;
        doc[QStringLiteral("sections")] = sections;
        return QJsonDocument(doc).toJson();
    };
    QJsonArray tooMany;
    for (int i = 0; i < 100000; ++i)
        tooMany.append(QJsonObject());
    QJsonArray wrongTypes{1, true, QJsonArray(), QString("x"), QJsonValue()};
    const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');

    struct Case {
        const char* name;
        QByteArray json;
        const char* expected; // in the first error
    };
    const Case cases[] = {
        {"not json", "{\"format\": ", "not a JSON document"},
        {"deep nesting", deep, "not a JSON document"},
        {"deep nesting inside", with("inputs", QJsonDocument::fromJson("[" + QByteArray(500, '[') + QByteArray(500, ']') + "]").array()),
         "inputs[1]: expected an object"},
        {"an array", "[]", "expected an object"},
        {"no format", "{\"version\": 1}", "format: not a configuration document"},
        {"version 2", "{\"format\": \"dravalon-configuration\", \"version\": 2}", "version: document version 2"},
        {"huge array", with("inputs", tooMany), "inputs: more than 32 records"},
        {"wrong types", with("inputs", wrongTypes), "inputs[1]: expected an object"},
        {"section not an object", with("options", 5), "options: expected an object"},
        {"unknown section", with("bogus", QJsonObject()), "bogus: unknown key"},
        {"block too short", with("dpg1", QJsonObject{{"bytes", "00"}}), "dpg1.bytes: expected 110 hex digits"},
        {"block not hex", with("dpg1", QJsonObject{{"bytes", QString(110, QLatin1Char('g'))}}), "dpg1.bytes: expected 110 hex digits"},
        {"integer as text", with("options", QJsonObject{{"counter_reset_s", "5"}}), "options.counter_reset_s: expected an integer"},
        {"fraction", with("options", QJsonObject{{"counter_reset_s", 5.5}}), "options.counter_reset_s: expected an integer"},
        {"huge number", with("options", QJsonObject{{"counter_reset_s", 1e300}}), "options.counter_reset_s: expected an integer"},
        {"out of range", with("options", QJsonObject{{"counter_reset_s", 61}}), "options.counter_reset_s: value 61 outside"},
        {"flag as number", with("options", QJsonObject{{"impulse_line", 1}}), "options.impulse_line: expected true or false"},
        {"unknown field", with("options", QJsonObject{{"nope", 1}}), "options.nope: unknown key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Configuration target = base;
        const configjson::ImportResult r = configjson::importJson(c.json, target, Lang::English);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.errors.front().rfind(c.expected, 0), 0u) << r.errors.front();
        EXPECT_TRUE(target.records() == base.records());
        EXPECT_EQ(target.screenImage(), base.screenImage());
    }

    // Every error is collected, up to a bound; the rest are counted.
    QJsonObject many;
    for (int i = 0; i < 500; ++i)
        many[QStringLiteral("k%1").arg(i)] = i;
    Configuration target = base;
    const configjson::ImportResult r = configjson::importJson(with("options", many), target, Lang::English);
    EXPECT_EQ(r.errors.size(), configjson::kMaxErrors);
    EXPECT_EQ(r.moreErrors, 500 - configjson::kMaxErrors);
}

TEST(ConfigJson, AnImportAppliesOnlyTheKeysPresent)
{
    Configuration c = factory();
    const Configuration before = c;
    const QByteArray doc = R"({"format": "dravalon-configuration", "version": 1,
        "board_id": "AB\u0000\u00ff",
        "sections": {"inputs": [{}, {}, {"name": "Okno", "violation": {"text": "Włamanie"}}],
                     "options": {"counter_reset_s": 45}}})";
    const configjson::ImportResult r = configjson::importJson(doc, c, Lang::English);
    ASSERT_TRUE(r.ok()) << r.errors.front();
    const auto changes = fields::diffRecords(before.records(), c.records());
    std::vector<std::string> keys;
    for (const auto& ch : changes)
        keys.push_back(ch.field.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"inputs[3].name", "inputs[3].violation.text", "options.counter_reset_s"}));
    const BoardId id{'A', 'B', 0, 0xFF};
    EXPECT_EQ(c.boardId(), id);
    EXPECT_EQ(c.screenImage(), before.screenImage());
}

// Documents of earlier versions: the touch panels' screens as "screen_image"
// beside the sections, and sections described field by field since then as
// {"bytes": hex}. They import to the same configuration.
TEST(ConfigJson, OlderDocumentsStillImport)
{
    std::mt19937 rng(1216);
    for (int n = 0; n < 5; ++n) {
        SCOPED_TRACE(n);
        Configuration original;
        randomConfiguration(original, rng);
        const std::vector<uint8_t> file = fileOf(original);
        const WorkingRecords records = packed(original.records());
        auto hex = [](std::span<const uint8_t> b) {
            return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size())).toHex());
        };
        const std::string json = configjson::exportJson(original);
        QJsonObject doc = QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
        QJsonObject sections = doc[QStringLiteral("sections")].toObject();
        EXPECT_FALSE(doc.contains(QStringLiteral("screen_image"))); // the section holds them now
        ASSERT_TRUE(sections.contains(QStringLiteral("touch_screens")));
        sections.remove(QStringLiteral("touch_screens"));
        doc[QStringLiteral("screen_image")] = hex(records[Sec::TOUCH_SCREENS]);
        for (const Sec sec : {Sec::M_DXT1, Sec::M_DXT4, Sec::SCREEN, Sec::LOGBIN, Sec::NAPIS, Sec::INPUT, Sec::OPT})
            sections[QString::fromUtf8(fields::sectionTable(sec).key.data(),
                                       static_cast<qsizetype>(fields::sectionTable(sec).key.size()))] =
                QJsonObject{{QStringLiteral("bytes"), hex(records[sec])}};
        doc[QStringLiteral("sections")] = sections;

        Configuration imported = factory();
        const configjson::ImportResult r = configjson::importJson(QJsonDocument(doc).toJson(), imported, Lang::English);
        ASSERT_TRUE(r.ok()) << r.errors.front();
        EXPECT_EQ(fileOf(imported), file);
    }

    // The old image goes in first; a touch_screens section refines it.
    const Configuration base = factory();
    Configuration c = base;
    const QByteArray both = R"({"format": "dravalon-configuration", "version": 1,
        "sections": {"touch_screens": [{}, {"widgets": [{"type": "arm_full"}]}]},
        "screen_image": ")" + QByteArray(2 * kScreenImageSize, 'f') + "\"}";
    const configjson::ImportResult r = configjson::importJson(both, c, Lang::English);
    ASSERT_TRUE(r.ok()) << r.errors.front();
    std::array<uint8_t, kScreenImageSize> expected;
    expected.fill(0xFF);
    expected[kScreenSlotSize] = 1;
    EXPECT_EQ(c.screenImage(), expected);

    // A block of the wrong length is refused as before, naming the section.
    c = base;
    const QByteArray shortBlock = R"({"format": "dravalon-configuration", "version": 1,
        "sections": {"m_dxt2": {"bytes": "00"}}})";
    const configjson::ImportResult bad = configjson::importJson(shortBlock, c, Lang::English);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.errors.front(), "m_dxt2.bytes: expected 5840 hex digits");
    EXPECT_TRUE(c.records() == base.records());
}
