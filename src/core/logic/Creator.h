// The logic creator's tables: the grids of the page "Kreator logiki" as
// cell texts, and every change of a cell, a row or a rule made on the
// section LOGBIN itself. LOGBIN comes from files and panels, so everything
// read from it is bounded: a list index past its list shows "----", a row
// count is taken as 1 up to the grid's maximum, a text slot above 9 is none.
// A change writes only the bytes it has to: a cell whose text is what the
// record already shows is left alone.
#pragma once

#include "core/config/Configuration.h"
#include "core/logic/ScriptGenerator.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dm::logic {

namespace logbin {
inline constexpr std::size_t Size = 6216;
inline constexpr std::size_t StartActions = 0;
inline constexpr std::size_t StartRows = 320;
inline constexpr std::size_t Rules = 324;
inline constexpr std::size_t RuleSize = 520;
inline constexpr std::size_t RuleCount = 5524;
inline constexpr std::size_t TextArea = 5528;
inline constexpr std::size_t TextSlotSize = 31;
inline constexpr std::size_t Comments = 5838;
inline constexpr std::size_t CommentSize = 21;
inline constexpr std::size_t Relays = 6052;
inline constexpr std::size_t RelaySize = 8;
inline constexpr std::size_t RelayRows = 6212;
inline constexpr std::size_t ActionSize = 40;
// Within a rule record.
inline constexpr std::size_t ConditionA1 = 0, ConditionA2 = 8, ConditionFunction = 24, ConditionLink = 32;
inline constexpr std::size_t ThenActions = 36, ElseActions = 356;
inline constexpr std::size_t ConditionRows = 516, ThenRows = 517, ElseRows = 518;
} // namespace logbin

inline constexpr int kMaxRules = 10;
inline constexpr int kMaxConditions = 4;
inline constexpr int kMaxThen = 8;
inline constexpr int kMaxElse = 4;
inline constexpr int kMaxStart = 8;
inline constexpr int kMaxRelays = 20;
inline constexpr int kTextSlots = 9; // slots 1–9
inline constexpr int kTextLength = 30;
inline constexpr int kCommentLength = 20;
// The largest number a value code can hold (n ± 1000 in 32 bits).
inline constexpr int64_t kMaxNumber = 2147483647 - 1000;

// The built-in links between conditions.
inline constexpr std::array<std::string_view, 3> kLinks = {"----", "lub", "i"};

enum class Grid { Conditions, Then, Else, Start, Relays };

// Columns: conditions A1, Funkcja, A2, Logika; actions Wynik do, Funkcja,
// A1–A8; relays Rodzaj przekaźnika, Trigger(T), Reset(R), Wyjście (O), Czas[s].
inline constexpr int kConditionColumns = 4;
inline constexpr int kActionColumns = 10;
inline constexpr int kRelayColumns = 5;
int columnCount(Grid g);
int maxRows(Grid g);

using Row = std::vector<std::string>; // UTF-8 cell texts, without the row number

struct CreatorView {
    int rule = 0;                      // the rule the condition and action grids show (0-based)
    std::vector<std::string> comments; // one per rule (1–10)
    std::vector<Row> conditions, thenActions, elseActions, start, relays;
    bool operator==(const CreatorView&) const = default;
    const std::vector<Row>& rows(Grid g) const;
    std::vector<Row>& rows(Grid g);
};

int ruleCount(std::span<const uint8_t> logbin);
int rowCount(std::span<const uint8_t> logbin, Grid g, int rule);

// The grids for rule `rule` (bounded to the rules there are).
CreatorView showCreator(std::span<const uint8_t> logbin, int rule, const VocabularyLists& lists);
// "1.----": the selected rule's number, a full stop and its comment.
std::string ruleLabel(const CreatorView& view);

// Why a change was not made in full: a language key (IDS_791: no text slot
// free; IDS_815: a relay cell that is not a number; DM_LOGIC_NUMBER_RANGE: a
// number a value code cannot hold). The rest of the change is made.
using CreatorProblem = std::optional<std::string_view>;

// Cell `column` of row `row` of grid `g` (rule `rule` for the rule grids)
// takes `text`. Pick-list cells store the text's index (a text that is not
// an item: not set); argument cells store an item's index, else an integer
// as a number code (not in A1 of "SMS"), else the text in a text slot.
CreatorProblem setCell(std::span<uint8_t> logbin, Grid g, int rule, int row, int column, std::string_view text,
                       const VocabularyLists& lists);
// Comment of rule `rule` (at most 20 characters of Windows-1250).
void setComment(std::span<uint8_t> logbin, int rule, std::string_view text);

// "+": an empty row below `row`, while the grid is below its maximum.
bool insertRow(std::span<uint8_t> logbin, Grid g, int rule, int row);
// "-": removes the row (freeing its text slot); the only row is emptied.
void deleteRow(std::span<uint8_t> logbin, Grid g, int rule, int row);
// Rules: a new empty rule below `rule`, or rule `rule` removed (its text
// slots freed); the only rule is emptied.
bool insertRule(std::span<uint8_t> logbin, int rule);
void deleteRule(std::span<uint8_t> logbin, int rule);

// Every grid of `view` into LOGBIN through setCell (rows added or removed at
// the end to match), the comments included. Cells already showing their
// text are left alone, so storing what was shown changes nothing.
std::vector<std::string_view> storeCreator(const CreatorView& view, std::span<uint8_t> logbin,
                                           const VocabularyLists& lists);

// The creator's empty tables: one row of "----" everywhere, comments "----".
void resetCreator(std::span<uint8_t> logbin);

// Value codes: 0 empty, 1–999 an argument index, n + 1000 / n − 1000 a number.
std::optional<int64_t> parseInteger(std::string_view text);
int32_t numberCode(int64_t n);
bool isNumberCode(int32_t code);
int64_t codeNumber(int32_t code);

} // namespace dm::logic
