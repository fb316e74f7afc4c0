// dravalon-panel-sim: a virtual Dravalon panel on a pseudo-terminal or on a
// loopback TCP port, for tests, benchmarks, demos and training.
//
// The first line of standard output tells where it can be reached: the pty's
// device path, "tcp 127.0.0.1:PORT", or "relay 127.0.0.1:PORT registry
// 127.0.0.1:PORT". What it does goes to standard error.
#include "LanResponder.h"
#include "PanelServers.h"
#include "VirtualPanel.h"

#include "link/session/Settings.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Printed unchanged by --help or -h, after which main returns 0 without building a panel. The
// defaults it names, such as 460800 baud, 300 events and seed 1, come from main and
// VirtualPanelOptions, and nothing checks this text against them, so a change to either needs a
// matching change here.
constexpr const char* kHelp =
    "Usage: dravalon-panel-sim [options]\n"
    "A virtual Dravalon panel for tests, demos and training.\n"
    "\n"
    "Where:\n"
    "  --pty                 serve on a pseudo-terminal (default); prints its path first\n"
    "  --tcp PORT            serve on 127.0.0.1:PORT (0: a free port); prints \"tcp 127.0.0.1:PORT\" first;\n"
    "                        the panel's side of the login exchange comes before the link\n"
    "  --tcp-raw PORT        as --tcp, without the login exchange: the link starts at once\n"
    "  --relay PORT          a relay server hosting the panel on 127.0.0.1:PORT, with its\n"
    "                        registration endpoint; prints\n"
    "                        \"relay 127.0.0.1:PORT registry 127.0.0.1:PORT\" first\n"
    "  --registry PORT       the registration endpoint's port (default 0: a free port)\n"
    "  --gprs                behind the relay, the panel is on its cellular modem (fast transfers)\n"
    "  --relay-answer WORD   the relay answers every tool login with WORD\n"
    "  --answer-iv HEX16     the login answer's IV, 16 hex digits (default: built-in)\n"
    "  --once                end when the first client goes away\n"
    "\n"
    "LAN discovery answers, beside the above (127.0.0.1 only; ports on stderr):\n"
    "  --probe PORT          answer the TCP presence probe on PORT (0: a free port)\n"
    "  --udp PORT            answer discovery datagrams on UDP PORT (0: a free port)\n"
    "\n"
    "The panel:\n"
    "  --config FILE.rpn     configuration to start with (default: factory-like demo)\n"
    "  --events N            events in memory at start, 0..1500 (default 300)\n"
    "  --no-live             no input changes or mains failures on their own\n"
    "  --board-id ID16       board ID, 16 characters\n"
    "  --lte                 LTE modem (default: 2G)\n"
    "  --soft-version N      software version x 10 (default 36)\n"
    "  --key KEY16           TCP/IP key of its configuration, 16 characters\n"
    "  --password PW         communication password of its configuration (default 640287)\n"
    "  --seed N              seed of everything random (default 1)\n"
    "  --modules LIST|none   slots (0..12, comma-separated) of the modules on its bus\n"
    "                        (default 4,5,6,7: KIM-8, NXx-Brisa, QPS-LITE, RQ-4)\n"
    "\n"
    "Its board: inputs 1-4 are 2EOL lines (about 1.0-1.2 kOhm, 2.2 kOhm violated), input 5\n"
    "is shorted, the others open; a KIM-8 on the bus and in its configuration adds two\n"
    "2EOL lines at the start of its input range.\n"
    "\n"
    "The line:\n"
    "  --baud N              pace what it sends at N baud, 0: unpaced (default 460800)\n"
    "  --no-compress         send the configuration uncompressed\n"
    "  --purge-literal       drop everything on a purge, also the tool's request for our\n"
    "                        next transfer that came with its answer to our last EOT\n"
    "\n"
    "Faults:\n"
    "  --drop-ppm N          drop sent bytes, N per million\n"
    "  --corrupt-ppm N       corrupt sent bytes, N per million\n"
    "  --cut-after K         cut the line after K sent bytes (each connection)\n"
    "  --refuse-password     refuse every configuration read\n"
    "  --no-ack              answer nothing at all\n"
    "  --no-ack-after N      answer N requests, then nothing\n"
    "  --short-events        send a short first event block\n"
    "  --cancel-replies N    give up the first N configuration or event replies (cancel)\n"
    "  --unanswered-writes N store the first N configuration writes without answering\n"
    "  --lost-writes N       lose the first N configuration writes (nothing stored or answered)\n"
    "\n"
    "  --help                this text\n";

