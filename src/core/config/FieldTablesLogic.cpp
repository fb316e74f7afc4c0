// The logic creator's tables (LOGBIN). Choices are indexes into the
// creator's pick lists (data/logic/*.txt), so they are plain numbers here;
// arguments are value codes: 0 empty, 1–999 a list index, a number n kept as
// n + 1000 (n ≥ 0) or n − 1000 (n < 0). Row counts, text slots and the rule
// count are taken within their limits when shown (files from other tools
// hold anything there), so any byte is accepted and kept.
#include "core/config/FieldTablesLogic.h"
#include "core/config/FieldBuilders.h"

namespace dm::fields {

namespace {

using namespace build;

constexpr int64_t kCodeMax = 2147483647; // n ± 1000 for |n| ≤ 2^31 − 1001

constexpr FieldDef code(std::string_view key, uint16_t off, std::string_view label)
{
    return num(key, off, Kind::I32, -kCodeMax, kCodeMax, label);
}

// An action: "Wynik do", A1–A8, "Funkcja" and the text slot of its text.
constexpr FieldDef kActionFields[] = {
    u16("result", 0, 0, 65535, "DM_F_LOGIC_RESULT"),
    reserved("reserved_2", 2, 2),
    code("a1", 4, "DM_F_LOGIC_A1"),
    code("a2", 8, "DM_F_LOGIC_A2"),
    code("a3", 12, "DM_F_LOGIC_A3"),
    code("a4", 16, "DM_F_LOGIC_A4"),
    code("a5", 20, "DM_F_LOGIC_A5"),
    code("a6", 24, "DM_F_LOGIC_A6"),
    code("a7", 28, "DM_F_LOGIC_A7"),
    code("a8", 32, "DM_F_LOGIC_A8"),
    u16("function", 36, 0, 65535, "DM_F_LOGIC_FUNCTION"),
    u8("text_slot", 38, 0, 255, "DM_F_LOGIC_TEXT_SLOT"),
    reserved("reserved_39", 39, 1),
};
constexpr RecordDef kAction{"action", 40, kActionFields, {}};

// A rule keeps its four conditions column by column.
#define DM_CONDITION(n)                                                                                     \
    u16("condition_" #n "_a1", 2 * ((n)-1), 0, 65535, "DM_F_LOGIC_COND" #n "_A1"),                          \
        u16("condition_" #n "_function", 24 + 2 * ((n)-1), 0, 65535, "DM_F_LOGIC_COND" #n "_FUNCTION"),     \
        code("condition_" #n "_a2", 8 + 4 * ((n)-1), "DM_F_LOGIC_COND" #n "_A2"),                           \
        u8("condition_" #n "_link", 32 + ((n)-1), 0, 255, "DM_F_LOGIC_COND" #n "_LINK")

constexpr FieldDef kRuleFields[] = {
    DM_CONDITION(1),
    DM_CONDITION(2),
    DM_CONDITION(3),
    DM_CONDITION(4),
    u8("condition_rows", 516, 0, 255, "DM_F_LOGIC_CONDITION_ROWS"),
    u8("then_rows", 517, 0, 255, "DM_F_LOGIC_THEN_ROWS"),
    u8("else_rows", 518, 0, 255, "DM_F_LOGIC_ELSE_ROWS"),
    reserved("reserved_519", 519, 1),
};
#undef DM_CONDITION
constexpr Child kRuleChildren[] = {
    {"then", &kAction, 36, 8, "DM_F_LOGIC_THEN"},
    {"else", &kAction, 356, 4, "DM_F_LOGIC_ELSE"},
};
constexpr RecordDef kRule{"rule", 520, kRuleFields, kRuleChildren};

constexpr FieldDef kTextSlotFields[] = {cptext("text", 0, 31, 30, "DM_F_LOGIC_TEXT")};
constexpr RecordDef kTextSlot{"text_slot", 31, kTextSlotFields, {}};

constexpr FieldDef kCommentFields[] = {cptext("text", 0, 21, 20, "DM_F_LOGIC_COMMENT")};
constexpr RecordDef kComment{"comment", 21, kCommentFields, {}};

// 0x80 and above in output and type: not set.
constexpr FieldDef kRelayFields[] = {
    u8("output", 0, 0, 255, "DM_F_LOGIC_RELAY_OUTPUT"),
    u8("type", 1, 0, 255, "DM_F_LOGIC_RELAY_TYPE"),
    u8("trigger", 2, 0, 255, "DM_F_LOGIC_RELAY_TRIGGER"),
    u8("reset", 3, 0, 255, "DM_F_LOGIC_RELAY_RESET"),
    num("time_s", 4, Kind::I32, INT32_MIN, INT32_MAX, "DM_F_LOGIC_RELAY_TIME", "DM_U_S"),
};
constexpr RecordDef kRelay{"relay", 8, kRelayFields, {}};

// Slots 1–9 of the text area; slot 0 is never used. The rule count is what
// the panel is sent: the number of rules.
constexpr FieldDef kLogbinFields[] = {
    u8("start_rows", 320, 0, 255, "DM_F_LOGIC_START_ROWS"),
    reserved("reserved_321", 321, 3),
    u32("rule_count", 5524, 0, 0xFFFFFFFFll, "DM_F_LOGIC_RULE_COUNT"),
    reserved("text_slot_0", 5528, 31),
    reserved("reserved_6048", 6048, 4),
    u8("relay_rows", 6212, 0, 255, "DM_F_LOGIC_RELAY_ROWS"),
    reserved("reserved_6213", 6213, 3),
};
constexpr Child kLogbinChildren[] = {
    {"start", &kAction, 0, 8, "DM_F_LOGIC_START"},
    {"rules", &kRule, 324, 10, "DM_F_LOGIC_RULE"},
    {"texts", &kTextSlot, 5559, 9, "DM_F_LOGIC_TEXT_SLOT_N"},
    {"comments", &kComment, 5838, 10, "DM_F_LOGIC_COMMENT_N"},
    {"relays", &kRelay, 6052, 20, "DM_F_LOGIC_RELAY"},
};
constexpr RecordDef kLogbin{"logbin", 6216, kLogbinFields, kLogbinChildren};

} // namespace

const RecordDef& logbinRecord() { return kLogbin; }

} // namespace dm::fields
