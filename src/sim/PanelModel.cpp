/*
 * Simulates the state of a virtual panel. This is a configuration image built from the tool's new
 * configuration plus demo names and a seeded link key, an EventMemory log capped at kMaxEvents
 * records, and live readings that tick() moves with a generator seeded by the caller. Readers such
 * as statusRecord(), moduleList() and lineMeasurements() decode sections of image_ on every call,
 * so a section stored through storeSection shows up in the next answer. State changes log events
 * through logEvent(), stamped with now(), which is the system time plus the offset that setClock()
 * sets. The seed fixes the board id, the link key and the random draws behind the seeded history.
 */
#include "PanelModel.h"

#include "core/base/ByteOrder.h"
#include "core/config/FactoryDefaults.h"
#include "core/config/Layout.h"
#include "core/config/Modules.h"
#include "core/screens/Screens.h"
#include "core/status/StatusRecord.h"
#include "core/text/TextCodec.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace dm {

namespace {

// Each user entry takes 34 bytes: the name in bytes 0–19, a 4-byte code at 20 and the rights byte
// at 33, as the constructor fills them.
constexpr std::size_t kUserEntry = 34;
// tick() logs violations only for inputs of this type that are also in zone 1.
constexpr uint8_t kInfoInputType = 10;

// Input and output names of the demo installation; the rest keep the
// factory names.
constexpr std::string_view kInputNames[] = {"Drzwi wejściowe", "Okno salon", "Ruch korytarz", "Brama garażowa"};
// These apply, in order, to the first four inputs. Each is shifted by TypeShift when stored.
constexpr uint8_t kInputTypes[] = {2, 0, 0, kInfoInputType};
constexpr std::string_view kOutputNames[] = {"Syrena", "Oświetlenie ogród", "Brama"};
// Inputs that change now and then (0-based).
constexpr int kLiveInputs = 4;

// The module table a new configuration holds: what a module reports of
// itself when the panel's table has nothing for it.
const std::vector<uint8_t>& factoryModuleTable()
{
    // Built once, on the first call. The random bytes are zero-filled, so the table does not
    // depend on the system generator; only the DEV section is kept.
    static const std::vector<uint8_t> table = [] {
        Configuration c;
        FactoryOptions f;
        f.randomBytes = [](std::span<uint8_t> b) { std::fill(b.begin(), b.end(), uint8_t{0}); };
        newConfiguration(c, f);
        const auto dev = c.records()[Sec::DEV];
        return std::vector<uint8_t>(dev.begin(), dev.end());
    }();
    return table;
}
// Stores the float's bit pattern through putU32, so the byte order is putU32's.
void putFloat(std::span<uint8_t> b, std::size_t off, float v)
{
    putU32(b, off, std::bit_cast<uint32_t>(v));
}

void putText(std::span<uint8_t> field, std::string_view utf8)
{
    writeUtf8Field(field, utf8, Terminator::Required);
}

void put8bit(std::span<uint8_t> field, std::string_view utf8)
{
    writeCp1250Field(field, utf8, Terminator::Required);
}

// Both ends are inclusive: uniform(rng, 3, 12) can give 3 and 12.
template <class Rng>
int uniform(Rng& rng, int lo, int hi)
{
    return std::uniform_int_distribution<int>(lo, hi)(rng);
}

// When getSection fails, the record comes back all zeros at the section's full size, so callers
// can index it without checking.
std::vector<uint8_t> section(const ConfigDatabase& image, Sec s)
{
    std::vector<uint8_t> rec(sectionDef(s).size, 0);
    if (!image.getSection(sectionDef(s).name, rec))
        std::ranges::fill(rec, uint8_t{0});
    return rec;
}

// The CRC is rewritten after each store, so checkImage against the stored CRC keeps agreeing. A
// failed put leaves the CRC as it was.
bool storeSection(ConfigDatabase& image, Sec s, std::span<const uint8_t> rec)
{
    if (!image.putSection(sectionDef(s).name, rec))
        return false;
    image.writeCrc();
    return true;
}

} // namespace

// ---------------------------------------------------------------- identity

