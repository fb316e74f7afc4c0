// The configuration as data: export and import as JSON, get and set single
// fields, the JSON Schema, the fields that differ between two configurations
// and the check of every field against the tables.
#include "Cli.h"
#include "ConfigJson.h"

#include "core/base/AtomicFile.h"
#include "core/config/ConfigFile.h"
#include "core/config/FactoryDefaults.h"
#include "core/config/Fields.h"
#include "core/text/SafeFormat.h"
#include "link/session/Settings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <iostream>
#include <iterator>

namespace dm::cli {
namespace {

// A command's arguments: the options taking a value ("-o FILE", "--base
// FILE" or "--base=FILE"), flags, and the rest in order.
struct Args {
    // Turns configuration files into data and back for the command line. Export writes JSON,
    // import reads JSON onto a base file or a factory configuration, get and set read and change
    // fields found by key, schema prints the JSON Schema, diff lists the fields that differ, and
    // validate reports each problem the tables find. Each command splits its words with splitArgs
    // and checks them before opening any file, then loads through loadFile with the crypto that
    // loadCrypto reads from the settings. Writing commands pass through checkBeforeWrite, which
    // blocks on any error-severity problem, and then saveFile.
    QStringList positional;
    QMap<QString, QString> values;
    QStringList flags;
    bool ok = true;
};

// Walks the words once. A "--name=value" whose name is in withValue stores the value. A bare name
// from withValue takes the next word, and fails when there is none or when that name was already
// stored. Any other word that starts with "--" and is longer than two characters is a flag; one
// not in flags is reported and clears ok, but is still kept. Everything else is positional,
// including single-dash words and a lone "--". For example, "a.rpn --base=b.rpn -o c" gives
// positional [a.rpn] and values for --base and -o.
Args splitArgs(const QStringList& args, const QStringList& withValue, const QStringList& flags)
{
    Args a;
    for (qsizetype i = 0; i < args.size(); ++i) {
        QString arg = args[i];
        if (const qsizetype eq = arg.indexOf(QLatin1Char('=')); arg.startsWith(QLatin1String("--")) && eq > 2
                                                                && withValue.contains(arg.left(eq))) {
            a.values[arg.left(eq)] = arg.mid(eq + 1);
        } else if (withValue.contains(arg)) {
            // Either problem is reported for that word and leaves ok false, so the caller answers
            // with its usage line.
            if (i + 1 >= args.size() || a.values.contains(arg)) {
                a.ok = false;
                printError(arg.toStdString() + (i + 1 >= args.size() ? " needs a value" : " given twice"));
            } else {
                a.values[arg] = args[++i];
            }
        } else if (arg.startsWith(QLatin1String("--")) && arg.size() > 2) {
            if (!flags.contains(arg)) {
                // Only the part before '=' is named, so "--json=1" is reported as unknown option
                // --json.
                printError("unknown option " + arg.section(QLatin1Char('='), 0, 0).toStdString());
                a.ok = false;
            }
            a.flags << arg;
        } else {
            a.positional << arg;
        }
    }
    return a;
}

// Prints the synopsis after the program name and gives ExitUsage, so a command can simply return
// usage(syn).
int usage(const char* synopsis)
{
    printError(std::string("usage: dravalon ") + synopsis);
    return ExitUsage;
}

void printJson(const QJsonDocument& doc)
{
    std::cout << doc.toJson(QJsonDocument::Indented).toStdString();
}

// Whether the field's key is `prefix` or lies below it ("inputs",
// "inputs[3]", "inputs[3].violation").
bool underPrefix(std::string_view key, std::string_view prefix)
{
    // A key equal to prefix is not counted; cmdGet tries the exact key with findField first.
    // "inputs[3]" lies below "inputs" but "inputsX" does not, because the next character must be
    // '.' or '['.
    if (key.size() <= prefix.size() || key.substr(0, prefix.size()) != prefix)
        return false;
    return key[prefix.size()] == '.' || key[prefix.size()] == '[';
}

// Collects every field whose key lies below prefix, in the order forEachField visits them; an
// empty result means the prefix names nothing.
std::vector<fields::FieldRef> fieldsUnder(std::string_view prefix)
{
    std::vector<fields::FieldRef> found;
    fields::forEachField([&](const fields::FieldRef& f) {
        if (underPrefix(f.key, prefix))
            found.push_back(f);
    });
    return found;
}

// The localized unknown-field message, carrying the key and the lookup's own reason.
std::string unknownKey(const Context& ctx, const std::string& key, const std::string& why)
{
    return formatKey("DM_CLI_UNKNOWN_FIELD", ctx.lang, {key, why});
}

bool isSecret(const fields::FieldRef& f) { return (f.def->options & fields::Secret) != 0; }

// What get prints in place of a secret, and what set refuses as a value for one.
constexpr const char* kMasked = "***";

// The largest value --value-stdin reads (the longest field is a few hundred bytes).
constexpr std::size_t kMaxStdinValue = 4096;

// The value for --value-stdin: all of standard input but one line end at
// its end, so `printf '%s\n' …` and a here-string both give the value.
bool readStdinValue(const Context& ctx, std::string& out)
{
    // Reads in 1 KiB blocks. The loop condition also takes the final short block, whose byte count
    // gcount still gives after read fails at end of input.
    out.clear();
    char buf[1024];
    while (std::cin.read(buf, sizeof buf) || std::cin.gcount() > 0) {
        out.append(buf, static_cast<std::size_t>(std::cin.gcount()));
        // Checking during the read keeps a long input from piling up. The two bytes of slack leave
        // room for a trailing "\r\n": 4096 bytes plus "\r\n" is 4098, passes, and trims to 4096.
        if (out.size() > kMaxStdinValue + 2) {
            printError(formatKey("DM_CLI_STDIN_TOO_LONG", ctx.lang, {static_cast<long long>(kMaxStdinValue)}));
            return false;
        }
    }
    // Only one line end is removed, first '\n' then '\r', so "a\n\n" leaves "a\n".
    if (!out.empty() && out.back() == '\n')
        out.pop_back();
    if (!out.empty() && out.back() == '\r')
        out.pop_back();
    // This check catches what the slack let through: 4097 value bytes plus '\n' pass the loop but
    // fail here.
    if (out.size() > kMaxStdinValue) {
        printError(formatKey("DM_CLI_STDIN_TOO_LONG", ctx.lang, {static_cast<long long>(kMaxStdinValue)}));
        return false;
    }
    return true;
}

} // namespace

// Loads path with the settings' crypto. The upgrade note is printed even when the load then fails,
// and a failure is reported with the path and the localized reason.
bool loadFile(const Context& ctx, const QString& path, Configuration& config)
{
    const RpnResult r = loadConfigurationFile(config, path.toStdString(), loadCrypto(ctx));
    if (r.upgraded)
        std::cerr << text(ctx, "IDS_576") << '\n';
    if (!r.ok()) {
        printError(path.toStdString() + ": " + describeRpnResult(r, ctx.lang));
        return false;
    }
    return true;
}

// Saves with the crypto read from the settings, as loadFile loads, and reports a failure with the
// path.
bool saveFile(const Context& ctx, const QString& path, Configuration& config)
{
    const RpnResult r = saveConfigurationFile(config, path.toStdString(), loadCrypto(ctx));
    if (!r.ok()) {
        printError(path.toStdString() + ": " + describeRpnResult(r, ctx.lang));
        return false;
    }
    return true;
}

// The word "-" reads the document from standard input; any other value is a file path.
bool readDocument(const Context& ctx, const QString& path, QByteArray& out)
{
    if (path == QLatin1String("-")) {
        std::string s;
        char buf[65536];
        while (std::cin.read(buf, sizeof buf) || std::cin.gcount() > 0) {
            s.append(buf, static_cast<std::size_t>(std::cin.gcount()));
            // Reading stops once the text is longer than kMaxDocumentSize, so memory stays
            // bounded; the text handed on is then over the limit.
            if (s.size() > configjson::kMaxDocumentSize)
                break;
        }
        out = QByteArray::fromStdString(s);
        return true;
    }
    std::string error;
    // Asks for one byte more than a document may have, so an over-long file is still told apart
    // from one exactly at the limit.
    const std::vector<uint8_t> bytes = readFileBounded(path.toStdString(), configjson::kMaxDocumentSize + 1, error);
    if (!error.empty()) {
        printError(path.toStdString() + ": " + error);
        (void)ctx;
        return false;
    }
    out = QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    return true;
}

// Runs the field tables' validation over the whole configuration and prints every problem with
// what (a file name) and its key. Warnings are labeled but do not block. Any error makes the
// result false and ends with a not-written message.
bool checkBeforeWrite(const Context& ctx, const Configuration& config, const std::string& what)
{
    bool ok = true;
    for (const fields::Problem& p : fields::validate(config.records())) {
        const std::string message = fields::describeProblem(p, ctx.lang);
        if (p.severity == fields::Problem::Severity::Error) {
            printError(what + ": " + p.key + ": " + message);
            ok = false;
        } else {
            printError(what + ": " + text(ctx, "DM_CLI_WARNING") + ": " + p.key + ": " + message);
        }
    }
    if (!ok)
        printError(text(ctx, "DM_CLI_NOT_WRITTEN"));
    return ok;
}

// Lists the fields that differ between before and after, as JSON or as "label (key): old → new"
// lines. It returns how many there are after leaving out the screens when screens is false, and
// diff turns that count into its exit code.
std::size_t printChanges(const Context& ctx, const Configuration& before, const Configuration& after, bool json,
                         bool screens)
{
    std::vector<fields::FieldChange> changes = fields::diffRecords(before.records(), after.records());
    // A panel's configuration comes without the touch panels' screens: its
    // empty image is no difference.
    if (!screens)
        std::erase_if(changes, [](const fields::FieldChange& c) { return c.field.section == Sec::TOUCH_SCREENS; });
    // The same count is returned for both output forms.
    const std::size_t count = changes.size();
    // Passwords and keys are named, never shown: the list goes to terminals and logs.
    const auto secret = [](const fields::FieldChange& c) { return (c.field.def->options & fields::Secret) != 0; };
    if (json) {
        QJsonArray list;
        for (const fields::FieldChange& c : changes) {
            QJsonObject o;
            o[QStringLiteral("key")] = QString::fromStdString(c.field.key);
            o[QStringLiteral("label")] = QString::fromStdString(fields::fieldLabel(c.field, ctx.lang));
            // A secret gives only its key, its label and secret=true; neither value nor its text
            // appears.
            if (secret(c)) {
                o[QStringLiteral("secret")] = true;
                list.append(o);
                continue;
            }
            // Each change carries both the typed JSON value and the localized display text.
            o[QStringLiteral("old")] = configjson::jsonValue(c.field, c.before);
            o[QStringLiteral("new")] = configjson::jsonValue(c.field, c.after);
            o[QStringLiteral("old_text")] = QString::fromStdString(fields::displayValue(c.field, c.before, ctx.lang));
            o[QStringLiteral("new_text")] = QString::fromStdString(fields::displayValue(c.field, c.after, ctx.lang));
            list.append(o);
        }
        printJson(QJsonDocument(list));
        return count;
    }
    for (const fields::FieldChange& c : changes) {
        std::cout << fields::fieldLabel(c.field, ctx.lang) << " (" << c.field.key << "): ";
        if (secret(c))
            std::cout << "*** → ***\n";
        else
            std::cout << fields::displayValue(c.field, c.before, ctx.lang) << " → "
                      << fields::displayValue(c.field, c.after, ctx.lang) << '\n';
    }
    // The no-changes note goes to standard error, so standard output stays empty for scripts.
    if (count == 0)
        std::cerr << text(ctx, "DM_CLI_NO_CHANGES") << '\n';
    return count;
}

// Loads one .rpn file and writes its JSON to standard output or, with -o, to a file. With no
// flags, output to standard output is redacted and output to a file keeps the secrets. --redact
// always redacts and --show-secrets always keeps them. Giving both flags is a usage error.
int cmdExport(const Context& ctx)
{
    static const char* syn = "export FILE.rpn [-o FILE.json] [--redact | --show-secrets]";
    const Args a = splitArgs(ctx.args, {QStringLiteral("-o")}, {QStringLiteral("--redact"), QStringLiteral("--show-secrets")});
    const bool redactFlag = a.flags.contains(QStringLiteral("--redact"));
    const bool showFlag = a.flags.contains(QStringLiteral("--show-secrets"));
    if (!a.ok || a.positional.size() != 1 || (a.values.contains(QStringLiteral("-o")) && a.values[QStringLiteral("-o")].isEmpty())
        || (redactFlag && showFlag))
        return usage(syn);
    const bool toFile = a.values.contains(QStringLiteral("-o"));
    // Standard output ends on terminals, in pipes and logs: without the
    // secrets unless asked. A file is private and keeps them unless asked.
    const bool redact = redactFlag || (!toFile && !showFlag);
    Configuration config;
    if (!loadFile(ctx, a.positional[0], config))
        return ExitFailed;
    const std::string json = configjson::exportJson(config, redact);
    if (!toFile) {
        std::cout << json;
        std::cout.flush();
        // The note about left-out secrets appears only when redaction was the default, not when
        // --redact asked for it.
        if (redact && !redactFlag)
            std::cerr << text(ctx, "DM_CLI_SECRETS_LEFT_OUT") << '\n';
        // A failed write on standard output, such as a closed pipe, shows after the flush and
        // turns into ExitFailed.
        return std::cout.good() ? ExitOk : ExitFailed;
    }
    const QString out = a.values[QStringLiteral("-o")];
    // The document holds the panel's passwords and keys: private, like a configuration file.
    const std::string error = writeFileAtomically(out.toStdString(),
                                                  std::span(reinterpret_cast<const uint8_t*>(json.data()), json.size()));
    // A non-empty string from the writer is its error, printed with the target path.
    if (!error.empty()) {
        printError(out.toStdString() + ": " + error);
        return ExitFailed;
    }
    return ExitOk;
}

// Reads the document from source, or from standard input for "-", and applies it to config with
// importJson, limited to the sections in only when that list is not empty. It saves to out only
// when the import has no errors and checkBeforeWrite passes. Import errors are printed one per
// line, followed by a count of those not listed.
int importAndSave(const Context& ctx, Configuration& config, const QString& source, const QString& out,
                  std::span<const Sec> only)
{
    QByteArray document;
    if (!readDocument(ctx, source, document))
        return ExitFailed;
    const configjson::ImportResult r = only.empty() ? configjson::importJson(document, config, ctx.lang)
                                                    : configjson::importJson(document, config, ctx.lang, only);
    if (!r.ok()) {
        for (const std::string& e : r.errors)
            printError(source.toStdString() + ": " + e);
        if (r.moreErrors > 0)
            printError(formatKey("DM_JSON_MORE_ERRORS", ctx.lang, {static_cast<long long>(r.moreErrors)}));
        printError(text(ctx, "DM_CLI_NOT_WRITTEN"));
        return ExitFailed;
    }
    if (!checkBeforeWrite(ctx, config, source.toStdString()))
        return ExitFailed;
    return saveFile(ctx, out, config) ? ExitOk : ExitFailed;
}

// Starts from --base when given, else from a new configuration built from the settings' factory
// options, and hands it to importAndSave. -o is required, so there is no default target.
int cmdImport(const Context& ctx)
{
    static const char* syn = "import FILE.json -o FILE.rpn [--base FILE.rpn]";
    const Args a = splitArgs(ctx.args, {QStringLiteral("-o"), QStringLiteral("--base")}, {});
    const QString out = a.values.value(QStringLiteral("-o"));
    if (!a.ok || a.positional.size() != 1 || out.isEmpty())
        return usage(syn);
    const QString source = a.positional[0];

    Configuration config;
    // An empty --base value counts as no base.
    if (const QString base = a.values.value(QStringLiteral("--base")); !base.isEmpty()) {
        if (!loadFile(ctx, base, config))
            return ExitFailed;
    } else {
        Settings settings(ctx.configPath.isEmpty() ? Settings::defaultPath() : ctx.configPath);
        newConfiguration(config, settings.factoryOptions(ctx.lang));
        for (const QString& w : settings.warnings())
            printError(w.toStdString());
    }
    return importAndSave(ctx, config, source, out);
}

// Prints the values of the named fields from one file. An exact key gives its value alone, a
// prefix gives each field below it as KEY=VALUE, and --json gives one object keyed by field key.
// Secrets print as *** unless --show-secrets is given.
int cmdGet(const Context& ctx)
{
    static const char* syn = "get FILE.rpn KEY... [--json] [--show-secrets]";
    const Args a = splitArgs(ctx.args, {}, {QStringLiteral("--json"), QStringLiteral("--show-secrets")});
    if (!a.ok || a.positional.size() < 2)
        return usage(syn);
    const bool json = ctx.json || a.flags.contains(QStringLiteral("--json"));
    const bool showSecrets = a.flags.contains(QStringLiteral("--show-secrets"));
    bool masked = false;
    // hide both answers the question and records that a secret was masked, so the note after the
    // output appears once however many secrets were hidden.
    const auto hide = [&](const fields::FieldRef& f) {
        const bool h = !showSecrets && isSecret(f);
        masked = masked || h;
        return h;
    };

    // Every key is looked up before anything is printed.
    struct Wanted {
        std::vector<fields::FieldRef> fields;
        bool single = false;
    };
    std::vector<Wanted> wanted;
    bool ok = true;
    // positional[0] is the file; the keys start at index 1.
    for (qsizetype i = 1; i < a.positional.size(); ++i) {
        const std::string key = a.positional[i].toStdString();
        fields::Lookup l = fields::findField(key);
        if (l.ref) {
            // An exact match wins over a prefix, so a key that is also a prefix prints just its
            // own value.
            wanted.push_back({{std::move(*l.ref)}, true});
            continue;
        }
        std::vector<fields::FieldRef> under = fieldsUnder(key);
        // A key that is neither a field nor a prefix is reported with the lookup's reason. All
        // such keys are reported before the command fails, and in that case the file is never
        // opened.
        if (under.empty()) {
            printError(unknownKey(ctx, key, l.error));
            ok = false;
        }
        wanted.push_back({std::move(under), false});
    }
    if (!ok)
        return ExitFailed;
    Configuration config;
    if (!loadFile(ctx, a.positional[0], config))
        return ExitFailed;

    if (json) {
        // In JSON, a field named twice, directly or through a prefix, appears once under its field
        // key.
        QJsonObject o;
        for (const Wanted& w : wanted)
            for (const fields::FieldRef& f : w.fields)
                o[QString::fromStdString(f.key)] = hide(f) ? QJsonValue(QLatin1String(kMasked))
                                                           : configjson::jsonValue(f, fields::getValue(config.records(), f));
        printJson(QJsonDocument(o));
    } else {
        for (const Wanted& w : wanted) {
            for (const fields::FieldRef& f : w.fields) {
                const std::string value = hide(f) ? kMasked : fields::formatValue(f, fields::getValue(config.records(), f));
                // A whole record is printed as KEY=VALUE lines, the form set takes.
                std::cout << (w.single ? value : f.key + "=" + value) << '\n';
            }
        }
    }
    if (masked)
        std::cerr << text(ctx, "DM_CLI_SECRETS_HIDDEN") << '\n';
    return ExitOk;
}

// Changes fields of one file and saves to -o, or over the same file without -o. Every assignment
// is parsed and applied to a copy of the records. Unknown keys, masked secrets, unparsable values
// and refused values are all reported before the command fails, and then nothing is written.
int cmdSet(const Context& ctx)
{
    static const char* syn = "set FILE.rpn KEY=VALUE... [-o OUT.rpn]\n"
                             "       dravalon set FILE.rpn KEY --value-stdin [KEY=VALUE...] [-o OUT.rpn]";
    const Args a = splitArgs(ctx.args, {QStringLiteral("-o")}, {QStringLiteral("--value-stdin")});
    if (!a.ok || a.positional.size() < 2 || (a.values.contains(QStringLiteral("-o")) && a.values[QStringLiteral("-o")].isEmpty()))
        return usage(syn);
    // With --value-stdin exactly one KEY stands without "=": its value comes
    // from standard input, out of the process list and the shell history.
    const bool fromStdin = a.flags.contains(QStringLiteral("--value-stdin"));
    // A word with no '=' or with '=' first counts as bare. "pw --value-stdin a=1" has one bare key
    // and is accepted; "pw a=1" without the flag also has one and is refused.
    qsizetype bare = 0;
    for (qsizetype i = 1; i < a.positional.size(); ++i)
        if (a.positional[i].indexOf(QLatin1Char('=')) <= 0)
            ++bare;
    if (bare != (fromStdin ? 1 : 0))
        return usage(syn);
    const QString file = a.positional[0];
    const QString out = a.values.value(QStringLiteral("-o"), file);
    std::string stdinValue;
    // Standard input is read before the file is loaded, so a too-long value stops the command
    // before anything else happens.
    if (fromStdin && !readStdinValue(ctx, stdinValue)) {
        printError(text(ctx, "DM_CLI_NOT_WRITTEN"));
        return ExitFailed;
    }

    Configuration config;
    if (!loadFile(ctx, file, config))
        return ExitFailed;
    WorkingRecords records = config.records();
    bool ok = true;
    for (qsizetype i = 1; i < a.positional.size(); ++i) {
        const QString& arg = a.positional[i];
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        // The split is at the first '=', so a value may itself contain '='. A bare key takes the
        // value read from standard input.
        const std::string key = eq > 0 ? arg.left(eq).toStdString() : arg.toStdString();
        const std::string value = eq > 0 ? arg.mid(eq + 1).toStdString() : stdinValue;
        const fields::Lookup l = fields::findField(key);
        if (!l.ref) {
            printError(unknownKey(ctx, key, l.error));
            ok = false;
            continue;
        }
        // What get prints for a hidden secret, set back, would replace the secret.
        if (isSecret(*l.ref) && value == kMasked) {
            printError(formatKey("DM_CLI_MASKED_VALUE", ctx.lang, {key}));
            ok = false;
            continue;
        }
        // setValue runs only on a parsed value. A parse failure and a refusal by setValue end in
        // the same kind of report.
        auto parsed = fields::parseValue(*l.ref, value);
        const fields::Problem* problem = std::get_if<fields::Problem>(&parsed);
        std::optional<fields::Problem> refused;
        if (!problem) {
            refused = fields::setValue(records, *l.ref, std::get<fields::Value>(parsed));
            problem = refused ? &*refused : nullptr;
        }
        if (problem) {
            printError(key + ": " + fields::describeProblem(*problem, ctx.lang));
            ok = false;
        }
    }
    if (!ok) {
        printError(text(ctx, "DM_CLI_NOT_WRITTEN"));
        return ExitFailed;
    }
    // The edited records replace the loaded ones only after every assignment succeeded. The whole
    // result is then validated before saving.
    config.records() = std::move(records);
    if (!checkBeforeWrite(ctx, config, file.toStdString()))
        return ExitFailed;
    return saveFile(ctx, out, config) ? ExitOk : ExitFailed;
}

// Prints the JSON Schema of the configuration document; any argument is a usage error.
int cmdSchema(const Context& ctx)
{
    if (!ctx.args.isEmpty())
        return usage("schema");
    printJson(QJsonDocument(configjson::schema()));
    return ExitOk;
}

// Compares two configurations, each a file or the connected panel, and exits ExitOk when they are
// equal and ExitFailed when any field differs.
int cmdDiff(const Context& ctx)
{
    static const char* syn = "diff A B [--json]   (A, B: FILE.rpn or the word panel)";
    const Args a = splitArgs(ctx.args, {}, {QStringLiteral("--json")});
    if (!a.ok || a.positional.size() != 2)
        return usage(syn);
    const bool json = ctx.json || a.flags.contains(QStringLiteral("--json"));
    // Errors exit 2: 1 means the configurations differ.
    Configuration sides[2];
    for (int i = 0; i < 2; ++i) {
        const QString& what = a.positional[i];
        // The word "panel" reads the configuration from the connected panel instead of a file.
        const bool ok = what == QLatin1String("panel") ? readPanelConfiguration(ctx, sides[i])
                                                       : loadFile(ctx, what, sides[i]);
        if (!ok)
            return ExitUsage;
    }
    // A panel is read without its screens; they are compared between files only.
    const bool screens = a.positional[0] != QLatin1String("panel") && a.positional[1] != QLatin1String("panel");
    return printChanges(ctx, sides[0], sides[1], json, screens) == 0 ? ExitOk : ExitFailed;
}

// Loads one file and lists each problem the field tables find, as severity, key and message.
// Warnings alone still exit ExitOk.
int cmdValidate(const Context& ctx)
{
    static const char* syn = "validate FILE.rpn [--json]";
    const Args a = splitArgs(ctx.args, {}, {QStringLiteral("--json")});
    if (!a.ok || a.positional.size() != 1)
        return usage(syn);
    const bool json = ctx.json || a.flags.contains(QStringLiteral("--json"));
    Configuration config;
    if (!loadFile(ctx, a.positional[0], config))
        return ExitFailed;
    bool errors = false;
    QJsonArray list;
    for (const fields::Problem& p : fields::validate(config.records())) {
        const bool error = p.severity == fields::Problem::Severity::Error;
        errors = errors || error;
        const std::string message = fields::describeProblem(p, ctx.lang);
        if (json) {
            list.append(QJsonObject{{QStringLiteral("severity"), error ? QStringLiteral("error") : QStringLiteral("warning")},
                                    {QStringLiteral("key"), QString::fromStdString(p.key)},
                                    {QStringLiteral("message"), QString::fromStdString(message)}});
        } else {
            std::cout << (error ? "error" : "warning") << ": " << p.key << ": " << message << '\n';
        }
    }
    // JSON prints the array, which is empty when nothing was found. In text form the "ok" line
    // goes to standard error only when there is no error, warnings or not.
    if (json)
        printJson(QJsonDocument(list));
    else if (!errors)
        std::cerr << a.positional[0].toStdString() << ": ok\n";
    return errors ? ExitFailed : ExitOk;
}

} // namespace dm::cli
