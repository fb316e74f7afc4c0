// The connect command for the two network modes, in the form the window
// calls it: checks the board ID, stores the TCP/IP key the user typed in the
// configuration (before the link key is taken from it, so a new key is used
// at once), and prepares the communication task's options.
#pragma once

#include "link/session/LinkTask.h"
#include "link/session/Settings.h"

#include "core/config/Configuration.h"

#include <QString>

#include <optional>
#include <string>

namespace dm {

enum class ConnectMode { Usb = 1, Direct = 2, Relay = 3 };

struct NetworkConnect {
    std::string errorKey;          // set when the connection cannot start (IDS_749)
    TaskOptions options;           // ready to start the task with
    bool ok() const { return errorKey.empty(); }
};

// `host` and `port` are the panel's address for the direct mode (ignored for
// the relay, whose host and port come from the settings).
NetworkConnect prepareNetworkConnect(ConnectMode mode, Configuration& config, const QString& boardIdText,
                                     const QString& keyText, const QString& host, Settings& settings,
                                     quint16 port = login::PanelPort);

} // namespace dm
