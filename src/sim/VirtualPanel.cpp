/*
 * Simulates a panel's side of the tool's request and reply protocol over any byte channel. serve
 * wraps the channel in a PanelLine and an Xmodem set to the panel's rules, and keys the link for
 * network sessions. It then loops: it sends 'C' now and then to ask for the next request transfer,
 * receives the request, and passes it to handle. handle and its helpers read and change the shared
 * model under mutex_, and reply through the Session's send helpers. Planned faults such as
 * cancelled replies, lost or unanswered writes, and silence are counted down with atomics. The
 * public setters and getters take the same mutex, so another thread can inspect or change the
 * panel while a session runs.
 */
#include "VirtualPanel.h"

#include "PanelLine.h"

#include "core/base/ByteOrder.h"
#include "core/base/Crc16.h"
#include "core/protocol/LinkLz.h"
#include "core/text/TextCodec.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <cmath>
#include <random>

namespace dm {

namespace {

// A request is one short transfer (at most a code and a 256-byte record);
// the padding of its last block comes on top.
constexpr std::size_t kRequestCapacity = 2048;
// With the shortEventBlock fault, only the first event block is cut to this many bytes.
constexpr std::size_t kShortEventBlock = 3000;
constexpr std::size_t kRadioStateSize = 512;
constexpr std::size_t kRadioBackupSize = 3000;
// Audio uploads arrive in transfers of this size, with a shorter last one for the remainder.
constexpr std::size_t kAudioBlock = 1024;
// Pause after a configuration write before the second result word that stands for the touch panels
// taking their part.
constexpr int kDxtUpdateMs = 300;
// The first 'C' after an exchange.
constexpr auto kFirstAsk = std::chrono::milliseconds(10);

// The rest of a fast "S" block whose header the idle loop has just read
// (our single 'C' was the tool's go): length, payload, CRC; descrambled.
// The fast receiver of the transfer layer would purge and ask again.
int receiveFastBody(ByteChannel& line, const VmpcKey& key, const VmpcIv& iv, std::span<uint8_t> buffer)
{
    constexpr int kWaitMs = 2000;
    // Each byte gets its own 2 s wait. A missing length byte counts as Aborted, while a missing
    // payload or CRC byte counts as FastLost.
    const int lo = line.readByte(kWaitMs);
    const int hi = line.readByte(kWaitMs);
    if (lo < 0 || hi < 0)
        return xr::Aborted;
    // Little-endian length: lo 0x10 and hi 0x02 give 16 + 512 = 528.
    const std::size_t length = static_cast<std::size_t>(lo) + 256u * static_cast<std::size_t>(hi);
    if (length == 0 || length > buffer.size())
        return xr::Aborted;
    for (std::size_t i = 0; i < length; ++i) {
        const int c = line.readByte(kWaitMs);
        if (c < 0)
            return xr::FastLost;
        buffer[i] = static_cast<uint8_t>(c);
    }
    const int clo = line.readByte(kWaitMs);
    const int chi = line.readByte(kWaitMs);
    const auto payload = buffer.first(length);
    // The CRC covers the payload still scrambled, low byte first, so it is checked before the
    // descrambling.
    if (clo < 0 || chi < 0 || crc16Xmodem(payload) != static_cast<uint16_t>(clo | (chi << 8)))
        return xr::FastLost;
    VmpcCrypt(payload, key, iv);
    return static_cast<int>(length);
}

// One more time of a planned misbehaviour, while any is left.
bool takeOne(std::atomic<int>& left)
{
    // The compare-exchange decrements only while the count is positive. With 1 left and two
    // callers, exactly one gets true. The result tests the value seen before the decrement.
    int n = left.load();
    while (n > 0 && !left.compare_exchange_weak(n, n - 1)) {
    }
    return n > 0;
}

VirtualPanelOptions withDefaults(VirtualPanelOptions o)
{
    auto& id = o.identity;
    // A zero-filled board ID means none was given; one is derived from the seed.
    if (std::all_of(id.boardId.begin(), id.boardId.end(), [](uint8_t c) { return c == 0; }))
        id.boardId = boardIdFromSeed(o.seed);
    if (id.modemType.empty())
        id.modemType = id.lte() ? "LTE-CAT1" : "GSM-2G";
    if (id.modemSoftware.empty())
        id.modemSoftware = id.lte() ? "R03A11M1" : "R12A04M2";
    // The generated event count is kept within 0..kMaxEvents.
    o.events = std::clamp(o.events, 0, kMaxEvents);
    return o;
}

// A field's text up to its first NUL, never past what arrived.
std::vector<uint8_t> textAt(std::span<const uint8_t> msg, std::size_t offset, std::size_t size)
{
    if (offset >= msg.size())
        return {};
    // The field is cut to what arrived: a 5-byte message, offset 3 and size 9 give at most 2
    // bytes.
    const auto field = msg.subspan(offset, std::min(size, msg.size() - offset));
    const auto t = fieldBytes(field);
    return {t.begin(), t.end()};
}

uint8_t byteAt(std::span<const uint8_t> msg, std::size_t offset)
{
    // A byte beyond the message reads as 0, so short requests fall back to their first case, e.g.
    // ReadEvents without its flag reads only the newest 100.
    return offset < msg.size() ? msg[offset] : 0;
}

bool isAlnumId(std::span<const uint8_t> id)
{
    // Exactly kBoardIdSize ASCII letters or digits. The 0x80 test keeps high bytes out of isalnum.
    return id.size() == kBoardIdSize
        && std::all_of(id.begin(), id.end(), [](uint8_t c) { return c < 0x80 && std::isalnum(c); });
}

std::string requestName(int code)
{
    switch (code) {
    case rq::Identify: return "identify";
    case rq::WriteConfig: return "write configuration (full)";
    case rq::WriteChangeList: return "write configuration (change list)";
    case rq::WriteCompressed: return "write configuration (compressed)";
    case rq::ReadConfig: return "read configuration";
    case rq::ReadEvents: return "read events";
    case rq::ClearEvents: return "clear events";
    case rq::IdentifyModules: return "module list";
    // Neither is answered: the panel asks its bus again, or takes the
    // module list of the configuration write that follows.
    case rq::ReadModules: return "scan the expansion bus";
    case rq::RewriteModules: return "rewrite the module list";
    case rq::SetClock: return "set clock";
    case rq::Status: return "status";
    case rq::OutputOn: return "output on";
    case rq::OutputOff: return "output off";
    case rq::PanelRestart: return "restart";
    default: return "request " + std::to_string(code);
    }
}

} // namespace

const char* sessionEndName(SessionEnd e)
{
    switch (e) {
    case SessionEnd::Stopped: return "stopped";
    case SessionEnd::PeerGone: return "peer gone";
    case SessionEnd::Restarted: return "restarted";
    }
    return "?";
}

struct VirtualPanel::Session {
    // Per-session bundle: the line and transfer engine of one serve call, and what kind of link it
    // runs on.
    PanelLine& line;
    Xmodem& xm;
    bool network;
    bool relay = false;
    bool gprs = false;

