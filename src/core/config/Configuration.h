// The configuration image: the 40440-byte database with its directory of 30
// sections, the 5520-byte touch-panel screen image, and the working records
// the editors change. The database is only a transfer buffer: pack builds it
// from the working records before a write (file or panel), unpack takes it
// apart after a read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dm {

inline constexpr std::size_t kConfigDatabaseSize = 40440;
inline constexpr std::size_t kScreenImageSize = 5520;
inline constexpr std::size_t kScreenSlotSize = 1380;
inline constexpr std::size_t kBoardIdSize = 16;

namespace db {
inline constexpr std::size_t TotalSize = 0;      // u32
inline constexpr std::size_t FormatVersion = 4;  // u8
inline constexpr std::size_t SoftVersion = 5;    // u8, version x 10
inline constexpr std::size_t HardVersion = 9;    // u8, version x 10
inline constexpr std::size_t Directory = 14;
inline constexpr std::size_t DirEntrySize = 14;
inline constexpr std::size_t DirNameSize = 8;
inline constexpr std::size_t DataArea = 434;
inline constexpr std::size_t DataAreaSize = 40000;
inline constexpr std::size_t EntryCount = 40434; // u8
inline constexpr std::size_t Crc = 40436;        // u16
inline constexpr std::size_t MaxSections = 30;
inline constexpr std::size_t SectionGap = 8;
inline constexpr uint8_t CurrentFormat = 26;
inline constexpr uint8_t LastOldFormat = 11;     // 11 and below are re-laid out on load
inline constexpr uint32_t MaxAcceptedTotalSize = 42000;
} // namespace db

// Sections in registration order; the value is the directory position.
enum class Sec : uint8_t {
    INPUT, OUT, TEST, STREFY, SMTP, COMM, OPT, GPRSCFG, TIMR, TEL,
    EMAIL, DEV, ANINP, WIRE, HUMI, M_RQ4, APCFG, EVNT, DPG1, WIFI,
    LOGTXT, TERMOST, SCREEN, NAPIS, LOGBIN, M_DXT1, M_DXT2, M_DXT3, M_DXT4, SHUTT,
    // Not a section: the touch-panel screen image (image B), kept beside the
    // sections so that editing, undo and the field tables treat it alike. It
    // travels in the .rpn file and with requests 74/75, never in the database.
    TOUCH_SCREENS,
};
inline constexpr std::size_t kSectionCount = 30;
// The sections and the screen image.
inline constexpr std::size_t kRecordCount = kSectionCount + 1;

struct SectionDef {
    std::string_view name;
    uint16_t size;
};

inline constexpr std::array<SectionDef, kSectionCount> kSections{{
    {"INPUT", 3904}, {"OUT", 4800},    {"TEST", 36},     {"STREFY", 68},   {"SMTP", 172},
    {"COMM", 38},    {"OPT", 120},     {"GPRSCFG", 232}, {"TIMR", 648},    {"TEL", 136},
    {"EMAIL", 248},  {"DEV", 238},     {"ANINP", 192},   {"WIRE", 456},    {"HUMI", 336},
    {"M_RQ4", 266},  {"APCFG", 331},   {"EVNT", 940},    {"DPG1", 55},     {"WIFI", 132},
    {"LOGTXT", 2048},{"TERMOST", 148}, {"SCREEN", 1032}, {"NAPIS", 1612},  {"LOGBIN", 6216},
    {"M_DXT1", 2920},{"M_DXT2", 2920}, {"M_DXT3", 2920}, {"M_DXT4", 2920}, {"SHUTT", 704},
}};
// The screen image's record; its name is never looked up in a database.
inline constexpr SectionDef kScreenRecord{"(screens)", static_cast<uint16_t>(kScreenImageSize)};

constexpr const SectionDef& sectionDef(Sec s)
{
    return s == Sec::TOUCH_SCREENS ? kScreenRecord : kSections[static_cast<std::size_t>(s)];
}
std::optional<Sec> sectionByName(std::string_view name);

