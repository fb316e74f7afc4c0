/*
 * Turns each panel request into a Request whose payload is a fixed byte layout, and takes the
 * panel's replies apart again. The builders all go through withPayload, and messageBytes puts the
 * code byte in front of the payload. A configuration write is planned as a change list against a
 * baseline image, then as a compressed image, then as the full image, and each plan carries the
 * image's stored CRC for its header. Most functions are pure. receiveEvents and
 * receiveConfiguration drive an Xmodem link and hand what arrives to the matching parser.
 */
#include "core/protocol/Requests.h"

#include "core/base/ByteOrder.h"
#include "core/base/Crc16.h"
#include "core/protocol/LinkLz.h"
#include "core/text/TextCodec.h"
#include "core/protocol/Xmodem.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace dm {

namespace {

// An 8-bit text in a fixed field: at most field - 1 bytes and a NUL.
std::vector<uint8_t> textField(std::string_view utf8, std::size_t field)
{
    // The vector is sized and zeroed before the text is written, so a short text comes out NUL
    // padded and the payload always has the full field width, whatever the text's length.
    std::vector<uint8_t> out(field, 0);
    writeCp1250Field(out, utf8, Terminator::Required);
    return out;
}

// Exactly n bytes of 8-bit text, zero padded, no terminator required.
std::vector<uint8_t> fixedText(std::string_view utf8, std::size_t n)
{
    std::vector<uint8_t> out(n, 0);
    writeCp1250Field(out, utf8, Terminator::Optional);
    return out;
}

// The data vector stays empty here; only the reply step fills it, for requests that send an image,
// codes or screens.
Request withPayload(int code, std::vector<uint8_t> payload, int value = 0)
{
    return Request{code, value, std::move(payload), {}};
}

// A text that ends at its first NUL or at the end of what arrived.
std::string boundedText(std::span<const uint8_t> bytes)
{
    return readCp1250Field(bytes);
}

} // namespace

std::vector<uint8_t> messageBytes(const Request& r)
{
    std::vector<uint8_t> out;
    out.reserve(1 + r.payload.size());
    // A test event travels as an SMS test with its own text.
    out.push_back(static_cast<uint8_t>(r.code == rq::TestEventSms ? rq::TestSms : r.code));
    out.insert(out.end(), r.payload.begin(), r.payload.end());
    return out;
}

Request makeRequest(int code, int value)
{
    return Request{code, value, {}, {}};
}

Request makeReadConfig(std::string_view password)
{
    // No terminator is required, so a six-character password fills all 6 bytes with no NUL.
    return withPayload(rq::ReadConfig, fixedText(password, 6));
}

Request makeReadBack(const ConfigDatabase& image)
{
    using namespace layout::comm;
    std::array<uint8_t, Password + PasswordField> comm{};
    image.getSection("COMM", comm);
    std::vector<uint8_t> password(PasswordSize, 0);
    // The password is copied up to its first NUL or PasswordSize bytes, whichever comes first; the
    // rest of the PasswordSize-byte payload stays zero.
    for (std::size_t i = 0; i < PasswordSize && comm[Password + i] != 0; ++i)
        password[i] = comm[Password + i];
    return withPayload(rq::ReadConfig, std::move(password));
}

Request makeReadEvents(bool all)
{
    // The payload byte and the queued value carry the same flag: 1 for all events, 0 otherwise.
    return withPayload(rq::ReadEvents, {static_cast<uint8_t>(all ? 1 : 0)}, all ? 1 : 0);
}

Request makeSetClock(const ClockTime& t)
{
    // The year travels as its offset from 2000 in one byte (2024 goes out as 24), and only the low
    // byte of the millisecond is sent.
    return withPayload(rq::SetClock, {static_cast<uint8_t>(t.year - 2000), static_cast<uint8_t>(t.month),
                                      static_cast<uint8_t>(t.day), static_cast<uint8_t>(t.hour),
                                      static_cast<uint8_t>(t.minute), static_cast<uint8_t>(t.second),
                                      static_cast<uint8_t>(t.millisecond & 0xFF), static_cast<uint8_t>(t.dayOfWeek)});
}

