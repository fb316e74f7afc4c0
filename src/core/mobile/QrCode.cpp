/*
 * Builds the texts and QR symbols the mobile application scans: the pairing line, a dotted IP
 * address, and the byte payload that qrMatrix turns into a module grid through qrcodegen. qrMatrix
 * always goes through qrPayload, so every symbol carries Windows-1250 bytes cut to kQrMaxChars.
 */
#include "core/mobile/QrCode.h"

#include "core/text/TextCodec.h"

#include <qrcodegen.hpp>

namespace dm {

std::string pairingText(const PairingData& d)
{
    std::string s;
    for (const std::string* f : {&d.tcpKey, &d.simNumber, &d.boardId, &d.ipAddress, &d.objectName}) {
        // Every field but the first is preceded by ';', even when the fields before it are empty,
        // so five empty fields give ";;;;".
        if (!s.empty() || f != &d.tcpKey)
            s += ';';
        s += *f;
    }
    return s;
}

std::string ipAddressText(const std::array<uint8_t, 4>& ip, std::string_view noneText)
{
    if (ip == std::array<uint8_t, 4>{})
        return std::string(noneText);
    return std::to_string(ip[0]) + '.' + std::to_string(ip[1]) + '.' + std::to_string(ip[2]) + '.' +
           std::to_string(ip[3]);
}

std::vector<uint8_t> qrPayload(std::string_view utf8)
{
    std::vector<uint8_t> bytes = cp1250Encode(utf8);
    // The encoder takes a C string: a NUL would end the text early.
    std::erase(bytes, uint8_t{0});
    // The cut comes after the NULs are removed, so it counts only bytes that reach the encoder.
    if (bytes.size() > kQrMaxChars)
        bytes.resize(kQrMaxChars);
    return bytes;
}

QrMatrix qrMatrix(std::string_view utf8)
{
    std::vector<uint8_t> bytes = qrPayload(utf8);
    const std::string text(bytes.begin(), bytes.end());
    QrMatrix m;
    try {
        const auto segs = qrcodegen::QrSegment::makeSegments(text.c_str());
        const auto code = qrcodegen::QrCode::encodeSegments(segs, qrcodegen::QrCode::Ecc::MEDIUM, 1, 40, -1, true);
        m.size = code.getSize();
        m.modules.resize(static_cast<std::size_t>(m.size) * m.size);
        for (int y = 0; y < m.size; ++y)
            for (int x = 0; x < m.size; ++x)
                m.modules[static_cast<std::size_t>(y) * m.size + x] = code.getModule(x, y) ? 1 : 0;
    } catch (const std::exception&) {
        m = {}; // too long after all: an empty symbol, the image stays white
    }
    return m;
}

} // namespace dm
