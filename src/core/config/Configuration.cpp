/*
 * Keeps the panel configuration in two forms: the database image, with a directory of named
 * sections in a data area, and working records with one byte vector per section for the editors.
 * packConfiguration rebuilds the directory, copies each record into its section and writes the CRC
 * last. unpackInto copies the sections back into records, and both loaders stage into a copy
 * before committing. upgradeDatabase maps an old-format image onto the current layout slot by
 * slot, after plausibleOldDirectory has vouched for its directory.
 */
#include "core/config/Configuration.h"

#include "core/base/ByteOrder.h"
#include "core/base/Crc16.h"

#include <algorithm>
#include <cstring>

namespace dm {

std::optional<Sec> sectionByName(std::string_view name)
{
    // A linear search; the index in kSections is the Sec value.
    for (std::size_t i = 0; i < kSectionCount; ++i)
        if (kSections[i].name == name)
            return static_cast<Sec>(i);
    return std::nullopt;
}

// DPG1 is not listed here; packConfiguration writes it after these.
const std::array<Sec, 29> kPackOrder{
    Sec::INPUT, Sec::OUT,    Sec::TEST,    Sec::STREFY, Sec::SMTP,   Sec::COMM,   Sec::OPT,    Sec::GPRSCFG,
    Sec::TIMR,  Sec::TEL,    Sec::EMAIL,   Sec::DEV,    Sec::ANINP,  Sec::WIRE,   Sec::LOGTXT, Sec::M_RQ4,
    Sec::EVNT,  Sec::APCFG,  Sec::WIFI,    Sec::TERMOST, Sec::HUMI,  Sec::SHUTT,  Sec::NAPIS,  Sec::SCREEN,
    Sec::LOGBIN, Sec::M_DXT1, Sec::M_DXT2, Sec::M_DXT3, Sec::M_DXT4,
};

// The first section missing from the database stops unpackInto, so this order decides which
// records are filled before a failure.
const std::array<Sec, 29> kUnpackOrder{
    Sec::INPUT,  Sec::OUT,    Sec::TEST,   Sec::STREFY, Sec::SMTP,   Sec::COMM,   Sec::OPT,   Sec::GPRSCFG,
    Sec::TIMR,   Sec::TEL,    Sec::EMAIL,  Sec::NAPIS,  Sec::DEV,    Sec::ANINP,  Sec::WIRE,  Sec::LOGBIN,
    Sec::LOGTXT, Sec::M_DXT1, Sec::M_DXT2, Sec::M_DXT3, Sec::M_DXT4, Sec::M_RQ4,  Sec::EVNT,  Sec::APCFG,
    Sec::SCREEN, Sec::WIFI,   Sec::TERMOST, Sec::HUMI,  Sec::SHUTT,
};

// ---------------------------------------------------------------- database

void ConfigDatabase::reset(uint8_t softVersion, uint8_t hardVersion)
{
    // Registration restarts from an empty directory, so every kSections entry is laid out afresh,
    // one after another.
    bytes_[db::EntryCount] = 0;
    for (const auto& s : kSections)
        registerSection(s.name, s.size);
    putU32(bytes_, db::TotalSize, kConfigDatabaseSize);
    bytes_[db::FormatVersion] = db::CurrentFormat;
    bytes_[db::SoftVersion] = softVersion;
    bytes_[db::HardVersion] = hardVersion;
}

bool ConfigDatabase::registerSection(std::string_view name, uint16_t size)
{
    const std::size_t count = bytes_[db::EntryCount];
    // A name must leave room for a NUL in the 8-byte field, so a 7-letter name is the longest
    // accepted.
    if (count >= db::MaxSections || name.size() >= db::DirNameSize)
        return false;
    std::size_t offset = 0;
    if (count > 0) {
        const std::size_t prev = db::Directory + (count - 1) * db::DirEntrySize;
        // Each section starts after the previous one plus db::SectionGap. Example: a first section
        // of 100 bytes at offset 0 puts the next at 100 + SectionGap.
        offset = getU16(bytes_, prev + 8) + getU16(bytes_, prev + 10) + db::SectionGap;
    }
    // Offsets are stored as 16 bits, so a layout that runs past 0xFFFF is refused instead of
    // wrapping.
    if (offset > 0xFFFF)
        return false;
    const std::size_t e = db::Directory + count * db::DirEntrySize;
    std::memset(&bytes_[e], 0, db::DirEntrySize);
    std::memcpy(&bytes_[e], name.data(), name.size());
    putU16(bytes_, e + 8, static_cast<uint16_t>(offset));
    putU16(bytes_, e + 10, size);
    bytes_[db::EntryCount] = static_cast<uint8_t>(count + 1);
    return true;
}

DirectoryEntry ConfigDatabase::entry(std::size_t position) const
{
    DirectoryEntry d;
    // A position past the directory returns a default entry.
    if (position >= db::MaxSections)
        return d;
    const std::size_t e = db::Directory + position * db::DirEntrySize;
    const auto* name = reinterpret_cast<const char*>(&bytes_[e]);
    // strnlen stops at 8 bytes, so a name without a NUL is cut at the field's end.
    d.name.assign(name, strnlen(name, db::DirNameSize));
    d.offset = getU16(bytes_, e + 8);
    d.size = getU16(bytes_, e + 10);
    return d;
}

int ConfigDatabase::find(std::string_view name) const
{
    // A count above 30 means a damaged directory: nothing in it is trusted.
    const std::size_t count = bytes_[db::EntryCount];
    // An empty name or one of 8 or more letters can match no entry.
    if (count > db::MaxSections || name.empty() || name.size() >= db::DirNameSize)
        return -1;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t e = db::Directory + i * db::DirEntrySize;
        // Equal within the 8-byte field: the name's letters, then a NUL.
        if (std::memcmp(&bytes_[e], name.data(), name.size()) == 0 && bytes_[e + name.size()] == 0)
            return static_cast<int>(i);
    }
    return -1;
}