ClockTime parseClock(std::span<const uint8_t> p)
{
    ClockTime t{};
    // A payload shorter than 8 bytes gives an all-zero ClockTime, with year 0 rather than 2000.
    if (p.size() < 8)
        return t;
    t.year = 2000 + p[0];
    t.month = p[1];
    t.day = p[2];
    t.hour = p[3];
    t.minute = p[4];
    t.second = p[5];
    t.millisecond = p[6];
    t.dayOfWeek = p[7];
    return t;
}

Request makeTestEmail()
{
    return withPayload(rq::TestEmail, textField("E-mail test", kTextField));
}

Request makeTestSms(std::string_view utf8Text)
{
    return withPayload(rq::TestSms, textField(utf8Text.empty() ? "Test sms" : utf8Text, kTextField));
}

Request makeTestPush(std::string_view utf8Text)
{
    return withPayload(rq::TestPush, textField(utf8Text.empty() ? "Test push" : utf8Text, kTextField));
}

Request makeTestEventSms(std::string_view phone, std::string_view boardId)
{
    // The fixed part of the format is 21 characters, so two 16-byte parts give 53 characters.
    // snprintf never cuts that in the 96-byte buffer, but it is more than the 50-byte field takes,
    // so the field write decides what is kept.
    const std::string p = utf8CutToBytes(phone, 16);
    const std::string id = utf8CutToBytes(boardId, 16);
    char text[96];
    std::snprintf(text, sizeof text, "%s;Event=%s,%c,%03u,%02u,%03u=", p.c_str(), id.c_str(), '1', 602u, 0u, 0u);
    return withPayload(rq::TestEventSms, textField(text, kTextField));
}

Request makeWriteBoardId(std::string_view boardId)
{
    // The id fills exactly kBoardIdSize bytes, and no terminator is required.
    return withPayload(rq::WriteBoardId, fixedText(boardId, kBoardIdSize));
}

Request makeChangeMasterCode(std::string_view current, std::string_view next)
{
    // The payload is two 5-byte NUL-terminated fields back to back, the current code first, 10
    // bytes in all.
    auto p = textField(current, 5);
    const auto n = textField(next, 5);
    p.insert(p.end(), n.begin(), n.end());
    return withPayload(rq::ChangeMasterCode, std::move(p));
}

Request makeUserCodes(int code, std::string_view master)
{
    return withPayload(code, textField(master, 5));
}

Request makeOutput(bool on, int outputIndex)
{
    // The index goes both into the payload byte and into the value; an index above 255 keeps only
    // its low byte in the payload.
    return withPayload(on ? rq::OutputOn : rq::OutputOff, {static_cast<uint8_t>(outputIndex)}, outputIndex);
}

Request makeServiceMode(bool on)
{
    return withPayload(rq::ServiceMode, {static_cast<uint8_t>(on ? 1 : 0)}, on ? 1 : 0);
}

Request makeShutter(int targetKind, int command, int number)
{
    return withPayload(rq::Shutter, {static_cast<uint8_t>(targetKind), static_cast<uint8_t>(command),
                                     static_cast<uint8_t>(number)});
}

Request makeShutterCalibration()
{
    return withPayload(rq::ShutterCalibration, {0xFF, 0});
}

Request makeTouchBus(int command)
{
    // A 32-byte record with the command in byte 0 and zeros after it.
    std::vector<uint8_t> p(32, 0);
    p[0] = static_cast<uint8_t>(command);
    return withPayload(rq::TouchBus, std::move(p), command);
}

Request makeScreens(bool write, int panel)
{
    if (write)
        return withPayload(rq::WriteScreens, {static_cast<uint8_t>(panel), 100, 5}, panel);
    return withPayload(rq::ReadScreens, {static_cast<uint8_t>(panel), 1}, panel);
}

