// The message layer of the panel link: every request the tool sends is one
// transfer of a code byte and a payload; the panel answers with a 4-byte
// result word, with data transfers, or not at all. This unit builds the
// requests and takes the replies apart as pure functions; the communication
// task (link layer) and the virtual panel both use it.
#pragma once

#include "core/config/Configuration.h"
#include "core/config/Layout.h"

#include <array>
#include <functional>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dm {

namespace rq {
inline constexpr int Identify = 1;
inline constexpr int WriteConfig = 2;
inline constexpr int ReadConfig = 3;
inline constexpr int ReadEvents = 4;
inline constexpr int ClearEvents = 5;
inline constexpr int IdentifyModules = 7;
inline constexpr int ReadModules = 8;
inline constexpr int SetClock = 13;
inline constexpr int TestEmail = 15;
inline constexpr int EngModeOn = 16;
inline constexpr int EngModeOff = 17;
inline constexpr int EnterPin = 18;
inline constexpr int TestSms = 19;
inline constexpr int ScreenLive = 21;
inline constexpr int RadioController = 22;
inline constexpr int RadioDevices = 24;
inline constexpr int SmsCommand = 25;
inline constexpr int RewriteModules = 26;
inline constexpr int TestEventSms = 27;
inline constexpr int WriteBoardId = 28;
inline constexpr int ChangeMasterCode = 29;
inline constexpr int DeleteCodes = 30;
inline constexpr int BoltTest = 33;
inline constexpr int Status = 36;
inline constexpr int FirmwareInfo = 39;
inline constexpr int RemoteUpdate = 40;
inline constexpr int AudioUpload = 41;
inline constexpr int TouchBus = 43;
inline constexpr int OutputOn = 44;
inline constexpr int OutputOff = 45;
inline constexpr int ModemRestart = 46;
inline constexpr int PanelRestart = 47;
inline constexpr int WriteChangeList = 48; // code byte of request 2 with a change list
inline constexpr int ServiceMode = 49;
inline constexpr int Shutter = 50;
inline constexpr int ShutterCalibration = 51;
inline constexpr int WriteCompressed = 52; // code byte of request 2 with a compressed image
inline constexpr int TestPush = 54;
inline constexpr int NetworkRestart = 70;
inline constexpr int EndSession = 71;
inline constexpr int ReadCodes = 72;
inline constexpr int WriteCodes = 73;
inline constexpr int ReadScreens = 74;
inline constexpr int WriteScreens = 75;
inline constexpr int BusStatistics = 76;
} // namespace rq

// Result words the panel answers with.
namespace rw {
inline constexpr int32_t Ok = 1;
inline constexpr int32_t Refused = 2;    // request 3: password refused; 39/40: accepted
inline constexpr int32_t OkChar = 48;    // '0': success of requests 21, 24, 43, 74, 75, DXT writes
inline constexpr int32_t TimedOut = -1;
} // namespace rw

// Sizes of the transfers.
inline constexpr std::size_t kIdentifyReplyCapacity = 100;
inline constexpr std::size_t kResultWordSize = 4;
inline constexpr std::size_t kEventBlockSize = 3200;   // 50 records of 64 bytes
inline constexpr std::size_t kEventsPerBlock = 50;
inline constexpr std::size_t kEventRecordSize = 64;
inline constexpr int kMaxEvents = 1500;
inline constexpr std::size_t kEventStoreSize = kMaxEvents * kEventRecordSize; // 96000
inline constexpr std::size_t kModuleListSize = layout::dev::TableSize; // the module table's entry layout
inline constexpr std::size_t kUserCodesSize = 1054;
inline constexpr std::size_t kScreenTransferSize = 1500; // of which the first 1380 are the screen block
inline constexpr std::size_t kStatusCapacity = 1200;   // a status record is received into this
inline constexpr std::size_t kStatusBufferSize = 1300;
inline constexpr std::size_t kEngineeringReportCapacity = 512;
inline constexpr std::size_t kCompressBufferSize = 6000;
inline constexpr std::size_t kMaxChangeEntries = 65;   // 195 bytes
inline constexpr std::size_t kTextField = 50;          // SMS / e-mail / push test texts

