/*
 * Entry point of the command-line tool, together with the shared helpers text, printError and
 * parseArgs that the command files call. main first loads the language table. It then walks every
 * argument, taking out the global options wherever they stand and checking their ranges. Next it
 * resolves the password and the TCP/IP key from an argument, a file or the environment. Finally it
 * looks up the first remaining word in kCommands and runs that entry with the rest in ctx.args.
 * Global options are parsed before secrets so that --lang already applies to the secret-file
 * messages.
 */
#include "Cli.h"

#include "link/session/Settings.h"

#include "core/text/SafeFormat.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>

namespace dm::cli {

// Falls back to the key itself when the current language has no text for it, so a message is never
// blank: a missing "IDS_567" prints as "IDS_567".
std::string text(const Context& ctx, std::string_view key)
{
    auto t = tr(key, ctx.lang);
    return t.empty() ? std::string(key) : t;
}

// Every error goes to standard error with the program prefix, which leaves standard output free
// for the data and JSON that commands print.
void printError(const std::string& message)
{
    std::cerr << "dravalon: " << message << '\n';
}

// Any argument of more than two characters that starts with "--" goes into flags even when it is
// unknown. In that case an error is printed and ok is cleared, so every unknown option is
// reported, not just the first. The whole argument is compared, so "--json=1" is unknown unless it
// is listed exactly. A bare "--" and single-dash arguments such as "-o" count as positional.
ParsedArgs parseArgs(const QStringList& args, const QStringList& knownFlags)
{
    ParsedArgs p;
    for (const QString& a : args) {
        if (a.startsWith(QLatin1String("--")) && a.size() > 2) {
            if (!knownFlags.contains(a)) {
                printError("unknown option " + a.section(QLatin1Char('='), 0, 0).toStdString());
                p.ok = false;
            }
            p.flags << a;
        } else {
            p.positional << a;
        }
    }
    return p;
}

} // namespace dm::cli