Request makeBusStatistics(bool clear)
{
    return withPayload(rq::BusStatistics, {static_cast<uint8_t>(clear ? 1 : 0)}, clear ? 1 : 0);
}

Request makeFirmware(int code, int languageVariant)
{
    return withPayload(code, {static_cast<uint8_t>(languageVariant)}, languageVariant);
}

Request makeSmsCommand(std::string_view utf8Text)
{
    // At most 160 characters and a terminator.
    return withPayload(rq::SmsCommand, textField(utf8Text, 161));
}

Request makeRadioDevices(std::span<const uint8_t, 24> record)
{
    // The whole 24-byte record is the payload, and its first byte is also the queued value.
    return withPayload(rq::RadioDevices, {record.begin(), record.end()}, record[0]);
}

Request makeRadioController(std::span<const uint8_t> record)
{
    std::vector<uint8_t> p(record.begin(), record.end());
    // Byte 0 is overwritten with the record's own length, capped at 255, so a 30-byte record goes
    // out with 30 in byte 0. The value is byte 1, or 0 when the record is shorter than two bytes.
    if (!p.empty())
        p[0] = static_cast<uint8_t>(std::min<std::size_t>(p.size(), 255));
    return withPayload(rq::RadioController, std::move(p), p.size() > 1 ? p[1] : 0);
}

bool droppedInRemoteMode(int code)
{
    return code == rq::TestEmail || code == rq::TestSms || code == rq::TestEventSms || code == rq::TestPush;
}

// ---------------------------------------------------------------- result word

int32_t resultWord(std::span<const uint8_t> b)
{
    // A reply of fewer than 4 bytes reads as TimedOut, so it cannot be told apart from a panel
    // that answered -1.
    if (b.size() < 4)
        return rw::TimedOut;
    // The 32-bit word is reinterpreted as signed, so FF FF FF FF comes out as -1.
    return static_cast<int32_t>(getU32(b, 0));
}

std::array<uint8_t, 4> resultWordBytes(int32_t value)
{
    std::array<uint8_t, 4> b{};
    // The inverse of resultWord: putU32 writes the same layout that getU32 reads.
    putU32(b, 0, static_cast<uint32_t>(value));
    return b;
}

// ---------------------------------------------------------------- identify

bool IdentifyInfo::boardIdValid() const
{
    // Every byte must be an ASCII letter or digit. A NUL used as padding fails the test, and so
    // does any byte of 0x80 or above, even where the locale counts it as a letter.
    return std::all_of(boardId.begin(), boardId.end(), [](uint8_t c) { return std::isalnum(c) && c < 0x80; });
}

std::string IdentifyInfo::languageCode() const
{
    // Language 0, and any value not listed, gives "pl".
    switch (language) {
    case 1: return "en";
    case 2: return "sk";
    case 3: return "de";
    default: return "pl";
    }
}

IdentifyInfo parseIdentify(std::span<const uint8_t> reply)
{
    // Zero beyond what arrived, as the zeroed receive buffer would be.
    std::array<uint8_t, 200> buf{};
    if (!reply.empty())
        std::memcpy(buf.data(), reply.data(), std::min(reply.size(), kIdentifyReplyCapacity));
    IdentifyInfo i;
    i.kind = buf[0];
    i.softVersion = buf[1];
    i.hardVersion = buf[2];
    i.formatVersion = buf[3];
    i.language = buf[4];
    i.fastLink = buf[5];
    std::memcpy(i.boardId.data(), &buf[6], kBoardIdSize);
    // softVersion counts tenths, so 23 means 2.3. Older panels get empty modem strings even when
    // bytes arrived there.
    if (i.softVersion >= 23) {
        // The layout is board id at 6 to 21, modem type at 22 to 32 and modem software at 33 to
        // 99; buildIdentifyReply writes the same offsets.
        i.modemType = boundedText(std::span(buf).subspan(22, 11));
        i.modemSoftware = boundedText(std::span(buf).subspan(33, 67));
    }
    return i;
}

