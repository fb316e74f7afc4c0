#include "core/config/SmsCentres.h"

#include "core/text/TextCodec.h"

namespace dm {

std::vector<SmsCentre> parseSmsCentres(std::span<const uint8_t> bytes)
{
    std::vector<SmsCentre> out;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t end = pos;
        while (end < bytes.size() && bytes[end] != '\n')
            ++end;
        // Fields of this line: each ends with '#'; text after the last one is not a field.
        std::vector<std::string> fields;
        std::size_t start = pos;
        for (std::size_t i = pos; i < end; ++i) {
            if (bytes[i] != '#')
                continue;
            fields.push_back(cp1250Decode(bytes.subspan(start, i - start)));
            start = i + 1;
            if (fields.size() == 2)
                break;
        }
        if (!fields.empty()) {
            SmsCentre c;
            c.name = fields[0];
            if (fields.size() > 1)
                c.number = utf8CutToBytes(fields[1], 15);
            // A Windows line end leaves a carriage return in front of the line feed.
            while (!c.name.empty() && (c.name.front() == '\r'))
                c.name.erase(c.name.begin());
            out.push_back(std::move(c));
        }
        pos = end + 1;
    }
    return out;
}

} // namespace dm