namespace {

using namespace dm::cli;

// One row of the command table: name must match the first remaining argument exactly. synopsis and
// summary feed both the main help and "COMMAND --help".
struct Command {
    const char* name;
    const char* synopsis;
    const char* summary;
    int (*run)(const Context&);
    bool hidden = false; // service tools, left out of the main help
};

// Help lists the commands in this order. Lookup in main is a linear scan that takes the first
// matching name.
const Command kCommands[] = {
    {"check", "check FILE.rpn", "verify a configuration file (exit 0 valid, 1 invalid)", cmdCheck},
    {"dump", "dump FILE.rpn [--json]", "show the file's header, versions, board ID, sections and CRC", cmdDump},
    {"qr", "qr FILE.rpn -o CODE.png [--ip A.B.C.D]",
     "the object-data QR code for the mobile application (holds the TCP/IP key and the board ID)", cmdQr},
    {"resave", "resave IN.rpn OUT.rpn", "load a configuration file and save it again", cmdResave},
    {"new", "new -o FILE.rpn [--lang pl|en|sk]",
     "save a new configuration with the factory defaults", cmdNew},
    {"export", "export FILE.rpn [-o FILE.json] [--redact | --show-secrets]",
     "the whole configuration as a JSON document; passwords and keys are left out on standard output "
     "unless --show-secrets, kept in a file (-o, owner-only) unless --redact",
     cmdExport},
    {"import", "import FILE.json -o FILE.rpn [--base FILE.rpn]",
     "a configuration file from a JSON document (- : standard input), over the factory defaults or --base",
     cmdImport},
    {"get", "get FILE.rpn KEY... [--json] [--show-secrets]",
     "field values; a record or section (inputs[3], options): all its fields; passwords and keys as ***",
     cmdGet},
    {"set", "set FILE.rpn KEY=VALUE... [KEY --value-stdin] [-o OUT.rpn]",
     "change fields, all checked before anything is written (in place without -o); --value-stdin: "
     "the value of the KEY given without = from standard input",
     cmdSet},
    {"schema", "schema", "the JSON Schema of the documents export writes and import reads", cmdSchema},
    {"diff", "diff A B [--json]",
     "the fields that differ; A, B: FILE.rpn or panel (exit 0 same, 1 different, 2 error)", cmdDiff},
    {"validate", "validate FILE.rpn [--json]", "check every field against its limits and rules (exit 1 on errors)",
     cmdValidate},
    {"logic", "logic check|run|generate ...",
     "the logic script: check FILE.rpn|SCRIPT.txt (syntax); run SCRIPT.txt [--set in3=1] [--steps N] [--seconds S] [--json] "
     "(headless simulation); generate FILE.rpn (creator tables to script)",
     cmdLogic},
    {"screens", "screens export|import|read|send ...",
     "the touch panels' settings and screens and the application's screen: export FILE.rpn [-o SCREENS.json]; "
     "import SCREENS.json FILE.rpn [-o OUT.rpn] (only those sections); read --slot 1-4 [-o FILE.rpn], "
     "send FILE.rpn --slot 1-4 (a touch panel's screens from or to the panel)",
     cmdScreens},
    {"info", "info", "identify the panel: versions, board ID, modem", cmdInfo},
    {"read-config", "read-config -o FILE.rpn", "read the panel's configuration into a file", cmdReadConfig},
    {"write-config", "write-config FILE.rpn [--encoding auto|full|changes|compressed] [--dry-run]",
     "check a configuration file and write it to the panel; --dry-run: list the changes, send nothing",
     cmdWriteConfig},
    {"status", "status [--count N]", "show the panel's live status", cmdStatus},
    {"modules", "modules [FILE.rpn] [--json]",
     "the modules the panel detects against the ones it supervises (or FILE.rpn does): "
     "slot, name, input and output ranges, mismatches",
     cmdModules},
    {"set-clock", "set-clock", "set the panel clock to this computer's", cmdSetClock},
    {"restart", "restart", "restart the panel", cmdRestart},
    {"test-sms", "test-sms TEXT", "send a test SMS", cmdTestSms},
    {"outputs", "outputs on|off N", "switch output N (1-24) on or off", cmdOutputs},
    {"register-ids", "register-ids FILE", "register the board IDs of a file in the relay's device database",
     cmdRegisterIds},
    {"events", "events [--last100] [-o FILE.csv] [--json]", "read the panel's event log (all, or the last 100)",
     cmdEvents},
    {"erase-events", "erase-events [--yes]", "erase the panel's event memory (asks first)", cmdEraseEvents},
    {"decode-events", "decode-events FILE [-o FILE.csv] [--json]", "decode a raw dump of 64-byte event records",
     cmdDecodeEvents},
    {"discover", "discover [--lan] [--json]", "list the panel's USB ports; --lan also asks the configured LAN addresses",
     cmdDiscover},
    {"xmodem-send", "xmodem-send FILE --port DEV", "send a file as one XMODEM transfer", cmdXmodemSend, true},
    {"xmodem-recv", "xmodem-recv FILE --port DEV [--capacity N]", "receive one XMODEM transfer into a file",
     cmdXmodemRecv, true},
};

// Bounds are inclusive. out is left untouched on failure, so the Context default stays in place.
// "--wait 0" fails against a low bound of 1; "--wait 3600" passes.
bool intOption(const QString& value, int low, int high, int& out)
{
    bool ok = false;
    const int v = value.toInt(&ok);
    if (!ok || v < low || v > high)
        return false;
    out = v;
    return true;
}

// A secret and where it came from ("--key", "--key-file FILE", "DRAVALON_KEY").
struct Secret {
    QString value;
    QString source;
    // True only when the value came from the command-line argument; main uses it to warn that the
    // secret was visible to other users.
    bool fromArgument = false;
};

// The first line of a secret file, its line end stripped. A file others may
// read is used, with a warning; one that cannot be read is a usage error.
bool readSecretFile(const Context& ctx, const QString& path, QString& out)
{
    QFile f(path);
    const QFileInfo info(path);
    // A folder is reported as EISDIR and a missing path as ENOENT; any other open failure uses
    // Qt's own error string.
    if (info.isDir() || !f.open(QIODevice::ReadOnly)) {
        const std::string reason = info.isDir() ? std::strerror(EISDIR)
                                 : !info.exists() ? std::strerror(ENOENT)
                                                  : f.errorString().toStdString();
        printError(dm::formatKey("DM_CLI_SECRET_FILE_UNREADABLE", ctx.lang, {path.toStdString(), reason}));
        return false;
    }
    // Only the first line is read, in a read bounded to 4096 bytes; anything after it in the file
    // is ignored.
    QByteArray line = f.readLine(4096);
    // The newline is removed first and then the carriage return, so a file ending in "\r\n" gives
    // the same value as one ending in "\n".
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.isEmpty()) {
        printError(dm::formatKey("DM_CLI_SECRET_FILE_EMPTY", ctx.lang, {path.toStdString()}));
        return false;
    }
    // fstat runs on the handle already open, so the permissions checked belong to the file that
    // was read. Group or other read bits only add a warning; the secret is still used.
    struct stat st {};
    if (::fstat(f.handle(), &st) == 0 && (st.st_mode & (S_IRGRP | S_IROTH)) != 0)
        printError(dm::formatKey("DM_CLI_SECRET_FILE_SHARED", ctx.lang, {path.toStdString()}));
    out = QString::fromUtf8(line);
    return true;
}