// A request as queued: the code, the value the window posted, and its own
// copy of the payload bytes (taken when it was posted, never shared).
struct Request {
    int code = 0;
    int value = 0;
    std::vector<uint8_t> payload; // sent with the code byte
    std::vector<uint8_t> data;    // sent by the reply step (request 2's image, 73's codes, 75's screens, …)
};

// The bytes that go on the wire for a request: the code byte, then the
// payload. Request 27 goes out as code 19.
std::vector<uint8_t> messageBytes(const Request& r);

// ---- builders (each returns the request with its payload) -----------------
Request makeRequest(int code, int value = 0);
Request makeReadConfig(std::string_view password);        // 6 bytes, 8-bit text
// The configuration read that `image`'s own communication password opens:
// after a write whose outcome is not known, the panel holds that image
// exactly when it takes this read and sends the image back.
Request makeReadBack(const ConfigDatabase& image);
Request makeReadEvents(bool all);                           // value 1 all, 0 the last 100
struct ClockTime {
    int year, month, day, hour, minute, second, millisecond;
    int dayOfWeek; // 1 = Sunday ... 7 = Saturday
};
Request makeSetClock(const ClockTime& t);
Request makeTestEmail();
// Empty text: the default text ("Test sms", "Test push"). At most 49 bytes
// of 8-bit text and a NUL in the 50-byte field.
Request makeTestSms(std::string_view utf8Text);
Request makeTestPush(std::string_view utf8Text);
Request makeTestEventSms(std::string_view phone, std::string_view boardId);
Request makeWriteBoardId(std::string_view boardId);        // 16 bytes
Request makeChangeMasterCode(std::string_view current, std::string_view next);
Request makeUserCodes(int code, std::string_view master);  // 72 or 73
Request makeOutput(bool on, int outputIndex);              // 44 / 45, output counted from 0
Request makeServiceMode(bool on);
Request makeShutter(int targetKind, int command, int number);
Request makeShutterCalibration();
Request makeTouchBus(int command);                         // 32-byte record
Request makeScreens(bool write, int panel);                // 74 (p, 1) / 75 (p, 100, 5)
Request makeBusStatistics(bool clear);
Request makeFirmware(int code, int languageVariant);       // 39 / 40
Request makeSmsCommand(std::string_view utf8Text);         // at most 160 characters
Request makeRadioDevices(std::span<const uint8_t, 24> record);
Request makeRadioController(std::span<const uint8_t> record); // byte 0 = its own length

// Remote mode drops requests 15, 19, 27 and 54.
bool droppedInRemoteMode(int code);

// ---- result word ----------------------------------------------------------
int32_t resultWord(std::span<const uint8_t> bytes); // 4 bytes, little-endian signed
std::array<uint8_t, 4> resultWordBytes(int32_t value);

// ---- identify ---------------------------------------------------------------
struct IdentifyInfo {
    uint8_t kind = 0;        // 'x' 2G, 'u' LTE, anything else: incompatible
    uint8_t softVersion = 0; // x 10
    uint8_t hardVersion = 0; // x 10
    uint8_t formatVersion = 0;
    uint8_t language = 0;    // 0 pl, 1 en, 2 sk, 3 de
    uint8_t fastLink = 0;    // 1 Wi-Fi/LAN, 0 GPRS
    BoardId boardId{};
    std::string modemType;     // from software 2.3 on, else empty
    std::string modemSoftware; // from software 2.3 on, else empty

    bool compatible() const { return kind == 'x' || kind == 'u'; }
    bool lte() const { return kind == 'u'; }
    // 16 letters or digits.
    bool boardIdValid() const;
    std::string languageCode() const; // "pl", "en", "sk", "de"; others "pl"
};
// `reply` holds the bytes received (at most 100; anything short counts as zero).
IdentifyInfo parseIdentify(std::span<const uint8_t> reply);
std::vector<uint8_t> buildIdentifyReply(const IdentifyInfo& info); // panel side, 100 bytes