    // A transfer counts as sent only when linkSend returns a positive count.
    bool send(std::span<const uint8_t> data) { return xm.linkSend(data) > 0; }
    bool sendResult(int32_t value) { return send(resultWordBytes(value)); }
    // An 8-bit text with its terminator.
    bool sendText(std::string_view utf8)
    {
        auto bytes = cp1250Encode(utf8);
        bytes.push_back(0);
        return send(bytes);
    }
    // A reply given up: the tool's request for it is answered with a
    // cancel, as a sender that could not go on.
    void cancelReply()
    {
        // Waits for the tool's request for the reply (up to 16 reads of 400 ms), or for a broken
        // line. It then sends three CANs, pauses, and purges whatever the tool sent meanwhile.
        for (int i = 0; i < 16; ++i) {
            const int c = line.readByte(400);
            if (c == xm::CRC_REQUEST || c == xm::NAK || c == ByteChannel::Broken)
                break;
        }
        static constexpr uint8_t cans[3] = {xm::CAN, xm::CAN, xm::CAN};
        line.writeBytes(cans);
        line.pause(200);
        line.purgeInput();
    }
    // At most `capacity` bytes; empty on failure. The tool sends it right
    // after its last transfer, whose end purges its input: our first 'C'
    // must come after that.
    std::vector<uint8_t> receive(std::size_t capacity)
    {
        // A failed pause (stopped or broken line) gives an empty result without asking for the
        // block.
        if (!line.pause(static_cast<int>(kFirstAsk.count())))
            return {};
        std::vector<uint8_t> buf(capacity);
        const int n = xm.linkReceive(buf);
        // Zero or an error code from linkReceive becomes an empty vector, which is what callers
        // test.
        buf.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return buf;
    }
};

// The fault counters start from the planned numbers and are only ever decremented by takeOne.
VirtualPanel::VirtualPanel(VirtualPanelOptions options)
    : options_(withDefaults(std::move(options)))
    , model_(options_.identity, options_.seed, options_.events, options_.liveEvents)
    , cancelsLeft_(options_.faults.cancelledReplies)
    , unansweredLeft_(options_.faults.unansweredWrites)
    , lostLeft_(options_.faults.lostWrites)
{
    model_.setDetectedModules(options_.detectedModules);
}

VirtualPanel::~VirtualPanel() = default;

void VirtualPanel::note(const std::string& text) const
{
    if (options_.log)
        options_.log(text);
}

bool VirtualPanel::silent() const
{
    // Once noAck is set and served_ reaches noAckAfter, the panel stays silent for the rest of the
    // session.
    return options_.faults.noAck && served_ >= options_.faults.noAckAfter;
}

// ---------------------------------------------------------------- session

SessionEnd VirtualPanel::serve(ByteChannel& channel, LinkKind kind)
{
    std::optional<FaultPlan> plan;
    if (options_.faults.lineFaults())
        plan = options_.faults.line;
    // The line carries fault injection only when the options plan line faults.
    PanelLine line(channel, stop_, options_.baudRate, plan, options_.literalPurge);
    Xmodem xm(line);
    // Transfers exactly as the firmware makes them.
    xm.setRules(Xmodem::Rules::Panel);
    const bool network = kind != LinkKind::Serial;
    const bool relay = kind == LinkKind::Relay || kind == LinkKind::RelayGprs;
    if (network) {
        std::lock_guard lock(mutex_);
        // Network links are scrambled with the model's link key and the configured IV.
        xm.directLink = true;
        xm.setLinkKey(model_.linkKey());
        xm.setLinkIv(options_.linkIv);
    }
    Session s{line, xm, network, relay, kind == LinkKind::RelayGprs};
    if (s.gprs) {
        // A GPRS relay session starts in the fast protocol instead of the direct link.
        xm.directLink = false;
        xm.relaySession = true;
    }
    note(!network ? "session started (serial)"
         : relay  ? (s.gprs ? "session started (relay, GPRS)" : "session started (relay, Wi-Fi)")
                  : "session started (network)");

    auto finish = [&](SessionEnd e) {
        note(std::string("session ended: ") + sessionEndName(e));
        return e;
    };

    std::vector<uint8_t> msg(kRequestCapacity);
    // The tool's sender starts on the first 'C' it finds, and it purges its
    // input only then. One 'C' soon after each exchange (late enough to
    // arrive after the tool's own purge) lets its next request start at
    // once; after that one every header wait, as the receiver asks.
    const double scale = std::max(1e-6, line.timeScale());
    // Turns panel milliseconds into real time: with scale 0.5, 300 ms become 150000 µs. The 1e-6
    // floor keeps the later division by scale finite.
    const auto scaled = [scale](int ms) {
        return std::chrono::microseconds(static_cast<long long>(ms * 1000.0 * scale));
    };
    // The repeated 'C' is never more frequent than every 50 ms.
    const int keepAlive = std::max(50, options_.idleRequestMs);
    auto nextAsk = std::chrono::steady_clock::now() + scaled(static_cast<int>(kFirstAsk.count()));
    auto askAgain = [&] { nextAsk = std::chrono::steady_clock::now() + scaled(keepAlive); };
    bool wasSilent = false;
    for (;;) {
        // Each turn first checks stop, then a broken line or aborted link, and only then advances
        // the model's clock.
        if (stop_)
            return finish(SessionEnd::Stopped);
        if (line.broken() || xm.linkAbort)
            return finish(SessionEnd::PeerGone);
        {
            std::lock_guard lock(mutex_);
            model_.tick();
        }

        if (silent()) {
            if (!wasSilent)
                note("no longer acknowledging anything");
            wasSilent = true;
            // While silent the panel never asks or answers; it keeps reading so that it still sees
            // stop or a broken line.
            line.readByte(200); // heard and dropped
            continue;
        }

        // Waiting for a request: as the receiver of the next transfer, ask
        // for it now and then, and hand a block header to the receiver.
        if (std::chrono::steady_clock::now() >= nextAsk) {
            const uint8_t c = xm::CRC_REQUEST;
            if (!line.writeBytes({&c, 1}))
                continue;
            askAgain();
        }
        // The time left until the next 'C', back in unscaled ms, rounded up and clamped to 1..200
        // so that stop is checked at least every 200 ms; 37.2 gives 38.
        const double wait = std::chrono::duration<double, std::milli>(nextAsk - std::chrono::steady_clock::now()).count() / scale;
        const int b = line.readByte(static_cast<int>(std::clamp<double>(std::ceil(wait), 1, 200)));
        // The fast header is recognised only on relay sessions.
        const bool fast = relay && b == xm::FAST_HEADER;
        if (fast || b == xm::SOH || b == xm::STX || b == xm::SHORT) {
            if (relay) {
                // Answer in the protocol the request came in.
                xm.relaySession = fast;
                xm.directLink = !fast;
            }
            int n;
            if (fast) {
                n = receiveFastBody(line, xm.linkKey(), options_.linkIv, msg);
            } else {
                // The header byte goes back into the line so that linkReceive reads a whole block.
                line.pushBack(static_cast<uint8_t>(b), true);
                n = xm.linkReceive(msg);
            }
            if (n < 1) {
                // A damaged request: the tool sends it again or gives up.
                note("request transfer failed (" + std::to_string(n) + ")");
            } else if (auto end = handle(s, std::span(msg).first(static_cast<std::size_t>(n)))) {
                return finish(*end);
            }
            // After any request, failed or handled, the next 'C' comes after the short first-ask
            // delay again.
            nextAsk = std::chrono::steady_clock::now() + scaled(static_cast<int>(kFirstAsk.count()));
        } else if (b == xm::EOT) {
            // A sender repeating an EOT whose acknowledgement it missed.
            const uint8_t ack = xm::ACK;
            // Acknowledging a repeated EOT lets the tool's sender finish instead of retrying.
            line.writeBytes({&ack, 1});
        }
    }
}

std::optional<SessionEnd> VirtualPanel::handle(Session& s, std::span<const uint8_t> msg)
{
    // The dispatch returns a session end only for a restart; every other request returns nullopt
    // after its reply.
    const int code = msg[0];
    // Every request counts toward the silence threshold, except unknown ones, which the default
    // case takes back.
    ++served_;
    auto locked = [this](auto&& fn) {
        std::lock_guard lock(mutex_);
        return fn();
    };

    switch (code) {
    case rq::Identify: {
        const auto reply = locked([&] {
            const PanelIdentity& id = model_.identity;
            IdentifyInfo info;
            info.kind = id.kind;
            info.softVersion = id.softVersion;
            info.hardVersion = id.hardVersion;
            info.formatVersion = id.formatVersion;
            info.language = id.language;
            // FastLink is 0 on a GPRS relay, 1 on other network links, and the identity's own
            // value on serial.
            info.fastLink = s.gprs ? 0 : s.network ? 1 : id.fastLinkSerial;
            info.boardId = id.boardId;
            info.modemType = id.modemType;
            info.modemSoftware = id.modemSoftware;
            return buildIdentifyReply(info);
        });
        note("identify");
        s.send(reply);
        break;
    }
    case rq::WriteConfig:
    case rq::WriteChangeList:
    case rq::WriteCompressed:
        writeConfiguration(s, msg);
        break;
    case rq::ReadConfig:
        readConfiguration(s, msg);
        break;
    case rq::ReadEvents:
        readEvents(s, msg);
        break;
    case rq::ClearEvents:
        locked([&] { model_.events.clear(); });
        note("events cleared");
        s.sendResult(rw::Ok);
        break;
    case rq::IdentifyModules:
        s.send(locked([&] { return model_.moduleList(); }));
        break;
    case rq::SetClock: {
        // Needs the code plus 8 clock bytes. A date the model rejects gets result 0 and leaves the
        // clock as it was.
        const bool ok = msg.size() >= 9 && locked([&] { return model_.setClock(parseClock(msg.subspan(1, 8))); });
        note(ok ? "clock set" : "clock not set: not a real date");
        s.sendResult(ok ? rw::Ok : 0);
        break;
    }
    case rq::TestEmail:
        locked([&] { model_.emailSent(); });
        note("test e-mail sent");
        s.sendResult(rw::Ok);
        break;
    case rq::TestSms:
        locked([&] { model_.smsSent(); });
        note("test SMS sent");
        s.sendResult(rw::Ok);
        break;
    case rq::TestPush:
        note("test push sent");
        s.sendResult(rw::Ok);
        break;
    case rq::EngModeOn:
    case rq::EngModeOff:
        locked([&] { model_.setEngineeringMode(code == rq::EngModeOn); });
        note(code == rq::EngModeOn ? "network monitor on" : "network monitor off");
        s.sendResult(rw::Ok);
        break;
    case rq::EnterPin:
        s.sendResult(rw::Ok);
        break;
    case rq::ModemRestart:
        locked([&] { model_.restartModem(); });
        note("modem restarting");
        s.sendResult(rw::Ok);
        break;
    case rq::NetworkRestart:
        locked([&] { model_.restartNetworkModule(); });
        note("network module restarting");
        s.sendResult(rw::Ok);
        break;
    case rq::ScreenLive:
    case rq::RadioDevices:
    case rq::TouchBus:
        // These are only logged and acknowledged; no state changes.
        note(requestName(code) + ", sub-command " + std::to_string(byteAt(msg, 1)));
        s.sendResult(rw::OkChar);
        break;
    case rq::RadioController:
        radioController(s, msg);
        break;
    case rq::SmsCommand: {
        const auto text = cp1250Decode(textAt(msg, 1, msg.size()));
        note("SMS command of " + std::to_string(text.size()) + " bytes");
        s.sendText(locked([&] { return model_.smsCommandReply(text); }));
        break;
    }
    case rq::WriteBoardId: {
        // A message too short for the ID gives an empty span, which isAlnumId refuses.
        const auto id = msg.size() >= 1 + kBoardIdSize ? msg.subspan(1, kBoardIdSize) : std::span<const uint8_t>{};
        const bool ok = isAlnumId(id);
        if (ok)
            locked([&] { std::copy(id.begin(), id.end(), model_.identity.boardId.begin()); });
        note(ok ? "board ID written" : "board ID refused");
        s.sendResult(ok ? rw::Ok : 0);
        break;
    }
    case rq::ChangeMasterCode: {
        // The new code sits at offset 6 (up to 5 bytes, to its NUL) and must be exactly four
        // digits. The old one is checked from offset 1.
        const auto next = textAt(msg, 6, 5);
        const bool fourDigits = next.size() == 4 && std::all_of(next.begin(), next.end(), [](uint8_t c) { return c >= '0' && c <= '9'; });
        const bool ok = fourDigits && masterCodeMatches(msg.subspan(std::min<std::size_t>(1, msg.size())));
        if (ok)
            locked([&] {
                model_.masterCode.assign(next.begin(), next.end());
                model_.logEvent(95);
            });
        note(ok ? "master code changed" : "master code not changed");
        s.sendResult(ok ? rw::Ok : 0);
        break;
    }
    case rq::DeleteCodes:
        locked([&] {
            model_.userCodes.fill(0);
            // Deleting the codes also puts back the fixed master code shown and logs an event.
            model_.masterCode = "7294";
            model_.logEvent(94);
        });
        note("user codes deleted");
        s.sendResult(rw::Ok);
        break;
    case rq::ReadCodes: {
        const bool ok = masterCodeMatches(msg.subspan(std::min<std::size_t>(1, msg.size())));
        note(ok ? "user codes read" : "user codes: wrong master code");
        // The codes follow only a matching master code whose result word went out.
        if (!s.sendResult(ok ? rw::Ok : 0) || !ok)
            break;
        s.send(locked([&] { return model_.userCodes; }));
        break;
    }
    case rq::WriteCodes: {
        const bool ok = masterCodeMatches(msg.subspan(std::min<std::size_t>(1, msg.size())));
        note(ok ? "user codes write" : "user codes: wrong master code");
        if (!s.sendResult(ok ? rw::Ok : 0) || !ok)
            break;
        // The tool sends the codes after our OK. A short block keeps the old codes and gets no
        // further reply.
        const auto block = s.receive(kUserCodesSize);
        if (block.size() < kUserCodesSize) {
            note("user codes: short block, kept the old codes");
            break;
        }
        locked([&] {
            std::copy(block.begin(), block.begin() + kUserCodesSize, model_.userCodes.begin());
            model_.logEvent(95);
        });
        break;
    }
    case rq::Status: {
        const auto [record, report] = locked([&] {
            return std::pair{model_.statusRecord(),
                             model_.engineeringMode() ? model_.engineeringReport() : std::vector<uint8_t>{}};
        });
        // The engineering report follows the status record only in engineering mode, and only
        // after the record went out.
        if (s.send(record) && !report.empty())
            s.send(report);
        break;
    }
    case rq::FirmwareInfo: {
        const auto text = locked([&] { return model_.firmwareText(byteAt(msg, 1)); });
        note("firmware version asked");
        // The firmware text follows a Refused result word, and only when that word was sent.
        if (s.sendResult(rw::Refused))
            s.sendText(text);
        break;
    }
    case rq::RemoteUpdate:
        // No update server behind a virtual panel: the order is declined.
        note("remote update declined");
        s.sendResult(0);
        break;
    case rq::AudioUpload:
        audioUpload(s, msg);
        break;
    case rq::OutputOn:
    case rq::OutputOff: {
        // The output index is 0-based on the wire and shown 1-based. No result word is sent for
        // output on or off.
        const int index = byteAt(msg, 1);
        locked([&] { model_.setOutput(index, code == rq::OutputOn); });
        note(std::string(code == rq::OutputOn ? "output on " : "output off ") + std::to_string(index + 1));
        break;
    }
    case rq::ServiceMode: {
        const bool on = byteAt(msg, 1) != 0;
        locked([&] { model_.setServiceMode(on); });
        note(on ? "service mode on" : "service mode off");
        s.sendResult(rw::Ok);
        break;
    }
    case rq::PanelRestart: {
        note("restarting");
        s.sendResult(rw::Ok);
        locked([&] { model_.panelRestarted(); });
        // Dead while it boots: whatever arrives is lost.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, options_.restartMs));
        while (!stop_ && !s.line.broken() && std::chrono::steady_clock::now() < until)
            s.line.readByte(static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count()) + 1);
        return SessionEnd::Restarted;
    }
    case rq::ReadScreens: {
        const int p = byteAt(msg, 1);
        // Only touch panels 0..3 exist; any other index gets result 0 alone.
        if (p >= 4) {
            s.sendResult(0);
            break;
        }
        // The slot of kScreenSlotSize bytes goes out zero-padded to kScreenTransferSize.
        std::vector<uint8_t> block(kScreenTransferSize, 0);
        locked([&] { std::memcpy(block.data(), model_.screens.data() + kScreenSlotSize * static_cast<std::size_t>(p), kScreenSlotSize); });
        note("screens of touch panel " + std::to_string(p + 1) + " read");
        if (s.sendResult(rw::OkChar))
            s.send(block);
        break;
    }
    case rq::WriteScreens: {
        const int p = byteAt(msg, 1);
        // The block is received before the index is checked, so the tool's transfer completes even
        // when it is refused.
        const auto block = s.receive(kScreenSlotSize);
        if (block.empty())
            break; // the tool's send failed: it waits for nothing
        const bool ok = p < 4 && block.size() >= kScreenSlotSize;
        if (ok)
            locked([&] { std::memcpy(model_.screens.data() + kScreenSlotSize * static_cast<std::size_t>(p), block.data(), kScreenSlotSize); });
        note(ok ? "screens of touch panel " + std::to_string(p + 1) + " written" : "screens refused");
        s.sendResult(ok ? rw::OkChar : 0);
        break;
    }
    case rq::BusStatistics: {
        const auto text = locked([&] {
            auto t = model_.busStatistics();
            // With sub-command 1 the statistics are cleared after being read; the reply still
            // carries them.
            if (byteAt(msg, 1) == 1)
                model_.clearBusStatistics();
            return t;
        });
        s.sendText(text);
        break;
    }
    case rq::Shutter:
    case rq::ShutterCalibration:
    case rq::BoltTest:
    case rq::ReadModules:
    // These are only logged; no reply is sent.
    case rq::RewriteModules:
        note(requestName(code));
        break;
    default:
        --served_;
        note("ignored unknown request " + std::to_string(code));
        break;
    }
    return std::nullopt;
}

