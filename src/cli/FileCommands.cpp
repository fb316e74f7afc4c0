// Offline commands on configuration files.
#include "Cli.h"

#include "core/config/ConfigFile.h"
#include "core/base/AtomicFile.h"
#include "core/config/FactoryDefaults.h"
#include "link/session/Settings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <filesystem>
#include <iostream>

namespace dm::cli {

// Offline commands on .rpn configuration files: check loads a file and reports the outcome, dump
// describes its head, CRC and section directory, resave loads a file and saves it again, and new
// writes a factory configuration. loadCrypto reads the file crypto from the settings at
// ctx.configPath, or at the default path, and prints the settings' warnings. check, dump and
// resave take their crypto from it, as do the data commands' loadFile and saveFile. Load outcomes
// in check and resave go through describe and printLoadNotes.
FileCrypto loadCrypto(const Context& ctx)
{
    Settings settings(ctx.configPath.isEmpty() ? Settings::defaultPath() : ctx.configPath);
    const FileCrypto c = settings.fileCrypto();
    for (const QString& w : settings.warnings())
        printError(w.toStdString());
    return c;
}

namespace {

// The message for a load or save outcome, in the context's language.
std::string describe(const Context& ctx, const RpnResult& r)
{
    return describeRpnResult(r, ctx.lang);
}

// What a load did besides loading: the conversion of an old format, a CRC
// that could not be verified.
void printLoadNotes(const Context& ctx, const RpnResult& r)
{
    // The upgrade note and the other notes go to standard error, leaving standard output for the
    // result.
    if (r.upgraded)
        std::cerr << text(ctx, "IDS_576") << '\n';
    for (const std::string& n : rpnNotes(r, ctx.lang))
        std::cerr << n << '\n';
}

// Bytes as they stand: printable ASCII as it is, anything else (and the
// backslash) as \xHH, so two board IDs that differ never look the same.
std::string escapedBytes(std::span<const uint8_t> bytes)
{
    // For example, 'A', 0x00 and '\\' give "A\x00\x5C". Escaping the backslash keeps a literal
    // "\x00" text apart from a zero byte.
    std::string s;
    for (const uint8_t c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            s.push_back(static_cast<char>(c));
        } else {
            char b[8];
            std::snprintf(b, sizeof b, "\\x%02X", c);
            s += b;
        }
    }
    return s;
}

std::string hexBytes(std::span<const uint8_t> bytes)
{
    // Two uppercase digits per byte with no separator: 0x0A 0xFF gives "0AFF".
    std::string s;
    for (const uint8_t c : bytes) {
        char b[4];
        std::snprintf(b, sizeof b, "%02X", c);
        s += b;
    }
    return s;
}

// The size of the file just written, as the save message reports it.
std::uintmax_t writtenSize(const QString& path)
{
    std::error_code ec;
    const std::uintmax_t n = std::filesystem::file_size(std::filesystem::path(path.toStdString()), ec);
    // Gives 0 when the size cannot be read, rather than failing a save that already succeeded.
    return ec ? 0 : n;
}

std::string hex16(uint16_t v)
{
    char b[8];
    // For example, 4660 prints as "0x1234".
    std::snprintf(b, sizeof b, "0x%04X", v);
    return b;
}

} // namespace

int cmdCheck(const Context& ctx)
{
    const ParsedArgs p = parseArgs(ctx.args, {});
    if (!p.ok || p.positional.size() != 1) {
        printError("usage: dravalon check FILE.rpn");
        return ExitUsage;
    }
    const QString path = p.positional.first();
    Configuration config;
    // Notes are printed before the outcome, so an upgrade or an unverified CRC is reported even
    // for a file that loads.
    const RpnResult r = loadConfigurationFile(config, path.toStdString(), loadCrypto(ctx));
    printLoadNotes(ctx, r);
    if (!r.ok()) {
        printError(path.toStdString() + ": " + describe(ctx, r));
        return ExitFailed;
    }
    std::cout << path.toStdString() << ": ok\n";
    return ExitOk;
}

