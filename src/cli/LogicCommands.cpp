// `dravalon logic check|run|generate`: the logic script on the command line.
#include "Cli.h"

#include "core/config/ConfigFile.h"
#include "core/logic/Interpreter.h"
#include "core/logic/ScriptText.h"
#include "core/logic/Simulator.h"
#include "core/text/SafeFormat.h"
#include "core/text/TextCodec.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>

namespace dm::cli {

namespace {
// Prints one usage line that covers all three subcommands; `check`, `run` and the dispatcher print
// it, while `generate` prints its own shorter usage line.
void printLogicUsage()
{
    printError("usage: dravalon logic check FILE.rpn|SCRIPT.txt | logic run SCRIPT.txt [--set NAME=V]... [--steps N] "
               "[--seconds S] [--json] | logic generate FILE.rpn [-o SCRIPT.txt]");
}
} // namespace

// ======================================================================= check

namespace {

// The script to check: a configuration file's LOGTXT, or a script file.
// nullopt when there is none (the reason printed).
std::optional<std::string> scriptToCheck(const Context& ctx, const QString& path)
{
    // `QFile::encodeName` gives the path in the local 8-bit file-name encoding, so
    // `std::filesystem` opens the same file that QFile would.
    const std::filesystem::path file(QFile::encodeName(path).toStdString());
    // The `.rpn` suffix is matched without regard to case and selects the configuration-file
    // branch; any other name is read as a plain script file.
    if (path.endsWith(QLatin1String(".rpn"), Qt::CaseInsensitive)) {
        Configuration config;
        const RpnResult r = loadConfigurationFile(config, file, loadCrypto(ctx));
        if (!r.ok()) {
            printError(path.toStdString() + ": " + describeRpnResult(r, ctx.lang));
            return std::nullopt;
        }
        // The script is the text held in the loaded configuration's LOGTXT record.
        return logic::scriptOf(config.records()[Sec::LOGTXT]);
    }
    logic::ScriptFileText read = logic::readScriptFile(file);
    if (read.problem != logic::ScriptFileProblem::None) {
        // The message is the localised text for the problem kind, followed by the underlying error
        // detail when there is one.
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
    // Only `--json` is accepted as a local flag, and exactly one file must be named; anything else
    // is a usage error.
    const ParsedArgs p = parseArgs(ctx.args, {QStringLiteral("--json")});
    if (!p.ok || p.positional.size() != 1) {
        printLogicUsage();
        return ExitUsage;
    }
    // JSON output is chosen either by the global option in the context or by the local `--json`
    // flag.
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
        // `length` is the byte count of the script as it was checked, narrowed to int because
        // QJsonObject has no size_t value.
        o[QStringLiteral("length")] = static_cast<int>(script->size());
        // The error fields are present only when the check fails, so a reader can test `ok` before
        // looking for them.
        if (!check.ok) {
            o[QStringLiteral("error")] = check.error;
            o[QStringLiteral("line")] = check.line;
            o[QStringLiteral("message")] = QString::fromStdString(check.text);
        }
        std::cout << QJsonDocument(o).toJson(QJsonDocument::Indented).toStdString();
    } else {
        // Plain output is a single line: either `OK` or the check's own message text.
        std::cout << (check.ok ? std::string("OK") : check.text) << '\n';
    }
    // The exit code follows `check.ok` in both output modes, so scripts can rely on it without
    // parsing the output.
    return check.ok ? ExitOk : ExitFailed;
}

// ======================================================================= run

namespace {

// The engine run headless: statements and waits move the simulated clock,
// and the run ends once `limitTicks` have passed (0: no limit).
class HeadlessRun : public logic::Simulator {
public:
    // A positive tick count after which the run is cut off; the default of 0 disables the limit.
    int64_t limitTicks = 0;
    // Once set, this stays true; `cmdLogicRun` reads it to report a Stopped run as `time limit`
    // rather than `stopped`.
    bool timeUp = false;
    // The base class is called first so that `ticks()` already includes this statement's time. For
    // example, with `limitTicks` at 5, the statement that brings `ticks()` to 5 sets `timeUp`, and
    // from then on the result is false.
    bool statementDone() override
    {
        Simulator::statementDone();
        if (limitTicks > 0 && ticks() >= limitTicks)
            timeUp = true;
        return !timeUp;
    }
};

// A script file as the interpreter takes it: single-byte Windows-1250 with
// CR line ends. UTF-8 is taken when the file decodes as such; CR LF and LF
// become CR. Empty with `why` set when it cannot be used.
std::string scriptFromFile(const QString& path, std::string& why)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        why = "cannot read " + path.toStdString() + ": " + f.errorString().toStdString();
        return {};
    }
    const QByteArray raw = f.readAll();
    std::string bytes(raw.constData(), static_cast<std::size_t>(raw.size()));
    // A zero byte is refused outright, before any decoding is attempted.
    if (bytes.find('\0') != std::string::npos) {
        why = path.toStdString() + " holds a zero byte: not a script text";
        return {};
    }
    const std::span<const uint8_t> span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    // The file is re-encoded only when decoding leaves its bytes unchanged and at least one byte
    // has the high bit set. Pure ASCII needs no conversion, and any other bytes are kept as they
    // stand, as single-byte text.
    if (utf8FromBytes(span) == bytes && std::any_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) != 0; })) {
        // Valid UTF-8 is refused if it holds any character the single-byte code page has no byte
        // for, rather than being converted with losses.
        if (!cp1250CanEncode(bytes)) {
            why = path.toStdString() + " holds characters the panel's code page (Windows-1250) cannot hold";
            return {};
        }
        const std::vector<uint8_t> encoded = cp1250Encode(bytes);
        bytes.assign(encoded.begin(), encoded.end());
    }
    std::string text;
    text.reserve(bytes.size());
    // Line ends are normalised to a bare CR: a CR before an LF is dropped, and an LF becomes CR.
    // For example, `a\r\nb\nc` becomes `a\rb\rc`, and a lone CR is kept as it is.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue; // the LF that follows makes the CR
        text += bytes[i] == '\n' ? '\r' : bytes[i];
    }
    return text;
}