BoardId boardIdFromSeed(uint32_t seed)
{
    static constexpr char kChars[] = "0123456789ABCDEFGHJKLMNPQRSTUVWXYZ";
    // Each generator mixes the seed with its own constant, so the board id and the link key come
    // from different streams of the same seed.
    std::mt19937 rng(seed ^ 0xB0A4D1D5u);
    BoardId id{};
    for (auto& c : id)
        c = static_cast<uint8_t>(kChars[uniform(rng, 0, static_cast<int>(sizeof kChars) - 2)]);
    return id;
}

std::string linkKeyTextFromSeed(uint32_t seed)
{
    // 8 random bytes become 16 lowercase hex digits; hex holds two digits and the terminator.
    std::mt19937 rng(seed ^ 0x6B3E77A1u);
    std::string key;
    char hex[3];
    for (int i = 0; i < 8; ++i) {
        std::snprintf(hex, sizeof hex, "%02x", uniform(rng, 0, 255));
        key += hex;
    }
    return key;
}

// ---------------------------------------------------------------- events

void EventMemory::clear()
{
    records_.clear();
    overflowed_ = false;
}

void EventMemory::add(const EventBytes& record)
{
    // The 0xFF mark goes only on a record that is alone in a log that has never overflowed. After
    // clear() the next add gets it again.
    records_.push_back(record);
    // The first record of a fresh log marks where the log begins.
    records_.back()[0] = records_.size() == 1 && !overflowed_ ? 0xFF : 0x00;
    // Past kMaxEvents the oldest record is dropped, and the log counts as overflowed until
    // clear().
    if (records_.size() > static_cast<std::size_t>(kMaxEvents)) {
        records_.pop_front();
        overflowed_ = true;
    }
}

std::vector<EventBytes> EventMemory::newest(int n) const
{
    // A negative n gives nothing, and an n above the size gives every record, oldest first.
    const std::size_t take = std::min(records_.size(), static_cast<std::size_t>(std::max(0, n)));
    return {records_.end() - static_cast<std::ptrdiff_t>(take), records_.end()};
}

EventBytes makeEvent(std::time_t when, uint8_t code, uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
    // Bytes 0 and 8 stay zero here; EventMemory::add sets byte 0.
    EventBytes e{};
    std::tm tm{};
    localtime_r(&when, &tm);
    // The year is stored as years since 2000 and clamped to 1..254, so 2024 is stored as 24.
    e[1] = static_cast<uint8_t>(std::clamp(tm.tm_year + 1900 - 2000, 1, 254));
    e[2] = static_cast<uint8_t>(tm.tm_mon + 1);
    e[3] = static_cast<uint8_t>(tm.tm_mday);
    e[4] = static_cast<uint8_t>(tm.tm_hour);
    e[5] = static_cast<uint8_t>(tm.tm_min);
    // The clamp folds a leap second (tm_sec 60) into 59.
    e[6] = static_cast<uint8_t>(std::min(tm.tm_sec, 59));
    e[7] = code;
    e[9] = a;
    e[10] = b;
    e[11] = c;
    e[12] = d;
    return e;
}

void putEventValue(EventBytes& e, float value)
{
    // Writes bytes 10–13, over the b, c and d bytes that makeEvent set.
    putFloat(e, 10, value);
}

void putEventName(EventBytes& e, std::string_view utf8)
{
    // The name runs from byte 12 to the end. With Terminator::Optional, a name that fills the
    // field has no zero byte.
    writeUtf8Field(std::span(e).subspan(12), utf8, Terminator::Optional);
}

// ---------------------------------------------------------------- configuration