int cmdDump(const Context& ctx)
{
    const ParsedArgs p = parseArgs(ctx.args, {QStringLiteral("--json")});
    if (!p.ok || p.positional.size() != 1) {
        printError("usage: dravalon dump FILE.rpn [--json]");
        return ExitUsage;
    }
    const bool json = ctx.json || p.flags.contains(QStringLiteral("--json"));
    const QString path = p.positional.first();
    const FileCrypto crypto = loadCrypto(ctx);

    RpnFileHead head;
    // Only a failed head read stops the command; a file that fails the full load below is still
    // described.
    if (const RpnResult read = readConfigurationHead(path.toStdString(), head); !read.ok()) {
        printError(path.toStdString() + ": " + describe(ctx, read));
        return ExitFailed;
    }
    const auto contents = parseRpn(head.bytes, crypto);
    if (!contents) { // cannot happen after the length check
        printError(path.toStdString() + ": " + text(ctx, "IDS_141"));
        return ExitFailed;
    }

    Configuration scratch;
    // The full load into scratch gives the status, the reason and the notes without touching
    // anything else. Both the description and the exit code come from it.
    const RpnResult check = loadConfigurationBytes(scratch, head.bytes, crypto);
    const ConfigDatabase& d = contents->database;
    // computedCrc is empty when the size field is out of range; JSON then gives null and text
    // prints a dash.
    const auto computed = d.computedCrc();
    const std::string magic(reinterpret_cast<const char*>(contents->magic.data()), contents->magic.size());
    const std::string reason = check.ok() ? std::string() : describe(ctx, check);
    std::vector<std::string> notes;
    if (check.upgraded)
        notes.push_back(text(ctx, "IDS_576"));
    for (std::string& n : rpnNotes(check, ctx.lang))
        notes.push_back(std::move(n));
    // The format has no check over the screen image: said whenever a file is described.
    notes.push_back(text(ctx, "DM_FILE_SCREEN_UNCHECKED"));

    if (json) {
        QJsonObject o;
        o[QStringLiteral("file")] = path;
        // JSON gives the magic as plain Latin-1 while text prints it escaped. The board ID is
        // given both escaped and in hex.
        o[QStringLiteral("magic")] = QString::fromLatin1(magic.c_str(), static_cast<qsizetype>(magic.size()));
        o[QStringLiteral("boardId")] = QString::fromStdString(escapedBytes(contents->boardId));
        o[QStringLiteral("boardIdHex")] = QString::fromStdString(hexBytes(contents->boardId));
        o[QStringLiteral("totalSize")] = static_cast<qint64>(d.totalSize());
        o[QStringLiteral("formatVersion")] = d.formatVersion();
        o[QStringLiteral("softwareVersion")] = QString::fromStdString(versionText(d.softVersion()));
        o[QStringLiteral("hardwareVersion")] = QString::fromStdString(versionText(d.hardVersion()));
        o[QStringLiteral("entryCount")] = d.entryCount();
        o[QStringLiteral("storedCrc")] = d.storedCrc();
        o[QStringLiteral("computedCrc")] = computed ? QJsonValue(*computed) : QJsonValue();
        o[QStringLiteral("crcCoveredBytes")] = static_cast<qint64>(check.crcCovered);
        o[QStringLiteral("upgraded")] = check.upgraded;
        o[QStringLiteral("screenImageChecked")] = false;
        o[QStringLiteral("status")] = QString::fromLatin1(rpnStatusName(check.status));
        o[QStringLiteral("valid")] = check.ok();
        if (!check.ok())
            o[QStringLiteral("reason")] = QString::fromStdString(reason);
        QJsonArray jnotes;
        for (const std::string& n : notes)
            jnotes.append(QString::fromStdString(n));
        o[QStringLiteral("notes")] = jnotes;
        QJsonArray dir;
        // Every one of the db::MaxSections directory slots is listed, whether in use or not.
        for (std::size_t k = 0; k < db::MaxSections; ++k) {
            const DirectoryEntry e = d.entry(k);
            QJsonObject je;
            je[QStringLiteral("name")] = QString::fromLatin1(e.name.c_str());
            je[QStringLiteral("offset")] = e.offset;
            je[QStringLiteral("size")] = e.size;
            dir.append(je);
        }
        o[QStringLiteral("sections")] = dir;
        std::cout << QJsonDocument(o).toJson(QJsonDocument::Indented).toStdString();
        // The whole description is printed even for an invalid file; only the exit code tells the
        // difference.
        return check.ok() ? ExitOk : ExitFailed;
    }

    std::printf("File:            %s\n", path.toStdString().c_str());
    std::printf("Magic:           %s\n", escapedBytes(contents->magic).c_str());
    std::printf("Board ID:        %s\n", escapedBytes(contents->boardId).c_str());
    std::printf("Total size:      %u\n", d.totalSize());
    std::printf("Format version:  %u\n", d.formatVersion());
    std::printf("Software:        %s\n", versionText(d.softVersion()).c_str());
    std::printf("Hardware:        %s\n", versionText(d.hardVersion()).c_str());
    std::printf("Entries in use:  %u\n", d.entryCount());
    std::printf("Stored CRC:      %s\n", hex16(d.storedCrc()).c_str());
    std::printf("Computed CRC:    %s\n",
                computed ? (hex16(*computed) + (*computed == d.storedCrc() ? " (match)" : " (mismatch)")).c_str()
                         : "- (size field out of range)");
    std::printf("Status:          %s\n", rpnStatusName(check.status));
    if (!check.ok())
        std::printf("Reason:          %s\n", reason.c_str());
    for (const std::string& n : notes)
        std::printf("Note:            %s\n", n.c_str());
    std::printf("\n  #  %-8s %7s %6s\n", "Name", "Offset", "Size");
    for (std::size_t k = 0; k < db::MaxSections; ++k) {
        const DirectoryEntry e = d.entry(k);
        // Section names are escaped like the magic, so control bytes in a damaged directory never
        // reach the terminal raw.
        const std::string name = escapedBytes(std::span(reinterpret_cast<const uint8_t*>(e.name.data()), e.name.size()));
        std::printf("%3zu  %-8s %7u %6u\n", k + 1, name.c_str(), e.offset, e.size);
    }
    return check.ok() ? ExitOk : ExitFailed;
}