bool VirtualPanel::masterCodeMatches(std::span<const uint8_t> field) const
{
    // The typed code, up to 5 bytes and its NUL, must equal the master code exactly. An empty
    // field never matches.
    const auto typed = textAt(field, 0, 5);
    std::lock_guard lock(mutex_);
    return !typed.empty() && std::equal(typed.begin(), typed.end(), model_.masterCode.begin(), model_.masterCode.end());
}

void VirtualPanel::writeConfiguration(Session& s, std::span<const uint8_t> msg)
{
    const auto header = parseWriteHeader(msg);
    // A request with an unreadable header gets no reply at all.
    if (!header)
        return;
    const auto data = s.receive(kConfigDatabaseSize);
    // When the data is empty the condition stops there, so the lost-write fault is used up only on
    // data that did arrive.
    if (data.empty() || takeOne(lostLeft_)) {
        note("configuration write: the data did not arrive");
        return;
    }

    // The candidate starts as the current image, which a change list patches in place.
    ConfigDatabase candidate = image();
    bool decoded = false;
    switch (header->code) {
    case rq::WriteConfig:
        // A full write must announce exactly the database size and deliver at least that much.
        if (header->length == kConfigDatabaseSize && data.size() >= kConfigDatabaseSize) {
            std::memcpy(candidate.bytes().data(), data.data(), kConfigDatabaseSize);
            decoded = true;
        }
        break;
    case rq::WriteChangeList:
        // The list does not cover the CRC: ours must come out as announced.
        if (header->length <= data.size() && applyChangeList(candidate, std::span(data).first(header->length))) {
            candidate.writeCrc();
            decoded = true;
        }
        break;
    case rq::WriteCompressed: {
        const std::size_t n = std::min<std::size_t>(header->length, data.size());
        // The compressed data, cut to its announced length, must decompress to the whole database.
        const LzResult r = lzDecompress(std::span(data).first(n), candidate.bytes());
        decoded = r.ok() && r.length == kConfigDatabaseSize;
        break;
    }
    default:
        break;
    }

    // Data that did not decode is refused as Layout. kFaultText is indexed by the ImageFault
    // value, so its order follows that enum.
    const ImageFault fault = decoded ? checkImage(candidate, header->crc) : ImageFault::Layout;
    bool touchPanels = false;
    VmpcKey key{};
    if (fault == ImageFault::None) {
        std::lock_guard lock(mutex_);
        model_.setImage(candidate);
        // The logged event's argument is 2 for network writes and 0 for serial ones.
        model_.logEvent(27, s.network ? 2 : 0);
        touchPanels = model_.touchPanelsPresent();
        // The new key is read under the lock and switched to after the lock is released.
        key = model_.linkKey();
    }
    static constexpr const char* kFaultText[] = {"written", "refused: CRC mismatch", "refused: newer format",
                                                 "refused: damaged image"};
    note(requestName(header->code) + " " + kFaultText[static_cast<int>(fault)]);
    if (fault != ImageFault::None) {
        s.sendResult(0);
        return;
    }
    // The tool takes the new TCP/IP key into use as soon as its data is out.
    if (s.network)
        s.xm.setLinkKey(key);
    // The unanswered fault keeps the stored image but sends no result word.
    if (takeOne(unansweredLeft_)) {
        note("configuration write: stored, result word lost");
        return;
    }
    if (!s.sendResult(rw::Ok) || !touchPanels)
        return;
    // The touch panels take their part of the configuration.
    if (s.line.pause(kDxtUpdateMs))
        s.sendResult(rw::OkChar);
}

