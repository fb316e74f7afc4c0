// Commands that talk to a panel.
#include "Cli.h"
#include "OnlineSession.h"

#include "core/config/ConfigFile.h"
#include "core/config/ModuleCheck.h"
#include "core/status/Troubles.h"
#include "core/status/StatusRecord.h"
#include "link/net/LoginClient.h"
#include "link/session/Settings.h"

#include <QFile>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstring>
#include <iostream>

namespace dm::cli {
namespace {

// An explicit password in the context wins; otherwise the one stored in the settings file (the
// given config path or the default one) is used, with a built-in fallback when the settings hold
// none.
QString password(const Context& ctx)
{
    if (!ctx.password.isEmpty())
        return ctx.password;
    Settings settings(ctx.configPath.isEmpty() ? Settings::defaultPath() : ctx.configPath);
    return settings.raw().value(QStringLiteral("Defaults/CommPassword"), QStringLiteral("640287")).toString();
}

// Flattens the identify part of the session facts into one JSON object of strings, booleans and
// the numeric format version; cmdInfo prints it either as JSON or as a key/value table.
QJsonObject factsJson(const SessionFacts& f)
{
    const IdentifyInfo& i = f.identify;
    QJsonObject o;
    o[QStringLiteral("kind")] = i.lte() ? QStringLiteral("LTE") : QStringLiteral("2G");
    o[QStringLiteral("softwareVersion")] = QString::fromStdString(versionText(i.softVersion));
    o[QStringLiteral("hardwareVersion")] = QString::fromStdString(versionText(i.hardVersion));
    o[QStringLiteral("formatVersion")] = i.formatVersion;
    o[QStringLiteral("language")] = QString::fromStdString(i.languageCode());
    o[QStringLiteral("network")] = i.fastLink ? QStringLiteral("wifi/lan") : QStringLiteral("gprs");
    o[QStringLiteral("boardId")] = QString::fromStdString(boardIdText(i.boardId));
    o[QStringLiteral("boardIdValid")] = i.boardIdValid();
    o[QStringLiteral("modemType")] = QString::fromStdString(i.modemType);
    o[QStringLiteral("modemSoftware")] = QString::fromStdString(i.modemSoftware);
    return o;
}

// Shared path for requests whose only outcome is one result value. It opens its own session, runs
// the request and succeeds only when the reply equals okValue. For example, a clock request
// answered with 3 prints "setting the clock failed (panel answered 3)", and a timeout prints "no
// answer".
int simpleRequest(const Context& ctx, Request r, int timeoutMs, int okValue, const char* what)
{
    auto s = OnlineSession::open(ctx);
    if (!s)
        return ExitFailed;
    const auto res = s->run(std::move(r), timeoutMs);
    if (!res || *res != okValue) {
        printError(std::string(what) + " failed (" + (res ? "panel answered " + std::to_string(*res) : "no answer") + ")");
        return ExitFailed;
    }
    std::cerr << what << ": done\n";
    return ExitOk;
}

} // namespace

// Takes no arguments; any argument is a usage error before a connection is tried.
int cmdInfo(const Context& ctx)
{
    if (!ctx.args.isEmpty()) {
        printError("usage: dravalon info");
        return ExitUsage;
    }
    auto s = OnlineSession::open(ctx);
    if (!s)
        return ExitFailed;
    const QJsonObject o = factsJson(s->facts());
    if (ctx.json) {
        std::cout << QJsonDocument(o).toJson(QJsonDocument::Indented).toStdString();
    } else {
        // QJsonObject iterates its keys in sorted order, so the table lines come out
        // alphabetically rather than in the order factsJson set them.
        for (auto it = o.begin(); it != o.end(); ++it) {
            // Booleans print as yes/no. The only number, formatVersion, prints through toInt so
            // that no decimal point shows. Everything else is already a string.
            const QString v = it.value().isBool() ? (it.value().toBool() ? QStringLiteral("yes") : QStringLiteral("no"))
                            : it.value().isDouble() ? QString::number(it.value().toInt())
                                                    : it.value().toString();
            // The key plus its colon is left-aligned in 16 columns, so "boardId:" is followed by 8
            // spaces and then the value.
            std::printf("%-16s %s\n", (it.key() + QLatin1Char(':')).toStdString().c_str(), v.toStdString().c_str());
        }
    }
    return ExitOk;
}

namespace {

// Reads the panel's configuration over an open session: the records, and
// the board ID and versions the panel identified with.
bool readPanelInto(const Context& ctx, OnlineSession& s, Configuration& config)
{
    // The read may take up to two minutes. It fails if the link gave no result, the result is not
    // rw::Ok, or no configuration image arrived. A refused password gets its own message.
    const auto res = s.run(makeReadConfig(password(ctx).toStdString()), 120000);
    if (!res || *res != rw::Ok || !s.lastImage()) {
        printError(res && *res == rw::Refused ? "the panel refused the communication password"
                                              : "reading the configuration failed");
        return false;
    }
    // The raw image must be unpacked into records before the configuration is usable. The board ID
    // and versions come from what the panel identified with, because the image alone does not set
    // them here.
    config.database() = *s.lastImage();
    if (!config.unpackConfiguration()) {
        printError(tr("IDS_527", ctx.lang));
        return false;
    }
    const IdentifyInfo& i = s.facts().identify;
    config.boardId() = i.boardId;
    config.panelVersions() = {i.softVersion, i.hardVersion, i.formatVersion};
    return true;
}

} // namespace

// Each call opens a fresh connection of its own. The dry run of write-config therefore reads the
// panel over a separate session.
bool readPanelConfiguration(const Context& ctx, Configuration& config)
{
    auto s = OnlineSession::open(ctx);
    return s && readPanelInto(ctx, *s, config);
}

// Accepts exactly the two arguments "-o FILE"; any other shape leaves out empty and ends in the
// usage message.
int cmdReadConfig(const Context& ctx)
{
    QString out;
    const QStringList& a = ctx.args;
    if (a.size() == 2 && a[0] == QLatin1String("-o"))
        out = a[1];
    if (out.isEmpty()) {
        printError("usage: dravalon read-config -o FILE.rpn");
        return ExitUsage;
    }
    // The file encryption settings are taken before connecting, so the panel is read with the
    // file's crypto already fixed.
    Settings settings(ctx.configPath.isEmpty() ? Settings::defaultPath() : ctx.configPath);
    const FileCrypto crypto = settings.fileCrypto();
    Configuration config;
    if (!readPanelConfiguration(ctx, config))
        return ExitFailed;
    const RpnResult saved = saveConfigurationFile(config, out.toStdString(), crypto);
    if (!saved.ok()) {
        printError(out.toStdString() + ": " + describeRpnResult(saved, ctx.lang));
        return ExitFailed;
    }
    std::cerr << out.toStdString() << ": configuration saved\n";
    return ExitOk;
}

// Parses a file name, an optional --encoding value and --dry-run. Any unexpected argument,
// including a second file or an --encoding with no value after it, clears both file and encoding,
// so the check below reports usage.
int cmdWriteConfig(const Context& ctx)
{
    QString file;
    QString encoding = QStringLiteral("auto");
    bool dryRun = false;
    for (int i = 0; i < ctx.args.size(); ++i) {
        if (ctx.args[i] == QLatin1String("--encoding") && i + 1 < ctx.args.size())
            encoding = ctx.args[++i];
        else if (ctx.args[i] == QLatin1String("--dry-run"))
            dryRun = true;
        else if (file.isEmpty() && !ctx.args[i].startsWith(QLatin1String("--")))
            file = ctx.args[i];
        else
            file.clear(), encoding.clear();
    }
    // Only these four encoding names pass; the choice below maps them to the Write* values.
    static const QStringList encodings = {QStringLiteral("auto"), QStringLiteral("full"), QStringLiteral("changes"),
                                          QStringLiteral("compressed")};
    if (file.isEmpty() || !encodings.contains(encoding)) {
        printError("usage: dravalon write-config FILE.rpn [--encoding auto|full|changes|compressed] [--dry-run]");
        return ExitUsage;
    }
    Settings settings(ctx.configPath.isEmpty() ? Settings::defaultPath() : ctx.configPath);
    Configuration config;
    const RpnResult loaded = loadConfigurationFile(config, file.toStdString(), settings.fileCrypto());
    if (!loaded.ok()) {
        printError(file.toStdString() + ": " + describeRpnResult(loaded, ctx.lang));
        return ExitFailed;
    }
    // The window's write refuses these too; the panel would number inputs or
    // outputs twice.
    if (const auto problems = checkModuleNumbering(config.records()[Sec::DEV]); !problems.empty()) {
        for (const ModuleNumberingProblem& p : problems) {
            std::string which;
            // Each problem names two module slots. A slot without a type name is shown by its
            // 1-based number, for example slot 0 as "#1".
            for (int slot : {p.firstSlot, p.secondSlot}) {
                const std::string name = moduleTypeNames(slot, ctx.lang);
                which += (which.empty() ? "" : ", ") + (name.empty() ? "#" + std::to_string(slot + 1) : name);
            }
            printError(file.toStdString() + ": " + text(ctx, p.textKey) + " (" + which + ")");
        }
        return ExitFailed;
    }
    // Further checks on the loaded file run before any connection, so a bad file never reaches the
    // panel.
    if (!checkBeforeWrite(ctx, config, file.toStdString()))
        return ExitFailed;
    // The dry run compares the file with a fresh read of the panel, prints the differences and
    // stops before packing or writing.
    if (dryRun) {
        // What the write would change, against what the panel holds now.
        Configuration panel;
        if (!readPanelConfiguration(ctx, panel))
            return ExitFailed;
        printChanges(ctx, panel, config, ctx.json, false);
        std::cerr << text(ctx, "DM_CLI_DRY_RUN") << '\n';
        return ExitOk;
    }
    // Packing the records back into the image returns 0 on failure, and nothing is sent then.
    if (config.packConfiguration() == 0) {
        printError(tr("IDS_556", ctx.lang));
        return ExitFailed;
    }

    auto s = OnlineSession::open(ctx);
    if (!s)
        return ExitFailed;
    const int choice = encoding == QLatin1String("full")      ? WriteFull
                     : encoding == QLatin1String("changes")   ? WriteChanges
                     : encoding == QLatin1String("compressed") ? WriteCompressed
                                                               : WriteAuto;
    // For auto and changes, the panel image is read first on this same session. The write that
    // follows is posted on the session that holds that image.
    if (choice == WriteAuto || choice == WriteChanges) {
        // The panel's own image is the baseline of a change list.
        const auto res = s->run(makeReadConfig(password(ctx).toStdString()), 120000);
        if (!res || *res != rw::Ok) {
            printError("reading the panel's configuration first failed");
            return ExitFailed;
        }
        // Auto sends nothing when the data areas of the panel image and the file image match byte
        // for byte. Only that region is compared, and an explicit "changes" choice always sends.
        if (choice == WriteAuto && s->lastImage()) {
            auto a = s->lastImage()->bytes();
            const auto& b = config.database().bytes();
            if (std::equal(a.begin() + db::DataArea, a.begin() + db::DataArea + db::DataAreaSize, b.begin() + db::DataArea)) {
                std::cerr << "the panel already has this configuration; nothing sent\n";
                return ExitOk;
            }
        }
    }
    // The request carries the whole packed database; the encoding choice travels as the request's
    // parameter. The write may take up to three minutes.
    Request r = makeRequest(rq::WriteConfig, choice);
    r.data.assign(config.database().bytes().begin(), config.database().bytes().end());
    const auto res = s->run(std::move(r), 180000);
    if (!res || *res != rw::Ok) {
        printError("writing the configuration failed" + (res ? " (panel answered " + std::to_string(*res) + ")" : std::string()));
        return ExitFailed;
    }
    std::cerr << "configuration written\n";
    return ExitOk;
}

// Prints one status record by default, or N records with "--count N". A non-numeric or zero N, or
// any other argument, becomes count 0 and so the usage message.
int cmdStatus(const Context& ctx)
{
    int count = 1;
    if (ctx.args.size() == 2 && ctx.args[0] == QLatin1String("--count")) {
        bool ok = false;
        count = ctx.args[1].toInt(&ok);
        if (!ok || count < 1)
            count = 0;
    } else if (!ctx.args.isEmpty()) {
        count = 0;
    }
    if (count < 1) {
        printError("usage: dravalon status [--count N]");
        return ExitUsage;
    }
    auto s = OnlineSession::open(ctx);
    if (!s)
        return ExitFailed;
    const IdentifyInfo& id = s->facts().identify;
    // The modem details from the identify step are passed to renderStatus along with every record.
    const ModemSession modem{id.modemType, id.modemSoftware, id.lte()};
    for (int n = 0; n < count; ++n) {
        // Each record has its own 15-second wait; a missing record ends the command with a failure
        // even after earlier records were printed.
        const auto st = s->nextStatus(15000);
        if (!st) {
            printError("no status record from the panel");
            return ExitFailed;
        }
        const StatusView v = renderStatus(*st, modem, ctx.lang);
        if (ctx.json) {
            QJsonObject o;
            QJsonArray inputs;
            for (std::size_t i = 0; i < v.inputs.size(); ++i) {
                QJsonObject in;
                in[QStringLiteral("input")] = static_cast<int>(i + 1);
                in[QStringLiteral("state")] = QString::fromStdString(v.inputs[i].state);
                in[QStringLiteral("resistance")] = QString::fromStdString(v.inputs[i].resistance);
                inputs.append(in);
            }
            o[QStringLiteral("inputs")] = inputs;
            QJsonArray outputs;
            for (bool on : v.outputs)
                outputs.append(on);
            o[QStringLiteral("outputs")] = outputs;
            o[QStringLiteral("zones")] = QJsonArray{QString::fromStdString(v.zones[0]), QString::fromStdString(v.zones[1])};
            // Builds an object that pairs each header with the row of the same index. The header's
            // bytes are read as UTF-8 to form the key.
            auto table = [](const auto& headers, const auto& rows) {
                QJsonObject t;
                for (std::size_t i = 0; i < headers.size(); ++i)
                    t[QString::fromUtf8(headers[i].data(), static_cast<qsizetype>(headers[i].size()))] =
                        QString::fromStdString(rows[i]);
                return t;
            };
            o[QStringLiteral("power")] = table(kPowerRowHeaders, v.power);
            o[QStringLiteral("modem")] = table(kModemRowHeaders, v.modem);
            o[QStringLiteral("network")] = table(kNetworkRowHeaders, v.network);
            o[QStringLiteral("remote")] = table(kRemoteRowHeaders, v.remote);
            o[QStringLiteral("signalBars")] = v.signalBars;
            QJsonArray troubles;
            // The raw trouble bytes are emitted as numbers, apart from the rendered tables.
            for (uint8_t b : st->troubles)
                troubles.append(b);
            o[QStringLiteral("troubleBits")] = troubles;
            // Compact output puts each record on one line, so --count N gives N JSON lines.
            std::cout << QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString() << '\n';
        } else {
            std::printf("Zones:    1: %s   2: %s\n", v.zones[0].c_str(), v.zones[1].c_str());
            std::printf("Inputs:  ");
            for (std::size_t i = 0; i < v.inputs.size(); ++i)
                if (v.inputs[i].icon != 0)
                    std::printf(" %zu=%s", i + 1, v.inputs[i].state.c_str());
            std::printf("\nOutputs: ");
            for (std::size_t i = 0; i < v.outputs.size(); ++i)
                if (v.outputs[i])
                    std::printf(" %zu", i + 1);
            std::printf("\n");
            for (std::size_t i = 0; i < kPowerRowHeaders.size(); ++i)
                std::printf("%-28s %s\n", std::string(kPowerRowHeaders[i]).c_str(), v.power[i].c_str());
            for (std::size_t i = 0; i < kModemRowHeaders.size(); ++i)
                std::printf("%-28s %s\n", std::string(kModemRowHeaders[i]).c_str(), v.modem[i].c_str());
            std::printf("\n");
        }
        // Flushing after each record makes it appear when it arrives, not when the command ends.
        std::fflush(stdout);
    }
    return ExitOk;
}

int cmdSetClock(const Context& ctx)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    // Qt numbers Monday 1 through Sunday 7; "% 7 + 1" turns that into Sunday 1, Monday 2 …
    // Saturday 7. For example, a Saturday (6) becomes 7 and a Sunday (7) becomes 1.
    const ClockTime c{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec(), d.dayOfWeek() % 7 + 1};
    return simpleRequest(ctx, makeSetClock(c), 30000, rw::Ok, "setting the clock");
}