ConfigDatabase factoryImage(uint8_t softVersion, uint8_t hardVersion, std::string_view commPassword,
                            std::string_view linkKeyText)
{
    // The panel leaves the factory with the tool's new configuration; the
    // demo site then gets its names, a few input types and its own key.
    Configuration c;
    FactoryOptions factory;
    factory.commPassword = std::string(commPassword);
    // Zero-filled random bytes make the image repeatable; the TCP/IP key drawn from them is then
    // replaced by linkKeyText below.
    factory.randomBytes = [](std::span<uint8_t> b) { std::fill(b.begin(), b.end(), uint8_t{0}); };
    newConfiguration(c, factory);
    WorkingRecords& r = c.records();

    namespace in = layout::input;
    namespace out = layout::out;
    namespace zone = layout::zone;
    auto inputs = r[Sec::INPUT];
    for (std::size_t n = 0; n < std::size(kInputNames); ++n)
        putText(inputs.subspan(in::RecordSize * n + in::Name, in::NameField), kInputNames[n]);
    for (std::size_t n = 0; n < std::size(kInputTypes); ++n)
        inputs[in::RecordSize * n + in::Type] = static_cast<uint8_t>(kInputTypes[n] << in::TypeShift);
    auto outputs = r[Sec::OUT];
    for (std::size_t n = 0; n < std::size(kOutputNames); ++n)
        putText(outputs.subspan(out::RecordSize * n + out::Name, out::NameField), kOutputNames[n]);
    auto zones = r[Sec::STREFY];
    putText(zones.subspan(zone::Name, zone::NameField), "Dom");
    putText(zones.subspan(zone::RecordSize + zone::Name, zone::NameField), "Garaż");
    putText(r[Sec::OPT].first(21), "Dravalon demo");
    // The link key text goes into the TCP key field encoded as CP1250.
    put8bit(r[Sec::COMM].subspan(layout::comm::TcpKey, layout::comm::TcpKeyField), linkKeyText);

    c.panelVersions() = {softVersion, hardVersion, db::CurrentFormat};
    c.resetDatabase();
    c.packConfiguration();
    return c.database();
}

ImageFault checkImage(const ConfigDatabase& image, uint16_t expectedCrc)
{
    // The checks run in order (size, CRC, format version, unpacking), and the first one that fails
    // decides the fault.
    if (image.totalSize() != kConfigDatabaseSize)
        return ImageFault::Layout;
    const auto crc = image.computedCrc();
    // The computed CRC must exist, and both the computed and the stored CRC must equal the
    // expected value.
    if (!crc || *crc != expectedCrc || image.storedCrc() != expectedCrc)
        return ImageFault::CrcMismatch;
    if (image.formatVersion() > db::CurrentFormat)
        return ImageFault::NewerFormat;
    WorkingRecords records;
    if (!unpackInto(image, records))
        return ImageFault::Layout;
    return ImageFault::None;
}

// ---------------------------------------------------------------- model

PanelModel::PanelModel(const PanelIdentity& id, uint32_t seed, int initialEvents, bool liveEvents)
    : identity(id)
    , image_(factoryImage(id.softVersion, id.hardVersion, "640287", linkKeyTextFromSeed(seed)))
    , rng_(seed)
    , live_(liveEvents)
{
    // The rest of the model reads detected_, so it is set before anything else.
    setDetectedModules(demoModules());
    // Two users besides the master code.
    struct User {
        std::string_view name, code;
        uint8_t rights;
    };
    constexpr User kUsers[] = {{"Jan", "1234", 0x13}, {"Anna", "5678", 0x01}};
    for (std::size_t i = 0; i < std::size(kUsers); ++i) {
        auto entry = std::span(userCodes).subspan(kUserEntry * i, kUserEntry);
        putText(entry.first(20), kUsers[i].name);
        // Copies exactly 4 code bytes, with no terminator.
        std::memcpy(&entry[20], kUsers[i].code.data(), 4);
        entry[33] = kUsers[i].rights;
    }

    const auto now = Clock::now();
    lastTick_ = now;
    // The first input toggle comes after 3–12 s, and the first mains outage after 10–30 min.
    nextToggle_ = now + std::chrono::seconds(uniform(rng_, 3, 12));
    nextOutage_ = now + std::chrono::minutes(uniform(rng_, 10, 30));
    seedHistory(std::clamp(initialEvents, 0, kMaxEvents));
}

