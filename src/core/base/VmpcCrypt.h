// VMPC stream cipher with the VMPC key schedule, as used by the panel for the
// configuration file, the network link and the backup files. Scrambling and
// unscrambling are the same operation; the key stream restarts for every buffer.
//
// Note: restarting with a fixed IV reuses the key stream for every buffer.
// The panel's firmware and the stored files depend on exactly this, so it is
// kept; it is obfuscation, not confidentiality.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace dm {

using VmpcKey = std::array<uint8_t, 16>;
using VmpcIv = std::array<uint8_t, 8>;

void VmpcCrypt(std::span<uint8_t> buffer, const VmpcKey& key, const VmpcIv& iv);

} // namespace dm