// The panel the signal handler stops. It is set only after the panel is built and cleared before
// main returns, so a signal outside that span finds null and does nothing. Being atomic, the
// handler always reads a whole pointer.
std::atomic<dm::VirtualPanel*> g_panel{nullptr};

// Installed for SIGINT and SIGTERM. It does nothing but call stop(), which only sets flags, so it
// may run inside a signal handler and still makes serve() end promptly, even while serve() waits
// for a request.
extern "C" void onSignal(int)
{
    if (auto* p = g_panel.load())
        p->stop();
}

// Every note goes to standard error with the program's prefix, which keeps standard output for the
// one line that tells where the panel can be reached. std::endl flushes each note, so notes appear
// in order even when several threads are logging.
void logLine(const std::string& text)
{
    std::cerr << "dravalon-panel-sim: " << text << std::endl;
}

// Reports a bad command line and yields exit status 2. That keeps it apart from 1, which means a
// load, pseudo-terminal or listening failure. Callers return its value straight out of main.
int usage(const std::string& problem)
{
    std::cerr << "dravalon-panel-sim: " << problem << "\n" << "Try --help.\n";
    return 2;
}

// The whole text must be a decimal integer in lo..hi, and out is written only on success, so it
// keeps its default on failure. The value is parsed into long long first, so a number beyond T's
// range is caught before the narrowing cast: "65536" for uint16_t fails the hi test, and "-1" with
// lo 0 fails the lo test. Empty text, or trailing characters as in "12x", fail the end check.
template <class T>
bool parseNumber(std::string_view text, T& out, T lo, T hi)
{
    long long v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc{} || end != text.data() + text.size() || v < static_cast<long long>(lo) || v > static_cast<long long>(hi))
        return false;
    out = static_cast<T>(v);
    return true;
}

bool parseIv(std::string_view text, dm::VmpcIv& iv)
{
    // The text must hold exactly two hex digits per IV byte, with no separators or prefix.
    if (text.size() != iv.size() * 2)
        return false;
    for (std::size_t i = 0; i < iv.size(); ++i) {
        unsigned v = 0;
        // Each pair is parsed on its own, bounded to its two characters. The end check then
        // rejects a pair such as "4g", where from_chars stops after one digit.
        const auto [end, ec] = std::from_chars(text.data() + 2 * i, text.data() + 2 * i + 2, v, 16);
        if (ec != std::errc{} || end != text.data() + 2 * i + 2)
            return false;
        iv[i] = static_cast<uint8_t>(v);
    }
    return true;
}

// A word of the login answer line: printable, no blanks.
bool loginWord(std::string_view s)
{
    // Accepts 1 to 64 characters, each in the ASCII range above space and below DEL. A blank, a
    // line break or a control byte can therefore never split or corrupt the login answer line.
    if (s.empty() || s.size() > 64)
        return false;
    for (char c : s)
        if (c <= 0x20 || c >= 0x7F)
            return false;
    return true;
}

// "4,5,6,7" or "none": module slots 0..12, each once.
bool parseModules(std::string_view text, std::vector<int>& out)
{
    // The list is cleared first, so "none" leaves it empty, and any list given replaces the demo
    // default rather than adding to it.
    out.clear();
    if (text == "none")
        return true;
    // Splits at each comma; substr(0, npos) takes the rest, so the last item ends the loop. For
    // "4,5": slot 4 is stored, "4," is removed, and then "5", having no comma, is stored and
    // returns true. An empty item, as in "4,,5" or a trailing comma, fails parseNumber, and a
    // repeat such as "4,4" fails the find.
    while (true) {
        const std::size_t comma = text.find(',');
        int slot = 0;
        if (!parseNumber<int>(text.substr(0, comma), slot, 0, 12)
            || std::find(out.begin(), out.end(), slot) != out.end())
            return false;
        out.push_back(slot);
        if (comma == std::string_view::npos)
            return true;
        text.remove_prefix(comma + 1);
    }
}

// Checks both the board ID and the TCP/IP key: exactly 16 bytes, each printable ASCII above space,
// so blanks are refused.
bool printable16(std::string_view s)
{
    if (s.size() != 16)
        return false;
    for (char c : s)
        if (c <= 0x20 || c >= 0x7F)
            return false;
    return true;
}

} // namespace