void PanelModel::seedHistory(int count)
{
    struct Planned {
        uint8_t code, a = 0, b = 0, c = 0;
        std::string_view name{};
        bool value = false;
        bool ip = false;
    };
    std::vector<Planned> planned;
    // The four start-up records come first, and the loop adds up to two records at a time. The
    // list can therefore end past count, and resize trims it, including the start-up records when
    // count is below four.
    planned.reserve(static_cast<std::size_t>(count) + 1);
    // Power-up of the panel, then everyday life.
    for (const Planned& s : {Planned{37, 1}, Planned{38, 2}, Planned{34}, Planned{35, 1}})
        planned.push_back(s);
    // Arming and disarming alternate: code 3 while not armed, then 4, and so on.
    bool armed = false;
    const std::string_view users[] = {"Jan", "Anna"};
    while (planned.size() < static_cast<std::size_t>(count)) {
        // pick is 0..99, so the branches come out at 30, 25, 12, 10, 5, 5, 5, 4 and 4 percent.
        const int pick = uniform(rng_, 0, 99);
        if (pick < 30) {
            const auto user = users[uniform(rng_, 0, 1)];
            planned.push_back(armed ? Planned{4, 3, 0, 0, user} : Planned{3, 3, 0, 0, user});
            armed = !armed;
        } else if (pick < 55) {
            planned.push_back({7, 3});
            planned.push_back({2, 3});
        } else if (pick < 67) {
            planned.push_back({85, 0, 0, 0, {}, true});
        } else if (pick < 77) {
            planned.push_back({119, 0, 1, 0, {}, false, true});
        } else if (pick < 82) {
            planned.push_back({40, 1});
            planned.push_back({40, 0});
        } else if (pick < 87) {
            planned.push_back({27, 0});
        } else if (pick < 92) {
            planned.push_back({26, 3});
        } else if (pick < 96) {
            planned.push_back({61});
        } else {
            planned.push_back({73});
            planned.push_back({34});
        }
    }
    planned.resize(static_cast<std::size_t>(count));

    // Spread them over the past, a few minutes to two hours apart.
    std::vector<int> gaps(planned.size());
    long long total = 0;
    for (auto& g : gaps) {
        g = uniform(rng_, 300, 7200);
        total += g;
    }
    // Starting at now − 60 − total places the last event exactly 60 s before now(). With gaps of
    // 300 and 600, the events fall at now−660 and now−60.
    std::time_t t = now() - 60 - static_cast<std::time_t>(total);
    for (std::size_t i = 0; i < planned.size(); ++i) {
        t += gaps[i];
        const Planned& s = planned[i];
        EventBytes e = makeEvent(t, s.code, s.a, s.b, s.c);
        if (!s.name.empty())
            putEventName(e, s.name);
        if (s.value)
            putEventValue(e, 20.0f + static_cast<float>(uniform(rng_, 0, 30)) / 10.0f);
        if (s.ip) {
            // 127.0.0.1, least significant byte first.
            e[11] = 1;
            e[12] = 0;
            e[13] = 0;
            e[14] = 127;
        }
        events.add(e);
    }
}

std::vector<uint8_t> PanelModel::commPassword() const
{
    const auto comm = section(image_, Sec::COMM);
    const auto text = fieldBytes(std::span(comm).subspan(layout::comm::Password, layout::comm::PasswordSize));
    return {text.begin(), text.end()};
}

VmpcKey PanelModel::linkKey() const
{
    const auto comm = section(image_, Sec::COMM);
    VmpcKey key{};
    // Copies key.size() raw bytes from the TCP key field, without decoding.
    std::memcpy(key.data(), &comm[layout::comm::TcpKey], key.size());
    return key;
}

bool PanelModel::setCommPassword(std::string_view text)
{
    auto comm = section(image_, Sec::COMM);
    // The length is checked in CP1250 bytes, not in characters.
    if (cp1250Encode(text).size() > layout::comm::PasswordSize)
        return false;
    put8bit(std::span(comm).subspan(layout::comm::Password, layout::comm::PasswordField), text);
    return storeSection(image_, Sec::COMM, comm);
}

bool PanelModel::setLinkKeyText(std::string_view text)
{
    // Exactly TcpKeySize characters, each printable ASCII other than space (0x21–0x7E).
    if (text.size() != layout::comm::TcpKeySize
        || !std::all_of(text.begin(), text.end(), [](char c) { return c > 0x20 && c < 0x7F; }))
        return false;
    auto comm = section(image_, Sec::COMM);
    put8bit(std::span(comm).subspan(layout::comm::TcpKey, layout::comm::TcpKeyField), text);
    return storeSection(image_, Sec::COMM, comm);
}

bool PanelModel::touchPanelsPresent() const
{
    const auto dev = section(image_, Sec::DEV);
    // Only the first TouchPanelSlots entries count.
    for (std::size_t m = 0; m < layout::dev::TouchPanelSlots; ++m)
        if (dev[layout::dev::EntrySize * m + layout::dev::Present] != 0)
            return true;
    return false;
}

void PanelModel::setDetectedModules(const std::vector<int>& slots)
{
    detected_.fill(false);
    // Slots outside 0..kEmptySlot−1 are ignored, and a repeated slot is simply set twice.
    for (int m : slots)
        if (m >= 0 && m < modules::kEmptySlot)
            detected_[static_cast<std::size_t>(m)] = true;
}