// "--set NAME=V": in1–in32, out1–out24 (the user's box), ai, t1–t4, flag5–flag112.
bool applySetting(logic::Simulator& sim, const QString& setting)
{
    // The setting is trimmed and lower-cased before matching, so `IN3=1` is accepted. Group 2 may
    // be empty, and the value may be negative.
    static const QRegularExpression re(QStringLiteral("^(in|out|t|flag|ai)(\\d*)=(-?\\d+)$"));
    const QRegularExpressionMatch m = re.match(setting.trimmed().toLower());
    if (!m.hasMatch())
        return false;
    const QString what = m.captured(1);
    bool numbered = false;
    const int n = m.captured(2).toInt(&numbered);
    bool isNumber = false;
    const int v = m.captured(3).toInt(&isNumber);
    // `ai` must carry no number and every other kind must carry one; `toInt` of an empty group
    // fails, which clears `numbered`. Thus `ai5=3` and `in=1` are both refused, as is a value too
    // large for int.
    if (!isNumber || (what == QLatin1String("ai")) == numbered)
        return false;
    // Inputs, output switches and flags accept only 0 or 1; `ai` and `t` take a checked numeric
    // range instead.
    const bool bit = v == 0 || v == 1;
    if (what == QLatin1String("in") && n >= 1 && n <= logic::kSimInputs && bit)
        sim.setInput(n, v != 0);
    else if (what == QLatin1String("out") && n >= 1 && n <= logic::kSimOutputs && bit)
        sim.setOutputSwitch(n, v != 0);
    else if (what == QLatin1String("ai") && v >= logic::kAnalogMin && v <= logic::kAnalogMax)
        sim.setAnalog(v);
    else if (what == QLatin1String("t") && n >= 1 && n <= logic::kSimTemperatures && v >= logic::kTemperatureMin
             && v <= logic::kTemperatureMax)
        sim.setTemperature(n, v);
    else if (what == QLatin1String("flag") && n > logic::kCalendarFlags && n <= logic::kEnvironmentFlags && bit)
        sim.setFlag(n - 1, v != 0);
    else
        return false;
    return true;
}

// Turns a string into a quoted, escaped JSON string literal by serialising a one-element array and
// cutting off its brackets. For example, `a"b` becomes `["a\"b"]`, and the result is `"a\"b"` with
// its quotes.
std::string jsonString(const std::string& utf8)
{
    const QByteArray doc = QJsonDocument(QJsonArray{QString::fromStdString(utf8)}).toJson(QJsonDocument::Compact);
    return doc.mid(1, doc.size() - 2).toStdString();
}

} // namespace

