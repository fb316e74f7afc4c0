// The creator's vocabulary and the generator of the logic script from the
// creator tables.
#include "core/logic/ScriptGenerator.h"

#include "core/logic/Creator.h"
#include "core/text/Localisation.h"
#include "core/text/TextCodec.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

namespace dm::logic {

namespace {

// ---------------------------------------------------------------- vocabulary

constexpr std::string_view kNotSet = "----";

// One item a line (CR, LF or CRLF), Windows-1250; trailing blanks dropped,
// empty lines kept out. The "not set" item 0 is the file's first line.
std::optional<std::vector<std::string>> readList(const std::filesystem::path& file)
{
    // Binary mode keeps the CR bytes, so the split below treats CR, LF and CRLF alike. A file that
    // cannot be opened or read gives nullopt, and loadVocabulary turns that into a one-item "----"
    // list.
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    std::vector<std::string> items;
    std::size_t pos = 0;
    // Each line ends at the next CR or LF. A CRLF pair leaves an empty line between its two bytes,
    // and the empty check drops it. For example, "a\r\nb" splits into "a", "" and "b", which gives
    // the items a and b.
    while (pos < bytes.size()) {
        std::size_t end = bytes.find_first_of("\r\n", pos);
        if (end == std::string::npos)
            end = bytes.size();
        std::string_view line(bytes.data() + pos, end - pos);
        // Only trailing spaces and tabs are trimmed. A line made only of blanks becomes empty and
        // is skipped, while leading blanks stay part of the item.
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        if (!line.empty())
            items.push_back(cp1250Decode(
                std::span(reinterpret_cast<const uint8_t*>(line.data()), line.size())));
        // After the last line, end equals the size, so pos moves one past it and the loop ends.
        pos = end + 1;
    }
    // A file with no non-blank line is treated the same as an unreadable one.
    if (items.empty())
        return std::nullopt;
    return items;
}

// Pairs each file name with a pointer to the VocabularyLists member it fills, so loadVocabulary
// can load all six lists in one loop.
struct ListFile {
    const char* name;
    std::vector<std::string> VocabularyLists::* list;
};
constexpr ListFile kListFiles[] = {
    {"wynik.txt", &VocabularyLists::results},
    {"arg.txt", &VocabularyLists::arguments},
    {"fun.txt", &VocabularyLists::functions},
    {"war.txt", &VocabularyLists::conditionFunctions},
    {"argif.txt", &VocabularyLists::conditionArguments},
    {"logictimers.txt", &VocabularyLists::relayTypes},
};

// Guards gVocabulary: vocabulary() loads it on first use, and setVocabulary() replaces it.
std::mutex gVocabularyMutex;
std::optional<VocabularyLists> gVocabulary;

// ---------------------------------------------------------------- generator

uint16_t u16(std::span<const uint8_t> b, std::size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }
// Assembles the four bytes little-endian in unsigned form and then casts, so a top byte of 0x80 or
// more gives a negative value. For example, FF FF FF FF reads as -1.
int32_t i32(std::span<const uint8_t> b, std::size_t at)
{
    return static_cast<int32_t>(static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
                                (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24));
}

// Only ASCII letters count, so any other byte ends a word in forEachWord.
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isWordChar(char c) { return isLetter(c) || isDigit(c); }

// The lists as script text (Windows-1250).
struct Lists {
    std::vector<std::string> results, arguments, functions, conditionFunctions, conditionArguments, relayTypes;
    // Leaves out item 0, so that item is never taken for a variable name when run() collects
    // declarations.
    std::set<std::string, std::less<>> argumentSet;

