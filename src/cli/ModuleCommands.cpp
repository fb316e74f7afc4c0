// `dravalon modules`: the modules the panel finds on its bus against the ones
// it supervises (or a configuration file supervises).
#include "Cli.h"
#include "OnlineSession.h"

#include "core/config/Configuration.h"
#include "core/config/Layout.h"
#include "core/config/Modules.h"
#include "core/text/SafeFormat.h"
#include "link/session/Settings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cstdio>
#include <iostream>
#include <span>
#include <vector>

namespace dm::cli {
namespace {

using modules::Range;

// One row per slot that is detected on the bus, supervised, or both. Slots that are neither never
// get a row.
struct ModuleRow {
    int slot = 0;
    bool detected = false;
    bool supervised = false;
    Range inputs, outputs;         // as the panel numbers them (supervised), else as reported
    Range reportedInputs, reportedOutputs;
    // Ranges are compared only when the module is both detected and supervised; in every other
    // case the mismatch is reported as its own kind.
    bool rangesDiffer() const
    {
        return detected && supervised && (inputs != reportedInputs || outputs != reportedOutputs);
    }
};

// An empty range is never beyond the panel; a non-empty one is beyond it when its end exceeds the
// panel limit for that kind.
bool beyondPanel(const Range& r, RangeKind kind)
{
    return r.count > 0 && r.end() > modules::panelLimit(kind);
}

// "17–24", "33–48 (!)" past the panel's numbers, "—" for none.
std::string rangeText(const Range& r, RangeKind kind)
{
    if (r.count == 0)
        return "—";
    // `first` is zero-based and printed plus one, while `end()` is printed as it is; for example,
    // `first` 16 is printed as 17.
    std::string t = std::to_string(r.first + 1) + "–" + std::to_string(r.end());
    return beyondPanel(r, kind) ? t + " (!)" : t;
}

QJsonValue rangeJson(const Range& r, RangeKind kind)
{
    if (r.count == 0)
        return QJsonValue::Null;
    return QJsonObject{{QStringLiteral("first"), r.first + 1},
                       {QStringLiteral("last"), r.end()},
                       {QStringLiteral("count"), r.count},
                       {QStringLiteral("beyondPanel"), beyondPanel(r, kind)}};
}

std::vector<ModuleRow> compare(std::span<const uint8_t> moduleList, std::span<const uint8_t> dev)
{
    std::vector<ModuleRow> rows;
    // Slot 13 holds no module.
    for (int slot = 0; slot < modules::kEmptySlot; ++slot) {
        ModuleRow r;
        r.slot = slot;
        r.detected = moduleList[layout::dev::EntrySize * static_cast<std::size_t>(slot) + layout::dev::Detected] != 0;
        r.supervised = modules::present(dev, slot);
        if (!r.detected && !r.supervised)
            continue;
        r.reportedInputs = modules::range(moduleList, slot, RangeKind::Inputs);
        r.reportedOutputs = modules::range(moduleList, slot, RangeKind::Outputs);
        // A supervised module shows the ranges from the supervision table, and the reported ranges
        // are kept for comparison; a module that is only detected shows what it reported.
        r.inputs = r.supervised ? modules::range(dev, slot, RangeKind::Inputs) : r.reportedInputs;
        r.outputs = r.supervised ? modules::range(dev, slot, RangeKind::Outputs) : r.reportedOutputs;
        rows.push_back(r);
    }
    return rows;
}

std::string nameOf(int slot, Lang lang)
{
    const std::string name = modules::slotName(slot, lang);
    // A slot without a name is shown as `#` followed by the slot number.
    return name.empty() ? "#" + std::to_string(slot) : name;
}

// Pads to `width` characters (not bytes: names may hold Polish letters).
std::string pad(const std::string& s, int width)
{
    return QString::fromStdString(s).leftJustified(width).toStdString();
}

void printTable(const Context& ctx, const std::vector<ModuleRow>& rows)
{
    const Lang lang = ctx.lang;
    if (rows.empty()) {
        std::printf("%s\n", text(ctx, "DM_CLI_MOD_NONE").c_str());
        return;
    }
    // The column width is measured in characters, consistent with `pad`, and is the longest of the
    // heading and all row names.
    int nameWidth = static_cast<int>(QString::fromStdString(text(ctx, "DM_CLI_MOD_NAME")).size());
    for (const ModuleRow& r : rows)
        nameWidth = std::max(nameWidth, static_cast<int>(QString::fromStdString(nameOf(r.slot, lang)).size()));
    const std::string yes = text(ctx, "DM_CLI_YES"), no = text(ctx, "DM_CLI_NO");
    const int flagWidth = 1 + std::max({static_cast<int>(QString::fromStdString(text(ctx, "DM_CLI_MOD_DETECTED")).size()),
                                        static_cast<int>(QString::fromStdString(text(ctx, "DM_CLI_MOD_SUPERVISED")).size())});
    std::printf("%s %s %s %s %s %s\n", pad(text(ctx, "DM_CLI_MOD_SLOT"), 4).c_str(),
                pad(text(ctx, "DM_CLI_MOD_NAME"), nameWidth).c_str(), pad(text(ctx, "DM_CLI_MOD_DETECTED"), flagWidth).c_str(),
                pad(text(ctx, "DM_CLI_MOD_SUPERVISED"), flagWidth).c_str(), pad(text(ctx, "DM_CLI_MOD_INPUTS"), 12).c_str(),
                text(ctx, "DM_CLI_MOD_OUTPUTS").c_str());
    // The note about numbers past the panel's limits is printed once, after the table, if any
    // row's input or output range goes beyond them.
    bool past = false;
    for (const ModuleRow& r : rows) {
        past = past || beyondPanel(r.inputs, RangeKind::Inputs) || beyondPanel(r.outputs, RangeKind::Outputs);
        std::printf("%s %s %s %s %s %s\n", pad(std::to_string(r.slot), 4).c_str(), pad(nameOf(r.slot, lang), nameWidth).c_str(),
                    pad(r.detected ? yes : no, flagWidth).c_str(), pad(r.supervised ? yes : no, flagWidth).c_str(),
                    pad(rangeText(r.inputs, RangeKind::Inputs), 12).c_str(),
                    rangeText(r.outputs, RangeKind::Outputs).c_str());
    }
    if (past)
        std::printf("%s\n", text(ctx, "DM_CLI_MOD_PAST_PANEL").c_str());

    std::string mismatches;
    // Each row adds at most one mismatch, checked in the order not supervised, not detected,
    // ranges differ; items are joined with `; `.
    auto add = [&](const std::string& item) { mismatches += (mismatches.empty() ? "" : "; ") + item; };
    for (const ModuleRow& r : rows) {
        const std::string name = nameOf(r.slot, lang);
        if (!r.supervised)
            add(formatKey("DM_CLI_MOD_NOT_SUPERVISED", lang, {name}));
        else if (!r.detected)
            add(formatKey("DM_CLI_MOD_NOT_DETECTED", lang, {name}));
        else if (r.rangesDiffer())
            add(formatKey("DM_CLI_MOD_RANGES_DIFFER", lang,
                          {name, rangeText(r.reportedInputs, RangeKind::Inputs),
                           rangeText(r.reportedOutputs, RangeKind::Outputs)}));
    }
    std::printf("%s\n", mismatches.empty() ? text(ctx, "DM_CLI_MOD_ALL_MATCH").c_str()
                                           : formatKey("DM_CLI_MOD_MISMATCHES", lang, {mismatches}).c_str());
}

QJsonArray rowsJson(const Context& ctx, const std::vector<ModuleRow>& rows)
{
    QJsonArray a;
    for (const ModuleRow& r : rows) {
        QJsonObject o;
        o[QStringLiteral("slot")] = r.slot;
        o[QStringLiteral("name")] = QString::fromStdString(nameOf(r.slot, ctx.lang));
        // Where get/set find the slot's fields (numbered from 1).
        o[QStringLiteral("key")] = QStringLiteral("modules[%1]").arg(r.slot + 1);
        o[QStringLiteral("detected")] = r.detected;
        o[QStringLiteral("supervised")] = r.supervised;
        o[QStringLiteral("inputs")] = rangeJson(r.inputs, RangeKind::Inputs);
        o[QStringLiteral("outputs")] = rangeJson(r.outputs, RangeKind::Outputs);
        // Uses the same order of checks as the printed summary, with null when the row matches.
        o[QStringLiteral("mismatch")] = !r.supervised  ? QJsonValue(QStringLiteral("not supervised"))
                                      : !r.detected    ? QJsonValue(QStringLiteral("not detected"))
                                      : r.rangesDiffer() ? QJsonValue(QStringLiteral("ranges differ"))
                                                         : QJsonValue(QJsonValue::Null);
        // Reported ranges appear only when they differ from the supervised ones, so matching rows
        // stay short.
        if (r.rangesDiffer()) {
            o[QStringLiteral("reportedInputs")] = rangeJson(r.reportedInputs, RangeKind::Inputs);
            o[QStringLiteral("reportedOutputs")] = rangeJson(r.reportedOutputs, RangeKind::Outputs);
        }
        a.append(o);
    }
    return a;
}

} // namespace

int cmdModules(const Context& ctx)
{
    // No local flags are declared; JSON output is taken from the context's global option.
    const ParsedArgs args = parseArgs(ctx.args, {});
    if (!args.ok || args.positional.size() > 1) {
        printError("usage: dravalon modules [FILE.rpn] [--json]");
        return ExitUsage;
    }
    // A file to compare with is read before the panel is bothered.
    std::optional<std::vector<uint8_t>> fileDev;
    if (!args.positional.isEmpty()) {
        const QString file = args.positional.front();
        Configuration config;
        const RpnResult loaded = loadConfigurationFile(config, file.toStdString(), loadCrypto(ctx));
        if (!loaded.ok()) {
            printError(file.toStdString() + ": " + describeRpnResult(loaded, ctx.lang));
            return ExitFailed;
        }
        // The DEV record is copied into an owned vector so that it outlives the local
        // configuration.
        const auto dev = config.records()[Sec::DEV];
        fileDev.emplace(dev.begin(), dev.end());
    }

    auto s = OnlineSession::open(ctx);
    if (!s)
        return ExitFailed;
    const auto res = s->run(makeRequest(rq::IdentifyModules), 60000);
    const QByteArray list = s->lastData(rq::IdentifyModules);
    // The module list is refused when the request gives no result, a non-OK result, or a list of
    // incomplete length.
    if (!res || *res != rw::Ok || !moduleListComplete(static_cast<std::size_t>(list.size()))) {
        printError(text(ctx, "IDS_597"));
        return ExitFailed;
    }
    const std::span<const uint8_t> moduleList(reinterpret_cast<const uint8_t*>(list.constData()),
                                              static_cast<std::size_t>(list.size()));
    std::vector<uint8_t> dev;
    if (fileDev) {
        dev = std::move(*fileDev);
    } else {
        // The modules the panel supervises: its status record's module table.
        const auto st = s->nextStatus(15000);
        if (!st) {
            printError("no status record from the panel");
            return ExitFailed;
        }
        // The supervision table is taken from the panel's next status record, which is read only
        // when no file was given.
        dev.assign(st->modules.begin(), st->modules.end());
    }

    const std::vector<ModuleRow> rows = compare(moduleList, dev);
    if (ctx.json)
        std::cout << QJsonDocument(rowsJson(ctx, rows)).toJson(QJsonDocument::Indented).toStdString();
    else
        printTable(ctx, rows);
    // Mismatches are reported in the output but do not change the exit code.
    return ExitOk;
}

} // namespace dm::cli
