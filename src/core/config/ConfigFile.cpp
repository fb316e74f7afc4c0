/*
 * Reads, checks, loads and writes configuration files, and turns the outcome into texts. A load
 * goes from readConfigurationHead (magic and length) to loadConfigurationBytes, which unscrambles
 * the parts, then checks the size field, the CRC, an old directory and the format, and only then
 * commits into the Configuration. A save packs the Configuration, builds the scrambled image and
 * writes it in one atomic step. Every refusal is an RpnResult that carries a status, a message key
 * and the numbers that describeRpnResult puts in brackets.
 */
#include "core/config/ConfigFile.h"

#include "core/base/AtomicFile.h"
#include "core/text/SafeFormat.h"

#include <algorithm>
#include <cstring>

namespace dm {
namespace {

// Exactly kRpnMagicSize characters with no terminator, compared with memcmp.
constexpr char kMagic[kRpnMagicSize] = {'D', 'r', 'a', 'v', 'a'};
// Capital letters and digits; the key is the first 16 characters.
constexpr std::string_view kBuiltinKeyText = "K7Q2M9XD4R8T1VBZ5";
constexpr VmpcIv kBuiltinIv = {0x3A, 0x91, 0x5C, 0xE7, 0x12, 0xB4, 0x6F, 0xD8};

// A refusal with only its status and message key set; the other fields keep their defaults.
RpnResult failure(RpnStatus s, std::string_view key)
{
    RpnResult r;
    r.status = s;
    r.messageKey = key;
    return r;
}

} // namespace

FileCrypto FileCrypto::builtin()
{
    FileCrypto c{};
    // Only the first 16 of the 17 characters are copied, because the copy is sized by the key.
    std::memcpy(c.key.data(), kBuiltinKeyText.data(), c.key.size());
    c.iv = kBuiltinIv;
    return c;
}

std::string_view builtinFileKeyText()
{
    return kBuiltinKeyText;
}

const char* rpnStatusName(RpnStatus s)
{
    switch (s) {
    case RpnStatus::Ok: return "ok";
    case RpnStatus::Upgraded: return "upgraded";
    case RpnStatus::NotConfigFile: return "not-a-config-file";
    case RpnStatus::ShortFile: return "short-file";
    case RpnStatus::LongFile: return "long-file";
    case RpnStatus::NotRegularFile: return "not-a-regular-file";
    case RpnStatus::SizeOutOfRange: return "size-out-of-range";
    case RpnStatus::CrcMismatch: return "crc-mismatch";
    case RpnStatus::OldFormatDamaged: return "old-format-damaged";
    case RpnStatus::NewerFormat: return "newer-format";
    case RpnStatus::UnpackFailed: return "unpack-failed";
    case RpnStatus::PackFailed: return "pack-failed";
    case RpnStatus::IoError: return "io-error";
    }
    // Reached only for a value outside the enumerators.
    return "unknown";
}

bool rpnMagicMatches(std::span<const uint8_t> file)
{
    return file.size() >= kRpnMagicSize && std::memcmp(file.data(), kMagic, kRpnMagicSize) == 0;
}

std::optional<RpnContents> parseRpn(std::span<const uint8_t> file, const FileCrypto& crypto)
{
    // Only a short file is refused here; a longer one is parsed from its first kRpnFileSize bytes.
    if (file.size() < kRpnFileSize)
        return std::nullopt;
    RpnContents c;
    std::memcpy(c.magic.data(), file.data(), kRpnMagicSize);
    std::memcpy(c.boardId.data(), file.data() + kRpnBoardIdOffset, kBoardIdSize);
    auto& dbBytes = c.database.bytes();
    std::memcpy(dbBytes.data(), file.data() + kRpnDatabaseOffset, kConfigDatabaseSize);
    std::memcpy(c.screen.data(), file.data() + kRpnScreenOffset, kScreenImageSize);
    // Each part is unscrambled on its own, and both start at the same point of the key stream
    // because VmpcCrypt restarts for each buffer.
    VmpcCrypt(dbBytes, crypto.key, crypto.iv);
    VmpcCrypt(c.screen, crypto.key, crypto.iv);
    return c;
}

namespace {

// Magic first, then the length: a file of another kind is named as such
// whatever its size.
RpnResult checkShape(std::span<const uint8_t> head, std::uintmax_t size)
{
    if (!rpnMagicMatches(head))
        return failure(RpnStatus::NotConfigFile, "IDS_538");
    // The length comes from the caller because readConfigurationHead passes the file's measured
    // size, which can exceed the bytes it read.
    if (size != kRpnFileSize) {
        // Nothing past the image is ours, and the screen image has no check
        // of its own: any other length is a damaged file.
        RpnResult r = failure(size < kRpnFileSize ? RpnStatus::ShortFile : RpnStatus::LongFile, "IDS_141");
        r.fileSize = size;
        return r;
    }
    return {};
}

} // namespace

RpnResult readConfigurationHead(const std::filesystem::path& path, RpnFileHead& head)
{
    // No more than one image is read; read.size is the length found on disk.
    HeadRead read = readRegularFile(path, kRpnFileSize);
    if (!read.error.empty()) {
        // read.notRegular decides between NotRegularFile and IoError; the OS text goes into detail
        // either way.
        RpnResult r = failure(read.notRegular ? RpnStatus::NotRegularFile : RpnStatus::IoError, "IDS_141");
        r.detail = read.error;
        return r;
    }
    head.bytes = std::move(read.data);
    head.size = read.size;
    return checkShape(head.bytes, head.size);
}

RpnResult loadConfigurationBytes(Configuration& config, std::span<const uint8_t> file, const FileCrypto& crypto)
{
    if (RpnResult shape = checkShape(file, file.size()); !shape.ok())
        return shape;
    auto contents = parseRpn(file, crypto);
    // checkShape has already required the full length, so this is reached only if parseRpn refuses
    // the bytes.
    if (!contents)
        return failure(RpnStatus::ShortFile, "IDS_141");

    RpnResult r;
    ConfigDatabase& staged = contents->database;
    r.sizeField = staged.totalSize();
    r.fileFormat = staged.formatVersion();
    // The format is read before any upgrade; fileFormat keeps it for the old-directory message.
    const bool old = r.fileFormat <= db::LastOldFormat;

    // The size and the CRC are checked as the file stores them, before any
    // conversion: an old-format database that carries a size field carries a
    // CRC over it too. One without (size 0) has nothing to verify.
    if (r.sizeField > db::MaxAcceptedTotalSize) {
        r.status = RpnStatus::SizeOutOfRange;
        r.messageKey = "IDS_141";
        return r;
    }
    // Example: a size field of 40440 gives 40436 bytes under the CRC. A field of 4 or less gives
    // 0, and an old-format file then skips the check.
    const std::size_t covered = r.sizeField > 4 ? r.sizeField - 4 : 0;
    if (!old || covered > 0) {
        // A size field between the image size plus 4 and the accepted maximum makes computedCrc
        // empty, which counts as a mismatch.
        const auto crc = staged.computedCrc();
        if (!crc || *crc != staged.storedCrc()) {
            r.status = RpnStatus::CrcMismatch;
            r.messageKey = "DM_FILE_CRC";
            return r;
        }
        r.crcCovered = covered;
    }
    if (old) {
        // Sections are taken by position from the old directory, so it must
        // look like one that an old program wrote.
        if (!plausibleOldDirectory(staged)) {
            r.status = RpnStatus::OldFormatDamaged;
            r.messageKey = "IDS_141";
            return r;
        }
        r.upgraded = upgradeDatabase(staged);
    }

    // Filled before the format check so the window can show them even when a newer format is
    // refused.
    r.versions = PanelVersions{staged.softVersion(), staged.hardVersion(), staged.formatVersion()};
    r.boardId = contents->boardId;

    if (staged.formatVersion() > db::CurrentFormat) {
        r.status = RpnStatus::NewerFormat;
        r.messageKey = "IDS_292";
        return r;
    }

    // A copy, so a failed unpack leaves config's records untouched.
    WorkingRecords records = config.records();
    if (!unpackInto(staged, records)) {
        r.status = RpnStatus::UnpackFailed;
        r.messageKey = "IDS_141";
        return r;
    }

    // Every check passed: commit.
    config.records() = std::move(records);
    config.setScreen(contents->screen);
    config.boardId() = contents->boardId;
    config.panelVersions() = *r.versions;
    // Editors are shown the new records only after they are assigned, and the database is reset
    // last.
    config.showAll();
    config.resetDatabase();
    r.status = r.upgraded ? RpnStatus::Upgraded : RpnStatus::Ok;
    return r;
}

RpnResult loadConfigurationFile(Configuration& config, const std::filesystem::path& path, const FileCrypto& crypto)
{
    RpnFileHead head;
    if (RpnResult r = readConfigurationHead(path, head); !r.ok())
        return r;
    return loadConfigurationBytes(config, head.bytes, crypto);
}

std::string describeRpnResult(const RpnResult& r, Lang lang)
{
    // A key with no translation is shown as the key itself rather than as an empty text.
    auto text = [lang](std::string_view key) {
        std::string t = trFallback(key, lang);
        return t.empty() ? std::string(key) : t;
    };
    std::string reason;
    switch (r.status) {
    case RpnStatus::ShortFile:
    case RpnStatus::LongFile:
        reason = formatKey("DM_FILE_LENGTH", lang,
                           {static_cast<long long>(r.fileSize), static_cast<long long>(kRpnFileSize)});
        break;
    case RpnStatus::NotRegularFile:
        reason = text("DM_FILE_NOT_REGULAR");
        break;
    case RpnStatus::SizeOutOfRange:
        reason = formatKey("DM_FILE_SIZE_FIELD", lang,
                           {static_cast<long long>(r.sizeField), static_cast<long long>(db::MaxAcceptedTotalSize)});
        break;
    case RpnStatus::OldFormatDamaged:
        reason = formatKey("DM_FILE_OLD_DIRECTORY", lang, {static_cast<int>(r.fileFormat)});
        break;
    case RpnStatus::UnpackFailed:
        reason = text("DM_FILE_DIRECTORY");
        break;
    default:
        break;
    }
    // For NotRegularFile the translated reason replaces the OS text; for every other status the OS
    // text is appended after a comma, or stands alone.
    if (!r.detail.empty() && r.status != RpnStatus::NotRegularFile)
        reason = reason.empty() ? r.detail : reason + ", " + r.detail;
    std::string m = r.messageKey.empty() ? std::string() : text(r.messageKey);
    // Texts end with a blank or a "!" now and then; the reason follows either.
    while (!m.empty() && m.back() == ' ')
        m.pop_back();
    if (reason.empty())
        return m;
    // With both parts the result reads as the message, then the reason in brackets. With only one
    // part, that part is returned unchanged.
    return m.empty() ? reason : m + " (" + reason + ")";
}

std::vector<std::string> rpnNotes(const RpnResult& r, Lang lang)
{
    std::vector<std::string> notes;
    // A refused load gets no notes, since its describeRpnResult text says all there is.
    if (!r.ok())
        return notes;
    constexpr auto full = static_cast<long long>(db::Crc);
    // db::Crc serves as the full count: 0 bytes gives the unverified note, and any count below it
    // gives the partial note with both numbers.
    if (r.crcCovered == 0)
        notes.push_back(trFallback("DM_FILE_CRC_UNVERIFIED", lang));
    else if (r.crcCovered < db::Crc)
        notes.push_back(formatKey("DM_FILE_CRC_PARTIAL", lang, {static_cast<long long>(r.crcCovered), full}));
    return notes;
}

std::vector<uint8_t> buildConfigurationFile(const Configuration& config, const FileCrypto& crypto)
{
    // Zero-filled, so any byte that no part covers stays 0.
    std::vector<uint8_t> out(kRpnFileSize);
    std::memcpy(out.data(), kMagic, kRpnMagicSize);
    std::memcpy(out.data() + kRpnBoardIdOffset, config.boardId().data(), kBoardIdSize);
    std::memcpy(out.data() + kRpnDatabaseOffset, config.database().bytes().data(), kConfigDatabaseSize);
    std::memcpy(out.data() + kRpnScreenOffset, config.screen().data(), kScreenImageSize);
    // Only the copies in out are scrambled; the Configuration's own database and screen stay
    // plain.
    VmpcCrypt(std::span(out).subspan(kRpnDatabaseOffset, kConfigDatabaseSize), crypto.key, crypto.iv);
    VmpcCrypt(std::span(out).subspan(kRpnScreenOffset, kScreenImageSize), crypto.key, crypto.iv);
    return out;
}

RpnResult saveConfigurationFile(Configuration& config, const std::filesystem::path& path, const FileCrypto& crypto)
{
    // A pack that fails writes nothing, so the file on disk is left as it was.
    if (config.packConfiguration() == 0)
        return failure(RpnStatus::PackFailed, "IDS_556");
    const auto image = buildConfigurationFile(config, crypto);
    // An empty error string means the write succeeded.
    const std::string error = writeFileAtomically(path, image);
    if (!error.empty()) {
        RpnResult r = failure(RpnStatus::IoError, "IDS_598");
        r.detail = error;
        return r;
    }
    return {};
}

} // namespace dm