    explicit Lists(const VocabularyLists& v)
    {
        // Turns every item into Windows-1250 bytes, so the comparisons against the script text
        // below work byte for byte.
        const auto enc = [](const std::vector<std::string>& in) {
            std::vector<std::string> out;
            out.reserve(in.size());
            for (const std::string& s : in) {
                const std::vector<uint8_t> b = cp1250Encode(s);
                out.emplace_back(b.begin(), b.end());
            }
            return out;
        };
        results = enc(v.results);
        arguments = enc(v.arguments);
        functions = enc(v.functions);
        conditionFunctions = enc(v.conditionFunctions);
        conditionArguments = enc(v.conditionArguments);
        relayTypes = enc(v.relayTypes);
        for (std::size_t i = 1; i < arguments.size(); ++i)
            argumentSet.insert(arguments[i]);
    }
};

// An index past its list reads as "not set" text, so the script is caught
// as incomplete rather than cut short.
std::string item(const std::vector<std::string>& list, std::size_t index)
{
    return index < list.size() ? list[index] : std::string(kNotSet);
}

// run() builds the start section, then the loop body, then the header. rule() fills edges_ while
// the body is built, and run() must set declared_ before it calls reads().
class Generator {
public:
    Generator(std::span<const uint8_t> bin, const VocabularyLists& lists) : bin_(bin), lists_(lists) {}

    std::string run();

private:
    // V(code): empty, an argument, or the number a code holds.
    std::string value(int32_t code) const
    {
        // A code of 0 gives empty text, a number code gives its decimal value, and a positive code
        // gives an argument name. Any other negative code gives "----", which makes generateScript
        // mark the script as incomplete.
        if (code == 0)
            return {};
        if (isNumberCode(code))
            return std::to_string(codeNumber(code));
        if (code > 0)
            return item(lists_.arguments, static_cast<std::size_t>(code));
        return std::string(kNotSet);
    }
    std::string action(std::size_t at) const;
    std::string actions(std::size_t at, int rows) const;
    std::string rule(int r);
    std::string relays() const;
    std::string outputWrites(const std::string& text) const;
    std::string reads(const std::string& text) const;