int cmdLogicRun(const Context& ctx)
{
    // The argument list is copied because parsing consumes it with `takeFirst`.
    QStringList args = ctx.args;
    QString file;
    QStringList settings;
    // The default step budget applies when `--steps` is not given.
    uint64_t steps = 100000;
    double seconds = 0;
    bool json = ctx.json;
    bool usageOk = true;
    while (!args.isEmpty() && usageOk) {
        QString a = args.takeFirst();
        QString value;
        // Accepts both `--set X` and `--set=X`. A bare option with nothing after it matches
        // neither form and then fails as an unknown `--` argument.
        const auto valueOf = [&](const char* name) {
            const QString opt = QLatin1String(name);
            if (a == opt && !args.isEmpty()) {
                value = args.takeFirst();
                return true;
            }
            if (a.startsWith(opt + QLatin1Char('='))) {
                value = a.mid(opt.size() + 1);
                return true;
            }
            return false;
        };
        bool ok = true;
        if (a == QLatin1String("--json")) {
            json = true;
        } else if (valueOf("--set")) {
            settings << value;
        } else if (valueOf("--steps")) {
            steps = value.toULongLong(&ok);
            // `--steps` must parse as an unsigned number and be above zero.
            usageOk = ok && steps > 0;
        } else if (valueOf("--seconds")) {
            seconds = value.toDouble(&ok);
            // `--seconds` must be positive and at most 1e9; 0 is refused even though 0 means no
            // limit internally.
            usageOk = ok && seconds > 0 && seconds <= 1e9;
        } else if (a.startsWith(QLatin1String("--")) || !file.isEmpty()) {
            usageOk = false;
        } else {
            file = a;
        }
        if (!usageOk)
            printError("logic run: wrong argument " + a.section(QLatin1Char('='), 0, 0).toStdString());
    }
    if (!usageOk || file.isEmpty()) {
        printLogicUsage();
        return ExitUsage;
    }

    HeadlessRun sim;
    // Settings are applied before the script file is read, and the first invalid one aborts with a
    // usage exit code.
    for (const QString& s : settings) {
        if (!applySetting(sim, s)) {
            printError("logic run: --set " + s.toStdString()
                       + ": expected in1-in32=0|1, out1-out24=0|1, ai=0-100000, t1-t4=-55-120 or flag5-flag112=0|1");
            return ExitUsage;
        }
    }
    std::string why;
    const std::string script = scriptFromFile(file, why);
    if (!why.empty()) {
        printError(why);
        return ExitFailed;
    }
    // The script, after CR conversion and re-encoding, may be at most `kProgramSize - 1` bytes;
    // the same bound is checked in `generate`.
    if (script.size() > static_cast<std::size_t>(logic::kProgramSize - 1)) {
        printError(text(ctx, "IDS_813") + " (" + std::to_string(script.size()) + " > "
                   + std::to_string(logic::kProgramSize - 1) + ")");
        return ExitFailed;
    }

    // Seconds are rounded up to whole ticks, so any positive value gives a limit of at least one
    // tick.
    sim.limitTicks = seconds > 0 ? static_cast<int64_t>(std::ceil(seconds * 1000 / logic::kTickMs)) : 0;
    // `startRun` is called after the settings have been applied and before the interpreter
    // executes within the step budget.
    sim.startRun();
    Interpreter interpreter(sim, ctx.lang);
    const RunResult r = interpreter.run(script, steps);

    std::string status;
    std::string errorText;
    switch (r.status) {
    case RunStatus::Finished: status = "finished"; break;
    // A Stopped result counts as `time limit` only when `HeadlessRun` itself ended the run.
    case RunStatus::Stopped: status = sim.timeUp ? "time limit" : "stopped"; break;
    case RunStatus::StepBudget: status = "step budget"; break;
    case RunStatus::TooLong: status = "too long"; break;
    case RunStatus::Error:
        status = "error";
        // The error text combines the localised description of the error number with the script
        // line where it occurred.
        errorText = formatKey("DM_LOGIC_ERROR_LINE", ctx.lang, {scriptErrorText(r.error.number, ctx.lang), r.error.line});
        break;
    }
    // A global the interpreter does not hold is reported as 0.
    const auto globalValue = [&](const std::string& name) {
        const int32_t* v = interpreter.global(name);
        return v ? *v : 0;
    };
    // Simulated time is ticks multiplied by the tick length, converted from milliseconds to
    // seconds.
    const double simulated = static_cast<double>(sim.ticks()) * logic::kTickMs / 1000.0;
    const std::string printedBytes = sim.printed();
    // Printed output is kept as single-byte text and is decoded here so that both output forms
    // show UTF-8.
    const std::string printed = cp1250Decode(
        std::span(reinterpret_cast<const uint8_t*>(printedBytes.data()), printedBytes.size()));

    std::ostringstream out;
    if (json) {
        // The JSON is written by hand. The status strings are fixed ASCII literals, while every
        // free text goes through `jsonString`.
        out << "{\"status\":\"" << status << "\",\"steps\":" << r.steps << ",\"seconds\":" << simulated;
        out << ",\"outputs\":[";
        for (int n = 1; n <= logic::kSimOutputs; ++n)
            out << (n > 1 ? "," : "") << (sim.outputState(n) ? 1 : 0);
        out << "],\"markers\":{";
        // Markers m1–m16 and integers l1–l8 are reported under the same names the interpreter's
        // globals use.
        for (int i = 1; i <= 16; ++i)
            out << (i > 1 ? "," : "") << "\"m" << i << "\":" << globalValue("m" + std::to_string(i));
        out << "},\"integers\":{";
        for (int i = 1; i <= 8; ++i)
            out << (i > 1 ? "," : "") << "\"l" << i << "\":" << globalValue("l" + std::to_string(i));
        out << "},\"printed\":" << jsonString(printed);
        // The `error` object is added only for an Error result; its excerpt is decoded like the
        // printed text.
        if (r.status == RunStatus::Error) {
            out << ",\"error\":{\"number\":" << r.error.number << ",\"line\":" << r.error.line
                << ",\"text\":" << jsonString(errorText) << ",\"excerpt\":"
                << jsonString(cp1250Decode(std::span(reinterpret_cast<const uint8_t*>(r.error.excerpt.data()),
                                                      r.error.excerpt.size())))
                << "}";
        }
        out << "}\n";
    } else {
        out << "outputs:";
        for (int n = 1; n <= logic::kSimOutputs; ++n)
            out << " o" << n << "=" << (sim.outputState(n) ? 1 : 0);
        out << "\nmarkers:";
        for (int i = 1; i <= 16; ++i)
            out << " m" << i << "=" << globalValue("m" + std::to_string(i));
        out << "\nintegers:";
        for (int i = 1; i <= 8; ++i)
            out << " l" << i << "=" << globalValue("l" + std::to_string(i));
        out << "\n";
        if (!printed.empty())
            out << "printed: " << printed << "\n";
        out << "time: " << simulated << " s, " << r.steps << " steps\n";
        out << "status: " << status;
        if (!errorText.empty())
            out << ": " << errorText;
        out << "\n";
    }
    std::cout << out.str();
    // Only an Error result makes the command fail; step budget, too long and stopped runs all exit
    // OK.
    return r.status == RunStatus::Error ? ExitFailed : ExitOk;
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
    // Directories are tried in the order environment variable, `data` beside the executable, then
    // the source data directory. The first one whose load reports nothing unreadable wins, and
    // later ones are not read.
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
        // `-o` takes the next argument only if one exists and it is not empty; otherwise `-o`
        // falls through to the next test and becomes a usage error. A lone `-` counts as a file
        // name.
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
    // `loadFile` is expected to report its own failure, since nothing is printed here.
    if (!loadFile(ctx, positional[0], config))
        return ExitFailed;
    logic::VocabularyLists lists;
    if (!loadCreatorLists(ctx, lists))
        return ExitFailed;
    // The script is generated from the LOGBIN record using the pick lists. An incomplete result is
    // refused rather than written in part.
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
    // Without `-o`, the text is written to standard output; the exit code checks the stream after
    // flushing, so a closed pipe is reported.
    if (out.isEmpty()) {
        // For people and pipes: UTF-8 with the usual line ends.
        std::string shown = cp1250Decode(std::span(reinterpret_cast<const uint8_t*>(script.text.data()), script.text.size()));
        // CR line ends become LF; CR LF pairs cannot occur, since the interpreter's text uses bare
        // CR.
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
    // The subcommand works on a copy of the context with the subcommand word removed, so each
    // handler sees only its own arguments.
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
