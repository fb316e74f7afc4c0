// `dravalon logic check|run|generate`: the logic script on the command line.
#include "Cli.h"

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