// ---- configuration write ----------------------------------------------------
enum class WriteEncoding { Full, ChangeList, Compressed };

struct WritePlan {
    bool unchanged = false;       // nothing changed: ask the user whether to send the full image
    WriteEncoding encoding = WriteEncoding::Full;
    uint8_t code = rq::WriteConfig;
    std::vector<uint8_t> data;    // what the data transfer carries
    uint16_t crc = 0;             // the image's CRC (database offset 40436)
    std::vector<uint8_t> header() const; // code, 16-bit length, 16-bit CRC
};

// `baseline` is the image last exchanged with the panel (none: no change
// list is possible). A change list is tried unless the panel flagged a full
// rewrite or the previous write failed.
WritePlan planConfigWrite(const ConfigDatabase& image, const ConfigDatabase* baseline, bool fullRewriteFlagged,
                          bool previousWriteFailed);
// The same with a forced encoding (falls back to Full when the forced one
// cannot carry the change).
WritePlan planConfigWrite(const ConfigDatabase& image, const ConfigDatabase* baseline, WriteEncoding forced);

// The change list between two images (entries of 16-bit index from the data
// area and new byte); nullopt when it would exceed 65 entries.
std::optional<std::vector<uint8_t>> changeList(const ConfigDatabase& image, const ConfigDatabase& baseline);
// Panel side: applies a change list; false when it is malformed.
bool applyChangeList(ConfigDatabase& image, std::span<const uint8_t> list);

struct WriteHeader {
    uint8_t code = 0;
    uint16_t length = 0;
    uint16_t crc = 0;
};
std::optional<WriteHeader> parseWriteHeader(std::span<const uint8_t> message); // panel side

// ---- configuration read -----------------------------------------------------
// `received` is what the transfer of at most 40440 bytes brought: exactly
// 40440 bytes are the raw image; fewer are a 16-bit length L and L bytes of
// compressed image (only min(L, received - 2) of them are trusted). The
// image is accepted only when it comes to exactly 40440 bytes.
std::optional<ConfigDatabase> parseConfigReply(std::span<const uint8_t> received);
// Panel side: the reply for an image, compressed when that is smaller.
std::vector<uint8_t> buildConfigReply(const ConfigDatabase& image, bool allowCompressed);

// ---- events -------------------------------------------------------------------
struct EventPlan {
    bool valid = false;  // a count the store can take
    int blocks = 0;      // transfers of 3200 bytes to receive
    int storedBlocks = 0; // of which are kept (1500 events: the 31st is dropped)
    int count = 0;       // events kept
};
EventPlan planEventRead(int32_t count);

// ---- receiving procedures (over a link session) ----------------------------------
class Xmodem;

struct EventReadOutcome {
    enum class Kind {
        NoCount,    // the count did not come: nothing to show, nothing to say
        BadCount,   // a count the store cannot take
        Broken,     // a block's transfer failed (it may come through when tried again)
        ShortBlock, // a block came whole but short of 3200 bytes
        Ok,
    };
    Kind kind = Kind::NoCount;
    int32_t count = 0;             // as announced
    int kept = 0;                  // records kept in the store
    std::vector<uint8_t> store;    // 96000 bytes, zero past the kept records' blocks
};
// The event transfer: the count as a result word, then count / 50 + 1 blocks
// of exactly 3200 bytes. `progress(count, readSoFar)` is called once the
// count is known (readSoFar 0) and after every block.
EventReadOutcome receiveEvents(Xmodem& link, const std::function<void(int32_t, int)>& progress = {});

// The configuration transfer: raw or length + compressed, accepted only as a
// whole 40440-byte image.
std::optional<ConfigDatabase> receiveConfiguration(Xmodem& link);

// ---- module list, clock ---------------------------------------------------------
bool moduleListComplete(std::size_t received); // exactly 238 bytes
ClockTime parseClock(std::span<const uint8_t> payload); // panel side, 8 bytes

} // namespace dm
