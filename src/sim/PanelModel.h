// What the virtual panel is and remembers, apart from the link: its identity,
// configuration image, screens, user codes, event memory, clock, and the live
// state (inputs, outputs, zones, mains, modem, network module) that drifts on
// its own while time passes. Not thread-safe: VirtualPanel guards it.
#pragma once

#include "core/config/Configuration.h"
#include "core/config/Layout.h"
#include "core/protocol/Requests.h"
#include "core/base/VmpcCrypt.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <deque>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace dm {

// The facts of the identify reply.
struct PanelIdentity {
    uint8_t kind = 'x';          // 'x' 2G modem, 'u' LTE modem
    uint8_t softVersion = 36;    // x 10
    uint8_t hardVersion = 10;    // x 10
    uint8_t formatVersion = db::CurrentFormat;
    uint8_t language = 0;        // 0 pl, 1 en, 2 sk, 3 de
    // Reported over a serial line. Over the network the panel always reports
    // 1: its own link is then Wi-Fi/LAN.
    uint8_t fastLinkSerial = 0;
    BoardId boardId{};
    std::string modemType;       // at most 10 characters
    std::string modemSoftware;   // at most 66 characters

    bool lte() const { return kind == 'u'; }
};

// A board ID made of 16 letters and digits drawn from `seed`.
BoardId boardIdFromSeed(uint32_t seed);
// 16 lowercase hexadecimal digits drawn from `seed`, as the panel's factory key.
std::string linkKeyTextFromSeed(uint32_t seed);

using EventBytes = std::array<uint8_t, kEventRecordSize>;

// The event memory: at most 1500 records, oldest first. Until it has once
// overflowed, its oldest record carries the start-of-events marker.
class EventMemory {
public:
    void clear();
    void add(const EventBytes& record);
    int count() const { return static_cast<int>(records_.size()); }
    // The newest `n` records (all when n >= count), oldest first.
    std::vector<EventBytes> newest(int n) const;

private:
    std::deque<EventBytes> records_;
    bool overflowed_ = false;
};

// One event record at local time `when`. Value F (offsets 10..13) and the
// user name (offset 12) are overlays some codes use instead of B..D.
EventBytes makeEvent(std::time_t when, uint8_t code, uint8_t a = 0, uint8_t b = 0, uint8_t c = 0, uint8_t d = 0);
void putEventValue(EventBytes& e, float value);
void putEventName(EventBytes& e, std::string_view utf8);

// A factory-like configuration image with a few plausible names and values.
ConfigDatabase factoryImage(uint8_t softVersion, uint8_t hardVersion, std::string_view commPassword,
                            std::string_view linkKeyText);

// Why an image from the tool was refused.
enum class ImageFault { None, CrcMismatch, NewerFormat, Layout };
ImageFault checkImage(const ConfigDatabase& image, uint16_t expectedCrc);

class PanelModel {
public:
    PanelModel(const PanelIdentity& identity, uint32_t seed, int initialEvents, bool liveEvents);

    PanelIdentity identity;

    // ---- configuration ------------------------------------------------------
    const ConfigDatabase& image() const { return image_; }
    void setImage(const ConfigDatabase& image) { image_ = image; }
    // The COMM record's communication password (bytes 1..6, up to a NUL).
    std::vector<uint8_t> commPassword() const;
    VmpcKey linkKey() const; // COMM bytes 13..28
    // Change one COMM field and fix the CRC. False when the text does not fit.
    bool setCommPassword(std::string_view text);
    bool setLinkKeyText(std::string_view text);
    bool touchPanelsPresent() const;

    // ---- expansion bus -----------------------------------------------------------
    // The modules wired to the bus, whether configured or not (slots 0..12;
    // others are ignored). The demo board has the KIM-8, the wireless system,
    // the power supply and the RQ-4 controller.
    static std::vector<int> demoModules() { return {4, 5, 6, 7}; }
    void setDetectedModules(const std::vector<int>& slots);
    std::vector<int> detectedModules() const;
    // The 238-byte list of detected modules (request 7): each one reports the
    // ranges the configuration gives its slot when it is present there, else
    // its factory ranges.
    std::vector<uint8_t> moduleList() const;