std::vector<int> PanelModel::detectedModules() const
{
    std::vector<int> slots;
    for (std::size_t m = 0; m < detected_.size(); ++m)
        if (detected_[m])
            slots.push_back(static_cast<int>(m));
    return slots;
}

std::vector<uint8_t> PanelModel::moduleList() const
{
    const auto dev = section(image_, Sec::DEV);
    const auto& factory = factoryModuleTable();
    std::vector<uint8_t> list(kModuleListSize, 0);
    for (std::size_t m = 0; m < layout::dev::Slots; ++m) {
        if (!detected_[m])
            continue;
        // What the module reports of itself: its address and number ranges,
        // as the panel gave them when it supervises the module.
        const std::size_t at = layout::dev::EntrySize * m;
        // A module the panel's DEV table lists reports the panel's entry; otherwise it reports the
        // factory entry. Slots that are not detected stay all zero.
        const auto& from = dev[at + layout::dev::Present] != 0 ? dev : factory;
        std::copy_n(from.begin() + static_cast<std::ptrdiff_t>(at), layout::dev::ReportedSize,
                    list.begin() + static_cast<std::ptrdiff_t>(at));
        list[at + layout::dev::Detected] = 1;
    }
    return list;
}

std::array<uint16_t, 32> PanelModel::lineMeasurements() const
{
    // A fixed set of readings replaces everything below.
    if (fixedLines_)
        return *fixedLines_;
    std::array<uint16_t, 32> ohms;
    ohms.fill(kOpenLine);
    // A 2EOL line: the quiet value differs a little from line to line.
    auto twoEol = [&](std::size_t i) {
        const bool violated = (violated_ >> i) & 1;
        const int base = violated ? 2200 : 1000 + 60 * static_cast<int>(i % 4);
        ohms[i] = static_cast<uint16_t>(base + lineJitter_[i]);
    };
    for (std::size_t i = 0; i < 4; ++i)
        twoEol(i);
    ohms[4] = static_cast<uint16_t>(20 + lineJitter_[4] / 8);
    // The KIM-8's first two inputs, where the panel numbers them.
    constexpr int kKim8 = 4;
    const auto dev = section(image_, Sec::DEV);
    // The KIM-8 lines count only when slot 4 is both detected and present in the DEV table, and
    // only inputs below kPanelInputs are taken.
    if (detected_[kKim8] && modules::present(dev, kKim8)) {
        const modules::Range r = modules::range(dev, kKim8, RangeKind::Inputs);
        for (int i = r.first; i < r.first + std::min(r.count, 2) && i < modules::kPanelInputs; ++i)
            twoEol(static_cast<std::size_t>(i));
    }
    return ohms;
}

uint8_t PanelModel::inputType(int index) const
{
    const auto in = section(image_, Sec::INPUT);
    const std::size_t at = layout::input::RecordSize * static_cast<std::size_t>(index);
    // The type sits in the byte's upper bits; index is 0-based.
    return static_cast<uint8_t>(in[at + layout::input::Type] >> layout::input::TypeShift);
}

bool PanelModel::inZone1(int index) const
{
    const auto in = section(image_, Sec::INPUT);
    return in[layout::input::RecordSize * static_cast<std::size_t>(index) + layout::input::InZone1] != 0;
}

// ---------------------------------------------------------------- clock

std::time_t PanelModel::now() const
{
    return std::time(nullptr) + static_cast<std::time_t>(clockOffset_.count());
}

bool PanelModel::setClock(const ClockTime& t)
{
    // The year range 2001–2254 matches the event record's year byte of 1..254.
    if (t.year < 2001 || t.year > 2254 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour > 23
        || t.minute > 59 || t.second > 59 || t.hour < 0 || t.minute < 0 || t.second < 0)
        return false;
    std::tm tm{};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    // tm_isdst −1 lets mktime decide whether daylight saving time applies.
    tm.tm_isdst = -1;
    const std::time_t when = std::mktime(&tm);
    // mktime moves 31 April to 1 May: such a date is not a real one.
    if (when == static_cast<std::time_t>(-1) || tm.tm_mday != t.day || tm.tm_mon != t.month - 1)
        return false;
    // Only the offset is kept, so the clock keeps running from the time that was set.
    clockOffset_ = std::chrono::seconds(when - std::time(nullptr));
    logEvent(38, 2);
    return true;
}