int cmdRestart(const Context& ctx)
{
    return simpleRequest(ctx, makeRequest(rq::PanelRestart), 60000, rw::Ok, "restarting the panel");
}

int cmdTestSms(const Context& ctx)
{
    if (ctx.args.size() != 1) {
        printError("usage: dravalon test-sms TEXT");
        return ExitUsage;
    }
    return simpleRequest(ctx, makeTestSms(ctx.args[0].toStdString()), 60000, rw::Ok, "sending the test SMS");
}

// Expects "on N" or "off N" with N from 1 to 24. The panel's output index is N - 1.
int cmdOutputs(const Context& ctx)
{
    bool ok = false;
    // With any argument count other than two, ok stays false, and the check below prints usage.
    const int n = ctx.args.size() == 2 ? ctx.args[1].toInt(&ok) : 0;
    const bool on = ctx.args.value(0) == QLatin1String("on");
    if (!ok || n < 1 || n > 24 || (!on && ctx.args.value(0) != QLatin1String("off"))) {
        printError("usage: dravalon outputs on|off N   (N = 1..24)");
        return ExitUsage;
    }
    auto s = OnlineSession::open(ctx);
    if (!s)
        return ExitFailed;
    if (!s->run(makeOutput(on, n - 1), 30000)) {
        printError("switching the output failed");
        return ExitFailed;
    }
    // The panel does not answer this request: its status tells whether it took it.
    for (int i = 0; i < 3; ++i) {
        const auto st = s->nextStatus(15000);
        if (st && (((st->outputs >> (n - 1)) & 1u) != 0) == on) {
            std::cerr << "output " << n << (on ? " on\n" : " off\n");
            return ExitOk;
        }
    }
    printError("the panel's status does not show output " + std::to_string(n) + (on ? " on" : " off"));
    return ExitFailed;
}

} // namespace dm::cli