void VirtualPanel::readConfiguration(Session& s, std::span<const uint8_t> msg)
{
    // The password is taken from offset 1, up to 6 bytes. The refusePassword fault refuses even a
    // correct one.
    const auto typed = textAt(msg, 1, 6);
    const auto [accepted, image] = [&] {
        std::lock_guard lock(mutex_);
        return std::pair{!options_.faults.refusePassword && typed == model_.commPassword(), model_.image()};
    }();
    // A tool on a relay session over GPRS waits for no result word: the
    // configuration comes at once (and a refusal is silence).
    const bool resultWord = !(s.relay && s.gprs);
    if (!accepted) {
        note("configuration read refused: communication password");
        if (resultWord)
            s.sendResult(rw::Refused);
        return;
    }
    const auto reply = buildConfigReply(image, options_.allowCompressed);
    // A reply shorter than the database means it went out compressed.
    note(reply.size() < kConfigDatabaseSize ? "configuration read (compressed, " + std::to_string(reply.size()) + " bytes)"
                                            : std::string("configuration read (raw)"));
    if (resultWord && !s.sendResult(rw::Ok))
        return;
    // The cancel fault replaces the configuration, after the result word has been sent.
    if (takeOne(cancelsLeft_)) {
        note("configuration read given up");
        s.cancelReply();
        return;
    }
    s.send(reply);
}