// ---------------------------------------------------------------- live state

void PanelModel::logEvent(uint8_t code, uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
    events.add(makeEvent(now(), code, a, b, c, d));
}

void PanelModel::tick()
{
    const auto now = Clock::now();
    // lastTick_ only moves once a second has passed, so elapsed keeps growing between the updates.
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - lastTick_);

    // Readings wander a little every second or so.
    if (elapsed >= std::chrono::seconds(1)) {
        lastTick_ = now;
        std::uniform_real_distribution<float> step(-0.08f, 0.08f);
        temperature_ = std::clamp(temperature_ + step(rng_), 19.5f, 23.5f);
        analog_ = std::clamp(analog_ + step(rng_) / 4, 3.9f, 4.5f);
        // On average, the signal changes on one update in four.
        if (uniform(rng_, 0, 3) == 0)
            signal_ = std::clamp(signal_ + uniform(rng_, -1, 1), 15, 26);
        wifiLevel_ = std::clamp(wifiLevel_ + uniform(rng_, -2, 2), 45, 80);
        for (auto& j : lineJitter_)
            j = static_cast<int8_t>(uniform(rng_, -30, 30));
        // One bus frame per 25 ms: 1200 ms elapsed adds 48 frames.
        busFrames_ += static_cast<uint32_t>(elapsed.count() / 25);
    }

    // Things that finish on their own.
    if (modemRestarting_ && now >= modemBackAt_) {
        modemRestarting_ = false;
        logEvent(34);
    }
    if (!acPresent_ && now >= acBackAt_) {
        acPresent_ = true;
        logEvent(40, 0);
    }

    // Without live events, inputs never toggle and the mains never fails.
    if (!live_)
        return;
    if (now >= nextToggle_) {
        const int i = uniform(rng_, 0, kLiveInputs - 1);
        const uint64_t bit = uint64_t{1} << i;
        // XOR flips the chosen input between quiet and violated.
        violated_ ^= bit;
        const bool on = (violated_ & bit) != 0;
        // Only information lines leave a trace of ordinary violations.
        if (inputType(i) == kInfoInputType && inZone1(i))
            logEvent(on ? 7 : 2, static_cast<uint8_t>(i));
        // A violation ends soon; the quiet between them is longer.
        nextToggle_ = now + (on ? std::chrono::milliseconds(uniform(rng_, 800, 4000))
                                : std::chrono::milliseconds(uniform(rng_, 4000, 20000)));
    }
    if (acPresent_ && now >= nextOutage_) {
        acPresent_ = false;
        acLostAt_ = now;
        // The mains stays out for 30–90 s, and the next outage is 15–45 min after this one starts.
        acBackAt_ = now + std::chrono::seconds(uniform(rng_, 30, 90));
        nextOutage_ = now + std::chrono::minutes(uniform(rng_, 15, 45));
        logEvent(40, 1);
    }
}

void PanelModel::setOutput(int index, bool on)
{
    // Only outputs 0–23 exist; any other index is ignored.
    if (index < 0 || index >= 24)
        return;
    const uint32_t bit = uint32_t{1} << index;
    const bool was = (outputs_ & bit) != 0;
    outputs_ = on ? outputs_ | bit : outputs_ & ~bit;
    // Switched remotely from the IP panel (the tool).
    if (was != on)
        logEvent(on ? 20 : 21, 4, static_cast<uint8_t>(index));
}

void PanelModel::setServiceMode(bool on)
{
    // As with outputs, an event is logged only on a change.
    if (serviceMode_ != on)
        logEvent(28, on ? 1 : 0);
    serviceMode_ = on;
}

void PanelModel::restartModem()
{
    logEvent(73);
    modemRestarting_ = true;
    // tick() ends the restart after 6 s and logs code 34 then.
    modemBackAt_ = Clock::now() + std::chrono::seconds(6);
}

void PanelModel::restartNetworkModule()
{
    // This only sets the time when the module is back.
    wifiBackAt_ = Clock::now() + std::chrono::seconds(5);
}