// Precedence: the argument, the file, the environment. A file that was
// named is read (and must be readable) even when an argument overrides it.
bool resolveSecret(const Context& ctx, const QString& argument, const char* argumentName, const QString& file,
                   const char* fileOption, const char* envName, Secret& out)
{
    // The file is read before the argument is looked at, so a named but unreadable file fails the
    // run even when --password or --key would override it.
    QString fromFile;
    if (!file.isEmpty() && !readSecretFile(ctx, file, fromFile))
        return false;
    if (!argument.isEmpty()) {
        out = {argument, QString::fromLatin1(argumentName), true};
    } else if (!file.isEmpty()) {
        out = {fromFile, QString::fromLatin1(fileOption) + QLatin1Char(' ') + file, false};
    } else if (const QString env = qEnvironmentVariable(envName); !env.isEmpty()) {
        out = {env, QString::fromLatin1(envName), false};
    }
    // Also returns true when no source gave a value; out then keeps its defaults, an empty value
    // and fromArgument false, and main stores that empty value in ctx.
    return true;
}

// An option as it may be named in a message: without what follows "=",
// which may be a secret.
std::string optionName(const QString& option)
{
    // "--key=ABC" becomes "--key", so an unknown option's value never reaches the error output.
    return option.section(QLatin1Char('='), 0, 0).toStdString();
}

void printHelp()
{
    std::cout << "Usage: dravalon [GLOBAL OPTIONS] COMMAND [ARGS]\n"
                 "\n"
                 "Configuration and service tool for Dravalon alarm panels (command line).\n"
                 "\n"
                 "Commands:\n";
    for (const auto& c : kCommands) {
        if (c.hidden)
            continue;
        // A synopsis longer than the 28-column field goes on its own line, with the summary
        // indented to that column on the next line. "check FILE.rpn" is 14 characters and shares
        // its line with its summary.
        if (std::strlen(c.synopsis) > 28)
            std::printf("  %s\n  %-28s %s\n", c.synopsis, "", c.summary);
        else
            std::printf("  %-28s %s\n", c.synopsis, c.summary);
    }
    std::cout << "\n"
                 "Global options:\n"
                 "  --config FILE                settings file to use instead of config.ini\n"
                 "  --lang pl|en|sk              language of messages and of new configurations (default en)\n"
                 "  --port DEVICE                the panel's serial port (or a pseudo-terminal)\n"
                 "  --tcp HOST[:PORT]            reach the panel over TCP (port 8982 by default)\n"
                 "  --relay HOST[:PORT]          reach the panel through the relay server (port 8080 by default)\n"
                 "  --key-file FILE              the panel's TCP/IP key (for --tcp and --relay): first line of FILE\n"
                 "  --key KEY16                  the same on the command line (visible to other users; warned about)\n"
                 "  --board-id ID16              the panel's board ID\n"
                 "  --password-file FILE         communication password: first line of FILE\n"
                 "  --password PW                the same on the command line (visible to other users; warned about)\n"
                 "  --json                       machine-readable output\n"
                 "  --wait SECONDS               how long to wait for the panel to answer (default 20)\n"
                 "  --timeout SECONDS            network: wait for the connection and each login answer (default 4)\n"
                 "  --attempts N                 network: login attempts before giving up (default 20)\n"
                 "  --sms-wait SECONDS           relay: how long the panel gets to dial in after the SMS (default 10)\n"
                 "  --help                       show this help\n"
                 "  --version                    show the program version\n"
                 "Options with a value may also be written --option=VALUE.\n"
                 "\n"
                 "Secrets: an argument comes first, then the file, then the environment variable\n"
                 "DRAVALON_KEY or DRAVALON_PASSWORD, then (password only) [Defaults] CommPassword of\n"
                 "the settings, else the factory password. A file others may read is warned about.\n"
                 "\n"
                 "Exit status: 0 success, 1 failure, 2 wrong command line.\n";
}

} // namespace

