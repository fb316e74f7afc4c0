// The configuration file loader fed with damaged files. Two shapes of input:
//  - byte 0 even: the rest is a whole file, as read from disk;
//  - byte 0 odd: the rest patches the plain database of a valid file at an
//    offset given by bytes 1-2 (the CRC is fixed up when byte 0 & 2), so the
//    directory and header checks are reached past the CRC and the scrambler.
// A refused load must leave the configuration untouched.
#include "core/base/ByteOrder.h"
#include "core/config/ConfigFile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const std::vector<uint8_t>& baseFile()
{
    static const std::vector<uint8_t> file = [] {
        dm::Configuration c;
        for (std::size_t i = 0; i < dm::kSectionCount; ++i) {
            auto r = c.records()[static_cast<dm::Sec>(i)];
            for (std::size_t k = 0; k < r.size(); ++k)
                r[k] = static_cast<uint8_t>(i * 7 + k);
        }
        c.packConfiguration();
        return dm::buildConfigurationFile(c, dm::FileCrypto::builtin());
    }();
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const auto crypto = dm::FileCrypto::builtin();
    std::vector<uint8_t> file;
    if ((data[0] & 1) == 0) {
        file.assign(data + 1, data + size);
    } else {
        if (size < 3)
            return 0;
        const auto parsed = dm::parseRpn(baseFile(), crypto);
        dm::Configuration c;
        c.database() = parsed->database;
        auto& bytes = c.database().bytes();
        const std::size_t at = (data[1] | (data[2] << 8)) % bytes.size();
        const std::size_t n = std::min(size - 3, bytes.size() - at);
        std::memcpy(&bytes[at], data + 3, n);
        if (data[0] & 2)
            c.database().writeCrc();
        file = dm::buildConfigurationFile(c, crypto);
    }

    dm::Configuration target;
    target.records()[dm::Sec::OPT][0] = 0xA5;
    target.screen()[0] = 0x5A;
    const dm::RpnResult r = dm::loadConfigurationBytes(target, file, crypto);
    if (!r.ok() && (target.records()[dm::Sec::OPT][0] != 0xA5 || target.screen()[0] != 0x5A))
        std::abort();
    if (r.ok()) {
        // Whatever loads must save and load again to the same records.
        target.packConfiguration();
        const auto again = dm::buildConfigurationFile(target, crypto);
        dm::Configuration second;
        if (!dm::loadConfigurationBytes(second, again, crypto).ok() || !(second.records() == target.records()))
            std::abort();
    }
    return 0;
}