std::optional<ConfigDatabase::Range> ConfigDatabase::sectionRange(std::string_view name) const
{
    const int index = find(name);
    if (index < 0)
        return std::nullopt;
    const std::size_t e = db::Directory + static_cast<std::size_t>(index) * db::DirEntrySize;
    const std::size_t offset = getU16(bytes_, e + 8);
    const std::size_t size = getU16(bytes_, e + 10);
    // Offsets are relative to the data area; the returned start is absolute in the image.
    if (offset + size > db::DataAreaSize)
        return std::nullopt;
    return Range{db::DataArea + offset, size};
}

bool ConfigDatabase::putSection(std::string_view name, std::span<const uint8_t> source)
{
    const auto r = sectionRange(name);
    if (!r)
        return false;
    // A longer source is cut to the section's size; a shorter one has its remaining section bytes
    // zeroed.
    const std::size_t n = std::min(r->size, source.size());
    if (n > 0)
        std::memcpy(&bytes_[r->start], source.data(), n);
    std::memset(&bytes_[r->start + n], 0, r->size - n);
    return true;
}

bool ConfigDatabase::getSection(std::string_view name, std::span<uint8_t> target) const
{
    const auto r = sectionRange(name);
    if (!r)
        return false;
    // A section stored smaller than our record (older firmware) leaves the
    // record's tail zero rather than keeping another configuration's bytes.
    const std::size_t n = std::min(r->size, target.size());
    if (n > 0)
        std::memcpy(target.data(), &bytes_[r->start], n);
    if (target.size() > n)
        std::memset(target.data() + n, 0, target.size() - n);
    return true;
}

uint32_t ConfigDatabase::totalSize() const
{
    return getU32(bytes_, db::TotalSize);
}

uint16_t ConfigDatabase::storedCrc() const
{
    return getU16(bytes_, db::Crc);
}

