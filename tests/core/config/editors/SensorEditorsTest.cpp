// The temperature sensor and analog input rules on the bytes of their
// records.
#include "core/config/editors/SensorEditors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

namespace dm::editors {
namespace {

// Offset of temperature sensor 2's record in the WIRE section. Sensor 1's fields are read at their
// bare offsets (24, 218 and so on), so sensor 2's copy of a field sits at this value plus the same
// offset.
constexpr std::size_t kSensor2 = 228;

// Reads the four bytes through memcpy, which works at any offset without breaking alignment or
// aliasing rules. The bytes are taken in the host's order.
float floatAt(const WorkingRecords& r, Sec s, std::size_t off)
{
    float f;
    std::memcpy(&f, r[s].data() + off, 4);
    return f;
}

// Writes a raw bit pattern rather than a float, so a test can plant NaN payloads and infinities
// exactly as a loaded file could hold them.
void putFloatBits(WorkingRecords& r, Sec s, std::size_t off, uint32_t bits)
{
    std::memcpy(r[s].data() + off, &bits, 4);
}

// A copy of the section, so a snapshot taken before a store is not changed by that store.
std::vector<uint8_t> bytes(const WorkingRecords& r, Sec s) { return {r[s].begin(), r[s].end()}; }

// The offsets where two copies of a section differ.
std::vector<std::size_t> diff(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    // Walks only a's length; every caller compares two copies of the same section, which have
    // equal sizes. Offsets come out in ascending order.
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            out.push_back(i);
    return out;
}

// ---------------------------------------------------------------- temperature sensors

// What is typed, and what sensor 2's record holds afterwards.
TEST(TemperatureEditor, TypedValuesLandOnTheWindowsStepsAndLimits)
{
    // member picks which TemperatureState field the case types into. offset places that field's
    // float within the sensor's record, and stored is what the record must hold afterwards.
    struct Case {
        const char* what;
        double TemperatureState::*member;
        double typed;
        std::size_t offset;
        float stored;
    };
    // The cases show each field's rule. Threshold a moves 21.3 to 21.5 and raises -60 to -55.
    // Threshold b lowers 130 to 120 and lifts -0.2 to 0. The gradient keeps -3.7 but stops at plus
    // or minus 100. The hysteresis rounds 0.75 to 0.8, stops at 0 and 20, and turns NaN into 0.
    const Case cases[] = {
        {"threshold a", &TemperatureState::thresholdA, 21.5, 24, 21.5f},
        {"threshold a", &TemperatureState::thresholdA, 21.3, 24, 21.5f},
        {"threshold a", &TemperatureState::thresholdA, -60.0, 24, -55.0f},
        {"threshold b", &TemperatureState::thresholdB, 130.0, 28, 120.0f},
        {"threshold b", &TemperatureState::thresholdB, -0.2, 28, 0.0f},
        {"gradient", &TemperatureState::gradient, -3.7, 32, -3.7f},
        {"gradient", &TemperatureState::gradient, 150.0, 32, 100.0f},
        {"gradient", &TemperatureState::gradient, -101.0, 32, -100.0f},
        {"hysteresis", &TemperatureState::hysteresis, 0.75, 36, 0.8f},
        {"hysteresis", &TemperatureState::hysteresis, 1.0, 36, 1.0f},
        {"hysteresis", &TemperatureState::hysteresis, 25.0, 36, 20.0f},
        {"hysteresis", &TemperatureState::hysteresis, -1.0, 36, 0.0f},
        {"hysteresis", &TemperatureState::hysteresis, NAN, 36, 0.0f},
    };
    for (const Case& c : cases) {
        WorkingRecords r;
        // Seeds the field before showing it, so a matching stored value cannot be a leftover from
        // a zeroed record.
        putFloatBits(r, Sec::WIRE, kSensor2 + c.offset, 0x3F800001); // something else first
        const auto before = bytes(r, Sec::WIRE);
        // The record is shown, one member is changed, and the record is stored again, as an edit
        // in the window would do.
        TemperatureState s = showTemperature(r, 2);
        s.*c.member = c.typed;
        // An empty problem list means that out-of-range input is brought into range rather than
        // refused.
        EXPECT_TRUE(storeTemperature(s, r, 2).empty()) << c.what;
        EXPECT_EQ(floatAt(r, Sec::WIRE, kSensor2 + c.offset), c.stored) << c.what << " " << c.typed;
        // Only the four bytes of the edited float may differ. Every other field is shown and
        // stored again unchanged, so it must be written back byte for byte.
        const auto changed = diff(before, bytes(r, Sec::WIRE));
        EXPECT_TRUE(std::all_of(changed.begin(), changed.end(),
                                [&](std::size_t i) { return i >= kSensor2 + c.offset && i < kSensor2 + c.offset + 4; }))
            << c.what;
    }
}

TEST(TemperatureEditor, CorrectionIsKeptInHalfDegrees)
{
    struct Case {
        double typed;
        int8_t stored;
    };
    // Byte 218 holds the correction as a signed count of half degrees, limited to plus or minus 5
    // °C. So -1.5 gives -3, 5.2 and -7.0 stop at 10 and -10, and 0.8 rounds to 2, which is 1.0 °C.
    const Case cases[] = {{-1.5, -3}, {2.0, 4}, {0.0, 0}, {5.0, 10}, {-5.0, -10}, {5.2, 10}, {-7.0, -10}, {0.8, 2}};
    for (const Case& c : cases) {
        WorkingRecords r;
        // Sensor 1's raw value of 6 half degrees, which is shown below as 3.0.
        r[Sec::WIRE][218] = 6;
        TemperatureState s = showTemperature(r, 1);
        EXPECT_EQ(s.correctionC, 3.0);
        s.correctionC = c.typed;
        EXPECT_TRUE(storeTemperature(s, r, 1).empty()) << c.typed;
        EXPECT_EQ(static_cast<int8_t>(r[Sec::WIRE][218]), c.stored) << c.typed;
        // Reading back gives exactly the stored half degrees divided by two.
        EXPECT_EQ(showTemperature(r, 1).correctionC, c.stored / 2.0);
        // Storing sensor 1 leaves sensor 2's correction byte at zero.
        EXPECT_EQ(r[Sec::WIRE][kSensor2 + 218], 0);
    }
}

TEST(TemperatureEditor, OptionBitsNameSensorAndIntervalTouchOnlyTheirOwnBits)
{
    WorkingRecords r;
    r[Sec::WIRE][kSensor2 + 42] = 0xA8; // bits 3-7 are not options
    r[Sec::WIRE][42] = 0x55;
    TemperatureState s = showTemperature(r, 2);
    s.addTemperature = true;
    s.noEventLog = true;
    s.name = "Pokój dzienny i łazienka"; // 26 bytes: cut to 20 at a character boundary
    s.sensor = 3;
    s.alarmA = 1;
    s.intervalMin = 5000;
    EXPECT_TRUE(storeTemperature(s, r, 2).empty());
    const auto w = r[Sec::WIRE];
    // 0xA8 with the two ticked options becomes 0xAD, so those options are bits 0 and 2, and bits 3
    // to 7 keep their loaded value.
    EXPECT_EQ(w[kSensor2 + 42], 0xAD);
    // Sensor 1's option byte is untouched by sensor 2's store.
    EXPECT_EQ(w[42], 0x55);
    EXPECT_EQ(w[kSensor2 + 219], 3);
    EXPECT_EQ(w[kSensor2 + 40], 1);
    // The interval of 5000 stops at 1440 minutes, stored little-endian in bytes 216 and 217. The
    // sensor choice goes to byte 219 and alarm a to byte 40, both as given.
    EXPECT_EQ(w[kSensor2 + 216] | w[kSensor2 + 217] << 8, 1440);
    // Twenty bytes end right after "ła", because ó and ł take two bytes each. The cut therefore
    // falls between characters, and byte 20 holds the terminator.
    EXPECT_EQ(showTemperature(r, 2).name, "Pokój dzienny i ła");
    EXPECT_EQ(w[kSensor2 + 20], 0);
}

// Loaded values no control can show survive an edit of another field, and
// are replaced once edited themselves.
TEST(TemperatureEditor, ValuesNoControlCanShowKeepTheirBytesUntilEdited)
{
    WorkingRecords r;
    putFloatBits(r, Sec::WIRE, 24, 0x7FC12345); // NaN with a payload
    putFloatBits(r, Sec::WIRE, 28, 0x43FA0000); // 500 °C
    putFloatBits(r, Sec::WIRE, 36, 0xFF800000); // -inf
    r[Sec::WIRE][218] = 50;                      // 25 °C of correction
    r[Sec::WIRE][40] = 7;                        // no item
    const auto before = bytes(r, Sec::WIRE);
    // Every planted value is out of its control's reach; editing only the name and the interval
    // must leave all of them as loaded.
    TemperatureState s = showTemperature(r, 1);
    s.name = "Garaż";
    s.intervalMin = 30;
    EXPECT_TRUE(storeTemperature(s, r, 1).empty());
    // The name spans bytes 0 to 20 and the interval bytes 216 and 217; any other changed offset
    // fails the test.
    for (std::size_t i : diff(before, bytes(r, Sec::WIRE)))
        EXPECT_TRUE(i < 21 || i == 216 || i == 217) << i;

    // Threshold b below threshold a is stored as typed; the two thresholds are not reordered.
    s.thresholdA = 20.0;
    s.thresholdB = 19.5;
    s.correctionC = 1.0;
    EXPECT_TRUE(storeTemperature(s, r, 1).empty());
    EXPECT_EQ(floatAt(r, Sec::WIRE, 24), 20.0f);
    EXPECT_EQ(floatAt(r, Sec::WIRE, 28), 19.5f);
    EXPECT_EQ(r[Sec::WIRE][218], 2);
    // The hysteresis and alarm bytes were not edited, so the infinity and the 7 survive the second
    // store as well.
    EXPECT_TRUE(std::isinf(floatAt(r, Sec::WIRE, 36)));
    EXPECT_EQ(r[Sec::WIRE][40], 7);
}

// ---------------------------------------------------------------- analog input

TEST(AnalogEditor, UnitIsCutToFiveBytesAtACharacterBoundary)
{
    struct Case {
        const char* typed;
        const char* stored;
    };
    // "litres" loses its s. Each µ takes two bytes, so a third one would end past the fifth byte
    // and is dropped. "m³/h" fills exactly five bytes.
    const Case cases[] = {{"mA", "mA"}, {"kPa/h", "kPa/h"}, {"litres", "litre"}, {"µµµ", "µµ"}, {"m³/h", "m³/h"},
                          {"", ""}};
    for (const Case& c : cases) {
        WorkingRecords r;
        // a is a view of the section, so the reads after each store see that store's writes.
        auto a = r[Sec::ANINP];
        std::memcpy(a.data() + 40, "ABCDEF", 6);
        a[46] = 0xBC; // scaling point 1 (2748)
        a[47] = 0x0A;
        AnalogState s = showAnalog(r);
        EXPECT_EQ(s.unit, "ABCDEF"); // as an older file may hold it, until edited
        s.unit = c.typed;
        EXPECT_TRUE(storeAnalog(s, r).empty()) << c.typed;
        EXPECT_EQ(showAnalog(r).unit, c.stored);
        // The terminator follows the stored unit within bytes 40 to 45, and the scaling point at
        // bytes 46 and 47 is never overwritten.
        EXPECT_EQ(a[40 + std::strlen(c.stored)], 0) << c.typed;
        EXPECT_EQ(a[46], 0xBC) << c.typed;
        EXPECT_EQ(a[47], 0x0A) << c.typed;
    }
}

TEST(AnalogEditor, TypeAndAddValueAreBitsOfByte21)
{
    struct Case {
        uint8_t held;
        int64_t type;
        bool add;
        uint8_t stored;
    };
    // Bit 0 of byte 21 is the input type and bit 1 is the add-value box. Bits 2 to 7 come back as
    // loaded: 0xFC gaining both bits becomes 0xFF, and 0x80 stays as it is.
    const Case cases[] = {{0xFC, 1, true, 0xFF}, {0xFF, 0, false, 0xFC}, {0x00, 1, false, 0x01},
                          {0x01, 0, true, 0x02}, {0x80, 0, false, 0x80}};
    for (const Case& c : cases) {
        WorkingRecords r;
        r[Sec::ANINP][21] = c.held;
        AnalogState s = showAnalog(r);
        s.inputType = c.type;
        s.addValue = c.add;
        EXPECT_TRUE(storeAnalog(s, r).empty());
        EXPECT_EQ(r[Sec::ANINP][21], c.stored) << int(c.held);
    }
}

TEST(AnalogEditor, DelayLandsWithinTheWindowsLimitsWhenEdited)
{
    struct Case {
        int64_t typed;
        uint16_t stored;
    };
    // A delay of 0 is kept, a delay between 0 and 200 is raised to 200, and anything above 60000
    // is lowered to 60000. Bytes 60 and 61 hold the delay little-endian.
    const Case cases[] = {{0, 0}, {100, 200}, {200, 200}, {5000, 5000}, {60000, 60000}, {70000, 60000}};
    for (const Case& c : cases) {
        WorkingRecords r; // a new configuration holds 0
        AnalogState s = showAnalog(r);
        s.delayMs = c.typed;
        EXPECT_TRUE(storeAnalog(s, r).empty());
        EXPECT_EQ(r[Sec::ANINP][60] | r[Sec::ANINP][61] << 8, c.stored) << c.typed;
    }
}

TEST(AnalogEditor, FloatsAndScalingPointsAreStoredAndOddOnesKept)
{
    WorkingRecords r;
    putFloatBits(r, Sec::ANINP, 24, 0x7FC00001); // NaN
    putFloatBits(r, Sec::ANINP, 56, 0x7F800000); // +inf
    r[Sec::ANINP][52] = 0xFF;                    // raw 65535, past 10000
    r[Sec::ANINP][53] = 0xFF;
    // An edit of the name alone, which occupies bytes 0 to 20, must leave the NaN threshold, the
    // infinite value b and the raw 65535 as loaded.
    const auto before = bytes(r, Sec::ANINP);
    AnalogState s = showAnalog(r);
    s.name = "Ciśnienie";
    EXPECT_TRUE(storeAnalog(s, r).empty());
    for (std::size_t i : diff(before, bytes(r, Sec::ANINP)))
        EXPECT_LT(i, 21u);

    // Once edited, each value lands at its own offset; raw point b, typed as 20000, stops at
    // 10000.
    s.thresholdA = 2.5;
    s.hysteresis = 0.1;
    s.rawA = 4000;
    s.valueA = -1.25;
    s.rawB = 20000;
    s.valueB = 100.0;
    EXPECT_TRUE(storeAnalog(s, r).empty());
    const auto a = r[Sec::ANINP];
    EXPECT_EQ(floatAt(r, Sec::ANINP, 24), 2.5f);
    EXPECT_EQ(floatAt(r, Sec::ANINP, 36), 0.1f);
    EXPECT_EQ(a[46] | a[47] << 8, 4000);
    EXPECT_EQ(floatAt(r, Sec::ANINP, 48), -1.25f);
    EXPECT_EQ(a[52] | a[53] << 8, 10000);
    EXPECT_EQ(floatAt(r, Sec::ANINP, 56), 100.0f);
}

TEST(AnalogEditor, GaugeSpansFromTheSmallerToTheLargerShownValue)
{
    struct Case {
        double valueA, valueB;
        double low, high;
    };
    // The span runs from the smaller value to the larger one, and a NaN or infinite value counts
    // as 0. So 10 with NaN spans 0 to 10, and -3 with infinity spans -3 to 0.
    const Case cases[] = {
        {0.0, 10.0, 0.0, 10.0}, {100.0, -50.0, -50.0, 100.0}, {2.5, 2.5, 2.5, 2.5}, {NAN, 10.0, 0.0, 10.0},
        {-3.0, INFINITY, -3.0, 0.0},
    };
    for (const Case& c : cases) {
        AnalogState s;
        s.valueA = c.valueA;
        s.valueB = c.valueB;
        const GaugeSpan span = analogGaugeSpan(s);
        EXPECT_EQ(span.low, c.low) << c.valueA << " " << c.valueB;
        EXPECT_EQ(span.high, c.high) << c.valueA << " " << c.valueB;
    }
}

// ---------------------------------------------------------------- both

TEST(SensorEditors, ShowThenStoreOfRandomRecordsChangesNothing)
{
    // A fixed seed gives the same random records on every run, so a failing round can be replayed.
    std::mt19937 rng(1509);
    for (int round = 0; round < 200; ++round) {
        WorkingRecords r;
        for (Sec sec : {Sec::WIRE, Sec::ANINP})
            for (uint8_t& b : r[sec])
                b = static_cast<uint8_t>(rng());
        const WorkingRecords loaded = r;
        // Sensors are numbered from 1, and every one is shown and stored, together with the analog
        // input.
        for (int k = 1; k <= kTemperatureSensorCount; ++k)
            storeTemperature(showTemperature(r, k), r, k);
        storeAnalog(showAnalog(r), r);
        // The offset lists name the differing bytes on failure, and the final comparison also
        // covers the sections that were left alone.
        ASSERT_EQ(diff(bytes(loaded, Sec::WIRE), bytes(r, Sec::WIRE)), std::vector<std::size_t>{}) << round;
        ASSERT_EQ(diff(bytes(loaded, Sec::ANINP), bytes(r, Sec::ANINP)), std::vector<std::size_t>{}) << round;
        ASSERT_TRUE(r == loaded) << round;
    }
}

} // namespace
} // namespace dm::editors
