// The texts the mobile application reads from QR codes, and their module
// matrices. The pairing text carries the TCP/IP key and the board ID: callers
// show it only on demand and never log it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dm {

// Longest text a code carries, in 8-bit characters; anything longer is cut,
// which keeps every text within the largest symbol at level Medium.
inline constexpr std::size_t kQrMaxChars = 512;

// Store pages of the mobile application (defaults of the settings).
inline constexpr std::string_view kDefaultGooglePlayUrl =
    "https://play.google.com/store/apps/details?id=pl.dravalon.vektaixo";
inline constexpr std::string_view kDefaultAppStoreUrl = "https://apps.apple.com/app/vektaixo/id1600000000";

// What the application needs to reach the panel. All UTF-8.
struct PairingData {
    std::string tcpKey;
    std::string simNumber;
    std::string boardId;
    std::string ipAddress; // see ipAddressText
    std::string objectName;
};

// The five fields joined by ";" in the application's order; empty fields
// keep their separator.
std::string pairingText(const PairingData& d);

// "a.b.c.d", or noneText when the panel reported 0.0.0.0.
std::string ipAddressText(const std::array<uint8_t, 4>& ip, std::string_view noneText);

// The bytes a code carries for a UTF-8 text: Windows-1250 (Polish letters as
// their single bytes, other characters as '?'), cut to kQrMaxChars.
std::vector<uint8_t> qrPayload(std::string_view utf8);

// A QR symbol: size x size modules, row by row; size 0 when nothing could be
// encoded.
struct QrMatrix {
    int size = 0;
    std::vector<uint8_t> modules; // 1 dark, 0 light
    // Modules outside the square read as light.
    bool dark(int x, int y) const
    {
        return x >= 0 && y >= 0 && x < size && y < size && modules[static_cast<std::size_t>(y) * size + x] != 0;
    }
};

// Level Medium, boosted when the data still fits; smallest version 1..40;
// automatic mask; numeric/alphanumeric/byte mode chosen by content.
QrMatrix qrMatrix(std::string_view utf8);

} // namespace dm
