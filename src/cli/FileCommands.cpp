// Offline commands on configuration files.
#include "Cli.h"

#include "core/ConfigFile.h"
#include "core/AtomicFile.h"
#include "core/FactoryDefaults.h"
#include "link/Settings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <filesystem>
#include <iostream>

namespace dm::cli {
namespace {

FileCrypto loadCrypto(const Context& ctx)
{
    Settings settings(ctx.configPath.isEmpty() ? Settings::defaultPath() : ctx.configPath);
    const FileCrypto c = settings.fileCrypto();
    for (const QString& w : settings.warnings())
        printError(w.toStdString());
    return c;
}

// The message for a load or save outcome, in the context's language.
std::string describe(const Context& ctx, const RpnResult& r)
{
    std::string m;
    switch (r.status) {
    case RpnStatus::SizeOutOfRange:
        m = "the database size field is above 42000; file ignored";
        break;
    default:
        m = text(ctx, r.messageKey);
        break;
    }
    if (!r.detail.empty())
        m += " (" + r.detail + ")";
    return m;
}

// The size of the file just written, as the save message reports it.
std::uintmax_t writtenSize(const QString& path)
{
    std::error_code ec;
    const std::uintmax_t n = std::filesystem::file_size(std::filesystem::path(path.toStdString()), ec);
    return ec ? 0 : n;
}

std::string hex16(uint16_t v)
{
    char b[8];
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
    Configinout config;
    const RpnResult r = LoadConfigurationFile(config, path.toStdString(), loadCrypto(ctx));
    if (r.upgraded)
        std::cerr << text(ctx, "IDS_576") << '\n';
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

    std::string error;
    bool longer = false;
    const auto bytes = readFileBounded(path.toStdString(), kRpnFileSize, error, &longer);
    if (!error.empty()) {
        printError(path.toStdString() + ": " + text(ctx, "IDS_141") + " (" + error + ")");
        return ExitFailed;
    }
    if (!rpnMagicMatches(bytes)) {
        printError(path.toStdString() + ": " + text(ctx, "IDS_538"));
        return ExitFailed;
    }
    const auto contents = parseRpn(bytes, crypto);
    if (!contents) {
        printError(path.toStdString() + ": " + text(ctx, "IDS_141") + " (" + std::to_string(bytes.size())
                   + " bytes, expected " + std::to_string(kRpnFileSize) + ")");
        return ExitFailed;
    }

    Configinout scratch;
    const RpnResult check = LoadConfigurationBytes(scratch, bytes, crypto);
    const ConfigDatabase& d = contents->database;
    const auto computed = d.computedCrc();
    const std::string magic(reinterpret_cast<const char*>(contents->magic.data()), contents->magic.size());

    if (json) {
        QJsonObject o;
        o[QStringLiteral("file")] = path;
        o[QStringLiteral("magic")] = QString::fromLatin1(magic.c_str(), static_cast<qsizetype>(magic.size()));
        o[QStringLiteral("boardId")] = QString::fromStdString(boardIdText(contents->boardId));
        o[QStringLiteral("totalSize")] = static_cast<qint64>(d.totalSize());
        o[QStringLiteral("formatVersion")] = d.formatVersion();
        o[QStringLiteral("softwareVersion")] = QString::fromStdString(versionText(d.softVersion()));
        o[QStringLiteral("hardwareVersion")] = QString::fromStdString(versionText(d.hardVersion()));
        o[QStringLiteral("entryCount")] = d.entryCount();
        o[QStringLiteral("storedCrc")] = d.storedCrc();
        o[QStringLiteral("computedCrc")] = computed ? QJsonValue(*computed) : QJsonValue();
        o[QStringLiteral("status")] = QString::fromLatin1(rpnStatusName(check.status));
        o[QStringLiteral("valid")] = check.ok();
        QJsonArray dir;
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
        return check.ok() ? ExitOk : ExitFailed;
    }

    std::printf("File:            %s\n", path.toStdString().c_str());
    std::printf("Magic:           %s\n", magic.c_str());
    std::printf("Board ID:        %s\n", boardIdText(contents->boardId).c_str());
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
    std::printf("\n  #  %-8s %7s %6s\n", "Name", "Offset", "Size");
    for (std::size_t k = 0; k < db::MaxSections; ++k) {
        const DirectoryEntry e = d.entry(k);
        std::printf("%3zu  %-8s %7u %6u\n", k + 1, e.name.c_str(), e.offset, e.size);
    }
    return check.ok() ? ExitOk : ExitFailed;
}

int cmdResave(const Context& ctx)
{
    const ParsedArgs p = parseArgs(ctx.args, {});
    if (!p.ok || p.positional.size() != 2) {
        printError("usage: dravalon resave IN.rpn OUT.rpn");
        return ExitUsage;
    }
    const FileCrypto crypto = loadCrypto(ctx);
    Configinout config;
    const RpnResult in = LoadConfigurationFile(config, p.positional[0].toStdString(), crypto);
    if (in.upgraded)
        std::cerr << text(ctx, "IDS_576") << '\n';
    if (!in.ok()) {
        printError(p.positional[0].toStdString() + ": " + describe(ctx, in));
        return ExitFailed;
    }
    const RpnResult out = SaveConfigurationFile(config, p.positional[1].toStdString(), crypto);
    if (!out.ok()) {
        printError(p.positional[1].toStdString() + ": " + describe(ctx, out));
        return ExitFailed;
    }
    std::cout << text(ctx, "IDS_144") << p.positional[1].toStdString() << text(ctx, "IDS_570")
              << writtenSize(p.positional[1]) << text(ctx, "IDS_242") << '\n';
    return ExitOk;
}

int cmdNew(const Context& ctx)
{
    const ParsedArgs p = parseArgs(ctx.args, {});
    if (!p.ok || p.positional.size() != 2 || p.positional[0] != QLatin1String("-o") || p.positional[1].isEmpty()) {
        printError("usage: dravalon new -o FILE.rpn");
        return ExitUsage;
    }
    const QString out = p.positional[1];
    Settings settings(ctx.configPath.isEmpty() ? Settings::defaultPath() : ctx.configPath);
    const FileCrypto crypto = settings.fileCrypto();
    const FactoryOptions options = settings.factoryOptions(ctx.lang);
    for (const QString& w : settings.warnings())
        printError(w.toStdString());

    Configinout config;
    newConfiguration(config, options);
    // Saved through a temporary file: a failure leaves no partial file.
    const RpnResult saved = SaveConfigurationFile(config, out.toStdString(), crypto);
    if (!saved.ok()) {
        printError(out.toStdString() + ": " + describe(ctx, saved));
        return ExitFailed;
    }
    std::cout << text(ctx, "IDS_144") << out.toStdString() << text(ctx, "IDS_570") << writtenSize(out)
              << text(ctx, "IDS_242") << '\n';
    return ExitOk;
}

} // namespace dm::cli
