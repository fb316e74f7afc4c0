// `dravalon logic check|run|generate`: the logic script on the command line.
#include "Cli.h"

#include <algorithm>
#include <iostream>

namespace dm::cli {

namespace {
void printLogicUsage()
{
    printError("usage: dravalon logic check FILE.rpn|SCRIPT.txt | logic run SCRIPT.txt [--set NAME=V]... [--steps N] "
               "[--json] | logic generate FILE.rpn [-o SCRIPT.txt]");
}
} // namespace

// ======================================================================= check

int cmdLogicCheck(const Context& ctx)
{
    (void)ctx;
    printError("logic check: not available yet");
    return ExitFailed;
}

// ======================================================================= run

int cmdLogicRun(const Context& ctx)
{
    (void)ctx;
    printError("logic run: not available yet");
    return ExitFailed;
}

// ======================================================================= generate

} // namespace dm::cli

#include "core/base/AtomicFile.h"
#include "core/config/Configuration.h"
#include "core/logic/Interpreter.h"
#include "core/logic/ScriptGenerator.h"
#include "core/text/Localisation.h"
#include "core/text/TextCodec.h"

#include <QCoreApplication>
#include <QDir>

namespace dm::cli {

namespace {

// The creator's pick lists: below $DRAVALON_DATA, beside the program, or in
// the source tree, whichever has them.
bool loadCreatorLists(const Context& ctx, logic::VocabularyLists& lists)
{
    std::vector<std::filesystem::path> dirs;
    if (const QByteArray env = qgetenv("DRAVALON_DATA"); !env.isEmpty())
        dirs.emplace_back(env.toStdString());
    dirs.emplace_back((QCoreApplication::applicationDirPath() + QStringLiteral("/data")).toStdString());
    if (!sourceDataDir().empty())
        dirs.emplace_back(std::string(sourceDataDir()));
    for (const auto& dir : dirs) {
        logic::VocabularyLoad load = logic::loadVocabulary(dir);
        if (load.unreadable.empty()) {
            lists = std::move(load.lists);
            return true;
        }
    }
    printError(text(ctx, "IDS_807"));
    return false;
}

} // namespace

int cmdLogicGenerate(const Context& ctx)
{
    QStringList positional;
    QString out;
    bool ok = true;
    for (int i = 0; i < ctx.args.size(); ++i) {
        const QString& a = ctx.args[i];
        if (a == QLatin1String("-o") && i + 1 < ctx.args.size() && !ctx.args[i + 1].isEmpty())
            out = ctx.args[++i];
        else if (a.startsWith(QLatin1Char('-')) && a.size() > 1)
            ok = false;
        else
            positional << a;
    }
    if (!ok || positional.size() != 1) {
        printError("usage: dravalon logic generate FILE.rpn [-o SCRIPT.txt]");
        return ExitUsage;
    }
    Configuration config;
    const RpnResult r = loadConfigurationFile(config, positional[0].toStdString(), loadCrypto(ctx));
    if (!r.ok()) {
        printError(positional[0].toStdString() + ": " + describeRpnResult(r, ctx.lang));
        return ExitFailed;
    }
    logic::VocabularyLists lists;
    if (!loadCreatorLists(ctx, lists))
        return ExitFailed;
    const logic::GeneratedScript script = logic::generateScript(config.records()[Sec::LOGBIN], lists);
    if (!script.complete) {
        printError(text(ctx, "IDS_679"));
        return ExitFailed;
    }
    if (script.text.size() > static_cast<std::size_t>(logic::kProgramSize - 1)) {
        printError(text(ctx, "IDS_813") + " (" + std::to_string(script.text.size()) + " > " +
                   std::to_string(logic::kProgramSize - 1) + ")");
        return ExitFailed;
    }
    if (out.isEmpty()) {
        // For people and pipes: UTF-8 with the usual line ends.
        std::string shown = cp1250Decode(std::span(reinterpret_cast<const uint8_t*>(script.text.data()), script.text.size()));
        std::replace(shown.begin(), shown.end(), '\r', '\n');
        std::cout << shown;
        std::cout.flush();
        return std::cout.good() ? ExitOk : ExitFailed;
    }
    // The file holds the script as the panel keeps it.
    const std::string error = writeFileAtomically(
        out.toStdString(), std::span(reinterpret_cast<const uint8_t*>(script.text.data()), script.text.size()));
    if (!error.empty()) {
        printError(out.toStdString() + ": " + error);
        return ExitFailed;
    }
    return ExitOk;
}

// ======================================================================= dispatch

int cmdLogic(const Context& ctx)
{
    if (ctx.args.isEmpty()) {
        printLogicUsage();
        return ExitUsage;
    }
    Context sub = ctx;
    const QString what = sub.args.takeFirst();
    if (what == QLatin1String("check"))
        return cmdLogicCheck(sub);
    if (what == QLatin1String("run"))
        return cmdLogicRun(sub);
    if (what == QLatin1String("generate"))
        return cmdLogicGenerate(sub);
    printLogicUsage();
    return ExitUsage;
}

} // namespace dm::cli
