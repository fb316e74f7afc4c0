#include "core/status/Troubles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace dm;

namespace {

using List = std::vector<std::string>;

TroubleBits bits(uint8_t b0, uint8_t b1 = 0, uint8_t b2 = 0, uint8_t b3 = 0, uint8_t b4 = 0, uint8_t b7 = 0)
{
    return {b0, b1, b2, b3, b4, 0, 0, b7};
}

// Module status table with flags set for one slot.
struct ModuleTable {
    std::array<uint8_t, 238> bytes{};
    ModuleTable& slot(std::size_t s, bool present, bool noConnection, bool tamper, bool aux)
    {
        bytes[s * 17 + 9] = present;
        bytes[s * 17 + 14] = noConnection;
        bytes[s * 17 + 11] = tamper;
        bytes[s * 17 + 15] = aux;
        return *this;
    }
};

} // namespace

TEST(Troubles, ModuleTypeNames)
{
    EXPECT_EQ(moduleTypeNames(0, Lang::Polish), "Panel dotykowy DXT:1");
    EXPECT_EQ(moduleTypeNames(0, Lang::English), "Touch panel DXT:1");
    EXPECT_EQ(moduleTypeNames(7, Lang::Polish), "RQ-4 sterownik radiowy");
    EXPECT_EQ(moduleTypeNames(10, Lang::English), "KOM-8R:1");
    EXPECT_EQ(moduleTypeNames(11, Lang::Slovak), "KOM-8R:2");
    EXPECT_EQ(moduleTypeNames(12, Lang::Polish), "NXm-Lin kontroler radiowy");
    EXPECT_EQ(moduleTypeNames(12, Lang::English), "NXm-Lin radio controller");
    for (int slot : {13, 14, 255, -1, 1 << 30})
        EXPECT_EQ(moduleTypeNames(slot, Lang::Polish), "") << slot;
}

TEST(TroubleLists, ModemList)
{
    struct Case {
        uint8_t b0, b1;
        List expected;
    };
    const Case cases[] = {
        {0x09, 0x03, {"Brak połączenia z modemem"}},           // no modem hides everything else
        {0x3A, 0x00, {"Błąd/brak karty SIM"}},                 // only the first of the SIM/network states
        {0x36, 0x00, {"Błąd kodu PIN/PUK"}},
        {0x34, 0x00, {"Karta SIM oczekuje na kod PIN"}},
        {0x30, 0x00, {"Modem nie zalogowany do sieci GSM"}},
        {0x20, 0x00, {"Niski poziom sieci GSM"}},
        {0x10, 0x01, {"Modem nie zalogowany do sieci GSM"}},   // no GPRS not shown while not logged in
        {0x00, 0x01, {"Brak dostępnej usługi GPRS"}},
        {0xE8, 0x03, {"Błąd/brak karty SIM", "Nieudane wysłanie 3 smsów",
                      "Brak połączenia ze stacją monitoringu", "Brak dostępnej usługi GPRS",
                      "Zagłuszanie sygnału GSM"}},
    };
    for (const Case& c : cases) {
        TroubleLists t;
        EXPECT_TRUE(t.updateModemTroubles(bits(c.b0, c.b1), Lang::Polish));
        EXPECT_EQ(t.modem(), c.expected) << int(c.b0) << "/" << int(c.b1);
    }
    TroubleLists t;
    t.updateModemTroubles(bits(0x01), Lang::English);
    EXPECT_EQ(t.modem(), List{"No connection to the modem"});
}

TEST(TroubleLists, BoardListOrder)
{
    TroubleLists t;
    EXPECT_TRUE(t.updateBoardTroubles(bits(0, 0, 0, 0x0C), Lang::Polish));
    EXPECT_EQ(t.board(), (List{"Awaria akumulatora", "Niskie napięcie zasilania< 10V"}));

    // Every bit the table names, in table order; byte 0 is the modem's.
    TroubleBits all;
    all.fill(0xFF);
    t.updateBoardTroubles(all, Lang::Polish);
    ASSERT_EQ(t.board().size(), 30u);
    EXPECT_EQ(t.board()[0], "Błąd ustawień konfiguracyjnych centrali !!!");
    EXPECT_EQ(t.board()[2], "Awaria zegara RTC\t");
    EXPECT_EQ(t.board()[4], "Brak zasilania AC");
    EXPECT_EQ(t.board()[16], "Awaria zasilacza");
    EXPECT_EQ(t.board()[21], "Zagłuszanie modułu NX-Brisa");
    EXPECT_EQ(t.board()[27], "Słaba bateria pilota");
    EXPECT_EQ(t.board()[29], "Awaria rolety");

    TroubleLists en;
    en.updateBoardTroubles(bits(0, 0, 0, 0, 0x41, 0x06), Lang::English);
    EXPECT_EQ(en.board(), (List{"RTC clock failure", "No Ethernet network connection", "Input failure",
                                "Roller blind failure"}));
}

