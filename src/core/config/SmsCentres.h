// The list of GSM operators and their SMS centre numbers (data/smscenter.txt):
// lines ended by a line feed, fields ended by '#', 8-bit text (Windows-1250).
// The first field is the operator's name, the second its SMS centre number;
// further fields are ignored. A line without any '#' holds no entry.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace dm {

struct SmsCentre {
    std::string name;   // UTF-8
    std::string number; // UTF-8, at most 15 characters (the edit field's limit)
    bool operator==(const SmsCentre&) const = default;
};

// Name and number stay one entry, so a choice in the list always copies its
// own operator's number.
std::vector<SmsCentre> parseSmsCentres(std::span<const uint8_t> bytes);

} // namespace dm