    // ---- line measurements -------------------------------------------------------
    // Ohms per input as the status record reports them. The demo board: inputs
    // 1-4 are 2EOL lines (about 1 kOhm quiet, 2.2 kOhm violated), input 5 is
    // shorted, the rest open; a configured and detected KIM-8 adds two 2EOL
    // lines at the start of its range.
    static constexpr uint16_t kOpenLine = 65535;
    std::array<uint16_t, 32> lineMeasurements() const;
    // Fixed values from now on; input changes then leave them alone.
    void setLineMeasurements(const std::array<uint16_t, 32>& ohms) { fixedLines_ = ohms; }

    ScreenImage screens{};
    std::array<uint8_t, kUserCodesSize> userCodes{};
    std::string masterCode = "7294";
    std::array<uint8_t, 3000> radioBackup{};

    EventMemory events;

    // ---- clock ---------------------------------------------------------------
    std::time_t now() const;
    // False (and nothing changes) when the date or time is not a real one.
    bool setClock(const ClockTime& t);

    // ---- live state ------------------------------------------------------------
    // Advances the simulation to the present: inputs toggle, mains may fail
    // and come back, restarts finish; events are logged as things happen.
    void tick();
    void logEvent(uint8_t code, uint8_t a = 0, uint8_t b = 0, uint8_t c = 0, uint8_t d = 0);

    void setOutput(int index, bool on);
    uint32_t outputs() const { return outputs_; }
    uint64_t violatedInputs() const { return violated_; }
    void setServiceMode(bool on);
    bool serviceMode() const { return serviceMode_; }
    void setEngineeringMode(bool on) { engMode_ = on; }
    bool engineeringMode() const { return engMode_; }
    void restartModem();
    void restartNetworkModule();
    void smsSent();
    void emailSent();
    void clearBusStatistics();
    void panelRestarted();

    // Replies built from the state.
    std::vector<uint8_t> statusRecord() const;
    std::vector<uint8_t> engineeringReport() const;
    std::string smsCommandReply(std::string_view command) const;
    std::string firmwareText(int languageVariant) const;
    std::string busStatistics() const;

private:
    using Clock = std::chrono::steady_clock;

    void seedHistory(int count);
    uint8_t inputType(int index) const;
    bool inZone1(int index) const;
    bool modemRegistered() const { return Clock::now() >= modemBackAt_; }
    bool wifiUp() const { return Clock::now() >= wifiBackAt_; }
    float dcVolts() const;

    ConfigDatabase image_;
    std::mt19937 rng_;
    bool live_;
    std::chrono::seconds clockOffset_{0};

    uint64_t violated_ = 0;
    uint32_t outputs_ = 0;
    bool serviceMode_ = false;
    bool engMode_ = false;
    bool acPresent_ = true;
    float temperature_ = 21.5f;
    float analog_ = 4.20f;
    std::array<bool, layout::dev::Slots> detected_{};
    std::optional<std::array<uint16_t, 32>> fixedLines_;
    std::array<int8_t, 32> lineJitter_{}; // ohms, wanders with the readings
    int signal_ = 21;
    int wifiLevel_ = 62;
    uint32_t busFrames_ = 0;
    uint32_t busErrors_ = 0;

    Clock::time_point lastTick_;
    Clock::time_point acLostAt_{};
    Clock::time_point nextToggle_;
    Clock::time_point nextOutage_;
    Clock::time_point acBackAt_{};
    Clock::time_point modemBackAt_{};
    bool modemRestarting_ = false;
    Clock::time_point wifiBackAt_{};
    Clock::time_point smsUntil_{};
    Clock::time_point emailUntil_{};
};

} // namespace dm
