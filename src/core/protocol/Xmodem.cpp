#include "core/protocol/Xmodem.h"


#include "core/config/Configuration.h"
#include "core/config/Layout.h"
#include "core/base/Crc16.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace dm {

namespace {
// The panel's rules.
constexpr int kSyncTries = 16;
constexpr int kBlockSendings = 4;
constexpr int kEotSendings = 10;
constexpr int kHeaderWaits = 16;
constexpr int kWaitMs = 400; // a receiver's wait for a header, a sender's for the start or an EOT's answer
constexpr int kByteMs = 200; // a receiver's wait for the next byte of a block, a sender's for an answer
constexpr int kFastReadyTries = 4;
constexpr int kFastMissLimit = 9;

// Ours, on top of them.
// Our wait for the answer to a block: longer than a receiver's wait for a
// missing byte, so that its NAK for a block that lost a byte arrives while we
// still wait, instead of crossing a repeat we sent on our own.
constexpr int kAnswerWaitMs = 3 * kByteMs;
constexpr int kSilentSendings = 4; // sendings of one block left unanswered before we give up
constexpr int kMaxSendings = 16;   // sendings of one block in all (each NAKed one was heard)
// Sendings of our EOT. A receiver that has taken it and gone on to its reply
// no longer answers; with all blocks acknowledged the caller may go on.
constexpr int kToolEotSendings = 2;
// Silence after our EOT before we send it again: common receivers take an EOT
// as real only when about a second of quiet follows it, and answer it then.
constexpr int kEotQuietWaits = 3;
// Quiet that must follow an EOT on a serial line before we take it: the rest
// of a block whose header was damaged into an EOT follows within microseconds.
constexpr int kEotQuietMs = 5;
// A block whose bytes stop this long will not be completed: it is asked for
// again at once, well inside the sender's 200 ms wait for our answer.
constexpr int kStallMs = 50;
// Right after we acknowledged the end of a transfer, a sender that purges its
// input once it has read our ACK would lose a 'C' sent at once: the first one
// goes a little later, and the next ones sooner than the usual 400 ms.
constexpr int kFirstAskMs = 3;
constexpr int kQuickAskMs = 50;
constexpr int kQuickAsks = 2;
// A repeat of the block we just acknowledged that arrives this soon was sent
// before our ACK reached its sender, which will take that ACK as the answer to
// the repeat: answering the repeat too would leave a stale answer behind.
constexpr int kPromptRepeatMs = 100;
// Resynchronisation: quiet that shows the peer has stopped, and rounds of
// cancels while it still answers like a receiver in a block.
constexpr int kSettleMs = 250;
constexpr int kSettleRounds = 3;
constexpr int kSettleLimitMs = 8 * kWaitMs;

int waitFor(double ms)
{
    return std::max(1, static_cast<int>(std::ceil(ms)));
}
} // namespace

VmpcIv builtinLinkIv()
{
    return {0x5D, 0x17, 0xA2, 0x6B, 0xC9, 0x34, 0xE8, 0x71};
}

std::size_t xmodemBlockSize(std::size_t length)
{
    if (length >= 1024)
        return 1024;
    if (length >= 65)
        return 128;
    return 64;
}

namespace {

// A row value at or above this is a guessed byte (kGuess + value).
constexpr int kGuess = 0x1000;
// A damaged sending that lost up to this many bytes still helps to rebuild
// its block.
constexpr std::size_t kMaxLostBytes = 3;

// Two copies that each lost one byte, at different places, give the whole
// block: equal up to the first loss, one ahead of the other up to the
// second, equal again after it. The split with the fewest disagreements is
// taken (damaged bytes make a few anyway). Copies that lost equivalent bytes
// (within one run of equal bytes) cannot tell where the byte belongs: they
// agree almost everywhere without any shift, and give nothing.
std::optional<std::vector<uint8_t>> mergeShortCopies(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    const std::size_t n = a.size();
    std::size_t unshifted = 0;
    for (std::size_t i = 0; i < n; ++i)
        unshifted += a[i] != b[i];
    std::vector<uint8_t> best;
    std::size_t bestCost = SIZE_MAX;
    for (int orientation = 0; orientation < 2; ++orientation) {
        // `x` lost its byte first (at qa), `y` later (at qb):
        //   i < qa: x[i] = y[i];  qa <= i < qb - 1: x[i] = y[i + 1];  i >= qb: x[i] = y[i].
        const auto& x = orientation == 0 ? a : b;
        const auto& y = orientation == 0 ? b : a;
        std::vector<std::size_t> same(n + 1, 0), ahead(n + 1, 0), sameAfter(n + 2, 0);
        for (std::size_t i = 0; i < n; ++i) {
            same[i + 1] = same[i] + (x[i] != y[i]);
            ahead[i + 1] = ahead[i] + (i + 1 < n && x[i] != y[i + 1]);
        }
        for (std::size_t i = n; i-- > 0;)
            sameAfter[i] = sameAfter[i + 1] + (x[i] != y[i]);
        // Lowest same[qa] - ahead[qa] for qa < qb, kept unsigned by adding n.
        std::size_t lowest = SIZE_MAX;
        std::size_t bestQb = 1, bestHere = SIZE_MAX;
        for (std::size_t qb = 1; qb <= n; ++qb) {
            lowest = std::min(lowest, same[qb - 1] + n - ahead[qb - 1]);
            const std::size_t cost = lowest - n + ahead[qb - 1] + sameAfter[qb];
            if (cost < bestHere) {
                bestHere = cost;
                bestQb = qb;
            }
        }
        if (bestHere < bestCost) {
            bestCost = bestHere;
            // y holds the block up to its loss at qb; x from there on.
            best.assign(y.begin(), y.begin() + static_cast<std::ptrdiff_t>(bestQb));
            best.insert(best.end(), x.begin() + static_cast<std::ptrdiff_t>(bestQb - 1), x.end());
        }
    }
    if (unshifted < bestCost + 3)
        return std::nullopt;
    return best;
}

} // namespace

