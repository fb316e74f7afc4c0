// The panel's answers to LAN discovery, on the loopback interface only: a
// TCP presence probe ("Dravalon" line in, "IP:..." line out, then closed) and
// a UDP discovery socket ("Dravalon\n" datagram in, "IP:..." datagram back to
// its sender). Served from one small thread beside the link.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <thread>

namespace dm {

struct LanResponderOptions {
    std::optional<uint16_t> probePort; // TCP probe; 0: a free port; empty: off
    std::optional<uint16_t> udpPort;   // UDP discovery; 0: a free port; empty: off
    std::string answer = "IP:127.0.0.1";
    int probeReadTimeoutMs = 1000;     // for the probe's line
};

class LanResponder {
public:
    LanResponder() = default;
    ~LanResponder();
    LanResponder(const LanResponder&) = delete;
    LanResponder& operator=(const LanResponder&) = delete;

    // Binds what the options ask for and starts answering. False with
    // `error` when a socket cannot be bound; nothing is left open then.
    bool start(const LanResponderOptions& options, std::string& error);
    // Ends the thread and closes the sockets; safe to call twice.
    void stop();

    uint16_t probePort() const { return probePort_; } // 0 when off
    uint16_t udpPort() const { return udpPort_; }     // 0 when off

private:
    void run();
    void answerProbe(int client);
    void answerDatagram();
    void closeAll();

    LanResponderOptions options_;
    int probeFd_ = -1, udpFd_ = -1;
    int wake_[2] = {-1, -1};
    uint16_t probePort_ = 0, udpPort_ = 0;
    std::thread thread_;
};

} // namespace dm