// The parts of NAPIS that have working areas of their own.
namespace napis {
inline constexpr std::size_t Note = 0;          // 513 bytes, 8-bit text
inline constexpr std::size_t NoteSize = 513;
inline constexpr std::size_t Keyfobs = 520;     // 269 bytes
inline constexpr std::size_t KeyfobsSize = 269;
inline constexpr std::size_t NtpHost = 809;     // 62 bytes, 8-bit text
inline constexpr std::size_t NtpHostSize = 62;
inline constexpr std::size_t PhoneNames = 1444; // 8 x 21 bytes
} // namespace napis

struct DirectoryEntry {
    std::string name;     // up to the first NUL within the 8-byte field
    uint16_t offset = 0;  // from the start of the data area
    uint16_t size = 0;
};

// Byte-level view of a database. Every count, offset and size read from the
// stored directory is checked before use: a damaged file or panel image can
// make a put or get fail, never read or write out of bounds.
class ConfigDatabase {
public:
    using Bytes = std::array<uint8_t, kConfigDatabaseSize>;

    ConfigDatabase() { bytes_.fill(0); }

    Bytes& bytes() { return bytes_; }
    const Bytes& bytes() const { return bytes_; }

    void clear() { bytes_.fill(0); }
    // Entry count 0, the 30 sections registered, total size, format version
    // and the panel versions written. Callers clear the database first.
    void reset(uint8_t softVersion, uint8_t hardVersion);
    bool registerSection(std::string_view name, uint16_t size);
    bool putSection(std::string_view name, std::span<const uint8_t> source);
    bool getSection(std::string_view name, std::span<uint8_t> target) const;

    uint32_t totalSize() const;
    uint8_t formatVersion() const { return bytes_[db::FormatVersion]; }
    uint8_t softVersion() const { return bytes_[db::SoftVersion]; }
    uint8_t hardVersion() const { return bytes_[db::HardVersion]; }
    uint8_t entryCount() const { return bytes_[db::EntryCount]; }
    DirectoryEntry entry(std::size_t position) const; // position < 30
    uint16_t storedCrc() const;
    // CRC over the first (total size - 4) bytes; nullopt when that range does
    // not lie inside the database (a total size of 40441..42000).
    std::optional<uint16_t> computedCrc() const;
    void writeCrc();

private:
    // Index of the first entry in use carrying `name`, or -1.
    int find(std::string_view name) const;
    struct Range { std::size_t start, size; };
    // Where the named section lies: the first entry in use carrying the name,
    // when its offset and size fit the data area.
    std::optional<Range> sectionRange(std::string_view name) const;

    Bytes bytes_;
};

// Re-lays out a database of format version 11 or lower (sections matched by
// position). Returns false when there was nothing to do.
bool upgradeDatabase(ConfigDatabase& database);

// Whether the directory of an old-format database can be what an old program
// wrote: at least one entry in use; every entry either all zero or a name
// (1-7 printable letters, NUL-terminated) with a non-zero size lying inside
// the data area, after the end of the entry before it. Random bytes or a
// current-format image with a damaged version byte fail this.
bool plausibleOldDirectory(const ConfigDatabase& database);

// One working record per section, each exactly the section's size, plus the
// two areas that NAPIS is assembled from. Records are raw bytes: editors change
// only their fields, so reserved bytes and unknown bits survive every round trip.
class WorkingRecords {
public:
    WorkingRecords();

    std::span<uint8_t> operator[](Sec s) { return recs_[static_cast<std::size_t>(s)]; }
    std::span<const uint8_t> operator[](Sec s) const { return recs_[static_cast<std::size_t>(s)]; }

    std::array<uint8_t, napis::KeyfobsSize>& keyfobs() { return keyfobs_; }
    const std::array<uint8_t, napis::KeyfobsSize>& keyfobs() const { return keyfobs_; }
    std::array<uint8_t, napis::NtpHostSize>& ntpHost() { return ntpHost_; }
    const std::array<uint8_t, napis::NtpHostSize>& ntpHost() const { return ntpHost_; }

