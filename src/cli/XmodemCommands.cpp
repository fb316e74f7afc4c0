// Hand tools for the transfer layer: send or receive one XMODEM transfer over
// a serial device, so it can be tried against other XMODEM programs.
#include "Cli.h"

#include "core/base/AtomicFile.h"
#include "core/protocol/Xmodem.h"
#include "link/serial/SerialChannel.h"
#include "link/serial/SerialPort.h"

#include <QFile>

#include <atomic>
#include <csignal>
#include <iostream>

namespace dm::cli {
namespace {

// Set from the signal handler and handed to SerialChannel as its abort flag, so an interrupt can
// end a transfer that is waiting on the line; it is atomic so the handler's write is seen by the
// transfer code.
std::atomic<bool> gAbort{false};

extern "C" void onSignal(int)
{
    gAbort = true;
}

// Filled by parsePortArgs; ok stays false until every check passes. The default capacity of 1 <<
// 20 is 1048576 bytes and matters only when receiving.
struct PortArgs {
    QString file;
    QString port;
    int capacity = 1 << 20;
    bool ok = false;
};

// withCapacity is true only for receiving. A global --port arrives through ctx.port and a local
// one overrides it. The one positional argument is the file; a second one, or any other argument
// starting with "--", is a usage error. An option given last without its value also lands there,
// because it starts with "--". Each error path prints the usage and returns with ok still false.
PortArgs parsePortArgs(const Context& ctx, bool withCapacity, const char* usage)
{
    PortArgs a;
    a.port = ctx.port; // --port is a global option
    QStringList rest = ctx.args;
    for (int i = 0; i < rest.size(); ++i) {
        const QString& s = rest[i];
        if ((s == QLatin1String("--port") || (withCapacity && s == QLatin1String("--capacity"))) && i + 1 < rest.size()) {
            const QString v = rest[++i];
            if (s == QLatin1String("--port")) {
                a.port = v;
            } else {
                bool ok = false;
                a.capacity = v.toInt(&ok);
                // 64 << 20 is 67108864, the upper bound named in the message, so "--capacity
                // 2097152" (2 MiB) is accepted and "--capacity 0" is not.
                if (!ok || a.capacity < 1 || a.capacity > (64 << 20)) {
                    printError("--capacity takes a number of bytes from 1 to 67108864");
                    return a;
                }
            }
        } else if (s.startsWith(QLatin1String("--")) || !a.file.isEmpty()) {
            printError(std::string("usage: ") + usage);
            return a;
        } else {
            a.file = s;
        }
    }
    if (a.file.isEmpty() || a.port.isEmpty()) {
        printError(std::string("usage: ") + usage);
        return a;
    }
    a.ok = true;
    return a;
}

// Turns the negative result codes of xmodemSend and xmodemReceive into words. Only -2 depends on
// the direction: a sender that hears no request, or a receiver that gets no valid block.
const char* resultText(int r, bool sending)
{
    switch (r) {
    case -1: return "aborted or cancelled by the other side";
    case -2: return sending ? "the receiver never asked for the transfer" : "no valid block arrived";
    case -3: return "too many repeated blocks";
    case -4: return "a block was not acknowledged";
    case -5: return "the end of the transfer was not acknowledged";
    default: return "failed";
    }
}

} // namespace

int cmdXmodem(const Context& ctx, bool send)
{
    const char* usage = send ? "dravalon xmodem-send FILE --port DEV" : "dravalon xmodem-recv FILE --port DEV [--capacity N]";
    const PortArgs a = parsePortArgs(ctx, !send, usage);
    if (!a.ok)
        return ExitUsage;

    QByteArray payload;
    if (send) {
        QFile f(a.file);
        if (!f.open(QIODevice::ReadOnly)) {
            printError(a.file.toStdString() + ": " + f.errorString().toStdString());
            return ExitFailed;
        }
        payload = f.readAll();
        if (payload.isEmpty()) {
            printError(a.file.toStdString() + ": nothing to send");
            return ExitFailed;
        }
    }

    // Installed before the port opens, so Ctrl-C or a termination request during the transfer only
    // raises gAbort, which the channel sees, instead of ending the process mid-transfer.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    SerialPort port;
    try {
        port.setPortName(a.port);
        port.open();
    } catch (const SerialPortError& e) {
        printError(a.port.toStdString() + ": cannot open (" + e.what() + ")");
        return ExitFailed;
    }
    SerialChannel channel(port, &gAbort);
    Xmodem xm(channel);

    int r = 0;
    std::vector<uint8_t> buffer;
    if (send) {
        r = xm.xmodemSend({reinterpret_cast<const uint8_t*>(payload.constData()), static_cast<std::size_t>(payload.size())});
    } else {
        // The receive buffer is sized to the capacity up front. xmodemReceive returns the byte
        // count, and the buffer is cut down to that count before it is written.
        buffer.resize(static_cast<std::size_t>(a.capacity));
        r = xm.xmodemReceive(buffer);
    }
    // linkAbort is set only when a signal arrived and the transfer also failed.
    if (gAbort && r < 0)
        xm.linkAbort = true;
    if (r < 0) {
        printError(std::string(resultText(r, send)) + " (result " + std::to_string(r) + ")");
        return ExitFailed;
    }
    // A transfer always carries at least one block: nothing received is no
    // transfer, whatever ended the wait.
    if (!send && r == 0) {
        printError("nothing was received");
        return ExitFailed;
    }
    if (!send) {
        buffer.resize(static_cast<std::size_t>(r));
        // ownerOnly is false, so the received file is written without the owner-only permissions
        // that writeFileAtomically applies by default.
        const std::string err = writeFileAtomically(a.file.toStdString(), buffer, {.ownerOnly = false});
        if (!err.empty()) {
            printError(a.file.toStdString() + ": " + err);
            return ExitFailed;
        }
    }
    std::cerr << (send ? "sent " : "received ") << r << " bytes\n";
    return ExitOk;
}

int cmdXmodemSend(const Context& ctx)
{
    return cmdXmodem(ctx, true);
}

int cmdXmodemRecv(const Context& ctx)
{
    return cmdXmodem(ctx, false);
}

} // namespace dm::cli