std::optional<uint16_t> ConfigDatabase::computedCrc() const
{
    // Everything before the CRC up to the size field minus 4 is covered: a size of 40440 gives
    // 40436 bytes.
    const long covered = static_cast<long>(totalSize()) - 4;
    if (covered > static_cast<long>(kConfigDatabaseSize))
        return std::nullopt;
    return configCrc16(bytes_.data(), covered);
}

void ConfigDatabase::writeCrc()
{
    // A size field that points past the image cannot get a valid CRC.
    putU16(bytes_, db::Crc, computedCrc().value_or(0));
}

bool upgradeDatabase(ConfigDatabase& database)
{
    if (database.formatVersion() > db::LastOldFormat)
        return false;

    // A full copy: the image is rebuilt in place, and the old bytes are read from the copy.
    const ConfigDatabase old = database;
    auto& b = database.bytes();
    b.fill(0);
    b[db::EntryCount] = 0;
    b[db::FormatVersion] = db::CurrentFormat;
    for (const auto& s : kSections)
        database.registerSection(s.name, s.size);

    const auto& ob = old.bytes();
    // Sections move by directory position, not by name: old slot k goes to new slot k. Empty slots
    // and slots that run past the data area are skipped.
    for (std::size_t k = 0; k < db::MaxSections; ++k) {
        const std::size_t oe = db::Directory + k * db::DirEntrySize;
        const std::size_t oldOffset = getU16(ob, oe + 8);
        const std::size_t oldSize = getU16(ob, oe + 10);
        if (oldSize == 0 || oldOffset + oldSize > db::DataAreaSize)
            continue;
        const std::size_t ne = db::Directory + k * db::DirEntrySize;
        const std::size_t newOffset = getU16(b, ne + 8);
        // An old section larger than today's would spill into the next one.
        const std::size_t n = std::min<std::size_t>(oldSize, kSections[k].size);
        std::memcpy(&b[db::DataArea + newOffset], &ob[db::DataArea + oldOffset], n);
    }
    // Total size stays 0 and no CRC is written: the loader skips the CRC
    // check of an upgraded database.
    return true;
}

bool plausibleOldDirectory(const ConfigDatabase& database)
{
    const auto& b = database.bytes();
    std::size_t inUse = 0;
    std::size_t end = 0; // first data-area byte after the last entry in use
    for (std::size_t k = 0; k < db::MaxSections; ++k) {
        const std::size_t e = db::Directory + k * db::DirEntrySize;
        // An all-zero entry is an unused slot and is not judged.
        if (std::all_of(&b[e], &b[e + db::DirEntrySize], [](uint8_t x) { return x == 0; }))
            continue;
        std::size_t len = 0;
        while (len < db::DirNameSize && b[e + len] != 0) {
            // Names may use only printable ASCII without a space, 0x21–0x7E.
            if (b[e + len] < 0x21 || b[e + len] > 0x7E)
                return false;
            ++len;
        }
        if (len == 0 || len == db::DirNameSize)
            return false;
        const std::size_t offset = getU16(b, e + 8);
        const std::size_t size = getU16(b, e + 10);
        // Sections must be non-empty and lie in ascending, non-overlapping order within the data
        // area. Example: an entry at 0 of size 100 sets end to 100, so a next offset of 90 is
        // refused.
        if (size == 0 || offset < end || offset + size > db::DataAreaSize)
            return false;
        end = offset + size;
        ++inUse;
    }
    // A directory with no entry in use is not accepted either.
    return inUse > 0;
}

// ---------------------------------------------------------------- records

WorkingRecords::WorkingRecords()
{
    for (std::size_t i = 0; i < kRecordCount; ++i)
        recs_[i].assign(sectionDef(static_cast<Sec>(i)).size, 0);
}

void WorkingRecords::clear()
{
    // Only the contents are zeroed; each record keeps its length.
    for (auto& r : recs_)
        std::fill(r.begin(), r.end(), 0);
    keyfobs_.fill(0);
    ntpHost_.fill(0);
}