void PanelModel::smsSent()
{
    // statusRecord() shows the SMS bit for 2 s, and the e-mail flag for 3 s below.
    smsUntil_ = Clock::now() + std::chrono::seconds(2);
    logEvent(26, 3);
}

void PanelModel::emailSent()
{
    emailUntil_ = Clock::now() + std::chrono::seconds(3);
    logEvent(61);
}

void PanelModel::clearBusStatistics()
{
    busFrames_ = 0;
    busErrors_ = 0;
}

void PanelModel::panelRestarted()
{
    logEvent(37, 5); // software reset
    // A restart clears every output and both modes; the modem comes back after 4 s.
    outputs_ = 0;
    engMode_ = false;
    serviceMode_ = false;
    modemRestarting_ = true;
    modemBackAt_ = Clock::now() + std::chrono::seconds(4);
}

float PanelModel::dcVolts() const
{
    if (acPresent_)
        return 13.62f + static_cast<float>(signal_ % 3) * 0.01f;
    // The battery sags slowly while the mains is out.
    const auto out = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - acLostAt_).count();
    // Falls 2 mV a second from 12.85 V, so after 100 s it reads 12.65 V; it bottoms out at 11.9 V
    // after 475 s.
    return std::max(11.9f, 12.85f - 0.002f * static_cast<float>(out));
}

std::vector<uint8_t> PanelModel::statusRecord() const
{
    const auto now = Clock::now();
    const bool registered = !modemRestarting_;
    PanelStatus s;
    s.violated = violated_;
    s.outputs = outputs_;

    // Troubles now: modem not logged in, Wi-Fi not connected, AC lost,
    // configuration error (the tool's next write then goes full).
    const auto wifiCfg = section(image_, Sec::WIFI);
    // A mode above 2 is read as 2.
    const uint32_t wifiMode = std::min<uint32_t>(getU32(wifiCfg, layout::wifi::Mode), 2);
    if (!registered)
        s.troubles[0] |= 0x10;
    if (wifiMode == 2 && !wifiUp())
        s.troubles[1] |= 0x40;
    if (!acPresent_)
        s.troubles[2] |= 0x08;
    // The image is checked against its own stored CRC, so only a layout, CRC or format fault
    // raises this trouble.
    if (checkImage(image_, image_.storedCrc()) != ImageFault::None)
        s.troubles[3] |= 0x10;

    s.zones[0].state = 3; // disarmed
    s.zones[1].state = 2; // armed
    s.analog = analog_;
    s.temperatures[0].temperature = temperature_;
    s.temperatures[1].temperature = -999.0f; // no second sensor

    s.modemState = static_cast<uint8_t>((registered ? 0x01 : 0x00) | (now < smsUntil_ ? 0x40 : 0x00));
    s.modemActivity = registered ? 0x20 : 0x00; // GPRS up
    s.modemFlags = static_cast<uint8_t>((engMode_ ? 0x01 : 0) | (identity.lte() ? 0x10 : 0));
    // 99 is sent as the signal quality while the modem is not registered.
    s.signalQuality = static_cast<uint8_t>(registered ? signal_ : 99);
    s.emailSending = now < emailUntil_ ? 1 : 0;
    if (registered)
        writeCp1250Field(s.operatorName, "Orange", Terminator::Required);
    // 13.62 V becomes 13620 mV.
    s.dcMilliVolts = static_cast<uint16_t>(dcVolts() * 1000.0f);
    s.sensorMilliVolts = 5020;
    s.modemMilliVolts = 4010;
    s.systemFlags = static_cast<uint8_t>((serviceMode_ ? 0x01 : 0) | (acPresent_ ? 0x10 : 0) | 0x40);
    const std::time_t t = this->now();
    std::tm tm{};
    localtime_r(&t, &tm);
    s.clock = {static_cast<uint8_t>(std::clamp(tm.tm_year + 1900 - 2000, 0, 255)), static_cast<uint8_t>(tm.tm_mon + 1),
               static_cast<uint8_t>(tm.tm_mday), static_cast<uint8_t>(tm.tm_hour), static_cast<uint8_t>(tm.tm_min),
               static_cast<uint8_t>(std::min(tm.tm_sec, 59))};

    // Network module: the Wi-Fi mode follows the configuration; the address
    // is the loopback one the virtual panel serves on.
    auto& net = s.network;
    net.wifiMode = wifiMode;
    const bool up = wifiMode != 0 && wifiUp();
    net.wifiConnected = up ? 1 : 0;
    net.wifiLevel = static_cast<uint8_t>(up && wifiMode == 2 ? wifiLevel_ : 0);
    // A first byte of 0x02 makes a locally administered address; the other four bytes come from
    // board id bytes 12–15.
    net.wifiMac = {0x02, 0xDA, identity.boardId[12], identity.boardId[13], identity.boardId[14], identity.boardId[15]};
    if (up) {
        net.ip = {127, 0, 0, 1};
        net.internet = 1;
    }
    net.firmwareX10 = 12;

    s.lines = lineMeasurements();

    // Module status: the configured modules, all answering.
    const auto dev = section(image_, Sec::DEV);
    // Each present DEV entry is reported with its Present byte forced to 1.
    for (std::size_t m = 0; m < layout::dev::Slots; ++m) {
        const std::size_t at = layout::dev::EntrySize * m;
        if (dev[at + layout::dev::Present] == 0)
            continue;
        std::memcpy(&s.modules[at], &dev[at], layout::dev::ReportedSize);
        s.modules[at + layout::dev::Present] = 1;
    }
    // The touch panels (and keypads) of the first slots: on line, software
    // 1.2, both loops closed on their resistors, 13.7 V, housings shut.
    for (std::size_t m = 0; m < layout::dev::TouchPanelSlots; ++m)
        if (dev[layout::dev::EntrySize * m + layout::dev::Present] != 0)
            screens::putTouchPanelStatus(s.touchPanels, static_cast<int>(m),
                                         {.connected = true,
                                          .softwareTenths = 12,
                                          .loopOhms = {4700, 2200},
                                          .supplyCentivolts = 1370,
                                          .tamperOpen = false});
    // Only firmware from kStatusExtendedFromVersion on gets the extended part.
    if (identity.softVersion >= kStatusExtendedFromVersion)
        s.extended.emplace();
    return encodeStatus(s);
}