std::optional<std::vector<uint8_t>> rebuildBlock(std::span<const std::vector<uint8_t>> copies, std::size_t length,
                                                 const std::function<bool(std::span<const uint8_t>)>& check)
{
    std::vector<const std::vector<uint8_t>*> whole, shorter, lostMore;
    for (const auto& c : copies) {
        if (c.size() == length)
            whole.push_back(&c);
        else if (length > 1 && c.size() + 1 == length)
            shorter.push_back(&c);
        else if (c.size() < length && c.size() + kMaxLostBytes >= length)
            lostMore.push_back(&c);
    }
    if (whole.size() + shorter.size() + lostMore.size() < 3)
        return std::nullopt;

    // What a short copy is placed against: the whole copies' vote (the first
    // one's byte where they do not agree), or two short copies merged. Where
    // whole copies disagree the reference is in doubt, and a loss is not
    // placed there for agreeing with it.
    std::vector<uint8_t> reference;
    std::vector<uint8_t> doubtful(length, 0);
    // Where the reference has no byte at all: a copy placed to hold one there
    // disagrees (its loss belongs there).
    std::vector<uint8_t> unknown(length, 0);
    // Which byte may be settled by `check`: any one, or (when the reference is
    // itself a guess) only the one the reference lacks, or none.
    bool doubtAllowed = true;
    std::optional<std::size_t> doubtOnlyAt;
    const auto fromReference = [&]() -> std::optional<std::vector<uint8_t>> {
        // One row per usable copy; -1 where a short copy lost its byte.
        std::vector<std::vector<int>> rows;
        for (const auto* c : whole)
            rows.emplace_back(c->begin(), c->end());
        const std::size_t tolerated = std::max<std::size_t>(4, length / 64);
        std::vector<std::size_t> before(length), after(length + 1);
        for (const auto* c : shorter) {
            const auto& d = *c;
            // Lost at p: d[i] is byte i before p and byte i + 1 from p on.
            const auto differs = [&](std::size_t at, std::size_t i) {
                return unknown[i] || (!doubtful[i] && d[at] != reference[i]);
            };
            before[0] = 0;
            for (std::size_t i = 1; i < length; ++i)
                before[i] = before[i - 1] + differs(i - 1, i - 1);
            after[length - 1] = 0;
            for (std::size_t i = length - 1; i-- > 0;)
                after[i] = after[i + 1] + differs(i, i + 1);
            std::size_t p = 0, fewest = before[0] + after[0];
            for (std::size_t i = 1; i < length; ++i)
                if (before[i] + after[i] < fewest) {
                    fewest = before[i] + after[i];
                    p = i;
                }
            if (fewest > tolerated)
                continue; // not a copy of this block
            std::vector<int> row(length, -1);
            for (std::size_t i = 0; i < length; ++i)
                if (i != p)
                    row[i] = d[i < p ? i : i - 1];
            // Lost from a run of equal bytes (the copy shows the run on both
            // sides, or could lose it anywhere in it), it was one of them: a
            // guess, that counts for less than what a copy holds.
            if (p + 1 < length && (before[p + 1] + after[p + 1] == fewest || (p > 0 && d[p - 1] == d[p])))
                row[p] = kGuess + d[p];
            rows.push_back(std::move(row));
        }
        // A copy that lost two or three bytes: the places of the losses that make
        // it agree best with the reference, found by a small alignment (cost[i][s]:
        // fewest disagreements over the first i bytes with s of them lost). The
        // lost bytes are left to the other copies.
        constexpr std::size_t kNone = SIZE_MAX / 2;
        std::vector<std::array<std::size_t, kMaxLostBytes + 1>> cost(length + 1);
        std::vector<std::array<uint8_t, kMaxLostBytes + 1>> lostHere(length + 1);
        for (const auto* c : lostMore) {
            const auto& d = *c;
            const std::size_t k = length - d.size();
            cost[0].fill(kNone);
            cost[0][0] = 0;
            for (std::size_t i = 0; i < length; ++i) {
                cost[i + 1].fill(kNone);
                for (std::size_t s = 0; s <= k; ++s) {
                    if (cost[i][s] == kNone)
                        continue;
                    if (i >= s && i - s < d.size()) {
                        const std::size_t kept = cost[i][s] + (unknown[i] || (!doubtful[i] && d[i - s] != reference[i]));
                        if (kept < cost[i + 1][s]) {
                            cost[i + 1][s] = kept;
                            lostHere[i + 1][s] = 0;
                        }
                    }
                    if (s < k && cost[i][s] < cost[i + 1][s + 1]) {
                        cost[i + 1][s + 1] = cost[i][s];
                        lostHere[i + 1][s + 1] = 1;
                    }
                }
            }
            if (cost[length][k] > tolerated)
                continue; // not a copy of this block
            std::vector<int> row(length, -1);
            for (std::size_t i = length, s = k; i > 0; --i) {
                if (lostHere[i][s])
                    --s;
                else
                    row[i - 1] = d[i - 1 - s];
            }
            // Lost from a run of equal bytes, as above: a guess of the run's byte.
            for (std::size_t i = 1; i + 1 < length;) {
                if (row[i] != -1) {
                    ++i;
                    continue;
                }
                std::size_t j = i;
                while (j < length && row[j] == -1)
                    ++j;
                if (j < length && row[i - 1] >= 0 && row[i - 1] < kGuess && row[i - 1] == row[j])
                    for (std::size_t g = i; g < j; ++g)
                        row[g] = kGuess + row[i - 1];
                i = j;
            }
            rows.push_back(std::move(row));
        }
        if (rows.size() < 3)
            return std::nullopt;

        std::vector<uint8_t> out(length);
        std::array<int, 256> votes{}, guesses{};
        std::optional<std::size_t> inDoubt;
        std::vector<uint8_t> candidates; // for the byte in doubt, most held first
        const auto doubt = [&](std::size_t i) {
            if (inDoubt || !doubtAllowed || (doubtOnlyAt && *doubtOnlyAt != i))
                return false;
            inDoubt = i;
            std::array<int, 256> support{};
            for (int v = 0; v < 256; ++v)
                support[static_cast<std::size_t>(v)] = votes[static_cast<std::size_t>(v)] * 2 + guesses[static_cast<std::size_t>(v)];
            std::vector<int> order(256);
            for (int v = 0; v < 256; ++v)
                order[static_cast<std::size_t>(v)] = v;
            std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
                return support[static_cast<std::size_t>(a)] > support[static_cast<std::size_t>(b)];
            });
            candidates.assign(order.begin(), order.end());
            return true;
        };
        for (std::size_t i = 0; i < length; ++i) {
            votes.fill(0);
            guesses.fill(0);
            for (const auto& r : rows) {
                if (r[i] >= kGuess)
                    ++guesses[static_cast<std::size_t>(r[i] - kGuess)];
                else if (r[i] >= 0)
                    ++votes[static_cast<std::size_t>(r[i])];
            }
            // The value most copies hold or guess, at least two, and more than
            // for any other value; a value that two copies hold is not outvoted
            // by guesses.
            int best = -1;
            bool level = false;
            for (int v = 0; v < 256; ++v) {
                const int support = votes[v] + guesses[v];
                if (support == 0)
                    continue;
                const int bestSupport = best < 0 ? 0 : votes[best] + guesses[best];
                if (support > bestSupport) {
                    best = v;
                    level = false;
                } else if (support == bestSupport) {
                    level = true;
                }
            }
            bool settled = !(best < 0 || level || votes[best] + guesses[best] < 2);
            for (int v = 0; settled && v < 256; ++v)
                if (v != best && votes[v] >= 2 && votes[v] > votes[best])
                    settled = false;
            if (!settled) {
                if (!check || !doubt(i))
                    return std::nullopt;
                continue;
            }
            out[i] = static_cast<uint8_t>(best);
        }
        if (!inDoubt)
            return out;
        for (const uint8_t v : candidates) {
            out[*inDoubt] = v;
            if (check(out))
                return out;
        }
        return std::nullopt;
    };
    if (whole.empty()) {
        // Any two that lost different bytes will do.
        for (std::size_t i = 0; i < shorter.size() && reference.empty(); ++i)
            for (std::size_t j = i + 1; j < shorter.size() && reference.empty(); ++j)
                if (auto merged = mergeShortCopies(*shorter[i], *shorter[j]))
                    reference = std::move(*merged);
        if (!reference.empty())
            return fromReference();
        // All copies lost bytes in the same way (at the end, come too late;
        // or from a run of equal bytes, where every loss looks the same):
        // the longest copy with its end unknown, or with one of its runs one
        // byte longer. Taken only when exactly one of these gives a block.
        if (!check)
            return std::nullopt;
        std::optional<std::vector<uint8_t>> found;
        bool ambiguous = false;
        const auto tryReference = [&] {
            if (auto r = fromReference(); r && check(*r)) {
                ambiguous = ambiguous || (found && *found != *r);
                found = std::move(r);
            }
        };
        // Each different copy of the longest kind in turn is the base.
        std::vector<const std::vector<uint8_t>*> bases;
        for (const auto* c : shorter.empty() ? lostMore : shorter)
            if (std::none_of(bases.begin(), bases.end(), [&](const auto* b) { return *b == *c; }))
                bases.push_back(c);
        for (const auto* base : bases) {
            const auto& d = *base;
            reference.assign(d.begin(), d.end());
            reference.resize(length, 0);
            for (std::size_t i = d.size(); i < length; ++i)
                unknown[i] = 1;
            doubtOnlyAt = length - 1;
            doubtAllowed = d.size() + 1 == length;
            tryReference();
            std::fill(unknown.begin(), unknown.end(), 0);
            doubtAllowed = false;
            for (std::size_t i = 0; d.size() + 1 == length && i + 1 < d.size() && !ambiguous;) {
                std::size_t j = i + 1;
                while (j < d.size() && d[j] == d[i])
                    ++j;
                if (j - i >= 2) {
                    reference.assign(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(i));
                    reference.push_back(d[i]);
                    reference.insert(reference.end(), d.begin() + static_cast<std::ptrdiff_t>(i), d.end());
                    tryReference();
                }
                i = j;
            }
        }
        return ambiguous ? std::nullopt : found;
    } else {
        reference = *whole[0];
        for (std::size_t i = 0; whole.size() >= 2 && i < length; ++i) {
            int best = 0;
            for (const auto* a : whole) {
                int n = 0;
                for (const auto* b : whole)
                    n += (*a)[i] == (*b)[i];
                if (n > best) {
                    best = n;
                    reference[i] = (*a)[i];
                }
            }
            doubtful[i] = best < static_cast<int>(whole.size());
        }
    }
    return fromReference();
}

