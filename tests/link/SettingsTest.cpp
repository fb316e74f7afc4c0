/*
 * Checks that Settings reads the link IV and file key from its INI file, and falls back to the
 * built-in values with one warning when a value is missing or will not parse. Values are written
 * through raw() and synced, then read back by a new Settings on the same path.
 */
#include "core/Xmodem.h"
#include "link/Settings.h"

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
        s.raw().setValue(QStringLiteral("Crypto/FileKey"), QStringLiteral("ABCDEFGHIJKLMNOPQ"));
        s.raw().sync();
    }
    {
        // A new instance on the same path, so these values come from the file synced above and not
        // from memory.
        Settings s(path);
        EXPECT_EQ(s.linkIv(), (VmpcIv{1, 2, 3, 4, 5, 6, 7, 8}));
        // A 17-character key still loads with no warning, and position 15 holds the 16th
        // character, 'P'.
        EXPECT_EQ(s.fileCrypto().key[15], 'P');
        EXPECT_TRUE(s.warnings().isEmpty());
    }
    // Each of these IVs is refused: the first is seven hex pairs, the third has a non-hex pair and
    // the last is nine pairs. Each Settings keeps its own warnings, so each instance reports
    // exactly one.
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