    std::span<const uint8_t> bin_;
    Lists lists_;
    std::set<std::string> edges_;
    std::vector<std::string> declared_; // sorted
};

std::string Generator::action(std::size_t at) const
{
    // In an action row, the u16 at offset 0 is the result index, eight i32 arguments fill offsets
    // 4–35, the u16 at 36 is the function index and the byte at 38 is the text slot. A row whose
    // two indices are both 0 is empty and yields no text.
    const uint16_t resultIndex = u16(bin_, at);
    const uint16_t functionIndex = u16(bin_, at + 36);
    if (resultIndex == 0 && functionIndex == 0)
        return {};
    int32_t a[8];
    for (std::size_t k = 0; k < 8; ++k)
        a[k] = i32(bin_, at + 4 + 4 * k);
    // A result index of 0 leaves s without an assignment target, so the row becomes a bare call
    // such as WAIT(...).
    const std::string r = resultIndex != 0 ? item(lists_.results, resultIndex) : std::string();
    const std::string f = item(lists_.functions, functionIndex);
    // Skips zero codes. For example, codes {I1, 0, I2} joined with "&" give "I1&I2".
    const auto join = [&](std::string_view sep) {
        std::string s;
        for (int32_t code : a) {
            if (code == 0)
                continue;
            if (!s.empty())
                s += sep;
            s += value(code);
        }
        return s;
    };
    // Only slots 1 to kTextSlots select a quoted text field; any other slot leaves t empty.
    const uint8_t slot = bin_[at + 38];
    std::string t;
    if (slot >= 1 && slot <= kTextSlots) {
        const auto text = bin_.subspan(logbin::TextArea + logbin::TextSlotSize * slot, logbin::TextSlotSize);
        t = "\"" + std::string(fieldBytes(text)) + "\"";
    }
    // Holds the second argument with a leading comma, for PRINT, HINT, SMS and IBOX.
    const std::string c = a[1] != 0 ? "," + value(a[1]) : std::string();

    std::string s = r;
    // Example: with result O1 and a[0] coding -5, NOT gives "O1=!(-5);\r".
    if (f == "NOT") {
        if (a[0] != 0) {
            // The language takes one unary operator: a negative number is bracketed.
            const std::string v = value(a[0]);
            s += "=!" + (v.starts_with('-') ? "(" + v + ")" : v) + ";\r";
        }
    } else if (f == "AND" || f == "OR" || f == "XOR") {
        s += "=" + join(f == "AND" ? "&" : f == "OR" ? "|" : "^") + ";\r";
    } else if (f == "NOR" || f == "NAND") {
        s += "=!(" + join(f == "NOR" ? "|" : "&") + ");\r";
    } else if (f == "=") {
        if (a[0] != 0)
            s += "=" + value(a[0]) + ";\r";
    } else if (f == "WAIT" || f == "ARMF" || f == "ARMN" || f == "DISARM") {
        s += f + "(" + value(a[0]) + ");\r";
    } else if (f == "PRINT" || f == "HINT" || f == "SMS") {
        s += f + "(" + t + c + ");\r";
    } else if (f == "IBOX") {
        s += "=" + f + "(" + t + c + ");\r";
    } else if (f == "+" || f == "-" || f == "*" || f == "/" || f == "%") {
        s += "=" + r + f + value(a[0]) + ";\r";
    } else {
        // Any other function becomes a call over all non-zero arguments, such as "R=F(a,b);\r".
        s += f + "(" + join(",") + ");\r";
    }
    return s;
}

std::string Generator::actions(std::size_t at, int rows) const
{
    std::string s;
    for (int i = 0; i < rows; ++i)
        s += action(at + logbin::ActionSize * static_cast<std::size_t>(i));
    return s;
}

std::string Generator::rule(int r)
{
    // The conditions are stored as parallel per-row arrays in the rule: a u16 A1, a u16 function,
    // an i32 A2 and a link byte.
    const std::size_t at = logbin::Rules + logbin::RuleSize * static_cast<std::size_t>(r);
    const int rows = rowCount(bin_, Grid::Conditions, r);
    std::string cond;
    std::string pendingLink; // written only when another condition follows
    bool always = false;
    for (int i = 0; i < rows; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        const uint16_t a1 = u16(bin_, at + logbin::ConditionA1 + 2 * k);
        // A skipped row's link byte is not read, so the link of the previous used row still joins
        // the next condition.
        if (a1 == 0)
            continue;
        const std::string x = item(lists_.conditionArguments, a1);
        // This item makes the rule unconditional and stops the scan. Any condition text already
        // built is then ignored, because conditional becomes false.
        if (x == "Zawsze") {
            always = true;
            break;
        }
        // A row's link is written only when another condition follows it, so the last row's link
        // never dangles before ")". Link 2 gives &&, link 1 gives || and any value other than 0
        // gives "----".
        cond += cond.empty() ? std::string("if(") : pendingLink;
        const std::string f = item(lists_.conditionFunctions, u16(bin_, at + logbin::ConditionFunction + 2 * k));
        // Edge tests compare the word with its "p" copy. For example, I1 with "__|" gives
        // "(I1p==0&&I1==1)", and "I1p=I1" is saved for the end of the body.
        if (f == "__|") {
            edges_.insert(x + "p=" + x);
            cond += "(" + x + "p==0&&" + x + "==1)";
        } else if (f == "--|") {
            edges_.insert(x + "p=" + x);
            cond += "(" + x + "p==1&&" + x + "==0)";
        } else {
            cond += x + f + value(i32(bin_, at + logbin::ConditionA2 + 4 * k));
        }
        const uint8_t link = bin_[at + logbin::ConditionLink + k];
        pendingLink = link == 2 ? "&&" : link == 1 ? "||" : link == 0 ? "" : std::string(kNotSet);
    }
    const bool conditional = !always && !cond.empty();
    // With no usable condition and no unconditional item, the rule produces nothing.
    if (!always && !conditional)
        return {};
    std::string s;
    if (conditional)
        s += cond + "){\r";
    s += actions(at + logbin::ThenActions, rowCount(bin_, Grid::Then, r));
    if (conditional) {
        const std::string elses = actions(at + logbin::ElseActions, rowCount(bin_, Grid::Else, r));
        // The else text is always built, but it is written only when the first else row is
        // non-empty.
        if (!action(at + logbin::ElseActions).empty())
            s += "} else {\r" + elses;
        s += "};\r";
    }
    return s;
}

std::string Generator::relays() const
{
    std::string s;
    int n = 0;
    const int rows = rowCount(bin_, Grid::Relays, 0);
    for (int i = 0; i < rows; ++i) {
        // In a relay row, byte 0 is the result, byte 1 the type, bytes 2 and 3 are argument
        // indices and an i32 at offset 4 is the time.
        const std::size_t at = logbin::Relays + logbin::RelaySize * static_cast<std::size_t>(i);
        // A row whose type byte is 0x80 or more is skipped; a result byte in that range gives
        // "----".
        if (bin_[at + 1] >= 0x80)
            continue;
        std::string type = item(lists_.relayTypes, bin_[at + 1]);
        // Only the text before the first space of the type item is kept as the function name.
        type = type.substr(0, type.find(' '));
        if (type.empty() || type == kNotSet)
            continue;
        const std::string out = bin_[at] >= 0x80 ? std::string(kNotSet) : item(lists_.results, bin_[at]);
        s += out + "=" + type + "(" + std::to_string(n) + "," + item(lists_.arguments, bin_[at + 2]) + "," +
             item(lists_.arguments, bin_[at + 3]) + "," + std::to_string(i32(bin_, at + 4)) + ");\r";
        // n counts only the rows written, so relay slot numbers run 0, 1, 2… without gaps even
        // when rows are skipped.
        ++n;
    }
    return s;
}

// Calls `visit(begin, end)` for every word of `text` (a letter followed by
// letters or digits) outside double-quoted texts.
template <typename F>
void forEachWord(const std::string& text, F visit)
{
    bool quoted = false;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '"') {
            quoted = !quoted;
            ++i;
        } else if (!quoted && isLetter(c) && (i == 0 || !isWordChar(text[i - 1]))) {
            std::size_t e = i + 1;
            while (e < text.size() && isWordChar(text[e]))
                ++e;
            visit(i, e);
            i = e;
        } else {
            ++i;
        }
    }
}

