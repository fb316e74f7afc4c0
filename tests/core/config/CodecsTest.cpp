#include "core/base/Crc16.h"
#include "core/protocol/LinkLz.h"
#include "core/base/VmpcCrypt.h"
#include "core/config/ConfigFile.h"
#include "../Fixtures.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace dm;
using dm::test::randomBytes;

namespace {

std::vector<uint8_t> bytesOf(std::string_view s)
{
    return {s.begin(), s.end()};
}


std::string hex(std::span<const uint8_t> b)
{
    static const char* d = "0123456789abcdef";
    std::string s;
    for (uint8_t x : b) {
        s += d[x >> 4];
        s += d[x & 15];
    }
    return s;
}

} // namespace

TEST(Crc16, KnownVectors)
{
    EXPECT_EQ(crc16Xmodem(bytesOf("abc")), 0x9DD6);
    EXPECT_EQ(crc16Xmodem(bytesOf("123456789")), 0x31C3); // the catalogue check value
    EXPECT_EQ(crc16Xmodem({}), 0);
    // Incremental use equals one pass.
    const auto all = bytesOf("123456789");
    EXPECT_EQ(crc16Xmodem(std::span(all).subspan(4), crc16Xmodem(std::span(all).first(4))), 0x31C3);
}

TEST(Crc16, ConfigFlavourTreatsNonPositiveLengthAsEmpty)
{
    const auto d = bytesOf("abc");
    EXPECT_EQ(configCrc16(d.data(), 3), 0x9DD6);
    EXPECT_EQ(configCrc16(d.data(), 0), 0);
    EXPECT_EQ(configCrc16(d.data(), -4), 0);
}

TEST(VmpcCrypt, StoredVectorAndInvolution)
{
    const FileCrypto c = FileCrypto::builtin();
    std::vector<uint8_t> buf(32, 0);
    VmpcCrypt(buf, c.key, c.iv);
    // Key stream of the built-in file key, computed once; a change to the
    // cipher or to the built-in key would make every stored file unreadable.
    EXPECT_EQ(hex(buf), "a7fd255a811bf26158ead80ed08fb1c619c05d81ad6f14a211e4fb6620251300");

    auto data = randomBytes(1000, 7);
    const auto orig = data;
    VmpcCrypt(data, c.key, c.iv);
    EXPECT_NE(data, orig);
    VmpcCrypt(data, c.key, c.iv);
    EXPECT_EQ(data, orig);
}

TEST(VmpcCrypt, KeyStreamRestartsPerBufferAndDependsOnKeyAndIv)
{
    const FileCrypto c = FileCrypto::builtin();
    std::vector<uint8_t> a(64, 0), b(16, 0);
    VmpcCrypt(a, c.key, c.iv);
    VmpcCrypt(b, c.key, c.iv);
    EXPECT_TRUE(std::equal(b.begin(), b.end(), a.begin())); // same stream from the start

    VmpcKey k2 = c.key;
    k2[15] ^= 1;
    VmpcIv iv2 = c.iv;
    iv2[0] ^= 1;
    std::vector<uint8_t> x(16, 0), y(16, 0);
    VmpcCrypt(x, k2, c.iv);
    VmpcCrypt(y, c.key, iv2);
    EXPECT_NE(x, b);
    EXPECT_NE(y, b);

    std::vector<uint8_t> empty;
    VmpcCrypt(empty, c.key, c.iv); // nothing to do, no crash
}

// ---------------------------------------------------------------- LZ

namespace {

std::vector<uint8_t> compress(std::span<const uint8_t> in, std::size_t cap)
{
    std::vector<uint8_t> out(cap);
    const std::size_t n = lzCompress(in, out);
    out.resize(n);
    return out;
}

void expectRoundTrip(const std::vector<uint8_t>& in, const char* what)
{
    SCOPED_TRACE(what);
    const auto packed = compress(in, in.size() + in.size() / 8 + 64);
    ASSERT_FALSE(packed.empty());
    std::vector<uint8_t> back(in.size());
    const LzResult r = lzDecompress(packed, back);
    ASSERT_TRUE(r.ok()) << lzStatusText(r.status);
    EXPECT_EQ(r.length, in.size());
    EXPECT_EQ(back, in);
}

} // namespace