void Configuration::setScreen(std::span<const uint8_t> image)
{
    std::span<uint8_t> to = screen();
    std::fill(to.begin(), to.end(), 0);
    // A shorter image leaves the tail zero, and a longer one is cut to the screen's size.
    std::copy_n(image.begin(), std::min(image.size(), to.size()), to.begin());
}

ScreenImage Configuration::screenImage() const
{
    ScreenImage image{};
    // Takes the first ScreenImage-sized bytes of the screen buffer.
    std::copy_n(screen().begin(), image.size(), image.begin());
    return image;
}

std::string versionText(uint8_t tenths)
{
    if (tenths == 0)
        return "---";
    // Tenths as digits: 23 gives "2.3", 105 gives "10.5".
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

std::string boardIdText(const BoardId& id)
{
    std::string s;
    for (uint8_t c : id) {
        if (c == 0)
            break;
        // The text ends at the first NUL, and any byte outside printable ASCII shows as '?'.
        s.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
    }
    return s;
}

bool unpackInto(const ConfigDatabase& database, WorkingRecords& records)
{
    bool all = true;
    for (Sec s : kUnpackOrder) {
        // On the first section that is missing, the loop stops and the remaining records keep what
        // they held.
        if (!database.getSection(sectionDef(s).name, records[s])) {
            all = false;
            break;
        }
    }
    auto napisRec = records[Sec::NAPIS];
    // The keyfob and NTP host fields are taken from NAPIS even when the loop stopped early.
    std::memcpy(records.keyfobs().data(), &napisRec[napis::Keyfobs], napis::KeyfobsSize);
    std::memcpy(records.ntpHost().data(), &napisRec[napis::NtpHost], napis::NtpHostSize);
    // DPG1 has no editor; we keep its bytes so a file round trip preserves
    // them. A database without it simply leaves the record zero.
    if (all && !database.getSection(sectionDef(Sec::DPG1).name, records[Sec::DPG1]))
        std::ranges::fill(records[Sec::DPG1], uint8_t{0});
    return all;
}

// ---------------------------------------------------------------- Configuration

void Configuration::resetDatabase()
{
    database_.clear();
    // The versions stored in the Configuration go into the fresh image.
    database_.reset(versions_.soft, versions_.hard);
}

std::size_t Configuration::packConfiguration()
{
    // Editors write their fields into the records first, so the pack sees current values.
    if (editors_)
        editors_->storeAll(records_);

    // The database as it stood before this pack is kept in previous_.
    previous_ = database_;
    auto& b = database_.bytes();
    // The directory is rebuilt from kSections on each pack, whatever the image held before.
    b[db::EntryCount] = 0;
    b[db::FormatVersion] = db::CurrentFormat;
    for (const auto& s : kSections)
        database_.registerSection(s.name, s.size);
    // The size field is written on every pack: a database that was never reset
    // would otherwise get a CRC over nothing.
    putU32(b, db::TotalSize, kConfigDatabaseSize);

    auto napisRec = records_[Sec::NAPIS];
    std::memcpy(&napisRec[napis::Keyfobs], records_.keyfobs().data(), napis::KeyfobsSize);
    std::memcpy(&napisRec[napis::NtpHost], records_.ntpHost().data(), napis::NtpHostSize);

    // The first section that cannot be written ends the pack with 0, leaving the image partly
    // rewritten.
    for (Sec s : kPackOrder)
        if (!database_.putSection(sectionDef(s).name, records_[s]))
            return 0;
    if (!database_.putSection(sectionDef(Sec::DPG1).name, records_[Sec::DPG1]))
        return 0;

    // The CRC is written last, because it covers the size field and every section written above.
    database_.writeCrc();
    return kConfigDatabaseSize;
}

bool Configuration::unpackConfiguration()
{
    // The unpack goes into a copy, so a failure leaves the current records as they were.
    WorkingRecords staged = records_;
    if (!unpackInto(database_, staged))
        return false;
    records_ = std::move(staged);
    return true;
}

void Configuration::showAll()
{
    // Without editors attached this does nothing.
    if (editors_)
        editors_->showAll(records_);
}

} // namespace dm