// Outputs assigned in `text` get written to the panel: "O" items occurring
// followed by "=" more often than by "==".
std::string Generator::outputWrites(const std::string& text) const
{
    std::map<std::string, std::pair<int, int>, std::less<>> counts; // name -> (=, ==)
    forEachWord(text, [&](std::size_t b, std::size_t e) {
        // Counts only words starting with O that are followed directly by '='. "O1=1" counts
        // (1,0), "O1==1" counts (1,1) and "O1!=1" counts nothing, so only a plain assignment
        // outweighs the comparisons.
        if (text.compare(b, 1, "O") != 0 || e >= text.size() || text[e] != '=')
            return;
        auto& c = counts[text.substr(b, e - b)];
        ++c.first;
        if (e + 1 < text.size() && text[e + 1] == '=')
            ++c.second;
    });
    std::string s;
    // The seto lines follow vocabulary order. For example, an assigned O3 gives "seto(3,O3);\r".
    for (std::size_t i = 1; i < lists_.arguments.size(); ++i) {
        const std::string& n = lists_.arguments[i];
        if (n.size() < 2 || n[0] != 'O')
            continue;
        const auto it = counts.find(n);
        if (it != counts.end() && it->second.first > it->second.second)
            s += "seto(" + n.substr(1) + "," + n + ");\r";
    }
    return s;
}