Xmodem::Xmodem(ByteChannel& channel)
    : channel_(&channel)
    , linkIv_(builtinLinkIv())
    , sleep_([](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); })
{
    frame_.reserve(3 + 1024 + 2);
}

void Xmodem::loadLinkKey(const WorkingRecords& records)
{
    const auto comm = records[Sec::COMM];
    std::memcpy(linkKey_.data(), comm.data() + layout::comm::TcpKey, linkKey_.size());
}

// ---------------------------------------------------------------- channel

double Xmodem::now()
{
    const auto t = std::chrono::steady_clock::now();
    const double scale = std::max(1e-6, channel_->timeScale());
    if (clockReal_ != std::chrono::steady_clock::time_point{})
        clockMs_ += std::chrono::duration<double, std::milli>(t - clockReal_).count() / scale;
    clockReal_ = t;
    return clockMs_;
}

int Xmodem::readByte(int timeoutMs)
{
    readTimedOut = false;
    const double start = now();
    const bool network = networkTransfer();
    int r = -1;
    if (network || !linkAbort) {
        r = channel_->readByte(timeoutMs);
        if (r == ByteChannel::Broken) {
            // A broken port ends the whole exchange; a broken socket reads
            // like a time-out and its next write fails.
            if (!network)
                linkAbort = true;
            r = -1;
        }
    }
    if (r < 0) {
        readTimedOut = true;
        const double spent = now() - start;
        if (spent < timeoutMs)
            clockMs_ += timeoutMs - spent;
    }
    return r;
}

