// The virtual panel: the panel's side of every request of the link, over any
// byte channel. It serves one link session at a time on the calling thread;
// its state (configuration, events, outputs, clock, ...) outlives sessions,
// as a real panel's does across reconnections.
//
//   dm::VirtualPanel panel(options);
//   std::thread t([&] { panel.serve(channel); });   // MemoryChannel, pty, socket
//   ...
//   panel.stop(); t.join();
#pragma once

#include "PanelModel.h"

#include "core/config/ConfigFile.h"
#include "core/protocol/FaultyChannel.h"
#include "core/protocol/Xmodem.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

namespace dm {

class PanelLine;

// Misbehaviour on purpose, for the tool's failure paths.
struct PanelFaults {
    // Byte faults on what the panel sends (drop/corrupt in ppm, a cut after
    // K bytes). Applied to each session afresh.
    FaultPlan line;
    bool refusePassword = false;  // request 3 always answers 2
    bool noAck = false;           // the panel goes silent ...
    int noAckAfter = 0;           // ... after answering this many requests
    bool shortEventBlock = false; // the first event block is 3000 bytes
    // The first N configuration or event replies are given up: asked for
    // the data, the panel cancels instead of sending it.
    int cancelledReplies = 0;
    // The first N configuration writes are stored but never answered (their
    // result word is lost) ...
    int unansweredWrites = 0;
    // ... or lost on the way: nothing stored, nothing answered.
    int lostWrites = 0;

    bool lineFaults() const { return line.any(); }
};

struct VirtualPanelOptions {
    // Board ID all zero: one drawn from the seed. Empty modem texts: ones
    // that suit the panel kind.
    PanelIdentity identity;
    uint32_t seed = 1;
    int events = 300;          // events in memory at start (0..1500)
    // Slots (0..12) of the modules on the expansion bus.
    std::vector<int> detectedModules = PanelModel::demoModules();
    bool liveEvents = true;    // inputs toggle and the mains fails now and then
    int baudRate = 0;          // pace outgoing bytes at this wire rate; 0: unpaced
    bool allowCompressed = true; // configuration reads compressed when smaller
    PanelFaults faults;
    int restartMs = 3000;      // silence of a restart (request 47)
    int idleRequestMs = 400;   // between 'C's while no request comes (the receiver's header wait)
    // Purges drop everything, also the tool's request for our next transfer
    // that arrived with its answer to our EOT (the firmware's way); by
    // default that request is kept.
    bool literalPurge = false;
    VmpcIv linkIv = builtinLinkIv();
    // Short notes of what the panel does (never payloads or passwords).
    std::function<void(const std::string&)> log;
};

enum class LinkKind {
    Serial,  // USB line: plain transfers
    Network, // direct TCP: transfers scrambled under the COMM record's TCP/IP key
    // Behind the relay server, scrambled as Network. Each request is answered
    // in the protocol it came in (XMODEM blocks or one fast "S" block): the
    // tool sends its first identify fast and switches by the reply.
    Relay,     // panel on Wi-Fi/LAN: identify reports FastLink 1
    RelayGprs, // panel on the cellular modem: identify reports FastLink 0
};

enum class SessionEnd {
    Stopped,   // stop() was called
    PeerGone,  // the channel broke (peer closed, write failed, line cut)
    Restarted, // request 47: the panel restarted; the tool reconnects
};
const char* sessionEndName(SessionEnd e);

class VirtualPanel {
public:
    explicit VirtualPanel(VirtualPanelOptions options = {});
    ~VirtualPanel();
    VirtualPanel(const VirtualPanel&) = delete;
    VirtualPanel& operator=(const VirtualPanel&) = delete;

    // Serves requests on `channel` until stopped, the channel breaks or the
    // panel restarts.
    SessionEnd serve(ByteChannel& channel, LinkKind kind = LinkKind::Serial);

    // Ends serve() promptly, also while it waits for a request. Only sets
    // flags, so a signal handler may call it. Stays in force until clearStop().
    void stop() { stop_ = true; }
    void clearStop() { stop_ = false; }
    bool stopRequested() const { return stop_; }

    // ---- configuration (thread-safe) -------------------------------------------
    // Takes the configuration, screens and (when it is 16 letters or digits,
    // and `takeBoardId`) the board ID of a .rpn file. Nothing changes on failure.
    RpnResult loadConfiguration(const std::filesystem::path& path, const FileCrypto& crypto, bool takeBoardId = true);
    void setImage(const ConfigDatabase& image);
    bool setCommPassword(std::string_view text); // at most 6 characters
    bool setLinkKeyText(std::string_view text);  // 16 printable ASCII characters
    void setBoardId(const BoardId& id);
    void setDetectedModules(const std::vector<int>& slots);
    // Fixes the line measurements (ohms per input) from now on.
    void setLineMeasurements(const std::array<uint16_t, 32>& ohms);

    // ---- observers (thread-safe copies) -----------------------------------------
    ConfigDatabase image() const;
    PanelIdentity identity() const;
    ScreenImage screens() const;
    std::array<uint8_t, kUserCodesSize> userCodes() const;
    std::vector<EventBytes> events() const;
    uint32_t outputs() const;
    bool serviceMode() const;
    std::time_t panelTime() const;
    std::vector<uint8_t> statusRecord() const;
    std::vector<uint8_t> moduleList() const;
    // A short note through the options' log (servers around the panel too).
    void note(const std::string& text) const;

    // Requests answered so far (all sessions).
    int requestsServed() const { return served_; }

private:
    struct Session;
    // Answers one request; a value when the session ends with it.
    std::optional<SessionEnd> handle(Session& s, std::span<const uint8_t> msg);
    void writeConfiguration(Session& s, std::span<const uint8_t> msg);
    void readConfiguration(Session& s, std::span<const uint8_t> msg);
    void readEvents(Session& s, std::span<const uint8_t> msg);
    void radioController(Session& s, std::span<const uint8_t> msg);
    void audioUpload(Session& s, std::span<const uint8_t> msg);
    bool masterCodeMatches(std::span<const uint8_t> field) const;
    bool silent() const;

    VirtualPanelOptions options_;
    mutable std::mutex mutex_;
    PanelModel model_;
    std::atomic<bool> stop_{false};
    std::atomic<int> served_{0};
    // What is left of the planned misbehaviour (all sessions).
    std::atomic<int> cancelsLeft_{0}, unansweredLeft_{0}, lostLeft_{0};
};

} // namespace dm