// Parses every option before acting on any, then builds the panel and applies the configuration
// file, password and key. Next it installs signal handling, starts the discovery responders and
// serves on one transport until stopped. It returns 0 when serving ends normally, 2 for a bad
// command line, 1 when a setup step fails, or the chosen server's own code.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);

    dm::VirtualPanelOptions o;
    // Pacing is on by default here at 460800 baud, while VirtualPanelOptions itself defaults to
    // unpaced. --baud 0 restores unpaced output.
    o.baudRate = 460800;
    enum class Serve { Pty, Tcp, Relay } serve = Serve::Pty;
    // Port 0 asks for a free port. tcpPort is shared by --tcp, --tcp-raw and --relay, so whichever
    // of these comes last on the line decides both the mode and the port.
    uint16_t tcpPort = 0, registryPort = 0;
    dm::TcpServeOptions tcpOptions;
    dm::RelayOptions relayOptions;
    bool once = false;
    std::string configFile, boardId, key, password;
    bool havePassword = false;
    dm::LanResponderOptions lanOptions;

    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        // Takes the option's argument and moves i past it. It returns false when the option is the
        // last word, and every caller turns that into a usage error.
        auto value = [&](std::string_view& out) {
            if (i + 1 >= argc)
                return false;
            out = argv[++i];
            return true;
        };
        std::string_view v;
        if (a == "--help" || a == "-h") {
            std::cout << kHelp;
            return 0;
        } else if (a == "--pty") {
            serve = Serve::Pty;
        } else if (a == "--tcp" || a == "--tcp-raw") {
            if (!value(v) || !parseNumber<uint16_t>(v, tcpPort, 0, 65535))
                return usage(std::string(a) + " needs a port number 0..65535");
            serve = Serve::Tcp;
            // --tcp keeps the panel's side of the login exchange, while --tcp-raw starts the link
            // at once; both set the same port.
            tcpOptions.login = a == "--tcp";
        } else if (a == "--relay") {
            if (!value(v) || !parseNumber<uint16_t>(v, tcpPort, 0, 65535))
                return usage("--relay needs a port number 0..65535");
            serve = Serve::Relay;
        } else if (a == "--registry") {
            if (!value(v) || !parseNumber<uint16_t>(v, registryPort, 0, 65535))
                return usage("--registry needs a port number 0..65535");
        } else if (a == "--probe" || a == "--udp") {
            uint16_t port = 0;
            if (!value(v) || !parseNumber<uint16_t>(v, port, 0, 65535))
                return usage(std::string(a) + " needs a port number 0..65535");
            (a == "--probe" ? lanOptions.probePort : lanOptions.udpPort) = port;
        } else if (a == "--gprs") {
            relayOptions.gprs = true;
        } else if (a == "--relay-answer") {
            if (!value(v) || !loginWord(v))
                return usage("--relay-answer needs a word of printable characters");
            relayOptions.forcedAnswer = v;
        } else if (a == "--answer-iv") {
            // The IV parsed into the TCP options is copied to the relay options, so one
            // --answer-iv serves whichever transport ends up chosen.
            if (!value(v) || !parseIv(v, tcpOptions.answerIv))
                return usage("--answer-iv needs 16 hex digits");
            relayOptions.answerIv = tcpOptions.answerIv;
        } else if (a == "--once") {
            once = true;
        } else if (a == "--config") {
            if (!value(v))
                return usage("--config needs a file");
            configFile = v;
        } else if (a == "--events") {
            if (!value(v) || !parseNumber<int>(v, o.events, 0, dm::kMaxEvents))
                return usage("--events needs a number 0..1500");
        } else if (a == "--no-live") {
            o.liveEvents = false;
        } else if (a == "--board-id") {
            if (!value(v) || !printable16(v))
                return usage("--board-id needs 16 characters");
            boardId = v;
        } else if (a == "--lte") {
            o.identity.kind = 'u';
        } else if (a == "--soft-version") {
            if (!value(v) || !parseNumber<uint8_t>(v, o.identity.softVersion, 1, 255))
                return usage("--soft-version needs a number 1..255 (version x 10)");
        } else if (a == "--baud") {
            if (!value(v) || !parseNumber<int>(v, o.baudRate, 0, 100'000'000))
                return usage("--baud needs a number, 0 for unpaced");
        } else if (a == "--purge-literal") {
            o.literalPurge = true;
        } else if (a == "--no-compress") {
            o.allowCompressed = false;
        } else if (a == "--drop-ppm") {
            if (!value(v) || !parseNumber<uint32_t>(v, o.faults.line.dropPpm, 0, 1'000'000))
                return usage("--drop-ppm needs a number 0..1000000");
        } else if (a == "--corrupt-ppm") {
            if (!value(v) || !parseNumber<uint32_t>(v, o.faults.line.corruptPpm, 0, 1'000'000))
                return usage("--corrupt-ppm needs a number 0..1000000");
        } else if (a == "--cut-after") {
            if (!value(v) || !parseNumber<int64_t>(v, o.faults.line.cutAfterBytes, 0, INT64_MAX))
                return usage("--cut-after needs a byte count");
        } else if (a == "--refuse-password") {
            o.faults.refusePassword = true;
        } else if (a == "--no-ack") {
            o.faults.noAck = true;
        } else if (a == "--no-ack-after") {
            if (!value(v) || !parseNumber<int>(v, o.faults.noAckAfter, 0, 1'000'000'000))
                return usage("--no-ack-after needs a request count");
            // --no-ack-after also switches noAck on, so that its count takes effect; plain
            // --no-ack leaves noAckAfter at 0.
            o.faults.noAck = true;
        } else if (a == "--cancel-replies" || a == "--unanswered-writes" || a == "--lost-writes") {
            // One reference selects which of the three fault counters the shared parse below
            // fills; for example, "--lost-writes 2" sets faults.lostWrites to 2.
            int& n = a == "--cancel-replies" ? o.faults.cancelledReplies
                   : a == "--unanswered-writes" ? o.faults.unansweredWrites
                                                : o.faults.lostWrites;
            if (!value(v) || !parseNumber<int>(v, n, 0, 1'000'000))
                return usage(std::string(a) + " needs a number 0..1000000");
        } else if (a == "--short-events") {
            o.faults.shortEventBlock = true;
        } else if (a == "--seed") {
            if (!value(v) || !parseNumber<uint32_t>(v, o.seed, 0, UINT32_MAX))
                return usage("--seed needs a number");
        } else if (a == "--modules") {
            if (!value(v) || !parseModules(v, o.detectedModules))
                return usage("--modules needs slots 0..12 separated by commas (each once), or none");
        } else if (a == "--key") {
            if (!value(v) || !printable16(v))
                return usage("--key needs 16 printable characters without blanks");
            key = v;
        } else if (a == "--password") {
            if (!value(v))
                return usage("--password needs a text");
            password = v;
            havePassword = true;
        } else {
            return usage("unknown option " + std::string(a));
        }
    }
    // The line fault plan is given the panel's seed, so one --seed governs both the panel's
    // randomness and the byte faults.
    o.faults.line.seed = o.seed;
    // printable16 has already required exactly 16 characters before this copy of dm::kBoardIdSize
    // bytes. Without --board-id the identity keeps its default.
    if (!boardId.empty())
        std::memcpy(o.identity.boardId.data(), boardId.data(), dm::kBoardIdSize);
    o.log = logLine;

    // Settings supply the link IV, which replaces the built-in default in the options, and the
    // file crypto used to read the .rpn file. Their warnings are logged but never stop the
    // program.
    dm::Settings settings;
    o.linkIv = settings.linkIv();
    const dm::FileCrypto crypto = settings.fileCrypto();
    for (const auto& w : settings.warnings())
        logLine(w.toStdString());

    dm::VirtualPanel panel(o);
    if (!configFile.empty()) {
        // takeBoardId is true only when no --board-id was given, so a board ID from the command
        // line wins over the file's. The panel is left unchanged on failure, but main exits with 1
        // anyway.
        const auto r = panel.loadConfiguration(configFile, crypto, boardId.empty());
        if (!r.ok()) {
            std::cerr << "dravalon-panel-sim: cannot load " << configFile << ": " << dm::rpnStatusName(r.status)
                      << (r.detail.empty() ? "" : " (" + r.detail + ")") << "\n";
            return 1;
        }
        logLine("configuration loaded from " + configFile);
    }
    // The password and key are applied after the file, so they override the configuration's
    // values. A bad one still exits with usage status 2, even after a file loaded successfully.
    if (havePassword && !panel.setCommPassword(password))
        return usage("--password takes at most 6 characters");
    if (!key.empty() && !panel.setLinkKeyText(key))
        return usage("--key needs 16 printable characters");

    // The pointer is published before the handlers are installed, so any signal caught after
    // installation finds the panel.
    g_panel = &panel;
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    // Ignoring SIGPIPE turns a write to a closed peer into a failed write instead of killing the
    // process. The panel then ends that session as PeerGone.
    std::signal(SIGPIPE, SIG_IGN);

    const auto id = panel.identity();
    logLine(std::string("panel ") + (id.lte() ? "LTE" : "2G") + ", software " + dm::versionText(id.softVersion)
            + ", board ID " + dm::boardIdText(id.boardId) + ", " + std::to_string(panel.events().size()) + " events"
            + (o.baudRate > 0 ? ", paced at " + std::to_string(o.baudRate) + " baud" : ", unpaced"));
    std::string bus;
    for (int slot : o.detectedModules)
        bus += (bus.empty() ? "" : ",") + std::to_string(slot);
    logLine("modules on the bus: " + (bus.empty() ? std::string("none") : bus));

    // Bound before the first line of output, so whoever reads that line can
    // discover the panel at once.
    dm::LanResponder lan;
    {
        std::string error;
        // A failed bind exits with 1 before anything reaches standard output, so a reader waiting
        // for the first line never receives a reachable address.
        if (!lan.start(lanOptions, error)) {
            std::cerr << "dravalon-panel-sim: cannot listen for discovery: " << error << "\n";
            return 1;
        }
        if (lan.probePort())
            logLine("probe 127.0.0.1:" + std::to_string(lan.probePort()));
        if (lan.udpPort())
            logLine("udp 127.0.0.1:" + std::to_string(lan.udpPort()));
    }

    int rc = 0;
    if (serve == Serve::Tcp) {
        std::string error;
        const bool login = tcpOptions.login;
        // The callback receives the port actually bound, which differs from tcpPort when 0 asked
        // for a free one. It prints that port, then flushes at once, because standard output on a
        // pipe is buffered and a reader is waiting for this first line.
        rc = dm::serveTcp(panel, tcpPort, once, tcpOptions, [login](uint16_t port) {
            std::printf("tcp 127.0.0.1:%u\n", static_cast<unsigned>(port));
            std::fflush(stdout);
            logLine("listening on 127.0.0.1:" + std::to_string(port) + (login ? " (login first)" : " (raw link)"));
        }, error);
        if (rc != 0)
            std::cerr << "dravalon-panel-sim: cannot listen: " << error << "\n";
    } else if (serve == Serve::Relay) {
        std::string error;
        // As for TCP, the real relay and registry ports are printed and flushed before serving
        // begins, so a client may connect as soon as it reads the line.
        rc = dm::serveRelay(panel, tcpPort, registryPort, once, relayOptions, [&](uint16_t relay, uint16_t registry) {
            std::printf("relay 127.0.0.1:%u registry 127.0.0.1:%u\n", static_cast<unsigned>(relay),
                        static_cast<unsigned>(registry));
            std::fflush(stdout);
            logLine("relay on 127.0.0.1:" + std::to_string(relay) + ", registry on 127.0.0.1:" + std::to_string(registry)
                    + (relayOptions.gprs ? ", panel on GPRS" : ", panel on Wi-Fi"));
        }, error);
        if (rc != 0)
            std::cerr << "dravalon-panel-sim: cannot listen: " << error << "\n";
    } else {
        dm::PtyPort pty;
        if (!pty.ok()) {
            std::cerr << "dravalon-panel-sim: cannot open a pseudo-terminal: " << pty.error() << "\n";
            return 1;
        }
        // The path is printed only after the pseudo-terminal has opened; on failure main exits
        // with 1 and standard output stays empty.
        std::printf("%s\n", pty.slavePath().c_str());
        std::fflush(stdout);
        logLine("serving on " + pty.slavePath());
        rc = dm::servePty(panel, pty, once);
    }
    // The discovery responders are stopped and g_panel is cleared before the panel is destroyed at
    // the end of main, so a late signal cannot reach a destroyed panel.
    lan.stop();
    g_panel = nullptr;
    logLine("stopped");
    return rc;
}