void VirtualPanel::readEvents(Session& s, std::span<const uint8_t> msg)
{
    const bool all = byteAt(msg, 1) != 0;
    const auto records = [&] {
        std::lock_guard lock(mutex_);
        // With the flag all events are read, without it the newest 100.
        return model_.events.newest(all ? kMaxEvents : 100);
    }();
    const int count = static_cast<int>(records.size());
    note("events read: " + std::to_string(count) + (all ? "" : " (the last 100 at most)"));
    if (!s.sendResult(count))
        return;
    if (takeOne(cancelsLeft_)) {
        note("event read given up");
        s.cancelReply();
        return;
    }
    // There is always one more block than full blocks: 0 events give one empty block, and exactly
    // kEventsPerBlock events give a second, all-zero block.
    const int blocks = count / static_cast<int>(kEventsPerBlock) + 1;
    std::vector<uint8_t> block(kEventBlockSize);
    for (int b = 0; b < blocks; ++b) {
        std::ranges::fill(block, uint8_t{0});
        for (std::size_t k = 0; k < kEventsPerBlock; ++k) {
            const std::size_t i = static_cast<std::size_t>(b) * kEventsPerBlock + k;
            if (i < records.size())
                std::memcpy(&block[k * kEventRecordSize], records[i].data(), kEventRecordSize);
        }
        const std::size_t size = options_.faults.shortEventBlock && b == 0 ? kShortEventBlock : kEventBlockSize;
        if (!s.send(std::span(block).first(size)))
            return;
    }
}

