// `dravalon logic check|run|generate`: the logic script on the command line.
#include "Cli.h"

#include "core/config/ConfigFile.h"
#include "core/logic/Interpreter.h"
#include "core/logic/ScriptText.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>
#include <iostream>
#include <optional>

namespace dm::cli {

namespace {
void printLogicUsage()
{
    printError("usage: dravalon logic check FILE.rpn|SCRIPT.txt | logic run SCRIPT.txt [--set NAME=V]... [--steps N] "
               "[--json] | logic generate FILE.rpn [-o SCRIPT.txt]");
}
} // namespace

// ======================================================================= check

namespace {

// The script to check: a configuration file's LOGTXT, or a script file.
// nullopt when there is none (the reason printed).
std::optional<std::string> scriptToCheck(const Context& ctx, const QString& path)
{
    const std::filesystem::path file(QFile::encodeName(path).toStdString());
    if (path.endsWith(QLatin1String(".rpn"), Qt::CaseInsensitive)) {
        Configuration config;
        const RpnResult r = loadConfigurationFile(config, file, loadCrypto(ctx));
        if (!r.ok()) {
            printError(path.toStdString() + ": " + describeRpnResult(r, ctx.lang));
            return std::nullopt;
        }
        return logic::scriptOf(config.records()[Sec::LOGTXT]);
    }
    logic::ScriptFileText read = logic::readScriptFile(file);
    if (read.problem != logic::ScriptFileProblem::None) {
        std::string message = text(ctx, logic::scriptFileProblemKey(read.problem));
        if (!read.error.empty())
            message += ": " + read.error;
        printError(path.toStdString() + ": " + message);
        return std::nullopt;
    }
    return std::move(read.script);
}

} // namespace

int cmdLogicCheck(const Context& ctx)
{
    const ParsedArgs p = parseArgs(ctx.args, {QStringLiteral("--json")});
    if (!p.ok || p.positional.size() != 1) {
        printLogicUsage();
        return ExitUsage;
    }
    const bool json = ctx.json || p.flags.contains(QStringLiteral("--json"));
    const QString path = p.positional.first();
    const std::optional<std::string> script = scriptToCheck(ctx, path);
    if (!script)
        return ExitFailed;
    const SyntaxCheck check = checkSyntax(*script, ctx.lang);
    if (json) {
        QJsonObject o;
        o[QStringLiteral("file")] = path;
        o[QStringLiteral("ok")] = check.ok;
        o[QStringLiteral("length")] = static_cast<int>(script->size());
        if (!check.ok) {
            o[QStringLiteral("error")] = check.error;
            o[QStringLiteral("line")] = check.line;
            o[QStringLiteral("message")] = QString::fromStdString(check.text);
        }
        std::cout << QJsonDocument(o).toJson(QJsonDocument::Indented).toStdString();
    } else {
        std::cout << (check.ok ? std::string("OK") : check.text) << '\n';
    }
    return check.ok ? ExitOk : ExitFailed;
}

// ======================================================================= run

int cmdLogicRun(const Context& ctx)
{
    (void)ctx;
    printError("logic run: not available yet");
    return ExitFailed;
}

// ======================================================================= generate

int cmdLogicGenerate(const Context& ctx)
{
    (void)ctx;
    printError("logic generate: not available yet");
    return ExitFailed;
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
