#include "Cli.h"

#include <QCoreApplication>

#include <cstdio>
#include <iostream>

namespace dm::cli {

std::string text(const Context& ctx, std::string_view key)
{
    const auto t = builtinText(key, ctx.lang);
    return t.empty() ? std::string(key) : std::string(t);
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
    for (const auto& c : kCommands)
        if (!c.hidden)
            std::printf("  %-28s %s\n", c.synopsis, c.summary);
    std::cout << "\n"
                 "Global options:\n"
                 "  --config FILE                settings file to use instead of config.ini\n"
                 "  --lang pl|en                 language of messages (default en)\n"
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

    QStringList args = app.arguments();
    args.removeFirst();

    Context ctx;
    // Global options come before the command.
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
        const QString opt = args.takeFirst();
        if (opt == QLatin1String("--help")) {
            printHelp();
            return ExitOk;
        }
        if (opt == QLatin1String("--version")) {
            std::cout << "dravalon " << DM_VERSION_STRING << '\n';
            return ExitOk;
        }
        if (opt == QLatin1String("--config") || opt == QLatin1String("--lang")) {
            if (args.isEmpty()) {
                printError(opt.toStdString() + " needs a value");
                return ExitUsage;
            }
            const QString value = args.takeFirst();
            if (opt == QLatin1String("--config")) {
                ctx.configPath = value;
            } else if (value == QLatin1String("pl")) {
                ctx.lang = dm::Lang::Polish;
            } else if (value == QLatin1String("en")) {
                ctx.lang = dm::Lang::English;
            } else {
                printError("--lang takes pl or en");
                return ExitUsage;
            }
            continue;
        }
        printError("unknown option " + opt.toStdString() + " (see dravalon --help)");
        return ExitUsage;
    }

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