std::vector<uint8_t> buildIdentifyReply(const IdentifyInfo& info)
{
    std::vector<uint8_t> b(kIdentifyReplyCapacity, 0);
    b[0] = info.kind;
    b[1] = info.softVersion;
    b[2] = info.hardVersion;
    b[3] = info.formatVersion;
    b[4] = info.language;
    b[5] = info.fastLink;
    std::memcpy(&b[6], info.boardId.data(), kBoardIdSize);
    // The modem strings are written whatever softVersion says; parseIdentify reads them back only
    // from version 23 on.
    writeCp1250Field(std::span(b).subspan(22, 11), info.modemType, Terminator::Required);
    writeCp1250Field(std::span(b).subspan(33, 67), info.modemSoftware, Terminator::Required);
    return b;
}

// ---------------------------------------------------------------- configuration write

std::vector<uint8_t> WritePlan::header() const
{
    // Five bytes: the code, then the data length at offset 1 and the CRC at offset 3, as
    // parseWriteHeader reads them back. A length above 65535 would keep only its low 16 bits.
    std::vector<uint8_t> h(5);
    h[0] = code;
    putU16(h, 1, static_cast<uint16_t>(data.size()));
    putU16(h, 3, crc);
    return h;
}

std::optional<std::vector<uint8_t>> changeList(const ConfigDatabase& image, const ConfigDatabase& baseline)
{
    std::vector<uint8_t> list;
    const auto& a = image.bytes();
    const auto& b = baseline.bytes();
    // Only the data area is compared, byte by byte. Each entry is three bytes: the index relative
    // to DataArea, low byte first, then the new value. Identical images give an empty list, not
    // nullopt.
    for (std::size_t i = 0; i < db::DataAreaSize; ++i) {
        const std::size_t at = db::DataArea + i;
        if (a[at] == b[at])
            continue;
        if (list.size() / 3 == kMaxChangeEntries)
            return std::nullopt; // a 66th change: the list is no longer worth it
        list.push_back(static_cast<uint8_t>(i & 0xFF));
        list.push_back(static_cast<uint8_t>(i >> 8));
        list.push_back(a[at]);
    }
    return list;
}

bool applyChangeList(ConfigDatabase& image, std::span<const uint8_t> list)
{
    // Every index is checked before any byte is written, so a malformed list leaves the image
    // untouched. An empty list succeeds and changes nothing.
    if (list.size() % 3 != 0)
        return false;
    for (std::size_t k = 0; k < list.size(); k += 3) {
        const std::size_t i = getU16(list, k);
        if (i >= db::DataAreaSize)
            return false;
    }
    for (std::size_t k = 0; k < list.size(); k += 3)
        image.bytes()[db::DataArea + getU16(list, k)] = list[k + 2];
    return true;
}

namespace {

WritePlan fullPlan(const ConfigDatabase& image)
{
    WritePlan p;
    p.encoding = WriteEncoding::Full;
    p.code = static_cast<uint8_t>(rq::WriteConfig);
    p.data.assign(image.bytes().begin(), image.bytes().end());
    // The CRC is the one stored in the image, not one computed over the data sent.
    p.crc = image.storedCrc();
    return p;
}

std::optional<WritePlan> compressedPlan(const ConfigDatabase& image)
{
    std::vector<uint8_t> out(kCompressBufferSize);
    const std::size_t n = lzCompress(image.bytes(), out);
    // A result of 0, or one that fills the whole 6000-byte buffer, gives no plan, and the caller
    // falls back to another encoding.
    if (n == 0 || n >= kCompressBufferSize)
        return std::nullopt;
    out.resize(n);
    WritePlan p;
    p.encoding = WriteEncoding::Compressed;
    p.code = static_cast<uint8_t>(rq::WriteCompressed);
    p.data = std::move(out);
    p.crc = image.storedCrc();
    return p;
}

} // namespace

