// The object-data QR code of a configuration file, as the mobile application
// scans it from the window.
#include "Cli.h"

#include "app/qr/QrImage.h"
#include "core/config/ConfigFile.h"
#include "core/config/Configuration.h"
#include "core/config/FactoryDefaults.h"
#include "core/config/editors/CommEditors.h"
#include "core/mobile/QrCode.h"

#include <QHostAddress>

namespace dm::cli {

// Takes one configuration file, -o with a non-empty output path, and an optional --ip. Any other
// argument starting with '-', apart from a lone "-", makes the parse fail.
int cmdQr(const Context& ctx)
{
    QStringList positional;
    QString out;
    QString ip;
    bool ok = true;
    for (int i = 0; i < ctx.args.size(); ++i) {
        const QString& a = ctx.args[i];
        if (a == QLatin1String("-o") && i + 1 < ctx.args.size() && !ctx.args[i + 1].isEmpty())
            out = ctx.args[++i];
        else if (a == QLatin1String("--ip") && i + 1 < ctx.args.size())
            ip = ctx.args[++i];
        else if (a.startsWith(QLatin1Char('-')) && a.size() > 1)
            ok = false;
        else
            positional << a;
    }
    // Without --ip the address stays all zero bytes and is passed that way to ipAddressText.
    std::array<uint8_t, 4> address{};
    if (ok && !ip.isEmpty()) {
        const QHostAddress h(ip);
        bool v4 = false;
        const quint32 v = h.toIPv4Address(&v4);
        if (!v4 || h.protocol() != QAbstractSocket::IPv4Protocol) {
            printError("not an IPv4 address: " + ip.toStdString());
            return ExitUsage;
        }
        address = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    }
    if (!ok || positional.size() != 1 || out.isEmpty()) {
        printError("usage: dravalon qr FILE.rpn -o CODE.png [--ip A.B.C.D]");
        return ExitUsage;
    }
    Configuration config;
    if (!loadFile(ctx, positional[0], config))
        return ExitFailed;
    // The GSM settings in the records supply the SIM number and object name, and the TCP/IP key
    // comes from the same records.
    const editors::GsmState gsm = editors::showGsm(config.records());
    PairingData d;
    d.tcpKey = tcpIpKey(config.records());
    d.simNumber = gsm.simNumber;
    d.boardId = boardIdText(config.boardId());
    // The address is turned into text together with a translated text that ipAddressText is given
    // along with it.
    d.ipAddress = ipAddressText(address, text(ctx, "IDS_354"));
    d.objectName = gsm.objectName;
    QString error;
    // The text holds the key and the board ID: it goes into the image only.
    if (!app::saveQrPng(app::qrImage(pairingText(d)), out, &error)) {
        printError(out.toStdString() + ": " + error.toStdString());
        return ExitFailed;
    }
    return ExitOk;
}

} // namespace dm::cli
