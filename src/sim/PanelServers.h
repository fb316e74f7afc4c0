// Serving a virtual panel to the outside: on a pseudo-terminal, or on a TCP
// port of the loopback interface, one client at a time; directly (with or
// without the panel's side of the login exchange) or behind a simulated
// relay server with its device-registration endpoint.
#pragma once

#include "PtyPort.h"
#include "VirtualPanel.h"

#include "core/protocol/Login.h"

#include <cstdint>
#include <functional>
#include <string>

namespace dm {

// Serves sessions on the pty until the panel is stopped; with `once`, also
// ends when the tool closes the port. Returns the program's exit code.
int servePty(VirtualPanel& panel, PtyPort& pty, bool once);

// Listens on 127.0.0.1:`port` (0: a free port) and serves one client after
// the other until the panel is stopped; with `once`, after the first client.
// `listening` gets the port before the first client is accepted. Returns the
// program's exit code; `error` says why listening failed.
int serveTcp(VirtualPanel& panel, uint16_t port, bool once, const std::function<void(uint16_t)>& listening,
             std::string& error);

struct TcpServeOptions {
    // Before the link, the panel's side of the login exchange: board ID in,
    // challenge out, answer in, "OK" / "BAD_DEVICE_ID" / "BAD_TCP_KEY" out.
    // Clear: the link starts at once (raw).
    bool login = true;
    VmpcIv answerIv = builtinAnswerIv();
    int readTimeoutMs = 4000; // for each step of the exchange
};

// As above, with the login exchange when the options ask for it.
int serveTcp(VirtualPanel& panel, uint16_t port, bool once, const TcpServeOptions& options,
             const std::function<void(uint16_t)>& listening, std::string& error);

struct RelayOptions {
    VmpcIv answerIv = builtinAnswerIv();
    int readTimeoutMs = 4000;
    // The hosted panel is on the cellular modem: identify reports FastLink 0
    // and the session runs the fast protocol.
    bool gprs = false;
    // Not empty: the word answered to every tool login instead of the checks'
    // own result ("OK" still opens the session).
    std::string forcedAnswer;
};

// A relay server hosting `panel`, on 127.0.0.1:`relayPort` (tool logins) and
// 127.0.0.1:`registryPort` (board-ID registration); 0: free ports.
// `listening` gets both ports before the first client is accepted. One
// client at a time; with `once`, ends after the first tool session.
int serveRelay(VirtualPanel& panel, uint16_t relayPort, uint16_t registryPort, bool once, const RelayOptions& options,
               const std::function<void(uint16_t relay, uint16_t registry)>& listening, std::string& error);

} // namespace dm
