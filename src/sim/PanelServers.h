// Serving a virtual panel to the outside: on a pseudo-terminal, or on a TCP
// port of the loopback interface, one client at a time.
#pragma once

#include "PtyPort.h"
#include "VirtualPanel.h"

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

} // namespace dm
