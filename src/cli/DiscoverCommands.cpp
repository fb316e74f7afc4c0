// dravalon discover [--lan]: the panel's USB ports, and optionally the panel
// on the network (only at the addresses the settings name).
#include "Cli.h"

#include "link/net/Discovery.h"
#include "link/session/Settings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <iostream>

namespace dm::cli {

// Lists the panel's USB serial ports and, with --lan, asks the network addresses listed in the
// settings, then prints both as tab-separated lines or as one JSON object. The command fails at
// once when LAN discovery is off or has no targets. Otherwise it exits ExitFailed only when
// neither a port nor a LAN answer was found.
int cmdDiscover(const Context& ctx)
{
    const ParsedArgs p = parseArgs(ctx.args, {QStringLiteral("--lan")});
    if (!p.ok)
        return ExitUsage;
    if (!p.positional.isEmpty()) {
        printError("discover takes no arguments (usage: dravalon discover [--lan])");
        return ExitUsage;
    }
    const bool lan = p.flags.contains(QStringLiteral("--lan"));

    std::atomic<bool> portReady{false};
    UsbDiscovery usb(portReady);
    usb.discover(true);
    // ports is a reference into usb's list and is valid only while usb exists.
    const QList<PortEntry>& ports = usb.portList();

    std::optional<LanFind> found;
    bool lanRan = false;
    if (lan) {
        Settings settings(ctx.configPath.isEmpty() ? Settings::defaultPath() : ctx.configPath);
        QStringList problems;
        // Problems in the settings are printed with the settings path but do not stop discovery;
        // only a disabled LAN or an empty target list does.
        const LanDiscoveryOptions o = LanDiscoveryOptions::fromSettings(settings, &problems);
        for (const QString& problem : problems)
            printError(settings.path().toStdString() + ": " + problem.toStdString());
        if (!o.enabled) {
            printError("LAN discovery is off; set [Discovery] Lan=true and Targets in " + settings.path().toStdString());
            return ExitFailed;
        }
        if (o.targets.isEmpty()) {
            printError("LAN discovery has no targets; list the addresses to ask in [Discovery] Targets of "
                       + settings.path().toStdString());
            return ExitFailed;
        }
        QString error;
        found = lanDiscover(o, nullptr, &error);
        lanRan = true;
        // The error text is printed only when nothing was found and the text is not empty.
        if (!found && !error.isEmpty())
            printError(error.toStdString());
    }

    if (ctx.json) {
        QJsonObject root;
        QJsonArray a;
        for (const PortEntry& e : ports) {
            QJsonObject j;
            j[QStringLiteral("name")] = e.name;
            j[QStringLiteral("device")] = e.systemLocation;
            a.append(j);
        }
        root[QStringLiteral("usb")] = a;
        // The lan key appears only when --lan ran, and holds null when no address answered.
        if (lanRan) {
            if (found) {
                QJsonObject j;
                j[QStringLiteral("address")] = found->address.toString();
                j[QStringLiteral("answer")] = found->answer;
                root[QStringLiteral("lan")] = j;
            } else {
                root[QStringLiteral("lan")] = QJsonValue::Null;
            }
        }
        std::cout << QJsonDocument(root).toJson(QJsonDocument::Indented).toStdString();
    } else {
        for (const PortEntry& e : ports)
            std::cout << "usb\t" << e.name.toStdString() << '\t' << e.systemLocation.toStdString() << '\n';
        if (found)
            std::cout << "lan\t" << found->address.toString().toStdString() << '\t' << found->answer.toStdString()
                      << '\n';
    }

    if (ports.isEmpty() && !found) {
        if (lanRan)
            printError("no panel found on USB (vendor 04d8, product 000a) or at the configured LAN addresses");
        else
            printError("no panel found on USB (no serial port with vendor 04d8, product 000a)");
        return ExitFailed;
    }
    // USB ports found with no LAN answer still exit ExitOk, with a note on standard error.
    if (!ports.isEmpty() && lanRan && !found)
        std::cerr << "dravalon: no panel answered at the configured LAN addresses\n";
    return ExitOk;
}

} // namespace dm::cli