    void clear();
    bool operator==(const WorkingRecords&) const = default;

private:
    std::array<std::vector<uint8_t>, kRecordCount> recs_;
    std::array<uint8_t, napis::KeyfobsSize> keyfobs_{};
    std::array<uint8_t, napis::NtpHostSize> ntpHost_{};
};

// The editors of a front end hook in here: pack asks them to store their
// controls into the records, a successful load or read asks them to show.
class ConfigEditors {
public:
    virtual ~ConfigEditors() = default;
    virtual void storeAll(WorkingRecords& records) = 0;
    virtual void showAll(const WorkingRecords& records) = 0;
};

using ScreenImage = std::array<uint8_t, kScreenImageSize>;
using BoardId = std::array<uint8_t, kBoardIdSize>;

struct PanelVersions {
    uint8_t soft = 0;   // x 10
    uint8_t hard = 0;   // x 10
    uint8_t format = 0;
    bool operator==(const PanelVersions&) const = default;
};

// "2.6" for 26, "---" for 0.
std::string versionText(uint8_t tenths);
// The board ID as text: the bytes up to the first NUL, non-printable as '?'.
std::string boardIdText(const BoardId& id);

// Section orders of pack and unpack. DPG1 is not among them: it is carried
// separately (see packConfiguration).
extern const std::array<Sec, 29> kPackOrder;
extern const std::array<Sec, 29> kUnpackOrder;

// Fills `records` from `database` in the unpack order, stopping at the first
// section that cannot be got; the keyfob block and NTP host are copied out of
// NAPIS either way. True only when every section was got.
bool unpackInto(const ConfigDatabase& database, WorkingRecords& records);

// The configuration as the window owns it for the program's lifetime.
class Configuration {
public:
    Configuration() = default;

    WorkingRecords& records() { return records_; }
    const WorkingRecords& records() const { return records_; }
    ConfigDatabase& database() { return database_; }
    const ConfigDatabase& database() const { return database_; }
    const ConfigDatabase& previousDatabase() const { return previous_; }
    // The touch-panel screen image: a working record like the sections.
    std::span<uint8_t> screen() { return records_[Sec::TOUCH_SCREENS]; }
    std::span<const uint8_t> screen() const { return records_[Sec::TOUCH_SCREENS]; }
    void setScreen(std::span<const uint8_t> image);
    ScreenImage screenImage() const;
    BoardId& boardId() { return boardId_; }
    const BoardId& boardId() const { return boardId_; }

    // Versions last reported by the panel (identify) or shown from a loaded file.
    PanelVersions& panelVersions() { return versions_; }
    const PanelVersions& panelVersions() const { return versions_; }

    // The image last exchanged with the panel: set after a successful read and
    // a successful write, cleared by identify and by failed writes. A change
    // list is only ever computed against this, never against a file save.
    const std::optional<ConfigDatabase>& lastExchanged() const { return lastExchanged_; }
    void setLastExchanged(const ConfigDatabase& image) { lastExchanged_ = image; }
    void clearLastExchanged() { lastExchanged_.reset(); }

    void setEditors(ConfigEditors* editors) { editors_ = editors; }
    ConfigEditors* editors() const { return editors_; }

    // Clears the database and lays out an empty directory with the panel versions.
    void resetDatabase();

    // Builds the database from the editors and records. Returns 40440, or 0
    // when a section could not be put ("Błąd konwersji struktur do bazy danych !").
    std::size_t packConfiguration();

    // Fills the working records from the database. Staged: the records change
    // only when every section was got.
    bool unpackConfiguration();

    // Asks the editors to show the records.
    void showAll();

private:
    WorkingRecords records_;
    ConfigDatabase database_;
    ConfigDatabase previous_;
    std::optional<ConfigDatabase> lastExchanged_;
    BoardId boardId_{};
    PanelVersions versions_;
    ConfigEditors* editors_ = nullptr;
};

} // namespace dm
