// The factory configuration ("Nowy"): every working record set to what a
// panel leaving the factory holds. Secrets and hosts come in as options so
// that the front ends can take them from the settings.
#pragma once

#include "core/config/Configuration.h"
#include "core/text/Texts.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace dm {

struct FactoryOptions {
    Lang lang = Lang::Polish;                 // texts like "Wejscie n"/"Zone n", "czujnik %i"/"sensor %i"
    std::string commPassword = "640287";      // settings with these defaults (not hard-wired secrets)
    std::string servicePassword = "907K";
    std::string wpaKey = "58302746";
    std::string ntpHost = "pool.ntp.org";
    // Fills the bytes of the TCP/IP key from a cryptographic source. Unset: the system's CSPRNG (getrandom / std::random_device).
    std::function<void(std::span<uint8_t>)> randomBytes;
};

// The factory default of every working record, in the order of the steps; the database is not touched.
// Also writes the default screens of the four touch panels into the screen
// image and asks the editors (if any) to show the records.
void newConfiguration(Configuration& config, const FactoryOptions& options = {});

// A new TCP/IP key: 8 random bytes as 16 lowercase hex digits. `randomBytes`
// unset: the system's CSPRNG. Also serves the key button of the
// communication page.
std::string generateTcpIpKey(const std::function<void(std::span<uint8_t>)>& randomBytes = {});

// The TCP/IP key held in `COMM` (the text up to its NUL, at most 16 characters).
std::string tcpIpKey(const WorkingRecords& records);

// The factory settings of the four touch panels (`M_DXT1`..`M_DXT4`): cleared,
// then the input display list, partition display and the four default options.
void resetTouchPanelSettings(WorkingRecords& records);

// The default widgets of one touch panel's 1380-byte screen block, with every
// tile's position filled in. Other sizes are left alone.
void defaultScreenBlock(std::span<uint8_t> block);

} // namespace dm
