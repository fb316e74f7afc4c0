// Status records as the panel sends them, with any software version: decoding
// must accept exactly the allowed lengths, survive an encode round trip byte
// for byte, and rendering and the trouble lists must stay within bounds and
// free of undefined behaviour whatever the floats and counts hold.
#include "core/status/Troubles.h"
#include "core/status/StatusRecord.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

void exercise(std::span<const uint8_t> record, uint8_t version, dm::Lang lang)
{
    const auto s = dm::decodeStatus(record, version);
    check(s.has_value() == dm::statusLengthAccepted(record.size()));
    if (!s)
        return;

    // Every byte of the record (up to the extended status, when taken) comes back.
    const std::vector<uint8_t> again = dm::encodeStatus(*s);
    const std::size_t expected = s->extended ? dm::kStatusExtendedLength : dm::kStatusMinLength;
    check(again.size() == expected && std::equal(again.begin(), again.end(), record.begin()));
    check(s->extended.has_value() == (version >= 35 && record.size() >= dm::kStatusExtendedLength));

    // Identify texts come from the same peer; take them from the record.
    const dm::ModemSession modem{s->operatorText(), std::string(record.begin() + 1000, record.begin() + 1030),
                                 (record[1031] & 1) != 0};
    const dm::StatusView v = dm::renderStatus(*s, modem, lang);
    check(v.signalBars >= 0 && v.signalBars <= 5);
    check(v.wifiLevel >= 0 && v.wifiLevel <= 255);
    check(v.analogGauge >= -1e9 && v.analogGauge <= 1e9);
    for (const auto& row : v.inputs)
        check(row.icon >= 0 && row.icon <= 4 && !row.state.empty() && !row.resistance.empty());

    // One set of lists across inputs, so the rebuild and counter paths all run.
    static dm::TroubleLists lists;
    lists.updateBoardTroubles(s->troubles, lang);
    lists.updateModemTroubles(s->troubles, lang);
    lists.updateModuleTroubles(s->troubles, s->modules, lang);
    check(lists.board().size() <= 30 && lists.modem().size() <= 5 && lists.modules().size() <= 28);
    static dm::OutputChangeTracker outputs;
    check((outputs.changed(s->outputs) & ~0xFFFFFFu) == 0);
    static dm::ServiceSwitchCounter service;
    service.onRecord(s->serviceMode());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Byte 0: software version; byte 1: language; the rest: the record.
    if (size < 2)
        return 0;
    const uint8_t version = data[0];
    const dm::Lang lang = static_cast<dm::Lang>(1 + data[1] % 3);
    const std::span<const uint8_t> record(data + 2, size - 2);

    exercise(record, version, lang);
    // The same bytes brought to an accepted length, so short inputs reach the views too.
    std::vector<uint8_t> padded(record.begin(), record.end());
    padded.resize(std::clamp<std::size_t>(padded.size(), dm::kStatusMinLength, dm::kStatusLengthLimit - 1), 0);
    exercise(padded, version, lang);

    // The engineering report is any bytes the modem sent.
    const std::string report = dm::engineeringReportText(record, (version & 1) != 0, "01/02/24 10:00:00");
    check(record.size() > dm::kEngineeringReportMax || (version & 1) == 0 || report.size() <= 1 + 17 + 3 * 512);
    return 0;
}
