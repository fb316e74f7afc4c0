// The communication pages' rules on the bytes of COMM, OPT, WIFI, SMTP and
// the phone book.
#include "core/config/editors/CommEditors.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace dm::editors {
namespace {

// Takes width bytes at offset in section s and returns them up to the first NUL. A field filled to
// its end with no NUL comes back whole. A field that starts with NUL comes back empty. offset plus
// width must lie inside the section.
std::string textAt(const WorkingRecords& r, Sec s, std::size_t offset, std::size_t width)
{
    const auto b = r[s].subspan(offset, width);
    std::string out(b.begin(), b.end());
    return out.substr(0, out.find('\0'));
}

// storeAccess keeps the COMM byte 0 bits no checkbox owns and sets bit 0 for SMS configuration, so
// 0xF0 becomes 0xF1. The password takes bytes 1–7, the service password bytes 8–12 and the TCP key
// bytes 13–29. Showing the records again must give back the same state.
TEST(CommEditors, AccessStoresOptionBitsAndSecrets)
{
    WorkingRecords r;
    r[Sec::COMM][0] = 0xF0; // bits no box shows
    AccessState s = showAccess(r);
    s.smsConfiguration = true;
    s.password = "AB12cd";
    s.servicePassword = "9070";
    s.tcpKey = "0123456789abcdef";
    EXPECT_TRUE(storeAccess(s, r).empty());
    EXPECT_EQ(r[Sec::COMM][0], 0xF1);
    EXPECT_EQ(textAt(r, Sec::COMM, 1, 7), "AB12cd");
    EXPECT_EQ(textAt(r, Sec::COMM, 8, 5), "9070");
    EXPECT_EQ(textAt(r, Sec::COMM, 13, 17), "0123456789abcdef");
    // The 16 key characters fill bytes 13–28, so byte 29 holds the terminator.
    EXPECT_EQ(r[Sec::COMM][29], 0); // the key's NUL
    EXPECT_EQ(showAccess(r), s);
}

// storeGsm stores a SIM PIN only when it is exactly four digits. Any other text clears the field
// and still returns no error.
TEST(CommEditors, SimPinIsFourDigitsOrEmpty)
{
    struct Case {
        const char* typed;
        const char* stored;
    };
    for (const Case& c : {Case{"1234", "1234"}, Case{"123", ""}, Case{"", ""}, Case{"12a4", ""}, Case{"12345", ""}}) {
        WorkingRecords r;
        // Loading "9876" first shows that each refused PIN clears the field rather than leaving
        // the old value.
        std::copy_n("9876", 4, r[Sec::OPT].begin() + 21);
        GsmState s = showGsm(r);
        ASSERT_EQ(s.simPin, "9876");
        s.simPin = c.typed;
        EXPECT_TRUE(storeGsm(s, r).empty()) << c.typed;
        EXPECT_EQ(textAt(r, Sec::OPT, 21, 5), c.stored) << c.typed;
        EXPECT_EQ(showGsm(r).simPin, c.stored);
        // The PIN field is bytes 21–25, and byte 26 is where the SIM number starts. A four-digit
        // PIN must not spill into it.
        EXPECT_EQ(r[Sec::OPT][26], 0) << "past the PIN";
    }
    // A PIN as loaded stays until it is edited, even one the page would not store.
    WorkingRecords r;
    // Three digits would be refused if typed. Only objectName is edited here, so the loaded PIN
    // must come back unchanged.
    std::copy_n("123", 3, r[Sec::OPT].begin() + 21);
    GsmState s = showGsm(r);
    s.objectName = "Dom";
    storeGsm(s, r);
    EXPECT_EQ(textAt(r, Sec::OPT, 21, 5), "123");
}

// Each mode byte stores 0 while its checkbox is off, and the list index plus 1 while it is on. For
// example, enabled with index 1 stores 2. WIFI byte 4 and OPT byte 82 follow the same rule.
TEST(CommEditors, ModesAreZeroWhileTheirBoxIsOff)
{
    struct Case {
        bool enabled;
        int index;
        uint8_t stored;
    };
    for (const Case& c : {Case{false, 0, 0}, Case{false, 1, 0}, Case{true, 0, 1}, Case{true, 1, 2}}) {
        WorkingRecords r;
        // Both bytes start at 2, so the cases with the box off prove that the store clears them.
        r[Sec::WIFI][4] = 2;
        r[Sec::OPT][82] = 2;
        WifiState w = showWifi(r);
        w.active = c.enabled;
        w.mode = c.index;
        EXPECT_TRUE(storeWifi(w, r).empty());
        EXPECT_EQ(r[Sec::WIFI][4], c.stored);
        GsmState g = showGsm(r);
        g.serverEnabled = c.enabled;
        g.serverType = c.index;
        EXPECT_TRUE(storeGsm(g, r).empty());
        EXPECT_EQ(r[Sec::OPT][82], c.stored);
        // Shown again: off shows the first item.
        const WifiState shown = showWifi(r);
        EXPECT_EQ(shown.active, c.enabled);
        EXPECT_EQ(shown.mode, c.enabled ? c.index : 0);
        EXPECT_EQ(showGsm(r).serverType, c.enabled ? c.index : 0);
    }
}

// The object name field is 21 bytes and is cut to at most 20 bytes on a character boundary.
// "Magazyn " is 8 bytes, "Łódź" brings it to 15, " Pó" to 19, and the two-byte "ł" would make 21,
// so the cut is at 19 bytes. callTimeS is capped at 60. noAcDelay is little-endian in bytes 84–85.
// The chosen flags land as single bits in bytes 93–97, while the preset bits in 95 and 97 stay.
TEST(CommEditors, GsmFieldsGoToTheirBytes)
{
    WorkingRecords r;
    // The test reads o after storeGsm, so it relies on o viewing r's own OPT bytes.
    auto o = r[Sec::OPT];
    o[95] = 0x7F; // bits the Wi-Fi and events pages edit
    o[97] = 0xFC;
    GsmState s = showGsm(r);
    s.objectName = "Magazyn Łódź Północ 12"; // 25 bytes in UTF-8
    s.simNumber = "+48600100200";
    s.smsCentre = "+48601000310";
    s.ussdCode = "*100#";
    s.callTimeS = 99; // the most is 60
    s.noAcDelay = 600;
    s.flags[gsmFlagIndex("no_sim_card")] = true;
    s.flags[gsmFlagIndex("balance_every_7_days")] = true;
    s.flags[gsmFlagIndex("push")] = true;
    s.flags[gsmFlagIndex("local_app_connections")] = true;
    s.detectorLost = 1;
    s.detectorLostSecond = 1;
    EXPECT_TRUE(storeGsm(s, r).empty());
    EXPECT_EQ(textAt(r, Sec::OPT, 0, 21), "Magazyn Łódź Pó"); // cut before a half letter
    EXPECT_EQ(o[20], 0);
    EXPECT_EQ(textAt(r, Sec::OPT, 26, 17), "+48600100200");
    EXPECT_EQ(textAt(r, Sec::OPT, 43, 17), "+48601000310");
    EXPECT_EQ(textAt(r, Sec::OPT, 67, 10), "*100#");
    EXPECT_EQ(o[62], 60);
    EXPECT_EQ(o[84] | o[85] << 8, 600);
    EXPECT_EQ(o[93], 0x01);
    EXPECT_EQ(o[94], 0x80);
    EXPECT_EQ(o[95], 0xFF);
    EXPECT_EQ(o[96], 0x80);
    EXPECT_EQ(o[97], 0xFF);
}

// Each address is stored as four bytes: address 0 at 109, address 1 at 113, address 2 at 117. The
// static IP switch is byte 108. The five options become OPT byte 95 bits 0–4, so true at positions
// 0, 2 and 4 gives 0x15. A 32-character SSID fills its field with no NUL and still reads back
// whole. The loaded WPA key at 40 stays.
TEST(CommEditors, WifiAddressesAndTexts)
{
    WorkingRecords r;
    auto w = r[Sec::WIFI];
    std::copy_n("secret-key", 10, w.begin() + 40);
    WifiState s = showWifi(r);
    s.ssid = std::string(16, 'N') + std::string(16, 'n'); // fills the field, no NUL
    s.addresses[0] = "192.168.1.10";
    s.addresses[2] = "10.0.0.1";
    s.staticIp = true;
    s.options = {true, false, true, false, true};
    EXPECT_TRUE(storeWifi(s, r).empty());
    EXPECT_EQ(std::vector<uint8_t>(w.begin() + 109, w.begin() + 113), (std::vector<uint8_t>{192, 168, 1, 10}));
    EXPECT_EQ(std::vector<uint8_t>(w.begin() + 117, w.begin() + 121), (std::vector<uint8_t>{10, 0, 0, 1}));
    EXPECT_EQ(w[108], 1);
    EXPECT_EQ(r[Sec::OPT][95], 0x15);
    const WifiState shown = showWifi(r);
    EXPECT_EQ(shown.ssid, s.ssid);
    EXPECT_EQ(shown.wpaKey, "secret-key");
    EXPECT_EQ(textAt(r, Sec::WIFI, 40, 64), "secret-key");

    // Text that is not a dotted address is refused and changes nothing.
    for (const char* bad : {"192.168.1", "192.168.1.256", "1.2.3.4.5", "a.b.c.d", ""}) {
        // Each bad address, the empty string included, must return exactly one message and leave
        // every byte as it was.
        const WorkingRecords before = r;
        WifiState t = showWifi(r);
        t.addresses[0] = bad;
        EXPECT_EQ(storeWifi(t, r).size(), 1u) << bad;
        EXPECT_EQ(r, before) << bad;
    }
}

// The server, password and sender name fields are 32 bytes each, at 0, 64 and 128. Spaces in the
// sender name are stored as underscores. The port is little-endian in bytes 160–161. The two
// switches read 1 at bytes 162 and 164, and security is byte 165.
TEST(CommEditors, EmailAccount)
{
    WorkingRecords r;
    auto m = r[Sec::SMTP];
    EmailState s = showEmail(r);
    s.active = true;
    s.server = "smtp.example.com";
    s.port = 587;
    s.password = "p@ss";
    s.senderName = "Jan Kowalski";
    s.security = 2;
    s.smsOnFailure = true;
    EXPECT_TRUE(storeEmail(s, r).empty());
    EXPECT_EQ(textAt(r, Sec::SMTP, 0, 32), "smtp.example.com");
    EXPECT_EQ(textAt(r, Sec::SMTP, 64, 32), "p@ss");
    EXPECT_EQ(textAt(r, Sec::SMTP, 128, 32), "Jan_Kowalski");
    EXPECT_EQ(m[160] | m[161] << 8, 587);
    EXPECT_EQ(m[162], 1);
    EXPECT_EQ(m[164], 1);
    EXPECT_EQ(m[165], 2);

    // The name is UTF-8 both ways.
    s = showEmail(r);
    // The non-ASCII letters survive the round trip. Only the space turns into an underscore.
    s.senderName = "Łukasz Żółw";
    storeEmail(s, r);
    EXPECT_EQ(showEmail(r).senderName, "Łukasz_Żółw");
}

// Entry i of the phone book is split across three sections. Its name goes to NAPIS 1444 + 21·i (20
// characters plus NUL), its number to TEL 17·i, and its address to EMAIL 31·i. A name that is too
// long is cut to 20 characters, and entries left alone stay empty.
TEST(CommEditors, PhoneBookEntriesGoToThreeSections)
{
    WorkingRecords r;
    PhoneBookState s = showPhoneBook(r);
    s[2] = {"Kierownik", "+48123456789", "kierownik@example.com"};
    s[7].name = std::string(25, 'x'); // longer than its 20 characters
    EXPECT_TRUE(storePhoneBook(s, r).empty());
    EXPECT_EQ(textAt(r, Sec::NAPIS, 1444 + 2 * 21, 21), "Kierownik");
    EXPECT_EQ(textAt(r, Sec::TEL, 2 * 17, 17), "+48123456789");
    EXPECT_EQ(textAt(r, Sec::EMAIL, 2 * 31, 31), "kierownik@example.com");
    EXPECT_EQ(textAt(r, Sec::NAPIS, 1444 + 7 * 21, 21), std::string(20, 'x'));
    EXPECT_EQ(textAt(r, Sec::TEL, 0, 17), "");
}

TEST(CommEditors, ShowThenStoreOfRandomRecordsChangesNothing)
{
    // The fixed seed makes every round repeatable. Random bytes in all seven sections catch any
    // store that rewrites bits its page does not show.
    std::mt19937 rng(7);
    for (int round = 0; round < 50; ++round) {
        WorkingRecords r;
        for (Sec s : {Sec::COMM, Sec::OPT, Sec::WIFI, Sec::SMTP, Sec::NAPIS, Sec::TEL, Sec::EMAIL})
            for (uint8_t& b : r[s])
                b = static_cast<uint8_t>(rng());
        const WorkingRecords before = r;
        storeAccess(showAccess(r), r);
        storeGsm(showGsm(r), r);
        storeWifi(showWifi(r), r);
        storeEmail(showEmail(r), r);
        storePhoneBook(showPhoneBook(r), r);
        ASSERT_EQ(r, before) << "round " << round;
    }
}

} // namespace
} // namespace dm::editors
