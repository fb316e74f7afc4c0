/*
 * Translates between the binary image of the logic program and the text grids of the rule editor.
 * showCreator reads the rule count, every rule's comment and the five grids of one chosen rule
 * into a CreatorView, turning stored indexes and number codes into list texts. setCell and
 * storeCreator go the other way: they write only what differs and return problem keys for texts
 * they cannot store. Conditions sit column by column inside the rule record, while Then, Else,
 * Start and relay rows are fixed-size records, and the Start and relay rows are shared by all
 * rules. Action texts that are neither list entries nor numbers live in a shared area of text
 * slots referenced from byte 38 of the action, so row and rule edits free or clear those
 * references as rows move.
 */
#include "core/logic/Creator.h"

#include "core/config/Fields.h"
#include "core/text/TextCodec.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <utility>

namespace dm::logic {

namespace {

using namespace logbin;

// Shown for any index, link or byte that falls outside its list.
constexpr std::string_view kNotSet = "----";
// Problem keys handed back when a text cannot be stored: a number beyond kMaxNumber, no free text
// slot, or a relay value that is not a 32-bit integer.
constexpr std::string_view kNumberRange = "DM_LOGIC_NUMBER_RANGE";
constexpr std::string_view kNoTextSlot = "IDS_791";
constexpr std::string_view kRelayCell = "IDS_815";

// Little-endian helpers; `at` and the bytes after it must lie inside the span.
uint16_t getU16(std::span<const uint8_t> b, std::size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }
void putU16(std::span<uint8_t> b, std::size_t at, uint16_t v)
{
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
int32_t getI32(std::span<const uint8_t> b, std::size_t at)
{
    return static_cast<int32_t>(static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
                                (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24));
}
void putI32(std::span<uint8_t> b, std::size_t at, int32_t v)
{
    const auto u = static_cast<uint32_t>(v);
    for (std::size_t i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(u >> (8 * i));
}

// An index past the end, e.g. a stored 40 against a list of 30 entries, reads as "----".
std::string item(const std::vector<std::string>& list, std::size_t index)
{
    return index < list.size() ? list[index] : std::string(kNotSet);
}
// -1 when the text is absent; when a list repeats a text, the first equal entry wins.
int indexOf(const std::vector<std::string>& list, std::string_view text)
{
    const auto it = std::find(list.begin(), list.end(), text);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

std::size_t ruleAt(int rule) { return Rules + RuleSize * static_cast<std::size_t>(rule); }

// Where the rows of a grid live and where its row count is.
struct GridPlace {
    std::size_t records; // first record (conditions: the rule record)
    // Conditions have record size 0 because their fields are parallel arrays inside the rule
    // record, so moveRow and clearRow handle them through getCondition and putCondition instead.
    std::size_t size;    // record size (conditions: 0, kept column by column)
    std::size_t count;   // the row-count byte
};
// The Start and relay places ignore `rule`: those rows are the same for every rule.
GridPlace place(Grid g, int rule)
{
    switch (g) {
    case Grid::Conditions: return {ruleAt(rule), 0, ruleAt(rule) + ConditionRows};
    case Grid::Then: return {ruleAt(rule) + ThenActions, ActionSize, ruleAt(rule) + ThenRows};
    case Grid::Else: return {ruleAt(rule) + ElseActions, ActionSize, ruleAt(rule) + ElseRows};
    case Grid::Start: return {StartActions, ActionSize, StartRows};
    case Grid::Relays: return {Relays, RelaySize, RelayRows};
    }
    return {};
}
bool isActionGrid(Grid g) { return g == Grid::Then || g == Grid::Else || g == Grid::Start; }

std::size_t slotAt(int slot) { return TextArea + TextSlotSize * static_cast<std::size_t>(slot); }
// Byte 38 of an action holds its text slot, 1..kTextSlots; 0 or any other value means the row has
// none.
int slotOf(std::span<const uint8_t> bin, std::size_t action)
{
    const int s = bin[action + 38];
    return s >= 1 && s <= kTextSlots ? s : 0;
}
// Zeroing the slot's whole text marks it free for setArgument, which tests only the slot's first
// byte; then the row's reference is dropped.
void freeSlot(std::span<uint8_t> bin, std::size_t action)
{
    if (const int s = slotOf(bin, action))
        std::fill_n(bin.begin() + static_cast<std::ptrdiff_t>(slotAt(s)), TextSlotSize, uint8_t{0});
    bin[action + 38] = 0;
}

// Codes at or beyond ±1000 are numbers (1005 gives "5", -1003 gives "-3"), 0..999 index the
// argument list, and -999..-1 show "----".
std::string argumentText(int32_t code, const VocabularyLists& lists)
{
    if (isNumberCode(code))
        return std::to_string(codeNumber(code));
    if (code >= 0)
        return item(lists.arguments, static_cast<std::size_t>(code));
    return std::string(kNotSet);
}

// --- conditions, kept column by column in the rule record

struct Condition {
    uint16_t a1 = 0, function = 0;
    int32_t a2 = 0;
    uint8_t link = 0;
};
// Entry k of each column sits at the column's offset plus k times its width: 2 bytes for A1 and
// function, 4 for A2, 1 for the link.
Condition getCondition(std::span<const uint8_t> bin, int rule, int i)
{
    const std::size_t r = ruleAt(rule), k = static_cast<std::size_t>(i);
    return {getU16(bin, r + ConditionA1 + 2 * k), getU16(bin, r + ConditionFunction + 2 * k),
            getI32(bin, r + ConditionA2 + 4 * k), bin[r + ConditionLink + k]};
}
void putCondition(std::span<uint8_t> bin, int rule, int i, const Condition& c)
{
    const std::size_t r = ruleAt(rule), k = static_cast<std::size_t>(i);
    putU16(bin, r + ConditionA1 + 2 * k, c.a1);
    putU16(bin, r + ConditionFunction + 2 * k, c.function);
    putI32(bin, r + ConditionA2 + 4 * k, c.a2);
    bin[r + ConditionLink + k] = c.link;
}

// Moves row `from` of a grid to row `to` (the row's bytes only).
void moveRow(std::span<uint8_t> bin, Grid g, int rule, int from, int to)
{
    // Only the row's bytes move, so an action's slot reference travels with it while the text
    // stays in its slot; the source row keeps a copy until it is overwritten or cleared.
    if (g == Grid::Conditions) {
        putCondition(bin, rule, to, getCondition(bin, rule, from));
        return;
    }
    const GridPlace p = place(g, rule);
    std::memmove(bin.data() + p.records + p.size * static_cast<std::size_t>(to),
                 bin.data() + p.records + p.size * static_cast<std::size_t>(from), p.size);
}
void clearRow(std::span<uint8_t> bin, Grid g, int rule, int row)
{
    if (g == Grid::Conditions) {
        putCondition(bin, rule, row, {});
        return;
    }
    const GridPlace p = place(g, rule);
    std::fill_n(bin.begin() + static_cast<std::ptrdiff_t>(p.records + p.size * static_cast<std::size_t>(row)), p.size,
                uint8_t{0});
}

// A blank rule shows one empty row in each of its three grids and the comment "----". It does not
// free the text slots its actions reference, which is why deleteRule frees them first.
void clearRule(std::span<uint8_t> bin, int rule)
{
    std::fill_n(bin.begin() + static_cast<std::ptrdiff_t>(ruleAt(rule)), RuleSize, uint8_t{0});
    bin[ruleAt(rule) + ConditionRows] = 1;
    bin[ruleAt(rule) + ThenRows] = 1;
    bin[ruleAt(rule) + ElseRows] = 1;
    writeCp1250Field(bin.subspan(Comments + CommentSize * static_cast<std::size_t>(rule), CommentSize), kNotSet,
                     Terminator::Required);
}

void putRuleCount(std::span<uint8_t> bin, int n)
{
    putI32(bin, RuleCount, n);
}

// --- one cell

std::string cell(std::span<const uint8_t> bin, Grid g, int rule, int row, int column, const VocabularyLists& lists)
{
    if (g == Grid::Conditions) {
        const Condition c = getCondition(bin, rule, row);
        switch (column) {
        case 0: return item(lists.conditionArguments, c.a1);
        case 1: return item(lists.conditionFunctions, c.function);
        case 2: return argumentText(c.a2, lists);
        // Column 3 and above is the link to the next condition.
        default: return std::string(c.link < kLinks.size() ? kLinks[c.link] : kNotSet);
        }
    }
    const GridPlace p = place(g, rule);
    const std::size_t at = p.records + p.size * static_cast<std::size_t>(row);
    // Relay record as read here: byte 0 result, byte 1 relay type, bytes 2 and 3 argument indexes,
    // bytes 4-7 a signed value. The columns show type, the two arguments, result and value.
    if (g == Grid::Relays) {
        switch (column) {
        // A type or result byte of 0x80 or above, such as the 0xFF that setCell writes for an
        // unknown text, reads "----".
        case 0: return bin[at + 1] >= 0x80 ? std::string(kNotSet) : item(lists.relayTypes, bin[at + 1]);
        case 1: return item(lists.arguments, bin[at + 2]);
        case 2: return item(lists.arguments, bin[at + 3]);
        case 3: return bin[at] >= 0x80 ? std::string(kNotSet) : item(lists.results, bin[at]);
        default: return std::to_string(getI32(bin, at + 4));
        }
    }
    // Action record: bytes 0-1 result index, 4 bytes per argument from offset 4, bytes 36-37
    // function index, byte 38 text slot.
    switch (column) {
    case 0: return item(lists.results, getU16(bin, at));
    case 1: return item(lists.functions, getU16(bin, at + 36));
    default:
        // A1 shows its slot text instead of its code whenever the row has a slot.
        if (column == 2 && slotOf(bin, at))
            return readCp1250Field(bin.subspan(slotAt(slotOf(bin, at)), TextSlotSize));
        // Column c reads argument c-2; for example, column 3 reads the code at at+8.
        return argumentText(getI32(bin, at + 4 + 4 * static_cast<std::size_t>(column - 2)), lists);
    }
}

// Encodes argument k of the action at `at`, trying in order a list entry, a number, an empty text,
// and then a text slot. List entries at index 1000 and beyond cannot be stored as indexes, because
// those codes mean numbers.
CreatorProblem setArgument(std::span<uint8_t> bin, std::size_t at, int k, std::string_view text,
                           const VocabularyLists& lists)
{
    const std::size_t codeAt = at + 4 + 4 * static_cast<std::size_t>(k);
    if (const int index = indexOf(lists.arguments, text); index >= 0 && index < 1000) {
        putI32(bin, codeAt, index);
        if (k == 0)
            freeSlot(bin, at);
        return std::nullopt;
    }
    // A1 of "SMS" is the message, even when it is all digits.
    const bool sms = k == 0 && item(lists.functions, getU16(bin, at + 36)) == "SMS";
    // A number is range-checked before encoding, e.g. "25" becomes 1025; on a range problem the
    // stored code is left as it was.
    if (const auto n = parseInteger(text); n && !sms) {
        if (*n > kMaxNumber || *n < -kMaxNumber)
            return kNumberRange;
        putI32(bin, codeAt, numberCode(*n));
        if (k == 0)
            freeSlot(bin, at);
        return std::nullopt;
    }
    // Empty and slot texts both store argument code 0.
    putI32(bin, codeAt, 0);
    if (text.empty()) {
        if (k == 0)
            freeSlot(bin, at);
        return std::nullopt;
    }
    // A slot the row already has is reused and overwritten; otherwise the first slot whose first
    // byte is 0 is taken.
    int slot = slotOf(bin, at);
    for (int s = 1; s <= kTextSlots && slot == 0; ++s) {
        if (bin[slotAt(s)] == 0)
            slot = s;
    }
    // With every slot taken, the code stays 0 and kNoTextSlot is returned.
    if (slot == 0)
        return kNoTextSlot;
    bin[at + 38] = static_cast<uint8_t>(slot);
    writeCp1250Field(bin.subspan(slotAt(slot), TextSlotSize), text, Terminator::Required);
    if (bin[slotAt(slot)] == 0) // nothing the code page can hold: keep the slot marked as taken
        bin[slotAt(slot)] = '?';
    return std::nullopt;
}

// Grids always keep at least one row, so counts are clamped into 1..max.
int clampCount(int n, int max) { return std::clamp(n, 1, max); }

} // namespace

int columnCount(Grid g)
{
    return g == Grid::Conditions ? kConditionColumns : g == Grid::Relays ? kRelayColumns : kActionColumns;
}

int maxRows(Grid g)
{
    switch (g) {
    case Grid::Conditions: return kMaxConditions;
    case Grid::Then: return kMaxThen;
    case Grid::Else: return kMaxElse;
    case Grid::Start: return kMaxStart;
    case Grid::Relays: return kMaxRelays;
    }
    return 1;
}

// Relays, and any value outside the enum, map to the relay rows.
const std::vector<Row>& CreatorView::rows(Grid g) const
{
    switch (g) {
    case Grid::Conditions: return conditions;
    case Grid::Then: return thenActions;
    case Grid::Else: return elseActions;
    case Grid::Start: return start;
    case Grid::Relays: break;
    }
    return relays;
}
// Shares the mapping of the const overload; the cast removes only the const that as_const added.
std::vector<Row>& CreatorView::rows(Grid g) { return const_cast<std::vector<Row>&>(std::as_const(*this).rows(g)); }

// Accepts spaces around the text and one leading '+', e.g. " +42 " gives 42. Tabs, inner spaces,
// "12a" and "" give nullopt.
std::optional<int64_t> parseInteger(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    // std::from_chars does not accept '+', so the sign is stripped here.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    // Texts longer than 18 characters are rejected before parsing.
    if (text.empty() || text.size() > 18)
        return std::nullopt;
    int64_t n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return n;
}

// Numbers are shifted 1000 away from zero so they never collide with list indexes: 0 gives 1000, 7
// gives 1007, -7 gives -1007. codeNumber reverses the shift.
int32_t numberCode(int64_t n) { return static_cast<int32_t>(n >= 0 ? n + 1000 : n - 1000); }
bool isNumberCode(int32_t code) { return code >= 1000 || code <= -1000; }
int64_t codeNumber(int32_t code) { return code >= 0 ? int64_t{code} - 1000 : int64_t{code} + 1000; }

// A stored count of 0, a negative count or one above kMaxRules reads as the nearest value in
// 1..kMaxRules.
int ruleCount(std::span<const uint8_t> logbin) { return std::clamp(getI32(logbin, RuleCount), 1, kMaxRules); }

// The rule is clamped so that an out-of-range rule still reads inside the image.
int rowCount(std::span<const uint8_t> logbin, Grid g, int rule)
{
    return clampCount(logbin[place(g, std::clamp(rule, 0, kMaxRules - 1)).count], maxRows(g));
}

// Comments are read for every rule, but grids only for the clamped `rule`; the Start and relay
// rows come out the same whichever rule is chosen.
CreatorView showCreator(std::span<const uint8_t> bin, int rule, const VocabularyLists& lists)
{
    CreatorView v;
    const int rules = ruleCount(bin);
    v.rule = std::clamp(rule, 0, rules - 1);
    for (int r = 0; r < rules; ++r)
        v.comments.push_back(readCp1250Field(bin.subspan(Comments + CommentSize * static_cast<std::size_t>(r), CommentSize)));
    for (Grid g : {Grid::Conditions, Grid::Then, Grid::Else, Grid::Start, Grid::Relays}) {
        auto& rows = v.rows(g);
        const int n = rowCount(bin, g, v.rule);
        for (int i = 0; i < n; ++i) {
            Row row;
            for (int c = 0; c < columnCount(g); ++c)
                row.push_back(cell(bin, g, v.rule, i, c, lists));
            rows.push_back(std::move(row));
        }
    }
    return v;
}

// Rule 2 with the comment "Pump" gives "3.Pump"; a missing comment leaves "3.".
std::string ruleLabel(const CreatorView& view)
{
    const std::size_t r = static_cast<std::size_t>(view.rule);
    return std::to_string(view.rule + 1) + "." + (r < view.comments.size() ? view.comments[r] : std::string());
}

// Rows and columns outside the grid's bounds are ignored without a problem. The row is checked
// against the grid's maximum, not its current count, and unknown list texts store index 0.
CreatorProblem setCell(std::span<uint8_t> bin, Grid g, int rule, int row, int column, std::string_view text,
                       const VocabularyLists& lists)
{
    rule = std::clamp(rule, 0, kMaxRules - 1);
    if (row < 0 || row >= maxRows(g) || column < 0 || column >= columnCount(g))
        return std::nullopt;
    if (g == Grid::Conditions) {
        Condition c = getCondition(bin, rule, row);
        switch (column) {
        case 0: c.a1 = static_cast<uint16_t>(std::max(indexOf(lists.conditionArguments, text), 0)); break;
        case 1: c.function = static_cast<uint16_t>(std::max(indexOf(lists.conditionFunctions, text), 0)); break;
        case 2:
            // A2 takes a listed argument first; otherwise any text that does not parse, the empty
            // one included, stores the number 0 (code 1000).
            if (const int index = indexOf(lists.arguments, text); index >= 0 && index < 1000) {
                c.a2 = index;
            } else {
                // Anything that is not a number counts as 0.
                const int64_t n = parseInteger(text).value_or(0);
                if (n > kMaxNumber || n < -kMaxNumber)
                    return kNumberRange;
                c.a2 = numberCode(n);
            }
            break;
        default: {
            // An unknown link text stores link 0.
            const auto it = std::find(kLinks.begin(), kLinks.end(), text);
            c.link = static_cast<uint8_t>(it == kLinks.end() ? 0 : it - kLinks.begin());
        }
        }
        putCondition(bin, rule, row, c);
        return std::nullopt;
    }
    const GridPlace p = place(g, rule);
    const std::size_t at = p.records + p.size * static_cast<std::size_t>(row);
    if (g == Grid::Relays) {
        switch (column) {
        case 0:
        case 3: {
            const int index = indexOf(column == 0 ? lists.relayTypes : lists.results, text);
            // Index 0 also stores 0xFF, so the first entry of the type or result list reads back
            // as "----".
            bin[at + (column == 0 ? 1 : 0)] = index > 0 && index < 0x80 ? static_cast<uint8_t>(index) : uint8_t{0xFF};
            break;
        }
        case 1:
        case 2: {
            const int index = indexOf(lists.arguments, text);
            // Column 1 writes byte 2 and column 2 writes byte 3; unknown texts and index 0 store
            // 0.
            bin[at + static_cast<std::size_t>(column + 1)] = index > 0 && index < 0x100 ? static_cast<uint8_t>(index) : 0;
            break;
        }
        default: {
            // A non-number, or a value outside int32_t, leaves the stored value unchanged and
            // reports kRelayCell.
            const auto n = parseInteger(text);
            if (!n || *n < INT32_MIN || *n > INT32_MAX)
                return kRelayCell;
            putI32(bin, at + 4, static_cast<int32_t>(*n));
        }
        }
        return std::nullopt;
    }
    switch (column) {
    case 0: putU16(bin, at, static_cast<uint16_t>(std::max(indexOf(lists.results, text), 0))); return std::nullopt;
    case 1: {
        // Whether A1 is a number or the message depends on the function.
        const std::string a1 = cell(bin, g, rule, row, 2, lists);
        putU16(bin, at + 36, static_cast<uint16_t>(std::max(indexOf(lists.functions, text), 0)));
        // Re-encoding under the new function moves A1 between a number code and a slot. "123" held
        // in a slot under SMS becomes code 1123 when the function changes, and the number 123 goes
        // into a slot when the function becomes SMS.
        if (cell(bin, g, rule, row, 2, lists) != a1 || slotOf(bin, at) || parseInteger(a1))
            return setArgument(bin, at, 0, a1, lists);
        return std::nullopt;
    }
    default: return setArgument(bin, at, column - 2, text, lists);
    }
}

void setComment(std::span<uint8_t> bin, int rule, std::string_view text)
{
    if (rule < 0 || rule >= kMaxRules)
        return;
    const auto field = bin.subspan(Comments + CommentSize * static_cast<std::size_t>(rule), CommentSize);
    // Writes only when the shown text differs, so an unchanged comment keeps its bytes as they
    // are.
    if (readCp1250Field(field) != text)
        writeCp1250Field(field, text, Terminator::Required);
}

// Adds an empty row directly after `row` (clamped to 0..n-1) and returns false when the grid is
// full. Example with n=3 and row 0: rows 2 and 1 move to 3 and 2, row 1 is cleared, and the count
// becomes 4.
bool insertRow(std::span<uint8_t> bin, Grid g, int rule, int row)
{
    rule = std::clamp(rule, 0, kMaxRules - 1);
    const int n = rowCount(bin, g, rule);
    if (n >= maxRows(g))
        return false;
    row = std::clamp(row, 0, n - 1);
    for (int i = n - 1; i > row; --i)
        moveRow(bin, g, rule, i, i + 1);
    // Clearing the new row also drops the slot reference it still copies from the row moved out of
    // it; otherwise two rows would point at one slot.
    clearRow(bin, g, rule, row + 1);
    bin[place(g, rule).count] = static_cast<uint8_t>(n + 1);
    return true;
}

void deleteRow(std::span<uint8_t> bin, Grid g, int rule, int row)
{
    rule = std::clamp(rule, 0, kMaxRules - 1);
    const int n = rowCount(bin, g, rule);
    if (row < 0 || row >= n)
        return;
    const GridPlace p = place(g, rule);
    // Only action rows hold text slots; the slot is freed before the row is overwritten.
    if (isActionGrid(g))
        freeSlot(bin, p.records + p.size * static_cast<std::size_t>(row));
    // The last remaining row is blanked rather than removed, and the count stays 1.
    if (n == 1) {
        clearRow(bin, g, rule, row);
        bin[p.count] = 1;
        return;
    }
    for (int i = row; i + 1 < n; ++i)
        moveRow(bin, g, rule, i + 1, i);
    // The vacated last row still holds a copy of the row moved from it, slot reference included,
    // so it is cleared.
    clearRow(bin, g, rule, n - 1);
    bin[p.count] = static_cast<uint8_t>(n - 1);
}

// Inserts a blank rule after `rule`, shifting later rules together with their comments; returns
// false at kMaxRules.
bool insertRule(std::span<uint8_t> bin, int rule)
{
    const int n = ruleCount(bin);
    if (n >= kMaxRules)
        return false;
    rule = std::clamp(rule, 0, n - 1);
    for (int r = n - 1; r > rule; --r) {
        std::memmove(bin.data() + ruleAt(r + 1), bin.data() + ruleAt(r), RuleSize);
        std::memmove(bin.data() + Comments + CommentSize * static_cast<std::size_t>(r + 1),
                     bin.data() + Comments + CommentSize * static_cast<std::size_t>(r), CommentSize);
    }
    clearRule(bin, rule + 1);
    putRuleCount(bin, n + 1);
    return true;
}

void deleteRule(std::span<uint8_t> bin, int rule)
{
    const int n = ruleCount(bin);
    if (rule < 0 || rule >= n)
        return;
    // Start rows are shared, so only the Then and Else slots belong to the rule.
    for (Grid g : {Grid::Then, Grid::Else}) {
        const GridPlace p = place(g, rule);
        for (int i = 0; i < rowCount(bin, g, rule); ++i)
            freeSlot(bin, p.records + p.size * static_cast<std::size_t>(i));
    }
    for (int r = rule; r + 1 < n; ++r) {
        std::memmove(bin.data() + ruleAt(r), bin.data() + ruleAt(r + 1), RuleSize);
        std::memmove(bin.data() + Comments + CommentSize * static_cast<std::size_t>(r),
                     bin.data() + Comments + CommentSize * static_cast<std::size_t>(r + 1), CommentSize);
    }
    clearRule(bin, n - 1);
    // Deleting the only rule leaves one blank rule.
    putRuleCount(bin, std::max(n - 1, 1));
}

// Applies a view to the image: rule count, comments, then the grids of view.rule. Returns the
// problem key of every cell that setCell could not store.
std::vector<std::string_view> storeCreator(const CreatorView& view, std::span<uint8_t> bin, const VocabularyLists& lists)
{
    std::vector<std::string_view> problems;
    // The view's comment count sets the rule count; rules are removed from, or appended at, the
    // end.
    const int rules = std::clamp(static_cast<int>(view.comments.size()), 1, kMaxRules);
    while (ruleCount(bin) > rules)
        deleteRule(bin, ruleCount(bin) - 1);
    while (ruleCount(bin) < rules && insertRule(bin, ruleCount(bin) - 1)) {
    }
    for (int r = 0; r < rules && r < static_cast<int>(view.comments.size()); ++r)
        setComment(bin, r, view.comments[static_cast<std::size_t>(r)]);
    const int rule = std::clamp(view.rule, 0, rules - 1);
    // Each grid's rows are likewise removed or appended at its end before the cells are compared.
    for (Grid g : {Grid::Conditions, Grid::Then, Grid::Else, Grid::Start, Grid::Relays}) {
        const auto& rows = view.rows(g);
        const int want = clampCount(static_cast<int>(rows.size()), maxRows(g));
        while (rowCount(bin, g, rule) > want)
            deleteRow(bin, g, rule, rowCount(bin, g, rule) - 1);
        while (rowCount(bin, g, rule) < want && insertRow(bin, g, rule, rowCount(bin, g, rule) - 1)) {
        }
        for (int i = 0; i < want && i < static_cast<int>(rows.size()); ++i) {
            const Row& row = rows[static_cast<std::size_t>(i)];
            for (int c = 0; c < columnCount(g) && c < static_cast<int>(row.size()); ++c) {
                const std::string& text = row[static_cast<std::size_t>(c)];
                // Cells whose text already reads back the same are skipped, so their codes and
                // slots stay as stored. Within a row the function column comes before the
                // arguments, so A1 is encoded under the new function.
                if (cell(bin, g, rule, i, c, lists) == text)
                    continue;
                if (const auto p = setCell(bin, g, rule, i, c, text, lists))
                    problems.push_back(*p);
            }
        }
    }
    return problems;
}

// A blank image has one rule with one row in each grid, the comment "----" in every rule place,
// one Start row and one relay row.
void resetCreator(std::span<uint8_t> bin)
{
    std::fill(bin.begin(), bin.end(), uint8_t{0});
    bin[StartRows] = 1;
    for (int r = 0; r < kMaxRules; ++r)
        clearRule(bin, r);
    putRuleCount(bin, 1);
    bin[RelayRows] = 1;
}

} // namespace dm::logic