TEST(TroubleLists, RebuiltOnlyOnChange)
{
    TroubleLists t;
    // The copies start as zeros: an all-zero first record builds nothing.
    EXPECT_FALSE(t.updateBoardTroubles(bits(0), Lang::Polish));
    EXPECT_FALSE(t.updateModemTroubles(bits(0), Lang::Polish));

    const TroubleBits b = bits(0x01, 0, 0x08);
    EXPECT_TRUE(t.updateBoardTroubles(b, Lang::Polish));
    EXPECT_TRUE(t.updateModemTroubles(b, Lang::Polish));
    EXPECT_EQ(t.lastBoard(), b);
    EXPECT_EQ(t.lastModem(), b);
    // The same record again, even in another language: left as it is.
    EXPECT_FALSE(t.updateBoardTroubles(b, Lang::English));
    EXPECT_FALSE(t.updateModemTroubles(b, Lang::English));
    EXPECT_EQ(t.board(), List{"Brak zasilania AC"});
    EXPECT_EQ(t.modem(), List{"Brak połączenia z modemem"});

    // Troubles gone: both lists emptied.
    EXPECT_TRUE(t.updateBoardTroubles(bits(0), Lang::Polish));
    EXPECT_TRUE(t.updateModemTroubles(bits(0), Lang::Polish));
    EXPECT_TRUE(t.board().empty());
    EXPECT_TRUE(t.modem().empty());
}

TEST(TroubleLists, ModuleList)
{
    ModuleTable table;
    table.slot(2, true, true, true, true)    // no connection wins over tamper; AUX not for slot 2
        .slot(4, true, false, true, false)   // tamper
        .slot(5, false, true, true, true)    // absent: nothing
        .slot(9, true, true, true, true)     // no connection and AUX
        .slot(11, true, false, false, true)  // AUX only
        .slot(12, true, true, false, false); // the fixed name
    TroubleLists t;
    EXPECT_TRUE(t.updateModuleTroubles(bits(0x40), table.bytes, Lang::Polish));
    EXPECT_EQ(t.modules(), (List{"Panel dotykowy DXT:3 brak połączenia", "KIM-8 wejście tamper otwarte",
                                 "KIM-8R:2 brak połączenia", "KIM-8R:2 przeciążenie wyjścia AUX",
                                 "KOM-8R:2 przeciążenie wyjścia AUX", "NXm-Lin kontroler radiowy brak połączenia"}));
    EXPECT_EQ(t.moduleCallCounter(), 0);

    TroubleLists en;
    en.updateModuleTroubles(bits(1), table.bytes, Lang::English);
    EXPECT_EQ(en.modules()[0], "Touch panel DXT:3 no connection");
    EXPECT_EQ(en.modules()[1], "KIM-8 tamper input open"); // the text joins the name
}

TEST(TroubleLists, ModuleListRebuiltAtLeastEverySixthCall)
{
    ModuleTable table;
    TroubleLists t;
    // Zero bits equal the starting copy: the table change is seen on the sixth call.
    table.slot(6, true, true, false, false);
    for (int call = 1; call <= 5; ++call) {
        EXPECT_FALSE(t.updateModuleTroubles(bits(0), table.bytes, Lang::Polish)) << call;
        EXPECT_EQ(t.moduleCallCounter(), call);
    }
    EXPECT_TRUE(t.updateModuleTroubles(bits(0), table.bytes, Lang::Polish));
    EXPECT_EQ(t.modules(), List{"QPS-LITE-xx brak połączenia"});
    EXPECT_EQ(t.moduleCallCounter(), 0);

    // A change of the bits rebuilds at once and restarts the count.
    t.updateModuleTroubles(bits(0), table.bytes, Lang::Polish);
    table = ModuleTable{};
    EXPECT_TRUE(t.updateModuleTroubles(bits(0, 0x80), table.bytes, Lang::Polish));
    EXPECT_TRUE(t.modules().empty());
    EXPECT_EQ(t.lastModule(), bits(0, 0x80));
    EXPECT_FALSE(t.updateModuleTroubles(bits(0, 0x80), table.bytes, Lang::Polish));

    // A short table: the slots it does not hold count as absent.
    const std::vector<uint8_t> shortTable(17 + 10, 1);
    TroubleLists s;
    EXPECT_TRUE(s.updateModuleTroubles(bits(1), shortTable, Lang::Polish));
    EXPECT_EQ(s.modules(), List{"Panel dotykowy DXT:1 brak połączenia"});
    EXPECT_TRUE(s.updateModuleTroubles(bits(2), {}, Lang::Polish));
    EXPECT_TRUE(s.modules().empty());
}