bool Xmodem::sendBytes(std::span<const uint8_t> bytes)
{
    if (!networkTransfer() && linkAbort)
        return false;
    if (!channel_->writeBytes(bytes)) {
        linkAbort = true;
        return false;
    }
    return true;
}

void Xmodem::purgeInput()
{
    if (!networkTransfer() && linkAbort)
        return;
    channel_->purgeInput();
}

void Xmodem::flushOutput()
{
    channel_->flushOutput();
}

void Xmodem::setProgress(std::size_t count, std::size_t total)
{
    if (total == 0)
        return;
    const double p = std::round(static_cast<double>(count) * 100.0 / static_cast<double>(total));
    progress = static_cast<int>(std::clamp(p, 0.0, 100.0));
}

bool Xmodem::secondCan()
{
    return readByte(kByteMs) == xm::CAN;
}

bool Xmodem::receiverCancelled()
{
    if (!secondCan())
        return false;
    sendByte(xm::ACK);
    purgeInput();
    return true;
}

void Xmodem::cancel(bool senderSide)
{
    static constexpr uint8_t cans[3] = {xm::CAN, xm::CAN, xm::CAN};
    if (senderSide) {
        sendBytes(cans);
        purgeInput();
    } else {
        purgeInput();
        sendBytes(cans);
    }
}

void Xmodem::buildBlock(std::span<const uint8_t> data, std::size_t sent, std::size_t size, uint8_t number, bool crcMode)
{
    // The payload, then one pad byte and zeros: a payload that fills its last
    // block exactly (or is empty) gets one more block holding only the pad.
    const std::size_t rest = data.size() - sent;
    frame_.assign(3 + size, 0);
    frame_[0] = size == 1024 ? xm::STX : size == 128 ? xm::SOH : xm::SHORT;
    frame_[1] = number;
    frame_[2] = static_cast<uint8_t>(255 - number);
    const std::size_t n = std::min(rest, size);
    if (n > 0)
        std::memcpy(frame_.data() + 3, data.data() + sent, n);
    if (n < size)
        frame_[3 + n] = xm::PAD;
    const std::span<const uint8_t> field(frame_.data() + 3, size);
    if (crcMode) {
        const uint16_t crc = crc16Xmodem(field);
        frame_.push_back(static_cast<uint8_t>(crc >> 8));
        frame_.push_back(static_cast<uint8_t>(crc & 0xFF));
    } else {
        unsigned sum = 0;
        for (uint8_t b : field)
            sum += b;
        frame_.push_back(static_cast<uint8_t>(sum & 0xFF));
    }
}

// ---------------------------------------------------------------- XMODEM

int Xmodem::xmodemSend(std::span<const uint8_t> data)
{
    endUnconfirmed_ = false;
    if (linkAbort)
        return xr::Aborted;
    return rules_ == Rules::Panel ? sendPanel(data) : sendTool(data);
}

int Xmodem::xmodemReceive(std::span<uint8_t> buffer, double headerWaitMs)
{
    lastStored_ = 0;
    if (linkAbort)
        return xr::Aborted;
    return rules_ == Rules::Panel ? receivePanel(buffer) : receiveTool(buffer, headerWaitMs);
}