bool endsWithAny(std::string_view before, std::initializer_list<std::string_view> tails)
{
    return std::any_of(tails.begin(), tails.end(), [&](std::string_view t) { return before.ends_with(t); });
}
bool startsWithAny(std::string_view after, std::initializer_list<std::string_view> heads)
{
    return std::any_of(heads.begin(), heads.end(), [&](std::string_view h) { return after.starts_with(h); });
}
bool allDigits(std::string_view s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), isDigit);
}

// The statements reading the panel's state a piece of script uses.
std::string Generator::reads(const std::string& text) const
{
    // compared marks a word that sits next to a comparison operator. outputContext marks a word
    // that sits next to an assignment, logic operator, comma or negation.
    struct Use {
        bool compared = false, outputContext = false;
    };
    std::map<std::string, Use, std::less<>> uses;
    forEachWord(text, [&](std::size_t b, std::size_t e) {
        const std::string_view before(text.data(), b);
        const std::string_view after(text.data() + e, text.size() - e);
        Use& u = uses[text.substr(b, e - b)];
        u.compared = u.compared || startsWithAny(after, {"==", ">", "<", "=<", "!="}) ||
                     endsWithAny(before, {"==", ">", "<", ">=", "=<", "<=", "!="});
        u.outputContext = u.outputContext || startsWithAny(after, {"==", "!=", ",", "_|"}) ||
                          endsWithAny(before, {"=", "|", "&", "^", "!"});
    });
    std::string s;
    // Only declared names used in the text are read. An I<digits> name is always read. An
    // O<digits> name that appears only as "O1=…" at a line start sets neither flag, so it is not
    // read back from the panel.
    for (const std::string& n : declared_) {
        const auto it = uses.find(n);
        if (it == uses.end())
            continue;
        const Use& u = it->second;
        const std::string_view rest = std::string_view(n).substr(1);
        if (n[0] == 'I' && allDigits(rest))
            s += n + "=geti(" + std::string(rest) + ");\r";
        else if (n[0] == 'O' && allDigits(rest) && (u.compared || u.outputContext))
            s += n + "=geto(" + std::string(rest) + ");\r";
        else if (n == "aiv" && u.compared)
            s += "aiv=getai(1);\r";
        else if (n.size() == 3 && n[0] == 't' && n[1] >= '1' && n[1] <= '4' && n[2] == 'v' && u.compared)
            s += n + "=gett(" + n.substr(1, 1) + ");\r";
        else if (n.starts_with("Tk") && n.size() > 2)
            s += n + "=gett(" + n.substr(2) + ");\r";
    }
    return s;
}

std::string Generator::run()
{
    // 1: start values, and the outputs they drive.
    std::string start = actions(logbin::StartActions, rowCount(bin_, Grid::Start, 0));
    // Appending the seto calls right after the start values sends those values to the panel before
    // the loop begins.
    start += outputWrites(start);

    // 2-7: the loop's body after the placeholder of the reads.
    std::string body;
    for (int r = 0; r < ruleCount(bin_); ++r)
        body += rule(r);
    body += relays();
    // The edge copies come after all the rules and relays, so on the next pass each "p" variable
    // still holds the value from the pass before.
    if (!edges_.empty()) {
        for (const std::string& e : edges_)
            body += e + ";";
        body += "\r";
    }
    body += outputWrites(body);
    // Tables that say nothing make no script: an empty LOGTXT, as the panel
    // keeps it when it has no logic, rather than an idle loop that would show
    // as a change on every write.
    if (start.empty() && body.empty())
        return {};
    // Closes the while loop and then main.
    body += "};\r};\r";

    // 8: declarations of every variable used, start values included.
    std::set<std::string> names;
    // Declares every argument item used, plus any "p" word whose base name is an argument item.
    // For example, I1p is declared when I1 is one.
    for (const std::string* text : {&start, &body}) {
        forEachWord(*text, [&](std::size_t b, std::size_t e) {
            const std::string w = text->substr(b, e - b);
            if (lists_.argumentSet.contains(w))
                names.insert(w);
            else if (w.size() > 1 && w.back() == 'p' && lists_.argumentSet.contains(std::string_view(w).substr(0, w.size() - 1)))
                names.insert(w);
        });
    }
    declared_.assign(names.begin(), names.end());
    std::string header;
    for (const std::string& n : declared_)
        header += "int " + n + ";\r";
    header += "main(){\rgbenv();\r";
    std::set<std::string> words;
    forEachWord(body, [&](std::size_t b, std::size_t e) { words.insert(body.substr(b, e - b)); });
    for (std::size_t i = 1; i < lists_.arguments.size(); ++i) {
        const std::string& n = lists_.arguments[i];
        if (n.empty() || !words.contains(n + "p"))
            continue;
        const std::string number = n.substr(1);
        if (n[0] == 'I')
            header += n + "p=geti(" + number + ");\r";
        else if (n[0] == 'O')
            header += n + "p=geto(" + number + ");\r";
        else if (!isDigit(n[0]))
            header += n + "p=" + n + ";";
    }

    // 10: the reads, the start values and the loop's head at the placeholder.
    const std::string head = reads(start) + start + "while(1){\rgbenv();\r" + reads(body);
    return header + head + body;
}

} // namespace