void VirtualPanel::radioController(Session& s, std::span<const uint8_t> msg)
{
    // The radio sub-command is at offset 2, not at offset 1 like the other sub-commands.
    const int sub = byteAt(msg, 2);
    note("radio controller, sub-command " + std::to_string(sub));
    // Sub-command 15 uploads a backup before the result word; the stored copy is zero-filled and
    // then takes at most 3000 bytes.
    if (sub == 15) {
        const auto backup = s.receive(kRadioBackupSize);
        if (backup.empty())
            return;
        std::lock_guard lock(mutex_);
        std::ranges::fill(model_.radioBackup, uint8_t{0});
        std::copy(backup.begin(), backup.begin() + static_cast<std::ptrdiff_t>(std::min(backup.size(), kRadioBackupSize)),
                  model_.radioBackup.begin());
    }
    if (!s.sendResult(rw::OkChar))
        return;
    // Sub-command 14 sends the stored backup after the result word, instead of a state record.
    if (sub == 14) {
        const auto backup = [&] {
            std::lock_guard lock(mutex_);
            return model_.radioBackup;
        }();
        s.send(backup);
        return;
    }
    // The controller's state record; its first byte tells what was done.
    std::vector<uint8_t> state(kRadioStateSize, 0);
    // The first byte is '3', '4' or '5' for sub-commands 8, 7 and 6, otherwise '0'; the second
    // repeats the sub-command.
    state[0] = sub == 8 ? '3' : sub == 7 ? '4' : sub == 6 ? '5' : '0';
    state[1] = static_cast<uint8_t>(sub);
    s.send(state);
}