std::vector<uint8_t> PanelModel::engineeringReport() const
{
    // The modem's answer to "AT+QENG?", as the panel passes it on.
    char text[400];
    // Maps the signal value to dBm: a signal of 20 gives −73.
    const int rssi = -113 + 2 * signal_;
    std::snprintf(text, sizeof text,
                  "AT+QENG?\r\r\n+QENG: 1,1\r\n+QENG: 0,\"260\",\"03\",\"%04X\",\"%04X\",%d,%d,%d,%d\r\n\r\nOK\r\n",
                  0x1A2B, 0x3C00 + signal_, 68, rssi, 25, 3);
    const std::string s(text);
    return {s.begin(), s.end()};
}

std::string PanelModel::smsCommandReply(std::string_view command) const
{
    std::string lower;
    // Matching ignores case: any command containing "stat" gets the status text, a blank one gets
    // the empty-command reply, and anything else is acknowledged.
    for (char c : command)
        lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    if (lower.find("stat") == std::string::npos) {
        if (lower.find_first_not_of(" \t\r\n") == std::string::npos)
            return "Puste polecenie";
        return "Polecenie wykonane";
    }
    char text[200];
    // The outputs are printed as six hex digits, which covers the 24 outputs setOutput accepts.
    std::snprintf(text, sizeof text, "Strefa1: rozbrojona, Strefa2: uzbrojona, AC: %s, T1: %.1fC, GSM: %d, Wyj: %06X",
                  acPresent_ ? "ok" : "brak", static_cast<double>(temperature_), signal_,
                  static_cast<unsigned>(outputs_));
    return text;
}

std::string PanelModel::firmwareText(int languageVariant) const
{
    const std::string v = versionText(identity.softVersion);
    // Variant 0 gets the Polish text; every other value gets the English one.
    if (languageVariant == 0)
        return "Najnowsza wersja oprogramowania centrali: v" + v + " (zainstalowana)";
    return "Latest panel firmware: v" + v + " (installed)";
}

std::string PanelModel::busStatistics() const
{
    char text[200];
    std::snprintf(text, sizeof text, "Ramki: %u\r\nBledy CRC: %u\r\nBrak odpowiedzi: 0\r\nModuly: %d",
                  static_cast<unsigned>(busFrames_), static_cast<unsigned>(busErrors_),
                  static_cast<int>(std::ranges::count(detected_, true)));
    return text;
}

} // namespace dm