// Loads IN.rpn and saves the loaded configuration as OUT.rpn with the same crypto. A load failure
// stops the command before anything is written.
int cmdResave(const Context& ctx)
{
    const ParsedArgs p = parseArgs(ctx.args, {});
    if (!p.ok || p.positional.size() != 2) {
        printError("usage: dravalon resave IN.rpn OUT.rpn");
        return ExitUsage;
    }
    const FileCrypto crypto = loadCrypto(ctx);
    Configuration config;
    const RpnResult in = loadConfigurationFile(config, p.positional[0].toStdString(), crypto);
    printLoadNotes(ctx, in);
    if (!in.ok()) {
        printError(p.positional[0].toStdString() + ": " + describe(ctx, in));
        return ExitFailed;
    }
    const RpnResult out = saveConfigurationFile(config, p.positional[1].toStdString(), crypto);
    if (!out.ok()) {
        printError(p.positional[1].toStdString() + ": " + describe(ctx, out));
        return ExitFailed;
    }
    // The success line is built from localized pieces around the target path and the size written.
    std::cout << text(ctx, "IDS_144") << p.positional[1].toStdString() << text(ctx, "IDS_570")
              << writtenSize(p.positional[1]) << text(ctx, "IDS_242") << '\n';
    return ExitOk;
}

int cmdNew(const Context& ctx)
{
    const ParsedArgs p = parseArgs(ctx.args, {});
    // parseArgs gets no value options here, so "-o" must arrive as the first positional word and
    // the file name as the second.
    if (!p.ok || p.positional.size() != 2 || p.positional[0] != QLatin1String("-o") || p.positional[1].isEmpty()) {
        printError("usage: dravalon new -o FILE.rpn");
        return ExitUsage;
    }
    const QString out = p.positional[1];
    // The settings are read once for both the crypto and the factory options, and their warnings
    // are printed after both are taken.
    Settings settings(ctx.configPath.isEmpty() ? Settings::defaultPath() : ctx.configPath);
    const FileCrypto crypto = settings.fileCrypto();
    const FactoryOptions options = settings.factoryOptions(ctx.lang);
    for (const QString& w : settings.warnings())
        printError(w.toStdString());

    Configuration config;
    newConfiguration(config, options);
    // Saved through a temporary file: a failure leaves no partial file.
    const RpnResult saved = saveConfigurationFile(config, out.toStdString(), crypto);
    if (!saved.ok()) {
        printError(out.toStdString() + ": " + describe(ctx, saved));
        return ExitFailed;
    }
    std::cout << text(ctx, "IDS_144") << out.toStdString() << text(ctx, "IDS_570") << writtenSize(out)
              << text(ctx, "IDS_242") << '\n';
    return ExitOk;
}

} // namespace dm::cli