void VirtualPanel::audioUpload(Session& s, std::span<const uint8_t> msg)
{
    // Size from offsets 1..2 and name from offset 3, up to 9 bytes. 2500 bytes arrive as two
    // 1024-byte transfers and one of 452. The data is only counted, and no result word is sent.
    const std::size_t size = msg.size() >= 3 ? getU16(msg, 1) : 0;
    const std::string name = cp1250Decode(textAt(msg, 3, 9));
    std::size_t got = 0;
    for (std::size_t i = 0; i < size / kAudioBlock; ++i) {
        const auto block = s.receive(kAudioBlock);
        if (block.empty()) {
            note("audio file " + name + ": block " + std::to_string(i + 1) + " lost");
            return;
        }
        got += kAudioBlock;
    }
    if (size % kAudioBlock != 0) {
        const auto tail = s.receive(size % kAudioBlock);
        if (tail.empty()) {
            note("audio file " + name + ": last block lost");
            return;
        }
        got += size % kAudioBlock;
    }
    note("audio file " + name + " stored, " + std::to_string(got) + " bytes");
}

// ---------------------------------------------------------------- configuration

RpnResult VirtualPanel::loadConfiguration(const std::filesystem::path& path, const FileCrypto& crypto, bool takeBoardId)
{
    Configuration config;
    RpnResult r = loadConfigurationFile(config, path, crypto);
    if (!r.ok())
        return r;
    // The image carries this panel's versions, not those of the panel the
    // file was saved from.
    const PanelIdentity id = identity();
    // Only the versions are replaced; resetDatabase and packConfiguration then rebuild the image
    // from the loaded configuration.
    config.panelVersions() = PanelVersions{id.softVersion, id.hardVersion, db::CurrentFormat};
    config.resetDatabase();
    // Packing to zero bytes reports PackFailed and leaves the panel's image and screens as they
    // were.
    if (config.packConfiguration() == 0) {
        r.status = RpnStatus::PackFailed;
        return r;
    }
    std::lock_guard lock(mutex_);
    model_.setImage(config.database());
    model_.screens = config.screenImage();
    // The file's board ID is taken only when asked for and when it is valid.
    if (takeBoardId && isAlnumId(config.boardId()))
        model_.identity.boardId = config.boardId();
    return r;
}

