#include "Cli.h"

#include "link/Settings.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <iostream>

namespace dm::cli {

std::string text(const Context& ctx, std::string_view key)
{
    auto t = tr(key, ctx.lang);
    return t.empty() ? std::string(key) : t;
}

void printError(const std::string& message)
{
    std::cerr << "dravalon: " << message << '\n';
}

ParsedArgs parseArgs(const QStringList& args, const QStringList& knownFlags)
{
    ParsedArgs p;
    for (const QString& a : args) {
        if (a.startsWith(QLatin1String("--")) && a.size() > 2) {
            if (!knownFlags.contains(a)) {
                printError("unknown option " + a.toStdString());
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

struct Command {
    const char* name;
    const char* synopsis;
    const char* summary;
    int (*run)(const Context&);
    bool hidden = false; // service tools, left out of the main help
};

const Command kCommands[] = {
    {"check", "check FILE.rpn", "verify a configuration file (exit 0 valid, 1 invalid)", cmdCheck},
    {"dump", "dump FILE.rpn [--json]", "show the file's header, versions, board ID, sections and CRC", cmdDump},
    {"resave", "resave IN.rpn OUT.rpn", "load a configuration file and save it again", cmdResave},
    {"new", "new -o FILE.rpn [--lang pl|en|sk]",
     "save a new configuration with the factory defaults", cmdNew},
    {"info", "info", "identify the panel: versions, board ID, modem", cmdInfo},
    {"read-config", "read-config -o FILE.rpn", "read the panel's configuration into a file", cmdReadConfig},
    {"write-config", "write-config FILE.rpn [--encoding auto|full|changes|compressed]",
     "write a configuration file to the panel", cmdWriteConfig},
    {"status", "status [--count N]", "show the panel's live status", cmdStatus},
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
                 "  --key KEY16                  the panel's TCP/IP key (for --tcp and --relay)\n"
                 "  --board-id ID16              the panel's board ID\n"
                 "  --password PW                communication password (default: the factory one)\n"
                 "  --json                       machine-readable output\n"
                 "  --wait SECONDS               how long to wait for the panel to answer (default 20)\n"
                 "  --sms-wait SECONDS           relay: how long the panel gets to dial in after the SMS (default 10)\n"
                 "  --help                       show this help\n"
                 "  --version                    show the program version\n"
                 "\n"
                 "Exit status: 0 success, 1 failure, 2 wrong command line.\n";
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("dravalon"));
    QCoreApplication::setApplicationVersion(QStringLiteral(DM_VERSION_STRING));
    // Texts of all languages; a damaged file is reported and the built-in texts stay.
    for (const QString& problem : dm::loadLanguageTable().problems)
        printError(problem.toStdString());

    QStringList args = app.arguments();
    args.removeFirst();

    Context ctx;
    // Global options may stand anywhere; what is left is the command and its arguments.
    QStringList rest;
    static const QStringList withValue = {QStringLiteral("--config"), QStringLiteral("--lang"), QStringLiteral("--port"),
                                          QStringLiteral("--tcp"),    QStringLiteral("--key"),  QStringLiteral("--board-id"),
                                          QStringLiteral("--password"), QStringLiteral("--wait"),
                                          QStringLiteral("--relay"),  QStringLiteral("--sms-wait")};
    while (!args.isEmpty()) {
        const QString opt = args.takeFirst();
        if (rest.isEmpty() && opt == QLatin1String("--help")) {
            printHelp();
            return ExitOk;
        }
        if (rest.isEmpty() && opt == QLatin1String("--version")) {
            std::cout << "dravalon " << DM_VERSION_STRING << '\n';
            return ExitOk;
        }
        if (opt == QLatin1String("--json")) {
            ctx.json = true;
            continue;
        }
        if (!withValue.contains(opt)) {
            if (rest.isEmpty() && opt.startsWith(QLatin1String("--"))) {
                printError("unknown option " + opt.toStdString() + " (see dravalon --help)");
                return ExitUsage;
            }
            rest << opt;
            continue;
        }
        if (args.isEmpty()) {
            printError(opt.toStdString() + " needs a value");
            return ExitUsage;
        }
        const QString value = args.takeFirst();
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
            ctx.key = value;
        } else if (opt == QLatin1String("--relay")) {
            ctx.relay = value;
        } else if (opt == QLatin1String("--sms-wait")) {
            bool ok = false;
            ctx.smsWaitSeconds = value.toInt(&ok);
            if (!ok || ctx.smsWaitSeconds < 0 || ctx.smsWaitSeconds > 600) {
                printError("--sms-wait takes seconds from 0 to 600");
                return ExitUsage;
            }
        } else if (opt == QLatin1String("--wait")) {
            bool ok = false;
            ctx.waitSeconds = value.toInt(&ok);
            if (!ok || ctx.waitSeconds < 1 || ctx.waitSeconds > 3600) {
                printError("--wait takes seconds from 1 to 3600");
                return ExitUsage;
            }
        } else if (opt == QLatin1String("--board-id")) {
            ctx.boardId = value;
        } else {
            ctx.password = value;
        }
    }
    args = rest;

    if (args.isEmpty()) {
        printHelp();
        return ExitUsage;
    }
    const QString name = args.takeFirst();
    for (const auto& c : kCommands) {
        if (name == QLatin1String(c.name)) {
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
