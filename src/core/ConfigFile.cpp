/*
 * Loads and saves a configuration file: a fixed-size image holding a magic prefix, the board ID,
 * the encrypted configuration database and the encrypted screen image at constant offsets. Loading
 * decrypts into a staged copy, upgrades it, and then checks its size, CRC and format version. It
 * unpacks into a copy of the working records and commits to the Configinout only after every step
 * has passed, so a failed load leaves the configuration as it was. Saving packs the configuration,
 * builds the image with the same layout and cipher, and writes it atomically. Each outcome is an
 * RpnResult with a status, a message key and, for I/O errors, the OS detail.
 */
#include "ConfigFile.h"

#include "AtomicFile.h"

#include <algorithm>
#include <cstring>

namespace dm {
namespace {

// All kRpnMagicSize bytes are written on save, but rpnMagicMatches compares only the first three.
constexpr char kMagic[kRpnMagicSize] = {'D', 'r', 'a', 'v', 'a'};
// Capital letters and digits; the key is the first 16 characters.
constexpr std::string_view kBuiltinKeyText = "K7Q2M9XD4R8T1VBZ5";
constexpr VmpcIv kBuiltinIv = {0x3A, 0x91, 0x5C, 0xE7, 0x12, 0xB4, 0x6F, 0xD8};

RpnResult failure(RpnStatus s, std::string_view key)
{
    RpnResult r;
    r.status = s;
    r.messageKey = key;
    return r;
}

} // namespace

// Copies c.key.size() characters of the key text into the key, and takes the IV from its constant.
FileCrypto FileCrypto::builtin()
{
    FileCrypto c{};
    std::memcpy(c.key.data(), kBuiltinKeyText.data(), c.key.size());
    c.iv = kBuiltinIv;
    return c;
}

std::string_view builtinFileKeyText()
{
    return kBuiltinKeyText;
}

// Gives one lowercase name per status; "unknown" covers any value that is not one of the listed
// enumerators.
const char* rpnStatusName(RpnStatus s)
{
    switch (s) {
    case RpnStatus::Ok: return "ok";
    case RpnStatus::Upgraded: return "upgraded";
    case RpnStatus::NotConfigFile: return "not-a-config-file";
    case RpnStatus::ShortFile: return "short-file";
    case RpnStatus::SizeOutOfRange: return "size-out-of-range";
    case RpnStatus::CrcMismatch: return "crc-mismatch";
    case RpnStatus::NewerFormat: return "newer-format";
    case RpnStatus::UnpackFailed: return "unpack-failed";
    case RpnStatus::PackFailed: return "pack-failed";
    case RpnStatus::IoError: return "io-error";
    }
    return "unknown";
}

bool rpnMagicMatches(std::span<const uint8_t> file)
{
    return file.size() >= 3 && std::memcmp(file.data(), kMagic, 3) == 0;
}

// Returns nothing for a file shorter than kRpnFileSize; bytes past it are ignored. The regions are
// copied out first and VmpcCrypt runs on the copies in place, so the caller's span is never
// modified.
std::optional<RpnContents> parseRpn(std::span<const uint8_t> file, const FileCrypto& crypto)
{
    if (file.size() < kRpnFileSize)
        return std::nullopt;
    RpnContents c;
    std::memcpy(c.magic.data(), file.data(), kRpnMagicSize);
    std::memcpy(c.boardId.data(), file.data() + kRpnBoardIdOffset, kBoardIdSize);
    auto& dbBytes = c.database.bytes();
    std::memcpy(dbBytes.data(), file.data() + kRpnDatabaseOffset, kConfigDatabaseSize);
    std::memcpy(c.screen.data(), file.data() + kRpnScreenOffset, kScreenImageSize);
    VmpcCrypt(dbBytes, crypto.key, crypto.iv);
    VmpcCrypt(c.screen, crypto.key, crypto.iv);
    return c;
}

// Order of checks: magic, length, upgrade, total size, CRC and format version. Only after these
// does the unpack run, and only after that does the commit happen.
RpnResult LoadConfigurationBytes(Configinout& config, std::span<const uint8_t> file, const FileCrypto& crypto)
{
    if (!rpnMagicMatches(file))
        return failure(RpnStatus::NotConfigFile, "IDS_538");
    // Checked before anything changes: a short file would otherwise leave
    // stale bytes in the screen image, which has no CRC of its own.
    auto contents = parseRpn(file, crypto);
    if (!contents)
        return failure(RpnStatus::ShortFile, "IDS_141");

    RpnResult r;
    ConfigDatabase& staged = contents->database;
    // UpgradeDatabase reports whether it changed the staged database; an upgraded database skips
    // the CRC comparison below.
    r.upgraded = UpgradeDatabase(staged);

    if (staged.totalSize() > db::MaxAcceptedTotalSize) {
        r.status = RpnStatus::SizeOutOfRange;
        return r;
    }
    if (!r.upgraded) {
        const auto crc = staged.computedCrc();
        // A CRC that cannot be computed counts as a mismatch.
        if (!crc || *crc != staged.storedCrc()) {
            r.status = RpnStatus::CrcMismatch;
            r.messageKey = "DM_FILE_CRC";
            return r;
        }
    }

    // Versions and board ID are filled in before the format check, so a NewerFormat result still
    // reports which panel and versions the file holds.
    r.versions = PanelVersions{staged.softVersion(), staged.hardVersion(), staged.formatVersion()};
    r.boardId = contents->boardId;

    if (staged.formatVersion() > db::CurrentFormat) {
        r.status = RpnStatus::NewerFormat;
        r.messageKey = "IDS_292";
        return r;
    }

    // Unpacking goes into a copy of the current records, so a failed unpack leaves
    // config.records() untouched.
    WorkingRecords records = config.records();
    if (!UnpackInto(staged, records)) {
        r.status = RpnStatus::UnpackFailed;
        r.messageKey = "IDS_141";
        return r;
    }

    // Every check passed: commit.
    config.records() = std::move(records);
    config.screen() = contents->screen;
    config.boardId() = contents->boardId;
    config.panelVersions() = *r.versions;
    config.showAll();
    config.ResetDatabase();
    r.status = r.upgraded ? RpnStatus::Upgraded : RpnStatus::Ok;
    return r;
}

RpnResult LoadConfigurationFile(Configinout& config, const std::filesystem::path& path, const FileCrypto& crypto)
{
    std::string error;
    std::error_code ec;
    // A folder is refused before any read, with the detail "is a folder".
    if (std::filesystem::is_directory(path, ec)) {
        RpnResult r = failure(RpnStatus::IoError, "IDS_141");
        r.detail = "is a folder";
        return r;
    }
    // Anything past the image is ignored; reading a little more tells a
    // complete file from a short one without trusting the file's size.
    const auto bytes = readFileBounded(path, kRpnFileSize, error);
    if (!error.empty()) {
        RpnResult r = failure(RpnStatus::IoError, "IDS_141");
        r.detail = error;
        return r;
    }
    return LoadConfigurationBytes(config, bytes, crypto);
}

std::vector<uint8_t> BuildConfigurationFile(const Configinout& config, const FileCrypto& crypto)
{
    // The image is exactly kRpnFileSize bytes, zero-filled, so any gaps between the copied fields
    // stay zero.
    std::vector<uint8_t> out(kRpnFileSize);
    std::memcpy(out.data(), kMagic, kRpnMagicSize);
    std::memcpy(out.data() + kRpnBoardIdOffset, config.boardId().data(), kBoardIdSize);
    std::memcpy(out.data() + kRpnDatabaseOffset, config.database().bytes().data(), kConfigDatabaseSize);
    std::memcpy(out.data() + kRpnScreenOffset, config.screen().data(), kScreenImageSize);
    // Only the database and screen regions are encrypted; the magic and the board ID stay
    // readable, which is how parseRpn and rpnMagicMatches find them.
    VmpcCrypt(std::span(out).subspan(kRpnDatabaseOffset, kConfigDatabaseSize), crypto.key, crypto.iv);
    VmpcCrypt(std::span(out).subspan(kRpnScreenOffset, kScreenImageSize), crypto.key, crypto.iv);
    return out;
}

RpnResult SaveConfigurationFile(Configinout& config, const std::filesystem::path& path, const FileCrypto& crypto)
{
    // A zero from PackConfiguration means the pack failed; nothing is written and the file on disk
    // stays as it was.
    if (config.PackConfiguration() == 0)
        return failure(RpnStatus::PackFailed, "IDS_556");
    const auto image = BuildConfigurationFile(config, crypto);
    // Default write options make the file owner-only, because it holds panel secrets.
    const std::string error = writeFileAtomically(path, image);
    if (!error.empty()) {
        RpnResult r = failure(RpnStatus::IoError, "IDS_598");
        r.detail = error;
        return r;
    }
    return {};
}

} // namespace dm
