// Builders of field-table lines, shared by the table files, so a line reads
// like the record's documentation: u16("entry_time_s", 22, 0, 600, label, unit).
#pragma once

#include "core/config/Fields.h"

namespace dm::fields::build {

// Derives the byte width from the kind: U8 and I8 give 1, U16 and I16 give 2, and any other kind
// gives 4 (U32 gets 4). The two zeros after the width and the empty item list leave the bit range
// and choices unused for plain numbers.
inline constexpr FieldDef num(std::string_view key, uint16_t off, Kind k, int64_t min, int64_t max, std::string_view label,
                       std::string_view unit = {}, int64_t step = 1)
{
    const uint8_t w = (k == Kind::U8 || k == Kind::I8) ? 1 : (k == Kind::U16 || k == Kind::I16) ? 2 : 4;
    return FieldDef{key, off, k, w, 0, 0, min, max, step, label, unit, {}, NoOption, 0};
}
inline constexpr FieldDef u8(std::string_view key, uint16_t off, int64_t min, int64_t max, std::string_view label,
                      std::string_view unit = {})
{
    return num(key, off, Kind::U8, min, max, label, unit);
}
inline constexpr FieldDef u16(std::string_view key, uint16_t off, int64_t min, int64_t max, std::string_view label,
                       std::string_view unit = {}, int64_t step = 1)
{
    return num(key, off, Kind::U16, min, max, label, unit, step);
}
inline constexpr FieldDef u32(std::string_view key, uint16_t off, int64_t min, int64_t max, std::string_view label,
                       std::string_view unit = {}, int64_t step = 1)
{
    return num(key, off, Kind::U32, min, max, label, unit, step);
}
// A bit range holding a number (or a mask).
inline constexpr FieldDef bits(std::string_view key, uint16_t off, uint8_t unit, uint8_t lo, uint8_t hi, int64_t min,
                        int64_t max, std::string_view label, std::string_view unitKey = {})
{
    // The `unit` argument goes into the same slot that `num` fills with the byte width. `lo` and
    // `hi` give the bit range, and the step is fixed at 1.
    return FieldDef{key, off, Kind::Bits, unit, lo, hi, min, max, 1, label, unitKey, {}, NoOption, 0};
}
inline constexpr FieldDef flag(std::string_view key, uint16_t off, uint8_t unit, uint8_t bit, std::string_view label)
{
    // A single bit: `lo` and `hi` are both `bit`, and the range is 0..1.
    return FieldDef{key, off, Kind::Flag, unit, bit, bit, 0, 1, 1, label, {}, {}, NoOption, 0};
}
inline constexpr FieldDef choice(std::string_view key, uint16_t off, uint8_t unit, uint8_t lo, uint8_t hi,
                          std::span<const EnumItem> items, std::string_view label)
{
    // Min and max are left at 0. The allowed values come from `items`, stored over bits
    // `lo`..`hi`.
    return FieldDef{key, off, Kind::Enum, unit, lo, hi, 0, 0, 1, label, {}, items, NoOption, 0};
}
// Bits nobody edits: kept as loaded.
inline constexpr FieldDef spareBits(std::string_view key, uint16_t off, uint8_t unit, uint8_t lo, uint8_t hi)
{
    // Max is the largest number the range can hold, all ones over hi-lo+1 bits. For example, lo 2
    // and hi 4 give 3 bits, so max is 7. The label is the shared reserved text key.
    return FieldDef{key, off, Kind::Bits, unit, lo, hi, 0, (int64_t{1} << (hi - lo + 1)) - 1, 1, "DM_F_RESERVED", {}, {},
                    NoOption, 0};
}
inline constexpr FieldDef reserved(std::string_view key, uint16_t off, uint16_t size)
{
    // `size` fills both the width slot and max, so a 6-byte reserved area has width 6 and max 6.
    return FieldDef{key, off, Kind::Reserved, size, 0, 0, 0, size, 1,
                    "DM_F_RESERVED", {}, {}, NoOption, 0};
}
// `max` bytes of text in a field of `width` bytes.
inline constexpr FieldDef utf8(std::string_view key, uint16_t off, uint16_t width, int64_t max, std::string_view label)
{
    // MayFill is set only when `max` reaches the field width. Width 16 with max 16 gives MayFill,
    // while width 16 with max 15 gives NoOption.
    return FieldDef{key, off, Kind::Utf8Text, width, 0, 0, 0, max, 1, label, {}, {}, static_cast<uint8_t>(max >= width ? MayFill : NoOption), 0};
}
inline constexpr FieldDef cptext(std::string_view key, uint16_t off, uint16_t width, int64_t max, std::string_view label,
                          uint8_t options = NoOption)
{
    // The caller's options are kept and MayFill is ORed in by the same max >= width test that
    // `utf8` uses.
    return FieldDef{key, off, Kind::CpText, width, 0, 0, 0, max, 1, label, {},
                    {}, static_cast<uint8_t>(options | (max >= width ? MayFill : NoOption)), 0};
}

inline constexpr FieldDef i8(std::string_view key, uint16_t off, int64_t min, int64_t max, std::string_view label,
                      std::string_view unit = {})
{
    return num(key, off, Kind::I8, min, max, label, unit);
}
// A block kept as hex whose meaning depends on other fields (see FieldRules).
inline constexpr FieldDef block(std::string_view key, uint16_t off, uint16_t size, std::string_view label,
                         uint8_t options = NoOption)
{
    // Built like `reserved` (size as width and max, Kind::Reserved), but with a real label and the
    // caller's options.
    return FieldDef{key, off, Kind::Reserved, size, 0, 0, 0, size, 1, label, {}, {}, options, 0};
}
inline constexpr FieldDef digits(std::string_view key, uint16_t off, uint16_t width, int64_t max, std::string_view label,
                          uint8_t options = NoOption)
{
    // Same rule as `cptext`: the caller's options, plus MayFill when `max` >= `width`.
    return FieldDef{key, off, Kind::Digits, width, 0, 0, 0, max, 1, label, {}, {},
                    static_cast<uint8_t>(options | (max >= width ? MayFill : NoOption)), 0};
}
// A byte the window shows as a check box: 0 or 1.
inline constexpr FieldDef yesNo(std::string_view key, uint16_t off, std::string_view label)
{
    // A whole U8 byte limited to 0..1, unlike `flag`, which picks one bit out of a unit.
    return u8(key, off, 0, 1, label);
}
// Bits 0..hi, one per thing chosen.
inline constexpr FieldDef mask(std::string_view key, uint16_t off, uint8_t unit, uint8_t hi, std::string_view label)
{
    // Max sets every bit from 0 to hi; hi 7 gives 255, and hi 3 gives 15.
    return bits(key, off, unit, 0, hi, 0, (int64_t{1} << (hi + 1)) - 1, label);
}
// An IEEE single, little-endian.
inline constexpr FieldDef f32(std::string_view key, uint16_t off, std::string_view label, std::string_view unit)
{
    // Width 4, with min and max left at 0 and step 1. Any limits for floats come from elsewhere,
    // such as `FloatLimits` in FieldRules.
    return FieldDef{key, off, Kind::Float, 4, 0, 0, 0, 0, 1, label, unit, {}, NoOption, 0};
}
inline constexpr FieldDef ipv4(std::string_view key, uint16_t off, std::string_view label)
{
    // Four bytes, one per dotted part. Min and max are unused (0).
    return FieldDef{key, off, Kind::Ipv4, 4, 0, 0, 0, 0, 1, label, {}, {}, NoOption, 0};
}

} // namespace dm::fields::build