// The panel firmware's sender, as it is.
int Xmodem::sendPanel(std::span<const uint8_t> data)
{
    bool crcMode = false;
    bool synced = false;
    for (int i = 0; i < kSyncTries && !synced; ++i) {
        const int c = readByte(kWaitMs);
        if (linkAbort)
            return xr::Aborted;
        if (c == xm::CRC_REQUEST) {
            crcMode = true;
            synced = true;
        } else if (c == xm::NAK) {
            synced = true;
        } else if (c == xm::CAN && (receiverCancelled() || linkAbort)) {
            return xr::Aborted;
        }
    }
    if (!synced) {
        cancel(true);
        return xr::NoStart;
    }
    purgeInput();
    const std::size_t length = data.size();
    const std::size_t size = xmodemBlockSize(length);
    uint8_t number = 1;
    std::size_t sent = 0;
    while (sent <= length) {
        buildBlock(data, sent, size, number, crcMode);
        bool acked = false;
        for (int attempt = 0; attempt < kBlockSendings && !acked; ++attempt) {
            if (linkAbort)
                return xr::Aborted;
            if (!sendBytes(frame_))
                return xr::NotAcknowledged;
            const int c = readByte(kByteMs);
            if (linkAbort)
                return xr::Aborted;
            if (c == xm::ACK)
                acked = true;
            else if (c == xm::CAN && (receiverCancelled() || linkAbort))
                return xr::Aborted;
        }
        if (!acked) {
            cancel(true);
            return xr::NotAcknowledged;
        }
        sent += size;
        ++number;
        setProgress(sent, length);
    }

    bool eotAcked = false;
    for (int i = 0; i < kEotSendings && !eotAcked; ++i) {
        if (!sendByte(xm::EOT) && linkAbort)
            return xr::Aborted;
        const int ea = readByte(kWaitMs);
        eotAcked = ea == xm::ACK;
        if (linkAbort)
            return xr::Aborted;
    }
    purgeInput();
    return eotAcked ? static_cast<int>(sent) : xr::EotNotAcknowledged;
}

// The panel firmware's receiver, as it is.
int Xmodem::receivePanel(std::span<uint8_t> buffer)
{
    const std::size_t capacity = buffer.size();
    uint8_t expected = 1;
    std::size_t stored = 0;
    bool requestPending = true;
    int allowance = 4;
    uint8_t block[1024 + 4];

    for (;;) {
        std::size_t size = 0;
        for (int i = 0; i < kHeaderWaits && size == 0; ++i) {
            if (requestPending)
                sendByte(xm::CRC_REQUEST);
            const int c = readByte(kWaitMs);
            if (linkAbort)
                return xr::Aborted;
            if (c == xm::SOH) {
                size = 128;
            } else if (c == xm::STX) {
                size = 1024;
            } else if (c == xm::SHORT) {
                size = 64;
            } else if (c == xm::EOT) {
                progress = 100;
                purgeInput();
                sendByte(xm::ACK);
                return static_cast<int>(stored);
            } else if (c == xm::CAN) {
                const bool two = secondCan();
                if (linkAbort)
                    return xr::Aborted;
                if (two) {
                    purgeInput();
                    sendByte(xm::ACK);
                    return xr::Aborted;
                }
            }
        }
        if (size == 0) {
            cancel(false);
            return xr::NoStart;
        }

        requestPending = false;
        const std::size_t total = 2 + size + 2;
        bool complete = true;
        for (std::size_t k = 0; k < total; ++k) {
            const int c = readByte(kByteMs);
            if (linkAbort)
                return xr::Aborted;
            if (c < 0) {
                complete = false;
                break;
            }
            block[k] = static_cast<uint8_t>(c);
        }
        const uint8_t number = block[0];
        const std::span<const uint8_t> field(block + 2, size);
        const bool valid = complete && block[1] == static_cast<uint8_t>(255 - number)
                        && (number == expected || number == static_cast<uint8_t>(expected - 1))
                        && crc16Xmodem(field) == ((block[2 + size] << 8) | block[3 + size]);
        if (!valid) {
            purgeInput();
            sendByte(xm::NAK);
            continue;
        }
        if (number == expected) {
            const std::size_t room = capacity > stored ? capacity - stored : 0;
            const std::size_t n = std::min(size, room);
            if (n > 0) {
                std::memcpy(buffer.data() + stored, field.data(), n);
                stored += n;
                lastStored_ = stored;
                setProgress(stored, capacity);
            }
            ++expected;
            allowance = 5;
        }
        if (--allowance == 0) {
            cancel(false);
            return xr::TooManyRepeats;
        }
        sendByte(xm::ACK);
    }
}

