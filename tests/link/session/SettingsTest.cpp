/*
 * Checks that Settings falls back to the built-in crypto values when stored ones are absent or
 * malformed, adding one warning per rejected value. It also checks that prepareNetworkConnect
 * copies the typed key into the configuration's COMM record before taking the link key, and picks
 * the direct or relay host and port. Values written through raw() and synced are read back by a
 * fresh Settings on the same file.
 */
#include "core/protocol/Xmodem.h"
#include "link/net/Connect.h"
#include "link/session/Settings.h"

#include <cstring>

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace dm;

TEST(Settings, CryptoValuesFallBackToTheBuiltInOnes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    {
        Settings s(path);
        EXPECT_EQ(s.fileCrypto().key, FileCrypto::builtin().key); // nothing set
        EXPECT_EQ(s.linkIv(), builtinLinkIv());
        EXPECT_TRUE(s.warnings().isEmpty());
        s.raw().setValue(QStringLiteral("Crypto/LinkIV"), QStringLiteral("0102030405060708"));
        // Seventeen characters are accepted: the key holds the first sixteen, so key[15] is 'P'
        // and the trailing 'Q' is dropped.
        s.raw().setValue(QStringLiteral("Crypto/FileKey"), QStringLiteral("ABCDEFGHIJKLMNOPQ"));
        s.raw().sync();
    }
    {
        Settings s(path);
        EXPECT_EQ(s.linkIv(), (VmpcIv{1, 2, 3, 4, 5, 6, 7, 8}));
        EXPECT_EQ(s.fileCrypto().key[15], 'P');
        EXPECT_TRUE(s.warnings().isEmpty());
    }
    // Each value fails as an IV, and each loop opens a new Settings so that exactly one warning is
    // counted per string.
    for (const char* bad : {"00112233445566", "0011223344556677", "zz11223344556677", "01020304050607080a"}) {
        Settings s(path);
        s.raw().setValue(QStringLiteral("Crypto/LinkIV"), QString::fromLatin1(bad));
        EXPECT_EQ(s.linkIv(), builtinLinkIv()) << bad;
        EXPECT_EQ(s.warnings().size(), 1) << bad;
    }
    Settings s(path);
    s.raw().setValue(QStringLiteral("Crypto/FileKey"), QStringLiteral("short"));
    EXPECT_EQ(s.fileCrypto().key, FileCrypto::builtin().key);
    EXPECT_EQ(s.warnings().size(), 1);
}

TEST(NetworkConnect, TypedKeyIsStoredBeforeTheLinkKeyIsTaken)
{
    QTemporaryDir dir;
    Settings settings(dir.filePath(QStringLiteral("config.ini")));
    Configuration config;
    // Bytes 13 to 28 of the COMM record hold the 16-byte key; prefilling them shows the typed key
    // overwrites it.
    std::memcpy(config.records()[Sec::COMM].data() + 13, "oldkeyoldkeyoldk", 16);

    NetworkConnect c = prepareNetworkConnect(ConnectMode::Direct, config, QStringLiteral("ABCD0123EFGH4567"),
                                             QStringLiteral("newkey0123456789"), QStringLiteral("127.0.0.1"), settings);
    ASSERT_TRUE(c.ok());
    EXPECT_EQ(std::string(c.options.linkKey.begin(), c.options.linkKey.end()), "newkey0123456789");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(config.records()[Sec::COMM].data() + 13), 16), "newkey0123456789");
    // The byte just after the key is expected to be zero.
    EXPECT_EQ(config.records()[Sec::COMM][29], 0);
    EXPECT_TRUE(c.options.directLink);
    EXPECT_EQ(c.options.port, 8982);
    // A port argument overrides the direct default of 8982.
    EXPECT_EQ(prepareNetworkConnect(ConnectMode::Direct, config, QStringLiteral("ABCD0123EFGH4567"), QStringLiteral("k"),
                                    QStringLiteral("127.0.0.1"), settings, 9000)
                  .options.port,
              9000);

    c = prepareNetworkConnect(ConnectMode::Relay, config, QStringLiteral("ABCD0123EFGH4567"), QStringLiteral("k"), {}, settings);
    EXPECT_FALSE(c.options.directLink);
    EXPECT_EQ(c.options.host, QStringLiteral("bridge.dravalon.example")); // never resolves: set [Relay] Host
    EXPECT_EQ(c.options.port, 8080);

    // A five-character board ID is refused with this error key.
    EXPECT_EQ(prepareNetworkConnect(ConnectMode::Relay, config, QStringLiteral("SHORT"), QStringLiteral("k"), {}, settings).errorKey,
              "IDS_749");
}
