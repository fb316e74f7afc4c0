// The touch panels' screens and settings and the mobile application's
// screen on their own: out of a configuration file as a JSON document and
// back into one, and a touch panel's screens read from or sent to the panel.
#include "Cli.h"
#include "ConfigJson.h"
#include "OnlineSession.h"

#include "core/base/AtomicFile.h"
#include "core/config/Configuration.h"
#include "core/text/SafeFormat.h"
#include "core/protocol/Requests.h"
#include "core/screens/Screens.h"

#include <array>
#include <cstring>
#include <iostream>

namespace dm::cli {
namespace {

// What a screens document holds: the four touch panels' settings, the
// application's screen and the touch panels' screens.
constexpr std::array<Sec, 6> kScreenSections = {Sec::M_DXT1, Sec::M_DXT2, Sec::M_DXT3,
                                                Sec::M_DXT4, Sec::SCREEN, Sec::TOUCH_SCREENS};

constexpr const char* kExportSyntax = "screens export FILE.rpn [-o SCREENS.json]";
constexpr const char* kImportSyntax = "screens import SCREENS.json FILE.rpn [-o OUT.rpn]";
constexpr const char* kReadSyntax = "screens read --slot 1-4 [-o FILE.rpn]";
constexpr const char* kSendSyntax = "screens send FILE.rpn --slot 1-4";

int usage(const char* synopsis)
{
    printError(std::string("usage: dravalon ") + synopsis);
    return ExitUsage;
}

// "-o FILE" and "--slot N" (also "--slot=N"); the rest positional. False on
// anything else, an option given twice or without its value.
struct Args {
    QStringList positional;
    QString out;
    int slot = 0; // 1-4; 0 not given
    bool ok = true;
};

Args parse(const QStringList& args, bool takesSlot)
{
    Args a;
    bool haveOut = false;
    for (qsizetype i = 0; i < args.size() && a.ok; ++i) {
        const QString& arg = args[i];
        QString slotText;
        if (arg == QLatin1String("-o")) {
            a.ok = !haveOut && i + 1 < args.size() && !args[i + 1].isEmpty();
            if (a.ok)
                a.out = args[++i];
            haveOut = true;
            continue;
        }
        if (takesSlot && arg == QLatin1String("--slot")) {
            a.ok = a.slot == 0 && i + 1 < args.size();
            if (a.ok)
                slotText = args[++i];
        } else if (takesSlot && arg.startsWith(QLatin1String("--slot="))) {
            a.ok = a.slot == 0;
            slotText = arg.mid(7);
        } else if (arg.startsWith(QLatin1Char('-')) && arg != QLatin1String("-")) {
            printError("unknown option " + arg.section(QLatin1Char('='), 0, 0).toStdString());
            a.ok = false;
            continue;
        } else {
            a.positional << arg;
            continue;
        }
        if (a.ok) {
            bool number = false;
            a.slot = slotText.toInt(&number);
            if (!number || a.slot < 1 || a.slot > screens::kTouchSlots) {
                printError("--slot takes a touch panel from 1 to 4");
                a.ok = false;
            }
        }
    }
    return a;
}

int screensExport(const Context& ctx)
{
    const Args a = parse(ctx.args, false);
    if (!a.ok || a.positional.size() != 1)
        return usage(kExportSyntax);
    Configuration config;
    if (!loadFile(ctx, a.positional[0], config))
        return ExitFailed;
    const std::string json = configjson::exportSectionsJson(config, kScreenSections);
    if (a.out.isEmpty()) {
        std::cout << json;
        std::cout.flush();
        return std::cout.good() ? ExitOk : ExitFailed;
    }
    const std::string error = writeFileAtomically(a.out.toStdString(),
                                                  std::span(reinterpret_cast<const uint8_t*>(json.data()), json.size()));
    if (!error.empty()) {
        printError(a.out.toStdString() + ": " + error);
        return ExitFailed;
    }
    return ExitOk;
}

int screensImport(const Context& ctx)
{
    const Args a = parse(ctx.args, false);
    if (!a.ok || a.positional.size() != 2)
        return usage(kImportSyntax);
    const QString& source = a.positional[0];
    const QString& file = a.positional[1];
    const QString out = a.out.isEmpty() ? file : a.out;
    Configuration config;
    if (!loadFile(ctx, file, config))
        return ExitFailed;
    return importAndSave(ctx, config, source, out, kScreenSections);
}

// Request 74: the slot's block as the panel holds it. With -o it replaces
// the slot's block in that file (which must exist); else the slot goes to
// standard output as a screens document that screens import takes.
int screensRead(const Context& ctx)
{
    const Args a = parse(ctx.args, true);
    if (!a.ok || !a.positional.isEmpty() || a.slot == 0)
        return usage(kReadSyntax);
    Configuration config;
    if (!a.out.isEmpty() && !loadFile(ctx, a.out, config))
        return ExitFailed;
    auto s = OnlineSession::open(ctx);
    if (!s)
        return ExitFailed;
    const auto res = s->run(makeScreens(false, a.slot - 1), 60000);
    const QByteArray block = s->lastData(rq::ReadScreens);
    if (!res || *res != rw::OkChar || static_cast<std::size_t>(block.size()) != kScreenSlotSize) {
        printError(text(ctx, "IDS_567"));
        return ExitFailed;
    }
    std::memcpy(screens::touchBlock(config.records(), a.slot - 1).data(), block.constData(), kScreenSlotSize);
    if (a.out.isEmpty()) {
        // Only this slot: the slots before it are empty records, which an
        // import leaves alone.
        std::cout << configjson::exportSectionsJson(config, std::array{Sec::TOUCH_SCREENS}, a.slot);
        std::cout.flush();
        return std::cout.good() ? ExitOk : ExitFailed;
    }
    return saveFile(ctx, a.out, config) ? ExitOk : ExitFailed;
}

// Request 75: the slot's block of the file to the panel.
int screensSend(const Context& ctx)
{
    const Args a = parse(ctx.args, true);
    if (!a.ok || a.positional.size() != 1 || a.slot == 0)
        return usage(kSendSyntax);
    Configuration config;
    if (!loadFile(ctx, a.positional[0], config))
        return ExitFailed;
    auto s = OnlineSession::open(ctx);
    if (!s)
        return ExitFailed;
    Request r = makeScreens(true, a.slot - 1);
    const auto block = screens::touchBlock(config.records(), a.slot - 1);
    r.data.assign(block.begin(), block.end());
    const auto res = s->run(std::move(r), 60000);
    if (!res || *res != rw::OkChar) {
        printError(text(ctx, "IDS_555"));
        return ExitFailed;
    }
    return ExitOk;
}

void printScreensUsage()
{
    printError("usage: dravalon screens export|import|read|send ...");
    for (const char* s : {kExportSyntax, kImportSyntax, kReadSyntax, kSendSyntax})
        std::cerr << "  dravalon " << s << '\n';
}

} // namespace

int cmdScreens(const Context& ctx)
{
    if (ctx.args.isEmpty()) {
        printScreensUsage();
        return ExitUsage;
    }
    Context sub = ctx;
    const QString what = sub.args.takeFirst();
    if (what == QLatin1String("export"))
        return screensExport(sub);
    if (what == QLatin1String("import"))
        return screensImport(sub);
    if (what == QLatin1String("read"))
        return screensRead(sub);
    if (what == QLatin1String("send"))
        return screensSend(sub);
    printScreensUsage();
    return ExitUsage;
}

} // namespace dm::cli