namespace dm::cli {

// Sends each board ID from a text file, one per line, to the relay's registry. Blank lines are
// skipped but still counted, so reported line numbers match the file.
int cmdRegisterIds(const Context& ctx)
{
    if (ctx.args.size() != 1) {
        printError("usage: dravalon register-ids FILE   (the relay server from --relay HOST[:PORT] or the settings)");
        return ExitUsage;
    }
    QFile f(ctx.args[0]);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        printError(ctx.args[0].toStdString() + ": " + f.errorString().toStdString());
        return ExitFailed;
    }
    Settings settings(ctx.configPath.isEmpty() ? Settings::defaultPath() : ctx.configPath);
    LoginOptions registry;
    // Only the host part of --relay is used here; the port always comes from the settings'
    // registry port or its built-in default.
    const qsizetype colon = ctx.relay.lastIndexOf(QLatin1Char(0x3a));
    registry.host = ctx.relay.isEmpty() ? settings.raw().value(QStringLiteral("Relay/Host"), QStringLiteral("bridge.dravalon.example")).toString()
                  : colon > 0           ? ctx.relay.left(colon)
                                        : ctx.relay;
    registry.port = static_cast<quint16>(settings.raw().value(QStringLiteral("Relay/RegistryPort"), login::RegistryPort).toUInt());
    registry.answerIv = settings.answerIv();
    int failed = 0, line = 0;
    while (!f.atEnd()) {
        ++line;
        const QByteArray id = f.readLine().trimmed();
        if (id.isEmpty())
            continue;
        // A valid ID is exactly 16 ASCII letters or digits after trimming; anything else is
        // reported and not sent.
        const bool valid = id.size() == 16 && std::all_of(id.begin(), id.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        });
        if (!valid) {
            printError("line " + std::to_string(line) + ": not a board ID (16 letters or digits); not sent");
            ++failed;
            continue;
        }
        const QString reply = registerBoardId(registry, id);
        // Only the literal reply "OK" counts as registered. Any other reply is printed with its
        // line number, and the loop goes on.
        if (reply != QLatin1String("OK")) {
            printError("Błąd dodawania ID do bazy: " + reply.toStdString() + "  " + std::to_string(line));
            ++failed;
        } else {
            std::cerr << id.toStdString() << ": registered\n";
        }
    }
    // Every line is tried; the exit code is a failure if any single line failed.
    return failed == 0 ? ExitOk : ExitFailed;
}

} // namespace dm::cli