// Every list ends up with at least one item: a file that fails to load gives a single "----" and
// is recorded in unreadable.
VocabularyLoad loadVocabulary(const std::filesystem::path& dataDir)
{
    VocabularyLoad load;
    for (const ListFile& f : kListFiles) {
        const auto items = readList(dataDir / "logic" / f.name);
        if (items)
            load.lists.*(f.list) = *items;
        else {
            load.lists.*(f.list) = {std::string(kNotSet)};
            load.unreadable.push_back(f.name);
        }
    }
    return load;
}

const VocabularyLists& vocabulary()
{
    std::lock_guard lock(gVocabularyMutex);
    if (!gVocabulary) {
        // A non-empty environment setting overrides the source data directory.
        const char* env = std::getenv("DRAVALON_DATA");
        std::filesystem::path dir = env && *env ? std::filesystem::path(env) : std::filesystem::path(sourceDataDir());
        gVocabulary = loadVocabulary(dir).lists;
    }
    return *gVocabulary;
}

void setVocabulary(VocabularyLists lists)
{
    std::lock_guard lock(gVocabularyMutex);
    gVocabulary = std::move(lists);
}

GeneratedScript generateScript(std::span<const uint8_t> logbin, const VocabularyLists& lists)
{
    GeneratedScript out;
    // Input of any other size returns out unchanged, with no script text.
    if (logbin.size() != logbin::Size)
        return out;
    out.text = Generator(logbin, lists).run();
    // Every fallback in the generator (unknown items, codes, links and relay results) writes
    // "----", so the script counts as complete only when no such text remains.
    out.complete = out.text.find(kNotSet) == std::string::npos;
    return out;
}

std::array<bool, 24> outputsDrivenBy(std::string_view script)
{
    std::array<bool, 24> driven{};
    constexpr std::string_view kSeto = "seto(";
    // Reads up to three digits after each "seto(". For example, "seto(12,O12)" marks index 11,
    // while "seto(x" gives 0 and marks nothing.
    for (std::size_t at = script.find(kSeto); at != std::string_view::npos; at = script.find(kSeto, at + 1)) {
        int n = 0;
        std::size_t i = at + kSeto.size();
        for (std::size_t k = 0; k < 3 && i < script.size() && isDigit(script[i]); ++k, ++i)
            n = n * 10 + (script[i] - '0');
        if (n >= 1 && n <= 24)
            driven[static_cast<std::size_t>(n - 1)] = true;
    }
    return driven;
}

int relayRowCount(std::span<const uint8_t> logbin)
{
    // Input of the wrong size reports one row.
    return logbin.size() == logbin::Size ? rowCount(logbin, Grid::Relays, 0) : 1;
}

} // namespace dm::logic