int Xmodem::sendTool(std::span<const uint8_t> data)
{
    // 1. The receiver's start request: 'C' for CRC, NAK for checksum mode.
    bool crcMode = false;
    bool synced = false;
    const double syncEnd = now() + kSyncTries * kWaitMs;
    while (!synced) {
        const double left = syncEnd - now();
        if (left <= 0)
            break;
        const int c = readByte(waitFor(std::min<double>(left, kWaitMs)));
        if (linkAbort)
            return xr::Aborted;
        if (c == xm::CRC_REQUEST) {
            crcMode = true;
            synced = true;
        } else if (c == xm::NAK) {
            synced = true;
        } else if (c == xm::CAN) {
            if (receiverCancelled() || linkAbort)
                return xr::Aborted;
        } else if (c == xm::EOT) {
            // The peer is still ending its last transfer to us: our answer to
            // its EOT was lost. It waits for nothing else before it asks.
            sendByte(xm::ACK);
        }
    }
    if (!synced) {
        cancel(true);
        return xr::NoStart;
    }
    purgeInput();
    const std::size_t length = data.size();
    const std::size_t size = xmodemBlockSize(length);
    uint8_t number = 1;
    std::size_t sent = 0;
    while (sent <= length) {
        buildBlock(data, sent, size, number, crcMode);
        bool acked = false;
        int sendings = 0, unanswered = 0;
        while (!acked) {
            if (sendings >= kMaxSendings || unanswered >= kSilentSendings) {
                cancel(true);
                return xr::NotAcknowledged;
            }
            if (linkAbort)
                return xr::Aborted;
            // Before a repeat, drop whatever is left over: only the answer to
            // this sending may be read as its answer.
            if (sendings > 0)
                purgeInput();
            if (!sendBytes(frame_))
                return xr::NotAcknowledged;
            ++sendings;
            // One answer per sending. A 'C' is a start request that crossed
            // our first block, not an answer.
            int answer = -1;
            const double until = now() + kAnswerWaitMs;
            for (;;) {
                const double left = until - now();
                if (left <= 0)
                    break;
                const int c = readByte(waitFor(left));
                if (linkAbort)
                    return xr::Aborted;
                if (c < 0)
                    break;
                if (c == xm::CRC_REQUEST)
                    continue;
                if (c == xm::CAN) {
                    if (receiverCancelled() || linkAbort)
                        return xr::Aborted;
                    continue;
                }
                answer = c;
                break;
            }
            if (answer == xm::ACK)
                acked = true;
            else if (answer < 0)
                ++unanswered;
            // A NAK or a damaged answer: send it again at once.
        }
        sent += size;
        ++number;
        setProgress(sent, length);
    }

    // 6. The end. A NAK or another answer gets the EOT again at once; silence
    // only after the quiet waits. A 'C' is the receiver asking for its next
    // transfer: it has taken this one's end.
    bool ended = false;
    for (int i = 0; i < kToolEotSendings && !ended; ++i) {
        if (!sendByte(xm::EOT) && linkAbort)
            return xr::Aborted;
        for (int wait = 0; wait < kEotQuietWaits; ++wait) {
            const int c = readByte(kWaitMs);
            if (linkAbort)
                return xr::Aborted;
            if (c < 0)
                continue;
            if (c == xm::CAN && (receiverCancelled() || linkAbort))
                return xr::Aborted;
            ended = c == xm::ACK || c == xm::CRC_REQUEST;
            break;
        }
    }
    purgeInput();
    if (!ended) {
        endUnconfirmed_ = true;
        return xr::EotNotAcknowledged;
    }
    return static_cast<int>(sent);
}