TEST(LinkLz, ExactStreamOfARun)
{
    // 'a' x 70: a literal, then one 66-byte match at offset 1, then the last
    // three bytes as literals (no matches start after length - 66).
    const std::vector<uint8_t> in(70, 'a');
    const auto out = compress(in, 100);
    const std::vector<uint8_t> want{0x02, 'a', 0xFC, 0x01, 'a', 'a', 'a'};
    EXPECT_EQ(out, want);
}

TEST(LinkLz, RoundTrips)
{
    expectRoundTrip({1}, "one byte");
    expectRoundTrip(randomBytes(65, 1), "65 random");
    expectRoundTrip(std::vector<uint8_t>(66, 0), "66 zero");
    expectRoundTrip(std::vector<uint8_t>(67, 0), "67 zero");
    expectRoundTrip(randomBytes(40440, 2), "random image");

    // Real images: a packed configuration of random records has long zero
    // gaps and a directory; one with mostly empty records is typical.
    auto c = test::packedConfig(3);
    const auto& img = c.database().bytes();
    expectRoundTrip({img.begin(), img.end()}, "packed random records");

    Configuration sparse;
    const char name[] = "Wejscie 1";
    for (int i = 0; i < 32; ++i)
        std::copy(name, name + 9, sparse.records()[Sec::INPUT].begin() + i * 122);
    sparse.packConfiguration();
    const auto& s = sparse.database().bytes();
    const std::vector<uint8_t> sv(s.begin(), s.end());
    expectRoundTrip(sv, "sparse image");
    // A mostly empty image must fit the 6000-byte buffer of a write.
    std::vector<uint8_t> out(6000);
    const std::size_t n = lzCompress(sv, out);
    EXPECT_GT(n, 0u);
    EXPECT_LT(n, 6000u);
}

TEST(LinkLz, CapacityRuleLeavesRoomForOneGroup)
{
    std::vector<uint8_t> in(16);
    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<uint8_t>(i); // no repeats: two groups of 9 bytes
    std::vector<uint8_t> out26(26), out27(27);
    EXPECT_EQ(lzCompress(in, out26), 0u); // second group would start at 9 = 26 - 17
    EXPECT_EQ(lzCompress(in, out27), 18u);
    std::vector<uint8_t> tiny(16);
    EXPECT_EQ(lzCompress(in, tiny), 0u);
    EXPECT_EQ(lzCompress({}, out27), 0u);
    // Incompressible data larger than the buffer fails instead of overrunning.
    const auto big = randomBytes(40440, 9);
    std::vector<uint8_t> out6000(6000);
    EXPECT_EQ(lzCompress(big, out6000), 0u);
}

TEST(LinkLz, MalformedStreamsAreRejected)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> stream;
        std::size_t capacity;
        LzStatus want;
    };
    const std::vector<Case> cases{
        {"match as first item", {0x01, 0x00, 0x01}, 100, LzStatus::MatchBeforeStart},
        {"offset zero", {0x02, 'a', 0x00, 0x00}, 100, LzStatus::MatchBeforeStart},
        {"offset past output start", {0x02, 'a', 0x00, 0x02}, 100, LzStatus::MatchBeforeStart},
        {"match cut after one byte", {0x02, 'a', 0x00}, 100, LzStatus::InputTruncated},
        {"literal past capacity", {0x00, 'a', 'b', 'c'}, 2, LzStatus::OutputOverflow},
        {"copy past capacity", {0x02, 'a', 0xFC, 0x01}, 10, LzStatus::OutputOverflow},
        {"zero capacity", {0x00, 'a'}, 0, LzStatus::OutputOverflow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Exact-size buffers so the sanitizer sees any stray access.
        std::vector<uint8_t> out(c.capacity);
        EXPECT_EQ(lzDecompress(c.stream, out).status, c.want);
    }

    // A valid stream decoded from only part of its bytes (a length field that
    // promises more than arrived is cut by the caller) never reads further.
    std::vector<uint8_t> in(200, 'x');
    const auto packed = compress(in, 400);
    std::vector<uint8_t> out(200);
    for (std::size_t cut = 0; cut < packed.size(); ++cut) {
        const std::vector<uint8_t> part(packed.begin(), packed.begin() + static_cast<long>(cut));
        const LzResult r = lzDecompress(part, out);
        EXPECT_TRUE(!r.ok() || r.length < in.size());
    }
}