WritePlan planConfigWrite(const ConfigDatabase& image, const ConfigDatabase* baseline, bool fullRewriteFlagged,
                          bool previousWriteFailed)
{
    // The order of preference is a change list, then compression, then the full image. An empty
    // change list gives the full plan marked unchanged; more than 65 changes fall through to
    // compression.
    if (!fullRewriteFlagged && !previousWriteFailed && baseline) {
        if (auto list = changeList(image, *baseline)) {
            if (list->empty()) {
                WritePlan p = fullPlan(image);
                p.unchanged = true;
                return p;
            }
            WritePlan p;
            p.encoding = WriteEncoding::ChangeList;
            p.code = static_cast<uint8_t>(rq::WriteChangeList);
            p.data = std::move(*list);
            p.crc = image.storedCrc();
            return p;
        }
    }
    if (auto p = compressedPlan(image))
        return *p;
    return fullPlan(image);
}

WritePlan planConfigWrite(const ConfigDatabase& image, const ConfigDatabase* baseline, WriteEncoding forced)
{
    switch (forced) {
    case WriteEncoding::ChangeList:
        // A forced change list needs a baseline and at least one change, up to 65 of them.
        // Otherwise the plan falls to Full, not to Compressed; a forced compression that fails
        // also gives Full.
        if (baseline) {
            if (auto list = changeList(image, *baseline); list && !list->empty()) {
                WritePlan p;
                p.encoding = WriteEncoding::ChangeList;
                p.code = static_cast<uint8_t>(rq::WriteChangeList);
                p.data = std::move(*list);
                p.crc = image.storedCrc();
                return p;
            }
        }
        break;
    case WriteEncoding::Compressed:
        if (auto p = compressedPlan(image))
            return *p;
        break;
    case WriteEncoding::Full:
        break;
    }
    return fullPlan(image);
}

std::optional<WriteHeader> parseWriteHeader(std::span<const uint8_t> m)
{
    if (m.size() < 5)
        return std::nullopt;
    // Only the three write code bytes are accepted, so any other message of 5 or more bytes is not
    // taken for a write header.
    if (m[0] != rq::WriteConfig && m[0] != rq::WriteChangeList && m[0] != rq::WriteCompressed)
        return std::nullopt;
    return WriteHeader{m[0], getU16(m, 1), getU16(m, 3)};
}

// ---------------------------------------------------------------- configuration read

std::optional<ConfigDatabase> parseConfigReply(std::span<const uint8_t> received)
{
    ConfigDatabase image;
    // A reply of exactly the image's size is taken as raw whatever its content. Anything from 2
    // bytes up to one byte short of that is a length followed by compressed data.
    if (received.size() == kConfigDatabaseSize) {
        std::memcpy(image.bytes().data(), received.data(), kConfigDatabaseSize);
        return image;
    }
    if (received.size() < 2 || received.size() > kConfigDatabaseSize)
        return std::nullopt;
    // Only what arrived is trusted, whatever the length field claims.
    const std::size_t claimed = getU16(received, 0);
    // A reply of 1002 bytes that claims 5000 decompresses only the 1000 bytes that came.
    const std::size_t n = std::min(claimed, received.size() - 2);
    const LzResult r = lzDecompress(received.subspan(2, n), image.bytes());
    if (!r.ok() || r.length != kConfigDatabaseSize)
        return std::nullopt;
    return image;
}

std::vector<uint8_t> buildConfigReply(const ConfigDatabase& image, bool allowCompressed)
{
    if (allowCompressed) {
        // The compressor may use at most 6000 bytes after the 2-byte length prefix.
        std::vector<uint8_t> out(2 + kConfigDatabaseSize);
        const std::size_t n = lzCompress(image.bytes(), std::span(out).subspan(2, kCompressBufferSize));
        // Padding must not make a compressed reply look like a raw one.
        if (n > 0 && n + 2 < kConfigDatabaseSize - 1024) {
            putU16(out, 0, static_cast<uint16_t>(n));
            out.resize(n + 2);
            return out;
        }
    }
    return {image.bytes().begin(), image.bytes().end()};
}

// ---------------------------------------------------------------- events