void VirtualPanel::setImage(const ConfigDatabase& image)
{
    std::lock_guard lock(mutex_);
    model_.setImage(image);
}

bool VirtualPanel::setCommPassword(std::string_view text)
{
    std::lock_guard lock(mutex_);
    return model_.setCommPassword(text);
}

bool VirtualPanel::setLinkKeyText(std::string_view text)
{
    std::lock_guard lock(mutex_);
    return model_.setLinkKeyText(text);
}

void VirtualPanel::setBoardId(const BoardId& id)
{
    std::lock_guard lock(mutex_);
    model_.identity.boardId = id;
}

void VirtualPanel::setDetectedModules(const std::vector<int>& slots)
{
    std::lock_guard lock(mutex_);
    model_.setDetectedModules(slots);
}

void VirtualPanel::setLineMeasurements(const std::array<uint16_t, 32>& ohms)
{
    std::lock_guard lock(mutex_);
    model_.setLineMeasurements(ohms);
}

// Like each accessor below, returns the model's value by value under the mutex, so the caller's
// copy does not change while a session runs.
ConfigDatabase VirtualPanel::image() const
{
    std::lock_guard lock(mutex_);
    return model_.image();
}

PanelIdentity VirtualPanel::identity() const
{
    std::lock_guard lock(mutex_);
    return model_.identity;
}

ScreenImage VirtualPanel::screens() const
{
    std::lock_guard lock(mutex_);
    return model_.screens;
}

std::array<uint8_t, kUserCodesSize> VirtualPanel::userCodes() const
{
    std::lock_guard lock(mutex_);
    return model_.userCodes;
}

std::vector<EventBytes> VirtualPanel::events() const
{
    std::lock_guard lock(mutex_);
    return model_.events.newest(kMaxEvents);
}

uint32_t VirtualPanel::outputs() const
{
    std::lock_guard lock(mutex_);
    return model_.outputs();
}

bool VirtualPanel::serviceMode() const
{
    std::lock_guard lock(mutex_);
    return model_.serviceMode();
}

std::time_t VirtualPanel::panelTime() const
{
    std::lock_guard lock(mutex_);
    return model_.now();
}

std::vector<uint8_t> VirtualPanel::statusRecord() const
{
    std::lock_guard lock(mutex_);
    return model_.statusRecord();
}

std::vector<uint8_t> VirtualPanel::moduleList() const
{
    std::lock_guard lock(mutex_);
    return model_.moduleList();
}

} // namespace dm
