// Where the fields that more than one layer reads or writes lie within their
// section's working record. Offsets are in bytes from the start of the
// record; a Field size includes the terminating NUL where the text has one.
// Everything else about a section stays with the one piece of code that uses
// it.
#pragma once

#include <cstddef>

namespace dm::layout {

// COMM: communication settings.
namespace comm {
inline constexpr std::size_t Password = 1;        // communication password, 8-bit text
inline constexpr std::size_t PasswordSize = 6;    // characters
inline constexpr std::size_t PasswordField = 7;   // with its NUL
inline constexpr std::size_t ServicePassword = 8; // 8-bit text
inline constexpr std::size_t ServicePasswordField = 5;
inline constexpr std::size_t TcpKey = 13;         // TCP/IP key, also the link's VMPC key
inline constexpr std::size_t TcpKeySize = 16;     // characters (= key bytes)
inline constexpr std::size_t TcpKeyField = 17;    // with its NUL
} // namespace comm

// DEV: the expansion-module table, 14 slots of 17 bytes. The panel's module
// list (request 8) and the module part of its status record use the same
// entry layout.
namespace dev {
inline constexpr std::size_t Slots = 14;
inline constexpr std::size_t EntrySize = 17;
inline constexpr std::size_t TableSize = Slots * EntrySize; // 238
inline constexpr std::size_t Address = 0;
inline constexpr std::size_t InputCount = 2;
inline constexpr std::size_t FirstInput = 3;      // zero-based input index
inline constexpr std::size_t OutputCount = 4;
inline constexpr std::size_t FirstOutput = 5;     // zero-based output index
// Bytes 0-8 are what a module reports of itself (address and number ranges).
inline constexpr std::size_t ReportedSize = 9;
inline constexpr std::size_t Present = 9;         // 1: the module is installed
inline constexpr std::size_t Detected = 10;       // module list: the panel found it
// Slots 0-3 are the four touch panels.
inline constexpr std::size_t TouchPanelSlots = 4;
} // namespace dev

// INPUT: 32 input records.
namespace input {
inline constexpr std::size_t Count = 32;
inline constexpr std::size_t RecordSize = 122;
inline constexpr std::size_t Name = 0;            // UTF-8
inline constexpr std::size_t NameField = 21;
inline constexpr std::size_t Type = 21;           // bits 3-7: input type, bits 0-2: wiring
inline constexpr unsigned TypeShift = 3;
inline constexpr std::size_t InZone1 = 23;
inline constexpr std::size_t Violation = 36;      // notification record
inline constexpr std::size_t Restore = 79;        // notification record
} // namespace input

// The notification record inside input and output records.
namespace notification {
inline constexpr std::size_t RecordSize = 41;
} // namespace notification

// OUT: 24 output records.
namespace out {
inline constexpr std::size_t Count = 24;
inline constexpr std::size_t RecordSize = 200;
inline constexpr std::size_t Name = 0;            // UTF-8
inline constexpr std::size_t NameField = 21;
inline constexpr std::size_t SwitchedOn = 108;    // notification record
inline constexpr std::size_t SwitchedOff = 151;   // notification record
} // namespace out

// TIMR: 4 timer records of up to 20 moments.
namespace timer {
inline constexpr std::size_t Count = 4;
inline constexpr std::size_t RecordSize = 162;
inline constexpr std::size_t Moments = 2;
inline constexpr std::size_t MomentSize = 8;
inline constexpr std::size_t MaxMoments = 20;
} // namespace timer

// STREFY: 2 zone records.
namespace zone {
inline constexpr std::size_t Count = 2;
inline constexpr std::size_t RecordSize = 34;
inline constexpr std::size_t Name = 0;            // UTF-8
inline constexpr std::size_t NameField = 22;
} // namespace zone

// WIFI: the panel's network module.
namespace wifi {
inline constexpr std::size_t Mode = 4;            // u32: 0 off, 1 access point, 2 client of a network
} // namespace wifi

} // namespace dm::layout