EventPlan planEventRead(int32_t count)
{
    EventPlan p;
    // Counts below 0 or above 1500 give an invalid plan with no blocks.
    if (count < 0 || count > kMaxEvents)
        return p;
    p.valid = true;
    p.count = count;
    // One block more than the full fifties: a count of 0 gives 1 block, 49 gives 1, 50 gives 2,
    // and 1500 gives 31.
    p.blocks = count / static_cast<int>(kEventsPerBlock) + 1;
    // 1500 events announce a 31st block that the store has no room for.
    p.storedBlocks = std::min(p.blocks, kMaxEvents / static_cast<int>(kEventsPerBlock));
    return p;
}

EventReadOutcome receiveEvents(Xmodem& link, const std::function<void(int32_t, int)>& progress)
{
    EventReadOutcome out;
    out.store.assign(kEventStoreSize, 0);
    std::vector<uint8_t> buf(kResultWordSize);
    // The count must arrive as exactly 4 bytes. Otherwise the outcome stays NoCount, with a zeroed
    // store.
    if (link.linkReceive(buf) != static_cast<int>(kResultWordSize))
        return out;
    out.count = resultWord(buf);
    if (progress)
        progress(out.count, 0);
    const EventPlan plan = planEventRead(out.count);
    if (!plan.valid) {
        out.kind = EventReadOutcome::Kind::BadCount;
        // Dropping the input discards whatever the panel has already sent after a count that
        // cannot be taken.
        link.purgeInput();
        return out;
    }
    buf.resize(kEventBlockSize);
    for (int i = 0; i < plan.blocks; ++i) {
        // Each block is zeroed before it is received, so a short transfer never leaves bytes of
        // the previous block behind.
        std::fill(buf.begin(), buf.end(), 0);
        int n = link.linkReceive(buf);
        // The last transfer holds what is left of the count (nothing when it
        // is a multiple of 50) and zeros: when it broke off after those
        // records, nothing is missing. Zero the part that did not come.
        if (n < 0 && i == plan.blocks - 1 && !link.fastTransfer()) {
            // The number of record bytes the last block must hold. With a count of 120 there are 3
            // blocks, and at i = 2 the 20 records left need 1280 bytes; with a count of 100
            // nothing is needed.
            const std::size_t needed = static_cast<std::size_t>(std::max(0, plan.count - 50 * i)) * kEventRecordSize;
            if (link.lastStored() >= needed) {
                std::fill(buf.begin() + static_cast<std::ptrdiff_t>(std::min(link.lastStored(), buf.size())), buf.end(), 0);
                n = static_cast<int>(kEventBlockSize);
            }
        }
        // Any other length fails the whole read with kept 0, even though earlier blocks are
        // already in the store.
        if (n != static_cast<int>(kEventBlockSize)) {
            out.kind = n < 0 ? EventReadOutcome::Kind::Broken : EventReadOutcome::Kind::ShortBlock;
            out.kept = 0;
            return out;
        }
        // For 1500 events the 31st block is received but not copied, since the store holds only 30
        // blocks.
        if (i < plan.storedBlocks)
            std::memcpy(out.store.data() + static_cast<std::size_t>(i) * kEventBlockSize, buf.data(), kEventBlockSize);
        if (progress)
            progress(out.count, 50 * i + 50);
    }
    out.kind = EventReadOutcome::Kind::Ok;
    out.kept = plan.count;
    return out;
}

std::optional<ConfigDatabase> receiveConfiguration(Xmodem& link)
{
    // n below 1 covers both a failed transfer and an empty one; only the n bytes that came are
    // passed to parseConfigReply.
    std::vector<uint8_t> buf(kConfigDatabaseSize, 0);
    const int n = link.linkReceive(buf);
    if (n < 1)
        return std::nullopt;
    return parseConfigReply(std::span<const uint8_t>(buf).first(static_cast<std::size_t>(n)));
}

bool moduleListComplete(std::size_t received)
{
    // The list counts as complete only at exactly kModuleListSize bytes; fewer or more are
    // rejected.
    return received == kModuleListSize;
}

} // namespace dm