int main(int argc, char** argv)
{
    // The application object has to exist before app.arguments() and the name and version settings
    // below.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("dravalon"));
    QCoreApplication::setApplicationVersion(QStringLiteral(DM_VERSION_STRING));
    // Texts of all languages; a damaged file is reported and the built-in texts stay.
    for (const QString& problem : dm::loadLanguageTable().problems)
        printError(problem.toStdString());

    QStringList args = app.arguments();
    // Drops the program's own path so that only user arguments remain.
    args.removeFirst();

    Context ctx;
    QString passwordArg, keyArg, passwordFile, keyFile;
    // Global options may stand anywhere; what is left is the command and its arguments.
    QStringList rest;
    // Options that consume a value. Any other "--" argument seen before the command word is
    // rejected as unknown.
    static const QStringList withValue = {QStringLiteral("--config"),   QStringLiteral("--lang"),
                                          QStringLiteral("--port"),     QStringLiteral("--tcp"),
                                          QStringLiteral("--key"),      QStringLiteral("--board-id"),
                                          QStringLiteral("--password"), QStringLiteral("--wait"),
                                          QStringLiteral("--relay"),    QStringLiteral("--sms-wait"),
                                          QStringLiteral("--password-file"), QStringLiteral("--key-file"),
                                          QStringLiteral("--timeout"),  QStringLiteral("--attempts"),
                                          QStringLiteral("--time-scale")};
    while (!args.isEmpty()) {
        QString opt = args.takeFirst();
        // --help and --version act only before the command word. After it, --help passes through
        // to rest and is handled per command further down.
        if (rest.isEmpty() && opt == QLatin1String("--help")) {
            printHelp();
            return ExitOk;
        }
        if (rest.isEmpty() && opt == QLatin1String("--version")) {
            std::cout << "dravalon " << DM_VERSION_STRING << '\n';
            return ExitOk;
        }
        // --json counts wherever it appears and is removed from the command's arguments, so
        // commands learn of it only through ctx.json.
        if (opt == QLatin1String("--json")) {
            ctx.json = true;
            continue;
        }
        // --option=value as well as --option value.
        std::optional<QString> inlineValue;
        // Splits "--option=value" only for known value options; eq > 2 requires a non-empty name
        // after the dashes. For example, "--wait=30" becomes "--wait" with the value "30". An
        // unknown "--foo=x" stays whole.
        if (const qsizetype eq = opt.indexOf(QLatin1Char('=')); opt.startsWith(QLatin1String("--")) && eq > 2
                                                                && withValue.contains(opt.left(eq))) {
            inlineValue = opt.mid(eq + 1);
            opt = opt.left(eq);
        }
        if (!withValue.contains(opt)) {
            // Once the command word is in rest, unknown options pass through untouched, so command
            // options such as --slot or -o reach the command.
            if (rest.isEmpty() && opt.startsWith(QLatin1String("--"))) {
                printError("unknown option " + optionName(opt) + " (see dravalon --help)");
                return ExitUsage;
            }
            rest << opt;
            continue;
        }
        // Without an inline value the next argument is taken as the value, even when it starts
        // with "--": "--port --json" sets the port to "--json".
        if (!inlineValue && args.isEmpty()) {
            printError(opt.toStdString() + " needs a value");
            return ExitUsage;
        }
        const QString value = inlineValue ? *inlineValue : args.takeFirst();
        if (opt == QLatin1String("--config")) {
            ctx.configPath = value;
        } else if (opt == QLatin1String("--lang")) {
            if (value == QLatin1String("pl"))
                ctx.lang = dm::Lang::Polish;
            else if (value == QLatin1String("en"))
                ctx.lang = dm::Lang::English;
            else if (value == QLatin1String("sk"))
                ctx.lang = dm::Lang::Slovak;
            else {
                printError("--lang takes pl, en or sk");
                return ExitUsage;
            }
        } else if (opt == QLatin1String("--port")) {
            ctx.port = value;
        } else if (opt == QLatin1String("--tcp")) {
            ctx.tcp = value;
        } else if (opt == QLatin1String("--key")) {
            keyArg = value;
        } else if (opt == QLatin1String("--key-file")) {
            keyFile = value;
        } else if (opt == QLatin1String("--password")) {
            passwordArg = value;
        } else if (opt == QLatin1String("--password-file")) {
            passwordFile = value;
        } else if (opt == QLatin1String("--relay")) {
            ctx.relay = value;
        } else if (opt == QLatin1String("--sms-wait")) {
            if (!intOption(value, 0, 600, ctx.smsWaitSeconds)) {
                printError("--sms-wait takes seconds from 0 to 600");
                return ExitUsage;
            }
        } else if (opt == QLatin1String("--wait")) {
            if (!intOption(value, 1, 3600, ctx.waitSeconds)) {
                printError("--wait takes seconds from 1 to 3600");
                return ExitUsage;
            }
        } else if (opt == QLatin1String("--timeout")) {
            if (!intOption(value, 1, 600, ctx.loginTimeoutSeconds)) {
                printError("--timeout takes seconds from 1 to 600");
                return ExitUsage;
            }
        } else if (opt == QLatin1String("--attempts")) {
            if (!intOption(value, 1, 100, ctx.loginAttempts)) {
                printError("--attempts takes a number from 1 to 100");
                return ExitUsage;
            }
        } else if (opt == QLatin1String("--time-scale")) {
            bool ok = false;
            ctx.timeScale = value.toDouble(&ok);
            // The !(x > 0) form rejects NaN as well as zero and negative factors; 10 is allowed,
            // 10.5 is not.
            if (!ok || !(ctx.timeScale > 0) || ctx.timeScale > 10) {
                printError("--time-scale takes a factor above 0, at most 10");
                return ExitUsage;
            }
        } else {
            // --board-id is the only option in withValue not handled above.
            ctx.boardId = value;
        }
    }
    args = rest;

    // Secrets: an argument, else a file, else the environment (else, for the
    // password, the configured default). Arguments show in the process list
    // and the shell history, so they are warned about.
    Secret password, key;
    // The password is resolved before the key. A failure in either, an unreadable or empty secret
    // file, is a usage error before any command runs.
    if (!resolveSecret(ctx, passwordArg, "--password", passwordFile, "--password-file", "DRAVALON_PASSWORD", password)
        || !resolveSecret(ctx, keyArg, "--key", keyFile, "--key-file", "DRAVALON_KEY", key))
        return ExitUsage;
    ctx.password = password.value;
    ctx.key = key.value;
    ctx.keySource = key.source;
    // One warning names every secret taken from the command line, for example "--password, --key".
    QStringList onCommandLine;
    if (password.fromArgument)
        onCommandLine << QStringLiteral("--password");
    if (key.fromArgument)
        onCommandLine << QStringLiteral("--key");
    if (!onCommandLine.isEmpty())
        printError(dm::formatKey("DM_CLI_SECRET_ARGUMENT", ctx.lang, {onCommandLine.join(QStringLiteral(", ")).toStdString()}));

    // A missing command prints the full help but exits with the usage status, not success.
    if (args.isEmpty()) {
        printHelp();
        return ExitUsage;
    }
    const QString name = args.takeFirst();
    for (const auto& c : kCommands) {
        if (name == QLatin1String(c.name)) {
            // "--help" anywhere among the command's own arguments shows that command's synopsis
            // and summary instead of running it.
            if (args.contains(QStringLiteral("--help"))) {
                std::cout << "Usage: dravalon " << c.synopsis << "\n  " << c.summary << '\n';
                return ExitOk;
            }
            ctx.args = args;
            return c.run(ctx);
        }
    }
    printError("unknown command " + name.toStdString() + " (see dravalon --help)");
    return ExitUsage;
}