int Xmodem::receiveTool(std::span<uint8_t> buffer, double headerWaitMs)
{
    const std::size_t capacity = buffer.size();
    uint8_t expected = 1;
    std::size_t stored = 0;
    std::size_t size = 0;   // the transfer's block size, once a block is stored
    bool started = false;   // a block has begun to arrive: no more start requests
    bool owed = false;      // our last answer was a NAK: that block is still to come
    int allowance = 4;
    double lastAckAt = -1e9;
    uint8_t block[1024 + 4];
    // Damaged sendings of the block we wait for (what followed the header).
    std::vector<std::vector<uint8_t>> copies;
    std::size_t copySize = 0;

    // Whatever arrived before we asked for anything is left over from an
    // earlier exchange.
    purgeInput();
    double t = now();
    const bool afterEnd = t - endAckedAt_ < kWaitMs;
    double nextAsk = afterEnd ? std::max(t, endAckedAt_ + kFirstAskMs) : t;
    int quickAsks = afterEnd ? kQuickAsks : 0;
    double deadline = t + (headerWaitMs > 0 ? headerWaitMs : kHeaderWaits * kWaitMs);
    const auto fresh = [&] { deadline = now() + kHeaderWaits * kWaitMs; };
    // Noise (a block whose header was lost, the tail of one we gave up on)
    // is not answered; a start request waits until it has stopped.
    const auto noise = [&] {
        if (!started)
            nextAsk = std::max(nextAsk, now() + kStallMs);
    };
    // Over a network nothing is lost on the way, but bytes may come late.
    const int stallMs = networkTransfer() ? kByteMs : kStallMs;
    const auto inBlock = [&] { return readByte(stallMs); };

    for (;;) {
        t = now();
        if (t >= deadline) {
            // Nothing to cancel when no block ever came.
            if (started)
                cancel(false);
            return xr::NoStart;
        }
        double until = deadline;
        if (!started) {
            if (t >= nextAsk) {
                sendByte(xm::CRC_REQUEST);
                if (linkAbort)
                    return xr::Aborted;
                // From when this ask was due, not from when it went out, so
                // late wake-ups do not add up to a lost ask (16 in all);
                // never sooner than half an interval after this one.
                const double interval = quickAsks > 0 ? kQuickAskMs : kWaitMs;
                nextAsk = std::max(nextAsk + interval, t + interval / 2);
                quickAsks = std::max(0, quickAsks - 1);
            }
            until = std::min(until, nextAsk);
        }
        const int c = readByte(waitFor(until - now()));
        if (linkAbort)
            return xr::Aborted;
        if (c < 0)
            continue;
        const double at = now();

        if (c == xm::SOH || c == xm::STX || c == xm::SHORT) {
            const std::size_t bs = c == xm::STX ? 1024 : c == xm::SOH ? 128 : 64;
            if (size != 0 && bs != size) {
                noise();
                continue;
            }
            // The number and its complement tell a block from noise: one of
            // them at least must fit the block we expect (or its repeat).
            const int num = inBlock();
            const int comp = num < 0 ? -1 : inBlock();
            if (linkAbort)
                return xr::Aborted;
            const auto fits = [&](int n) {
                return n == expected || (size != 0 && n == static_cast<uint8_t>(expected - 1));
            };
            if (num < 0 || comp < 0 || !(fits(num) || fits(255 - comp))) {
                noise();
                continue;
            }
            block[0] = static_cast<uint8_t>(num);
            block[1] = static_cast<uint8_t>(comp);
            const std::size_t total = 2 + bs + 2;
            std::size_t got = 2;
            while (got < total) {
                const int b = inBlock();
                if (linkAbort)
                    return xr::Aborted;
                if (b < 0)
                    break;
                block[got++] = static_cast<uint8_t>(b);
            }
            const auto checks = [&](const uint8_t* b) {
                return crc16Xmodem({b + 2, bs}) == ((b[2 + bs] << 8) | b[3 + bs]);
            };
            // A block is taken only when its number and complement agree and
            // its CRC comes out right. One whose number or complement is
            // damaged is a block all the same when its CRC comes out right
            // (asked for again); anything else that fits neither is noise.
            const bool numbered = comp == 255 - num;
            const bool crcOk = got == total && checks(block);
            if (!numbered && !crcOk) {
                noise();
                continue;
            }
            const int which = numbered ? num : -1;
            bool whole = crcOk && numbered;
            started = true;
            if (!whole && numbered && which == expected && got + kMaxLostBytes >= total) {
                // A damaged sending of the block we wait for. Its sender makes
                // four at most: three or more copies, each damaged elsewhere,
                // give the block back by a vote, checked by its CRC.
                if (copySize != bs) {
                    copies.clear();
                    copySize = bs;
                }
                copies.emplace_back(block, block + got);
                if (copies.size() >= 3) {
                    const auto right = [&](std::span<const uint8_t> b) {
                        return b[0] == expected && b[1] == 255 - expected && checks(b.data());
                    };
                    if (auto rebuilt = rebuildBlock(copies, total, right);
                        rebuilt && (*rebuilt)[0] == expected && (*rebuilt)[1] == 255 - expected && checks(rebuilt->data())) {
                        std::copy(rebuilt->begin(), rebuilt->end(), block);
                        ++counters_.repaired;
                        whole = true;
                    }
                }
            }
            if (!whole) {
                // Asked for again at once, while its sender still waits for
                // our answer.
                purgeInput();
                sendByte(xm::NAK);
                ++counters_.naks;
                owed = true;
                fresh();
                continue;
            }
            const std::span<const uint8_t> field(block + 2, bs);
            const bool repeat = which != expected;
            if (!repeat)
                copies.clear();
            owed = false;
            if (!repeat) {
                const std::size_t room = capacity > stored ? capacity - stored : 0;
                const std::size_t n = std::min(bs, room);
                if (n > 0) {
                    std::memcpy(buffer.data() + stored, field.data(), n);
                    stored += n;
                    lastStored_ = stored;
                    setProgress(stored, capacity);
                }
                ++expected;
                size = bs;
                allowance = 5;
            }
            if (--allowance == 0) {
                cancel(false);
                return xr::TooManyRepeats;
            }
            if (repeat && at - lastAckAt < kPromptRepeatMs) {
                ++counters_.repeatsIgnored;
            } else {
                sendByte(xm::ACK);
                lastAckAt = now();
            }
            fresh();
            continue;
        }

        if (c == xm::EOT) {
            const bool quiet = networkTransfer() || readByte(kEotQuietMs) < 0;
            if (linkAbort)
                return xr::Aborted;
            if (!quiet) {
                noise(); // a damaged block header
                continue;
            }
            if (!started) {
                // The end of an earlier transfer, sent again because our
                // answer was lost: answering it lets its sender go on to this
                // one. A transfer always holds a block, so it is not ours.
                sendByte(xm::ACK);
                ++counters_.staleEnds;
                endAckedAt_ = now();
                nextAsk = endAckedAt_ + kFirstAskMs;
                quickAsks = kQuickAsks;
                fresh();
                continue;
            }
            purgeInput();
            sendByte(xm::ACK);
            endAckedAt_ = now();
            if (owed || size == 0) {
                // Ended while a block we asked for again is missing: the
                // sender took a stale answer for ours. The data is not whole.
                return xr::NoStart;
            }
            progress = 100;
            return static_cast<int>(stored);
        }

        if (c == xm::CAN) {
            const bool two = secondCan();
            if (linkAbort)
                return xr::Aborted;
            if (two) {
                purgeInput();
                sendByte(xm::ACK);
                return xr::Aborted;
            }
        }
        noise();
    }
}

