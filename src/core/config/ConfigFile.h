// Configuration files (*.rpn): a 5-byte magic, the board ID of the panel last
// identified, the scrambled database and the scrambled screen image.
//
//   offset 0      5 bytes  "Drava"
//   offset 5     16 bytes  board ID
//   offset 21 40440 bytes  configuration database, scrambled
//   offset 40461 5520 bytes screen image, scrambled
#pragma once

#include "core/config/Configuration.h"
#include "core/text/Texts.h"
#include "core/base/VmpcCrypt.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dm {

inline constexpr std::size_t kRpnMagicSize = 5;
inline constexpr std::size_t kRpnBoardIdOffset = 5;
inline constexpr std::size_t kRpnDatabaseOffset = 21;
inline constexpr std::size_t kRpnScreenOffset = kRpnDatabaseOffset + kConfigDatabaseSize;
inline constexpr std::size_t kRpnFileSize = kRpnScreenOffset + kScreenImageSize; // 45981

// The file scrambler's key and IV. Files open only in builds (or with
// settings) that use the same values.
struct FileCrypto {
    VmpcKey key;
    VmpcIv iv;
    static FileCrypto builtin();
};

// The built-in key as its 17-character text (the key is the first 16).
std::string_view builtinFileKeyText();

enum class RpnStatus {
    Ok,
    Upgraded,         // loaded, after converting an old format
    NotConfigFile,    // magic wrong
    ShortFile,        // fewer than 45981 bytes
    LongFile,         // more than 45981 bytes
    NotRegularFile,   // a folder, FIFO, device or socket
    SizeOutOfRange,   // total-size field above 42000
    CrcMismatch,
    OldFormatDamaged, // claims an old format, but its directory cannot be one
    NewerFormat,      // format version above ours
    UnpackFailed,     // directory lacks a section
    PackFailed,
    IoError,
};

struct RpnResult {
    RpnStatus status = RpnStatus::Ok;
    // Message key of the text to show (empty: nothing to show).
    std::string_view messageKey;
    // Shown as a plain notice before any later outcome.
    bool upgraded = false;
    // Versions and board ID the window shows once the CRC passed (they are
    // shown even when the format version is then refused).
    std::optional<PanelVersions> versions;
    BoardId boardId{};
    std::string detail;          // OS error text for I/O failures
    std::uintmax_t fileSize = 0; // ShortFile, LongFile: the file's length
    uint32_t sizeField = 0;      // the database's total-size field as stored in the file
    uint8_t fileFormat = 0;      // the format version as stored in the file (before any upgrade)
    // Bytes of the database the verified CRC covered: 40436 for a complete
    // check, 0 when the file carries no CRC that could be verified.
    std::size_t crcCovered = 0;

    bool ok() const { return status == RpnStatus::Ok || status == RpnStatus::Upgraded; }
};

const char* rpnStatusName(RpnStatus s);

// The file's parts, unscrambled, without any check beyond the length.
struct RpnContents {
    std::array<uint8_t, kRpnMagicSize> magic{};
    BoardId boardId{};
    ConfigDatabase database;
    ScreenImage screen{};
};
std::optional<RpnContents> parseRpn(std::span<const uint8_t> file, const FileCrypto& crypto);
// All five letters; a file shorter than the magic does not match.
bool rpnMagicMatches(std::span<const uint8_t> file);

// The bytes that a file load checks: at most one image's worth from the start
// of the file, and the file's length.
struct RpnFileHead {
    std::vector<uint8_t> bytes;
    std::uintmax_t size = 0;
};
// Reads a configuration file without blocking and without reading past one
// image (a 4 GB file is measured, not read), then checks the magic and the
// length. The result is Ok or the reason for refusing the file.
RpnResult readConfigurationHead(const std::filesystem::path& path, RpnFileHead& head);

// The text of a refused load or save in `lang`: the message and, in brackets,
// the precise reason (the length found, the size field, the OS error, ...).
std::string describeRpnResult(const RpnResult& r, Lang lang);
// Notes on a load that passed, beside the conversion notice: a CRC that could
// not be verified or that covers only part of the database.
std::vector<std::string> rpnNotes(const RpnResult& r, Lang lang);

// Checks and loads a file's bytes into `config`. Staged: the working records,
// the screen image, the board ID and the versions change only when every check
// passed; on success the database is cleared and reset. Editors are asked to
// show the records on success.
RpnResult loadConfigurationBytes(Configuration& config, std::span<const uint8_t> file, const FileCrypto& crypto);
RpnResult loadConfigurationFile(Configuration& config, const std::filesystem::path& path, const FileCrypto& crypto);

// The file image of the current database and screen (call after a pack).
std::vector<uint8_t> buildConfigurationFile(const Configuration& config, const FileCrypto& crypto);

// Packs and writes the file atomically (mode 0600). The old file survives any
// failure.
RpnResult saveConfigurationFile(Configuration& config, const std::filesystem::path& path, const FileCrypto& crypto);

} // namespace dm