void Xmodem::resynchronise()
{
    if (linkAbort)
        return;
    static constexpr uint8_t cans[3] = {xm::CAN, xm::CAN, xm::CAN};
    for (int round = 0; round < kSettleRounds; ++round) {
        if (!sendBytes(cans))
            return;
        // A receiver in the middle of a block takes the cancel for block
        // bytes and answers NAK: it needs another one.
        bool receiving = false;
        const double limit = now() + kSettleLimitMs;
        double quietUntil = now() + kSettleMs;
        for (;;) {
            const double t = now();
            if (t >= quietUntil || t >= limit)
                break;
            const int c = readByte(waitFor(quietUntil - t));
            if (linkAbort)
                return;
            if (c < 0)
                continue;
            if (c == xm::EOT)
                sendByte(xm::ACK); // a sender still ending its transfer
            else if (c == xm::NAK)
                receiving = true;
            quietUntil = now() + kSettleMs;
        }
        if (!receiving)
            break;
    }
    purgeInput();
}

// ---------------------------------------------------------------- fast transfer

int Xmodem::fastBlockSend(std::span<const uint8_t> data)
{
    if (linkAbort)
        return xr::Aborted;
    const std::size_t length = data.size();

    purgeInput();
    bool ready = false;
    for (int i = 0; i < kFastReadyTries && !ready; ++i) {
        ready = readByte(2000) == xm::CRC_REQUEST;
        if (linkAbort)
            return xr::Aborted;
    }
    if (!ready)
        return xr::Aborted;

    purgeInput();
    const uint8_t head[3] = {xm::FAST_HEADER, static_cast<uint8_t>(length & 0xFF),
                             static_cast<uint8_t>((length >> 8) & 0xFF)};
    if (!sendBytes(head))
        return xr::Aborted;

    // The payload goes out in slices ending at every positive multiple of 256,
    // each followed by a flush and a pause that lets a cellular link drain.
    const int pause = fastLink ? 10 : 250;
    std::size_t i = 0;
    while (i < length) {
        const std::size_t end = std::min(length, i == 0 ? std::size_t{257} : i + 256);
        if (!sendBytes(data.subspan(i, end - i)) || linkAbort)
            return xr::Aborted;
        setProgress(end - 1, length);
        i = end;
        if ((end - 1) % 256 == 0 && end - 1 > 0) {
            flushOutput();
            sleep_(pause);
        }
    }

    const uint16_t crc = crc16Xmodem(data);
    const uint8_t tail[2] = {static_cast<uint8_t>(crc & 0xFF), static_cast<uint8_t>(crc >> 8)};
    if (!sendBytes(tail))
        return xr::Aborted;
    flushOutput();
    if (!fastLink)
        sleep_(500);
    return static_cast<int>(length);
}

int Xmodem::fastBlockReceive(std::span<uint8_t> buffer)
{
    if (linkAbort)
        return xr::Aborted;

    purgeInput();
    bool started = false;
    const std::vector<uint8_t> requests(64, xm::CRC_REQUEST);
    for (int round = 0; round < kFastReadyTries && !started; ++round) {
        sendBytes(requests);
        flushOutput();
        started = readByte(2000) == xm::FAST_HEADER;
        if (linkAbort)
            return xr::Aborted;
    }
    if (!started)
        return xr::FastNoHeader;

    const int lo = readByte(2000);
    const int hi = readByte(2000);
    if (linkAbort)
        return xr::Aborted;
    // Both length bytes must have arrived: a lost first byte would otherwise
    // turn the second into a wrong length.
    if (lo < 0 || hi < 0)
        return xr::Aborted;
    const std::size_t length = static_cast<std::size_t>(lo) + 256u * static_cast<std::size_t>(hi);
    if (length > buffer.size())
        return xr::Aborted;

    int misses = 0;
    for (std::size_t i = 0; i < length;) {
        const int c = readByte(2000);
        if (linkAbort)
            return xr::Aborted;
        if (c < 0) {
            if (++misses >= kFastMissLimit)
                return xr::FastLost;
            continue;
        }
        buffer[i] = static_cast<uint8_t>(c);
        if (length > 1)
            setProgress(i, length - 1);
        else
            progress = 100;
        ++i;
    }

    const int clo = readByte(2000);
    const int chi = readByte(2000);
    if (linkAbort)
        return xr::Aborted;
    if (clo < 0 || chi < 0)
        return xr::FastLost;
    const auto payload = buffer.first(length);
    if (crc16Xmodem(payload) != static_cast<uint16_t>(clo | (chi << 8)))
        return xr::FastLost;
    VmpcCrypt(payload, linkKey_, linkIv_);
    return static_cast<int>(length);
}

// ---------------------------------------------------------------- link

int Xmodem::linkSend(std::span<const uint8_t> data)
{
    if (!networkTransfer())
        return xmodemSend(data);
    std::vector<uint8_t> copy(data.begin(), data.end());
    VmpcCrypt(copy, linkKey_, linkIv_);
    return fastTransfer() ? fastBlockSend(copy) : xmodemSend(copy);
}

int Xmodem::linkReceive(std::span<uint8_t> buffer, double headerWaitMs)
{
    if (networkTransfer() && fastTransfer())
        return fastBlockReceive(buffer);
    const int n = xmodemReceive(buffer, headerWaitMs);
    // Also what a failed transfer stored is unscrambled: it may be enough.
    const std::size_t plain = n >= 1 ? static_cast<std::size_t>(n) : n < 0 ? lastStored_ : 0;
    if (plain > 0 && networkTransfer())
        VmpcCrypt(buffer.first(plain), linkKey_, linkIv_);
    return n;
}

} // namespace dm
