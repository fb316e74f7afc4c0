/*
 * Runs or syntax-checks a small C-like program against a LogicHost. run() copies the text into a
 * zero-filled buffer, and prescan() walks the top level once to record global declarations and
 * where each function's parameter list starts. Then either main is called or, in check mode, every
 * function body is walked once. Execution re-reads the text as it goes: next() makes one token at
 * pos_, and loops jump pos_ back to their keyword. Expressions are parsed by recursive descent,
 * from assignment down to atoms. The first fail() sets halt_, and every method returns as soon as
 * it sees it. Locals live on one stack, and calls_ records each frame's base.
 */
#include "core/logic/Interpreter.h"

#include "core/text/SafeFormat.h"

#include <algorithm>
#include <cstring>

namespace dm {

namespace {

// Keyword codes start at 1 because next() stores a keyword's index in kKeywords plus one. Operator
// codes 1–8 sit below every printable character, so they never clash with single-character
// delimiters, whose code is the character itself.
enum Keyword : int { KwIf = 1, KwElse, KwFor, KwDo, KwWhile, KwChar, KwInt, KwReturn, KwEnd };
enum Op : int { OpLt = 1, OpLe, OpGt, OpGe, OpEq, OpNe, OpAnd, OpOr };

// Must stay in the order of the Keyword enum, since a keyword's code is its position here plus
// one.
constexpr std::array<std::string_view, 9> kKeywords = {"if", "else", "for", "do", "while", "char", "int", "return", "end"};

// 104 names: index 104 is empty like 105-111.
constexpr std::array<std::string_view, logic::kEnvironmentFlags> kEnvNames = {
    "tk1", "tk2", "tk3", "tk4", "ail", "aih", "tha1", "tha2", "tha3", "tha4", "tla1", "tla2", "tla3", "tla4",
    "thb1", "thb2", "thb3", "thb4", "tlb1", "tlb2", "tlb3", "tlb4", "ft1", "ft2", "ft3", "ft4", "vi1", "vi2",
    "vi3", "vi4", "mv1", "mv2", "mv3", "mv4", "ac", "bf", "log", "jmg", "as1", "as2", "as3", "as4", "an1",
    "an2", "an3", "an4", "al1", "al2", "al3", "al4", "ta1", "ta2", "ta3", "ta4", "fn1", "fn2", "fn3", "fn4",
    "uid", "abf", "alf", "sec", "fcd", "aiv", "t1v", "t2v", "tsv", "t4v", "uzv", "uzi", "nlv", "p1", "p2",
    "p3", "p4", "p5", "p6", "p7", "p8", "ev1", "ev2", "ev3", "ev4", "ev5", "ev6", "ev7", "ev8", "ip1", "ip2",
    "ip3", "ip4", "ip5", "ip6", "ip7", "ip8", "kb1", "kb2", "kb3", "kb4", "kb5", "kfi", "ctr", "tr1", "tr2",
    "", "", "", "", "", "", "", ""};

// ASCII only: any other byte at the start of a token ends in SyntaxError in next().
bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Character classes by table: the tokenizer is the interpreter's hot path.
enum CharClass : uint8_t { Separator = 1, Delimiter = 2 };
// Built at compile time. Separator marks the characters that end a number or word: blanks, CR, NUL
// and the operator characters. Delimiter marks those that are tokens on their own. '<' and '>' end
// words but are not single delimiters, because next() reads them itself so that it can also match
// "<=" and ">=".
constexpr std::array<uint8_t, 256> kCharClass = [] {
    std::array<uint8_t, 256> t{};
    for (unsigned char c : std::string_view(" \t\r!;,+-<>'/\\*%^=()|&~"))
        t[c] |= Separator;
    t[0] |= Separator;
    for (unsigned char c : std::string_view("+-*^/%=;(),'|&!~"))
        t[c] |= Delimiter;
    return t;
}();

// Where a number or a word ends.
bool isSeparator(char c) { return (kCharClass[static_cast<unsigned char>(c)] & Separator) != 0; }
// A character can be both: '+' ends a word and is then read as its own token.
bool isDelimiter(char c) { return (kCharClass[static_cast<unsigned char>(c)] & Delimiter) != 0; }

// 32-bit wrapping arithmetic, as the panel's integers behave.
int32_t wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// The host for checkSyntax(): check mode never calls it.
class NullHost final : public LogicHost {
public:
    // The host returns neutral values. Nothing is read from a real panel while a program is only
    // being checked.
    int readInput(int) override { return 0; }
    int readOutput(int) override { return 0; }
    void writeOutput(int, bool) override {}
    int readAnalog() override { return 0; }
    int readTemperature(int) override { return 0; }
    int readEnvironment(int) override { return 0; }
    int timerStep(TimerKind, int, int, int, int) override { return 0; }
    void showText(const std::string&) override {}
    // Hands back the default, as if the user had accepted it.
    int askNumber(const std::string&, int def) override { return def; }
    void pause(int) override {}
    // Always true, so the host never stops a checked program.
    bool statementDone() override { return true; }
    void traceMessage(const std::string&) override {}
};

// Maps a built-in's lower-case name to its BuiltinId.
struct Builtin {
    std::string_view name;
    int id;
};
// BTond through BSetr must keep the order of the kinds[] table in builtin(), because that table is
// indexed by id − BTond.
enum BuiltinId { BPrint, BIbox, BGeti, BGeto, BSeto, BGetai, BGett, BGbenv, BTond, BTofd, BMtod, BPons, BBlnk, BTonr, BSetr, BWait };
constexpr std::array<Builtin, 16> kBuiltins = {{{"print", BPrint}, {"ibox", BIbox}, {"geti", BGeti}, {"geto", BGeto},
                                                {"seto", BSeto}, {"getai", BGetai}, {"gett", BGett}, {"gbenv", BGbenv},
                                                {"tond", BTond}, {"tofd", BTofd}, {"mtod", BMtod}, {"pons", BPons},
                                                {"blnk", BBlnk}, {"tonr", BTonr}, {"setr", BSetr}, {"wait", BWait}}};

} // namespace

// An index outside the table gives an empty name, and so do the unnamed slots at the end of the
// table.
std::string_view logic::environmentFlagName(int index)
{
    return (index >= 0 && index < kEnvironmentFlags) ? kEnvNames[static_cast<std::size_t>(index)] : std::string_view{};
}

// Turns an error number into the text of the language key "DM_LOGIC_ERR_<n>"; for example, 12
// reads key DM_LOGIC_ERR_12. A number outside 0..kErrorCount−1 gives "?".
std::string scriptErrorText(int number, Lang lang)
{
    if (number < 0 || number >= logic::kErrorCount)
        return "?";
    return tr("DM_LOGIC_ERR_" + std::to_string(number), lang);
}

// The host is kept by reference, so it must outlive the interpreter.
Interpreter::Interpreter(LogicHost& host, Lang lang) : host_(host), lang_(lang) {}

// ---------------------------------------------------------------- errors

void Interpreter::fail(int number)
{
    // Later calls do nothing. A deep failure can therefore just return, and every caller unwinds
    // by testing halt_.
    if (halt_)
        return; // the first error is the one reported
    halt_ = true;
    status_ = RunStatus::Error;
    // pos_ can run past the text, for example after a raw scan, so it is clamped before the text
    // is indexed.
    const int p = std::clamp(pos_, 0, logic::kProgramSize - 1);
    int line = 1;
    int lineStart = 0;
    // Lines are counted by CR only. With "a;\rb" and the error at 'b' (index 3), one CR is passed,
    // so line is 2 and lineStart is 3.
    for (int i = 0; i < p && text_[static_cast<std::size_t>(i)] != '\0'; ++i) {
        if (text_[static_cast<std::size_t>(i)] == '\r') {
            ++line;
            lineStart = i + 1;
        }
    }
    // The excerpt starts at most 20 characters before the error and never before its line. It
    // stops at the line end or after 30 characters. With p = 50 and lineStart = 40, it starts at
    // 40.
    int from = std::max(p - 20, lineStart);
    std::string excerpt;
    for (int i = from; i < logic::kProgramSize && excerpt.size() < 30; ++i) {
        const char c = text_[static_cast<std::size_t>(i)];
        if (c == '\0' || c == '\r')
            break;
        excerpt += c;
    }
    error_ = {number, line, excerpt};
    // In check mode nothing is traced, and checkSyntax() reads error_ instead.
    if (!checking_)
        host_.traceMessage(formatKey("DM_LOGIC_ERROR_LINE", lang_, {scriptErrorText(number, lang_), line}) + "\n" +
                           excerpt);
}

// Charges one step. It returns false, and halts, when a stop was requested or the budget is spent
// and not renewed.
bool Interpreter::countStep()
{
    if (halt_)
        return false;
    // The flag is atomic and read with relaxed ordering, so another thread can set it and the run
    // stops at its next step.
    if (stopRequested_.load(std::memory_order_relaxed)) {
        halt_ = true;
        status_ = RunStatus::Stopped;
        return false;
    }
    // On reaching the budget, the host may grant another slice the size of the last one. For
    // example, budget 1000 from sliceStart 0 gives a slice of 1000, and if the host agrees the
    // budget becomes 2000. A zero budget, or check mode, ends the run at once.
    if (steps_ >= budget_) {
        const uint64_t slice = budget_ - sliceStart_;
        if (checking_ || slice == 0 || !host_.stepBudgetSpent()) {
            halt_ = true;
            status_ = RunStatus::StepBudget;
            return false;
        }
        sliceStart_ = budget_;
        // Saturates instead of wrapping when the budget is near the top of uint64_t.
        budget_ = budget_ > UINT64_MAX - slice ? UINT64_MAX : budget_ + slice;
    }
    ++steps_;
    return true;
}

// ---------------------------------------------------------------- tokens

// Blanks, tabs, line ends and comments between tokens. Every run of them is
// skipped, so that blank lines and a comment before a line end are allowed.
void Interpreter::skipSpace()
{
    for (;;) {
        while (isBlank(at(pos_)) || at(pos_) == '\r')
            ++pos_;
        if (at(pos_) == '/' && at(pos_ + 1) == '*') {
            int p = pos_ + 2;
            while (at(p) != '\0' && !(at(p) == '*' && at(p + 1) == '/'))
                ++p;
            // The unclosed comment is reported at the end of the text.
            if (at(p) == '\0') {
                pos_ = p;
                fail(logic::SyntaxError); // comment without its end
                return;
            }
            pos_ = p + 2;
            continue;
        }
        return;
    }
}

// Reads one token at pos_ into tok_ and moves pos_ past it.
void Interpreter::next()
{
    skipSpace();
    // tok_ is first reset to End, so a halt or the end of the text always leaves an End token.
    tok_.start = pos_;
    tok_.kind = Kind::End;
    tok_.code = 0;
    tok_.length = 0;
    tok_.value = 0;
    tok_.text[0] = '\0';
    if (halt_)
        return;

    const char c = at(pos_);
    // Copies the raw characters as the token text and sets the code, which is either an Op value
    // or the character itself.
    auto setDelim = [&](int code, int length) {
        tok_.kind = Kind::Delimiter;
        tok_.code = code;
        tok_.length = length;
        std::memcpy(tok_.text, &text_[static_cast<std::size_t>(pos_)], static_cast<std::size_t>(length));
        tok_.text[length] = '\0';
        pos_ += length;
    };

    if (c == '\0')
        return;
    // Braces are their own kind, Block, with the brace character as code.
    if (c == '{' || c == '}') {
        setDelim(c, 1);
        tok_.kind = Kind::Block;
        return;
    }
    // Two-character operators are tried before one-character ones. A single '!', '=', '&' or '|'
    // falls through to isDelimiter and keeps its character as code.
    const char d = at(pos_ + 1);
    if (c == '!' && d == '=') return setDelim(OpNe, 2);
    if (c == '&' && d == '&') return setDelim(OpAnd, 2);
    if (c == '<' && d == '=') return setDelim(OpLe, 2);
    if (c == '<') return setDelim(OpLt, 1);
    if (c == '=' && d == '=') return setDelim(OpEq, 2);
    if (c == '>' && d == '=') return setDelim(OpGe, 2);
    if (c == '>') return setDelim(OpGt, 1);
    if (c == '|' && d == '|') return setDelim(OpOr, 2);
    if (isDelimiter(c))
        return setDelim(c, 1);

    // A string literal has no escapes, cannot cross a line end and holds at most kMaxTokenLength
    // characters. The closing quote is consumed, and the text keeps its case.
    if (c == '"') {
        int p = pos_ + 1;
        int n = 0;
        while (at(p) != '"') {
            if (at(p) == '\0' || at(p) == '\r' || n == logic::kMaxTokenLength) {
                pos_ = p;
                fail(logic::SyntaxError);
                return;
            }
            tok_.text[n++] = at(p++);
        }
        tok_.text[n] = '\0';
        tok_.kind = Kind::String;
        tok_.length = n;
        pos_ = p + 1;
        return;
    }
    // A word runs to the next separator and is lower-cased, so names and keywords ignore case. For
    // example, "IF" is the keyword if.
    if (isDigit(c) || isLetter(c)) {
        int p = pos_;
        int n = 0;
        while (!isSeparator(at(p))) {
            if (n == logic::kMaxTokenLength) {
                pos_ = p;
                fail(logic::SyntaxError); // longer than a token may be
                return;
            }
            char ch = at(p++);
            if (ch >= 'A' && ch <= 'Z')
                ch = static_cast<char>(ch - 'A' + 'a');
            tok_.text[n++] = ch;
        }
        tok_.text[n] = '\0';
        tok_.length = n;
        pos_ = p;
        // Only the leading digits give the value, so "12ab" is the number 12. The sum wraps modulo
        // 2^32, so "4294967297" gives 1.
        if (isDigit(c)) {
            uint32_t v = 0;
            for (int i = 0; i < n && isDigit(tok_.text[i]); ++i)
                v = v * 10u + static_cast<uint32_t>(tok_.text[i] - '0');
            tok_.kind = Kind::Number;
            tok_.value = static_cast<int32_t>(v);
            return;
        }
        tok_.kind = Kind::Identifier;
        // Any word that is not a keyword is an identifier, including built-in and variable names.
        for (std::size_t k = 0; k < kKeywords.size(); ++k) {
            if (kKeywords[k] == std::string_view(tok_.text, static_cast<std::size_t>(n))) {
                tok_.kind = Kind::Keyword;
                tok_.code = static_cast<int>(k) + 1;
                break;
            }
        }
        return;
    }
    fail(logic::SyntaxError); // no token starts with this character
}

// ---------------------------------------------------------------- prescan

void Interpreter::prescan()
{
    // Scans the whole text once as tokens and looks only at depth 0, outside every brace. Function
    // bodies are passed over by counting braces.
    int depth = 0;
    pos_ = 0;
    for (;;) {
        next();
        if (halt_)
            return;
        if (tok_.kind == Kind::End)
            break;
        if (tok_.kind == Kind::Block) {
            if (tok_.code == '{') {
                ++depth;
            } else if (--depth < 0) {
                fail(logic::UnbalancedBraces);
                return;
            }
            continue;
        }
        if (depth > 0)
            continue;
        // "int a, b;" at top level declares globals a and b. Each takes the declared type and
        // starts from a fresh Var.
        if (tok_.kind == Kind::Keyword && (tok_.code == KwInt || tok_.code == KwChar)) {
            const int type = tok_.code;
            do {
                next();
                if (halt_)
                    return;
                if (tok_.kind != Kind::Identifier || tok_.length > logic::kGlobalNameLength ||
                    globalCount_ == logic::kMaxGlobals) {
                    fail(logic::SyntaxError);
                    return;
                }
                Var& g = globals_[static_cast<std::size_t>(globalCount_++)];
                g = Var{};
                std::memcpy(g.name, tok_.text, static_cast<std::size_t>(tok_.length) + 1);
                g.type = type;
                // A global whose name matches an environment flag gets that flag's index, so
                // gbenv() can fill it later. Empty table names are never matched.
                for (int i = 0; i < logic::kEnvironmentFlags; ++i) {
                    if (!kEnvNames[static_cast<std::size_t>(i)].empty() &&
                        kEnvNames[static_cast<std::size_t>(i)] == g.name) {
                        g.env = i;
                        break;
                    }
                }
                next();
            } while (!halt_ && tok_.is(','));
            if (!halt_ && !tok_.is(';'))
                fail(logic::SemicolonExpected);
            continue;
        }
        // An identifier followed by '(' at top level starts a function. Its position is the text
        // right after '('.
        if (tok_.kind == Kind::Identifier) {
            const Token name = tok_;
            next();
            if (tok_.is('(')) {
                if (name.length > logic::kFunctionNameLength || functionCount_ == logic::kMaxFunctions) {
                    pos_ = name.start;
                    fail(logic::SyntaxError);
                    return;
                }
                Function& f = functions_[static_cast<std::size_t>(functionCount_++)];
                std::memcpy(f.name, name.text, static_cast<std::size_t>(name.length) + 1);
                f.position = pos_;
                // The parameter list is passed over as raw characters up to the first ')'. The
                // body's braces are then counted by the token loop.
                while (at(pos_) != ')' && at(pos_) != '\0')
                    ++pos_;
                if (at(pos_) == '\0') {
                    fail(logic::UnbalancedParentheses);
                    return;
                }
                ++pos_;
            } else {
                // Not a function: the token after the name is put back and read again by the loop.
                putBack();
            }
        }
    }
    if (depth > 0)
        fail(logic::UnbalancedBraces);
}

// ---------------------------------------------------------------- statements

void Interpreter::execBlock(bool functionBody)
{
    // nesting_ limits recursion through blocks, parentheses and assignments. Every early exit
    // below still reaches the decrement at the end.
    if (++nesting_ > logic::kMaxNesting) {
        fail(logic::SyntaxError);
        return;
    }
    // With a leading '{', statements run until the matching '}'. Without one, the do loop runs
    // exactly one statement.
    bool block = false;
    do {
        // Each statement costs a step, and looping statements come back through here, which bounds
        // an endless program.
        if (!countStep())
            break;
        next();
        if (halt_)
            break;
        if (tok_.kind == Kind::End && !block) {
            fail(logic::SyntaxError); // a statement was due
            break;
        }
        // An expression statement leaves the token after it current. That token must be ';'.
        if (tok_.kind == Kind::Identifier) {
            putBack();
            int32_t v = 0;
            evalExpression(v);
            if (!halt_ && !tok_.is(';'))
                fail(logic::SemicolonExpected);
            if (!halt_)
                pos_ = tok_.start + 1; // the ';' ends this statement
        } else if (tok_.kind == Kind::Block) {
            if (tok_.code == '{') {
                block = true;
            } else {
                break;
            }
        } else if (tok_.kind == Kind::Keyword) {
            switch (tok_.code) {
            case KwInt:
            case KwChar:
                declareLocals();
                break;
            case KwIf:
                execIf();
                break;
            // An else seen here belongs to an if whose branch was taken, because execIf() returns
            // before reading it.
            case KwElse:
                skipBlock();
                break;
            case KwWhile:
                execWhile();
                break;
            case KwDo:
                execDo();
                break;
            case KwFor:
                execFor();
                break;
            // The value goes to retValue_, and this block returns at once. In check mode the walk
            // goes on.
            case KwReturn: {
                int32_t v = 0;
                evalExpression(v);
                retValue_ = v;
                if (checking_)
                    break; // the check goes on to the end of the block
                --nesting_;
                return;
            }
            case KwEnd:
                if (checking_)
                    break;
                --nesting_;
                return;
            }
        }
        if (halt_)
            break;
        // Only the function's outer block asks the host after each statement. Nested blocks pass
        // false.
        if (functionBody && !checking_ && !host_.statementDone()) {
            halt_ = true;
            status_ = RunStatus::Stopped;
            break;
        }
    } while (tok_.kind != Kind::End && block);
    if (!halt_ && tok_.kind == Kind::End && block)
        fail(logic::UnbalancedBraces);
    --nesting_;
}

// Skips a braced block; its `{` must come next.
void Interpreter::skipBlock()
{
    // Skips by tokens, so braces inside string literals are not counted.
    next();
    if (halt_)
        return;
    if (!(tok_.kind == Kind::Block && tok_.code == '{')) {
        fail(logic::SyntaxError); // a skipped block must be in braces
        return;
    }
    int depth = 1;
    while (depth > 0) {
        next();
        if (halt_)
            return;
        if (tok_.kind == Kind::End) {
            fail(logic::UnbalancedBraces);
            return;
        }
        if (tok_.kind == Kind::Block)
            depth += tok_.code == '{' ? 1 : -1;
    }
}

void Interpreter::declareLocals()
{
    // tok_ holds the int or char keyword. The locals go onto the stack with value 0 and stay there
    // until the call returns, when callFunction() cuts the stack back to its base.
    const int type = tok_.code;
    do {
        next();
        if (halt_)
            return;
        if (tok_.kind != Kind::Identifier || tok_.length > logic::kLocalNameLength) {
            fail(logic::SyntaxError);
            return;
        }
        pushLocal(tok_.text, type, 0);
        if (halt_)
            return;
        next();
    } while (!halt_ && tok_.is(','));
    if (!halt_ && !tok_.is(';'))
        fail(logic::SemicolonExpected);
}

// The check refuses what a run refuses whenever the block is skipped.
void Interpreter::requireBraceAhead()
{
    // Reads the next token and expects '{'. On success the token is put back for execBlock().
    next();
    if (halt_)
        return;
    if (!(tok_.kind == Kind::Block && tok_.code == '{'))
        fail(logic::SyntaxError);
    else
        putBack();
}

void Interpreter::execIf()
{
    // The parentheses around the condition are read as part of the expression by evalPrimary().
    int32_t cond = 0;
    evalExpression(cond);
    if (halt_)
        return;
    // Checking walks the if block whatever the condition is, then looks for an else below.
    if (checking_) {
        requireBraceAhead();
        if (!halt_)
            execBlock(false);
    } else if (cond != 0) {
        execBlock(false);
    } else {
        skipBlock();
    }
    if (halt_)
        return;
    // The else part; after a taken branch its block is skipped by the
    // enclosing block when it meets the else.
    if (cond != 0 && !checking_)
        return;
    next();
    if (halt_)
        return;
    if (tok_.kind == Kind::Keyword && tok_.code == KwElse) {
        requireBraceAhead();
        if (!halt_)
            execBlock(false);
    } else {
        putBack();
    }
}

void Interpreter::execWhile()
{
    // Remembers the start of the while keyword so that the loop can be re-entered.
    const int keyword = tok_.start;
    int32_t cond = 0;
    evalExpression(cond);
    if (halt_)
        return;
    if (checking_)
        requireBraceAhead();
    if (halt_)
        return;
    // One pass of the body per visit. Each repetition goes through the enclosing block and so
    // costs a step there.
    if (cond != 0 || checking_) {
        execBlock(false);
        if (!checking_)
            pos_ = keyword; // the enclosing block meets the while again
    } else {
        skipBlock();
    }
}

void Interpreter::execDo()
{
    // The body runs first, then "while" and its condition must follow.
    const int keyword = tok_.start;
    execBlock(false);
    if (halt_)
        return;
    next();
    if (halt_)
        return;
    if (!(tok_.kind == Kind::Keyword && tok_.code == KwWhile)) {
        fail(logic::WhileExpected);
        return;
    }
    int32_t cond = 0;
    evalExpression(cond);
    // A true condition sends pos_ back to "do". On a false one, the ';' after the condition is met
    // by the enclosing block as an empty statement.
    if (!halt_ && cond != 0 && !checking_)
        pos_ = keyword;
}

void Interpreter::execFor()
{
    // Runs "for (init; cond; step) {body}". init runs once. Then each round evaluates cond, passes
    // over step to reach the body, runs the body, and then goes back to evaluate step.
    next();
    if (halt_)
        return;
    if (!tok_.is('(')) {
        fail(logic::ParenthesesExpected);
        return;
    }
    int32_t v = 0;
    evalExpression(v); // initialisation
    if (halt_)
        return;
    next();
    if (!halt_ && !tok_.is(';'))
        fail(logic::SemicolonExpected);
    if (halt_)
        return;
    // The condition starts just past the first ';' and is evaluated again from here every round.
    const int condition = pos_;
    for (;;) {
        pos_ = condition;
        int32_t cond = 0;
        evalExpression(cond);
        if (halt_)
            return;
        next();
        if (!halt_ && !tok_.is(';'))
            fail(logic::SemicolonExpected);
        if (halt_)
            return;
        const int step = pos_;
        // Over the step expression to the body: count parentheses to the ')'
        // that closes the for.
        int depth = 1;
        while (depth > 0) {
            next();
            if (halt_)
                return;
            // A brace or the end of the text before the closing ')' means that the header is not
            // closed.
            if (tok_.kind == Kind::End || tok_.kind == Kind::Block) {
                fail(logic::ParenthesesExpected);
                return;
            }
            if (tok_.is('('))
                ++depth;
            else if (tok_.is(')'))
                --depth;
        }
        if (checking_)
            requireBraceAhead();
        if (halt_)
            return;
        // For example, with "for (i = 0; i < 2; i = i + 1) {…}" the body runs for i = 0 and i = 1.
        // The third test is false, and the body is skipped past.
        if (cond == 0 && !checking_) {
            skipBlock();
            return;
        }
        execBlock(false);
        if (halt_)
            return;
        const int after = pos_;
        pos_ = step;
        evalExpression(v);
        if (halt_)
            return;
        next();
        if (!halt_ && !tok_.is(')'))
            fail(logic::ParenthesesExpected);
        if (halt_)
            return;
        // A check makes one round only and leaves pos_ after the body.
        if (checking_) {
            pos_ = after;
            return;
        }
        // The loop does not return to the enclosing block, so it charges its own step every round.
        if (!countStep())
            return;
    }
}

// ---------------------------------------------------------------- expressions

// Reads an expression; the token after it is left put back (and current).
void Interpreter::evalExpression(int32_t& value)
{
    // An empty expression, meaning ';' at once, has the value 0. The ';' is left for the caller.
    next();
    if (halt_)
        return;
    if (tok_.kind == Kind::End) {
        fail(logic::NoExpression);
        return;
    }
    if (tok_.is(';')) {
        value = 0;
        putBack();
        return;
    }
    evalAssign(value);
    // The token after the expression was already read to end it. It is put back so that the
    // caller's next() reads it as the current token again.
    if (!halt_)
        putBack();
}

void Interpreter::evalAssign(int32_t& value)
{
    // Assignment is tried only for a known variable followed by '='. "==" is its own token and
    // never matches. For example, "a = b = 3" recurses and sets b, then a, both to 3.
    if (tok_.kind == Kind::Identifier) {
        if (findVar(tok_.text) != nullptr) {
            const Token name = tok_;
            const int after = pos_;
            next();
            if (halt_)
                return;
            if (tok_.is('=')) {
                next();
                if (halt_)
                    return;
                if (++nesting_ > logic::kMaxNesting) {
                    fail(logic::SyntaxError);
                    return;
                }
                evalAssign(value);
                --nesting_;
                if (halt_)
                    return;
                Var* target = findVar(name.text); // the stack may have moved under a call
                if (target == nullptr) {
                    fail(logic::NotAVariable);
                    return;
                }
                // The assigned value is also the value of the whole expression.
                target->value = value;
                return;
            }
            // Not an assignment: the name token is restored so that evalLogic() reads it as an
            // operand.
            tok_ = name;
            pos_ = after;
        }
    }
    evalLogic(value);
}

void Interpreter::evalLogic(int32_t& value)
{
    evalBits(value);
    // && and || have the same precedence and are read left to right, and the result is 0 or 1. For
    // example, "2 && 0 || 5" is (1 && 0) = 0, then 0 || 5 = 1.
    while (!halt_ && tok_.kind == Kind::Delimiter && (tok_.code == OpAnd || tok_.code == OpOr)) {
        const int op = tok_.code;
        next();
        if (halt_)
            return;
        int32_t rhs = 0;
        evalBits(rhs); // both sides are always evaluated
        value = op == OpAnd ? (value != 0 && rhs != 0) : (value != 0 || rhs != 0);
    }
}

void Interpreter::evalBits(int32_t& value)
{
    evalRelation(value);
    // &, ^ and | share one level that binds tighter than &&/|| but looser than comparisons. For
    // example, "a & 1 == 1" is a & (1 == 1).
    while (!halt_ && (tok_.is('&') || tok_.is('^') || tok_.is('|'))) {
        const int op = tok_.code;
        next();
        if (halt_)
            return;
        int32_t rhs = 0;
        evalRelation(rhs);
        value = op == '&' ? (value & rhs) : op == '^' ? (value ^ rhs) : (value | rhs);
    }
}

void Interpreter::evalRelation(int32_t& value)
{
    evalSum(value);
    // Comparisons chain from left to right and each gives 0 or 1. For example, "3 > 2 > 1" is (3 >
    // 2) = 1, then 1 > 1 = 0.
    while (!halt_ && tok_.kind == Kind::Delimiter && tok_.code >= OpLt && tok_.code <= OpNe) {
        const int op = tok_.code;
        next();
        if (halt_)
            return;
        int32_t rhs = 0;
        evalSum(rhs);
        switch (op) {
        case OpLt: value = value < rhs; break;
        case OpLe: value = value <= rhs; break;
        case OpGt: value = value > rhs; break;
        case OpGe: value = value >= rhs; break;
        case OpEq: value = value == rhs; break;
        default: value = value != rhs; break;
        }
    }
}

void Interpreter::evalSum(int32_t& value)
{
    evalProduct(value);
    while (!halt_ && (tok_.is('+') || tok_.is('-'))) {
        const int op = tok_.code;
        next();
        if (halt_)
            return;
        int32_t rhs = 0;
        evalProduct(rhs);
        // Sums wrap like 32-bit integers, so INT32_MAX + 1 gives INT32_MIN.
        value = op == '+' ? wrap(int64_t{value} + rhs) : wrap(int64_t{value} - rhs);
    }
}

void Interpreter::evalProduct(int32_t& value)
{
    evalUnary(value);
    while (!halt_ && (tok_.is('*') || tok_.is('/') || tok_.is('%'))) {
        const int op = tok_.code;
        next();
        if (halt_)
            return;
        int32_t rhs = 0;
        evalUnary(rhs);
        if (halt_)
            return;
        if (op == '*') {
            value = wrap(int64_t{value} * rhs);
        } else if (checking_) {
            value = 0; // values are not known while checking
        } else if (rhs == 0 || (value == INT32_MIN && rhs == -1)) {
            fail(logic::Runtime);
            return;
        } else {
            // C++ division truncates toward zero, so −7 / 2 is −3 and −7 % 2 is −1.
            value = op == '/' ? value / rhs : value % rhs;
        }
    }
}

void Interpreter::evalUnary(int32_t& value)
{
    int op = 0;
    // Only one prefix operator is taken. A second one reaches evalPrimary() and fails, so "- -x"
    // must be written "-(-x)".
    if (tok_.is('+') || tok_.is('-') || tok_.is('!') || tok_.is('~')) {
        op = tok_.code;
        next();
        if (halt_)
            return;
    }
    evalPrimary(value);
    if (halt_)
        return;
    switch (op) {
    // Negating INT32_MIN wraps back to INT32_MIN. A prefix '+' changes nothing.
    case '-': value = wrap(-int64_t{value}); break;
    case '!': value = value == 0; break;
    case '~': value = ~value; break;
    default: break;
    }
}

void Interpreter::evalPrimary(int32_t& value)
{
    // A parenthesised part may hold an assignment, and it costs one level of nesting.
    if (tok_.is('(')) {
        if (++nesting_ > logic::kMaxNesting) {
            fail(logic::SyntaxError);
            return;
        }
        next();
        if (!halt_)
            evalAssign(value);
        --nesting_;
        if (halt_)
            return;
        if (!tok_.is(')')) {
            fail(logic::ParenthesesExpected);
            return;
        }
        next();
        return;
    }
    atom(value);
}

void Interpreter::atom(int32_t& value)
{
    // Every case leaves the token after the operand current.
    switch (tok_.kind) {
    case Kind::Number:
        value = tok_.value;
        next();
        return;
    case Kind::Identifier: {
        // Names are tried in this order: built-in, then function, then variable. A variable named
        // like a function or built-in is never reached.
        if (builtin(value)) {
            if (!halt_)
                next();
            return;
        }
        const int f = findFunction(tok_.text);
        if (f >= 0) {
            callFunction(f);
            if (halt_)
                return;
            // A checked call does not run its body, so its value is 0.
            value = checking_ ? 0 : retValue_;
            next();
            return;
        }
        if (const Var* v = findVar(tok_.text)) {
            value = v->value;
            next();
            return;
        }
        // The token after an unknown name decides the error: '(' means an undefined function,
        // anything else a variable that does not exist.
        next();
        if (!halt_)
            fail(tok_.is('(') ? logic::FunctionUndefined : logic::NotAVariable);
        return;
    }
    case Kind::Delimiter:
        // 'c' is one raw character, and its value is its unsigned byte. pos_ moves past the
        // character and its closing quote.
        if (tok_.is('\'')) {
            const char c = at(pos_);
            if (c == '\0' || c == '\r' || at(pos_ + 1) != '\'') {
                fail(logic::ClosingQuoteExpected);
                return;
            }
            value = static_cast<unsigned char>(c);
            pos_ += 2;
            next();
            return;
        }
        // A ')' where an operand is due gives 0 and is left current. So "f()" passes one argument,
        // 0.
        if (tok_.is(')')) {
            value = 0; // an empty argument list
            return;
        }
        fail(logic::SyntaxError);
        return;
    default:
        fail(logic::SyntaxError);
        return;
    }
}

// ---------------------------------------------------------------- built-ins

// A built-in ends its statement: the token after its ')' must be ';'.
void Interpreter::requireSemicolonAhead()
{
    // Built-ins therefore stand only as whole statements. For example, "x = geti(1) + 1;" fails
    // because '+' follows the ')'.
    next();
    if (halt_)
        return;
    if (!tok_.is(';')) {
        fail(logic::SemicolonExpected);
        return;
    }
    putBack();
}

// '(' a, b, … ')': a missing comma is error 17, a missing ')' error 12.
void Interpreter::readArguments(int32_t* values, int count)
{
    // Reads exactly `count` expressions into `values`, separated by commas and closed by ')'.
    // Empty parentheses are refused when count is above 0.
    next();
    if (halt_)
        return;
    if (!tok_.is('(')) {
        fail(logic::ParenthesesExpected);
        return;
    }
    for (int i = 0; i < count; ++i) {
        evalExpression(values[i]);
        if (halt_)
            return;
        next();
        if (halt_)
            return;
        if (i + 1 < count && !tok_.is(',')) {
            fail(logic::QuoteExpected);
            return;
        }
        if (i + 1 == count && !tok_.is(')')) {
            fail(logic::ParenthesesExpected);
            return;
        }
    }
}

// The panel's own functions (arming, hints, SMS) that a run here cannot
// perform. The syntax check accepts them with any strings and expressions
// as arguments, since the panel runs them; a run stops at them with error 8.
bool Interpreter::panelOnlyCall()
{
    // Reached only in check mode, from builtin(). The list may be empty, "()", and each argument
    // is a string or an expression. A missing argument next to a comma or ')' is a syntax error.
    static constexpr std::string_view kPanelOnly[] = {"armf", "armn", "disarm", "hint", "sms"};
    if (std::find(std::begin(kPanelOnly), std::end(kPanelOnly), std::string_view(tok_.text)) == std::end(kPanelOnly))
        return false;
    next();
    if (halt_)
        return true;
    if (!tok_.is('(')) {
        fail(logic::ParenthesesExpected);
        return true;
    }
    next();
    if (halt_)
        return true;
    if (tok_.is(')')) {
        requireSemicolonAhead();
        return true;
    }
    for (;;) {
        if (tok_.is(')') || tok_.is(',') || tok_.kind == Kind::End) {
            fail(logic::SyntaxError);
            return true;
        }
        if (tok_.kind == Kind::String) {
            next();
        } else {
            putBack();
            int32_t ignored = 0;
            evalExpression(ignored);
            if (halt_)
                return true;
            next();
        }
        if (halt_)
            return true;
        if (tok_.is(')'))
            break;
        if (!tok_.is(',')) {
            fail(logic::ParenthesesExpected);
            return true;
        }
        next();
        if (halt_)
            return true;
    }
    requireSemicolonAhead();
    return true;
}

// Returns false when the current token names no built-in. Otherwise it parses the call, runs it
// when live, leaves its result in value and returns true.
bool Interpreter::builtin(int32_t& value)
{
    int id = -1;
    for (const Builtin& b : kBuiltins) {
        if (b.name == tok_.text) {
            id = b.id;
            break;
        }
    }
    if (id < 0)
        return checking_ && panelOnlyCall();
    value = 0;
    const bool live = !checking_;
    // Ranges are checked only in a live run. An index outside lo..hi stops the run with a runtime
    // error.
    auto inRange = [&](int32_t n, int lo, int hi) {
        if (live && (n < lo || n > hi)) {
            fail(logic::Runtime);
            return false;
        }
        return true;
    };
    int32_t a[4] = {};
    switch (id) {
    // print takes "text", "text", expr, or expr. The shown text is the string followed by the
    // number's decimal digits, so print("t=", 5) shows "t=5". ibox needs the string first and
    // returns the user's number, offering a[0] as the default.
    case BPrint:
    case BIbox: {
        next();
        if (halt_)
            return true;
        if (!tok_.is('(')) {
            fail(logic::ParenthesesExpected);
            return true;
        }
        next();
        if (halt_)
            return true;
        std::string text;
        bool withNumber = true;
        if (tok_.kind == Kind::String) {
            text.assign(tok_.text, static_cast<std::size_t>(tok_.length));
            next();
            if (halt_)
                return true;
            if (tok_.is(',')) {
                evalExpression(a[0]);
                if (halt_)
                    return true;
                next();
            } else {
                withNumber = false;
            }
        } else {
            if (id == BIbox) {
                fail(logic::SyntaxError);
                return true;
            }
            putBack();
            evalExpression(a[0]);
            if (halt_)
                return true;
            next();
        }
        if (halt_)
            return true;
        if (!tok_.is(')')) {
            fail(logic::ParenthesesExpected);
            return true;
        }
        requireSemicolonAhead();
        if (halt_ || !live)
            return true;
        if (id == BPrint)
            host_.showText(withNumber ? text + std::to_string(a[0]) : text);
        else
            value = host_.askNumber(text, a[0]);
        return true;
    }
    case BGeti:
    case BGeto:
    case BGetai:
    case BGett:
    case BWait:
        readArguments(a, 1);
        break;
    case BSeto:
        readArguments(a, 2);
        break;
    // gbenv takes no arguments, only "()".
    case BGbenv: {
        next();
        if (!halt_ && !tok_.is('('))
            fail(logic::ParenthesesExpected);
        if (!halt_)
            next();
        if (!halt_ && !tok_.is(')'))
            fail(logic::ParenthesesExpected);
        break;
    }
    // The seven timer built-ins take four arguments each.
    default:
        readArguments(a, 4);
        break;
    }
    if (halt_)
        return true;
    requireSemicolonAhead();
    if (halt_ || !live)
        return true;
    switch (id) {
    // Inputs are 1–32 and outputs 1–24. Results are folded to 0 or 1.
    case BGeti:
        if (inRange(a[0], 1, 32))
            value = host_.readInput(a[0]) != 0;
        break;
    case BGeto:
        if (inRange(a[0], 1, 24))
            value = host_.readOutput(a[0]) != 0;
        break;
    case BSeto:
        if (inRange(a[0], 1, 24))
            host_.writeOutput(a[0], a[1] != 0);
        break;
    case BGetai:
        value = host_.readAnalog();
        break;
    case BGett:
        if (inRange(a[0], 1, 4))
            value = host_.readTemperature(a[0]);
        break;
    case BGbenv:
        // Refreshes every environment flag as 0 or 1. The flags are then copied into the globals
        // that prescan() linked to a flag name.
        for (int i = 0; i < logic::kEnvironmentFlags; ++i)
            env_[static_cast<std::size_t>(i)] = host_.readEnvironment(i) != 0;
        for (int g = 0; g < globalCount_; ++g) {
            Var& v = globals_[static_cast<std::size_t>(g)];
            if (v.env >= 0)
                v.value = env_[static_cast<std::size_t>(v.env)];
        }
        break;
    case BWait:
        // Waits in ten pauses of a[0]/10, so a stop from the host is seen within a tenth. For
        // example, wait(1000) makes ten pauses of 100, and wait(5) makes ten pauses of 0.
        for (int i = 0; i < 10; ++i) {
            host_.pause(a[0] / 10);
            if (!host_.statementDone()) {
                halt_ = true;
                status_ = RunStatus::Stopped;
                break;
            }
        }
        break;
    default: {
        // Indexed by id − BTond, so this order must follow BuiltinId.
        static constexpr TimerKind kinds[] = {TimerKind::Tond, TimerKind::Tofd, TimerKind::Mtod, TimerKind::Pons,
                                              TimerKind::Blnk, TimerKind::Tonr, TimerKind::Setr};
        value = host_.timerStep(kinds[id - BTond], a[0], a[1], a[2], a[3]) != 0;
        break;
    }
    }
    return true;
}

// ---------------------------------------------------------------- calls

void Interpreter::pushLocal(const char* name, int type, int32_t value)
{
    // A full stack is an error. Arguments are pushed with an empty name, and readParameters()
    // names them later.
    if (localTop_ == logic::kMaxLocals) {
        fail(logic::TooManyLocals);
        return;
    }
    Var& v = locals_[static_cast<std::size_t>(localTop_++)];
    v = Var{};
    std::strncpy(v.name, name, logic::kLocalNameLength);
    v.type = type;
    v.value = value;
}

Interpreter::Var* Interpreter::findVar(const char* name)
{
    // Only the current frame's locals are searched, from the top down so that the latest
    // declaration wins. Then globals are searched. A caller's locals are not visible.
    const int base = callTop_ > 0 ? calls_[static_cast<std::size_t>(callTop_ - 1)] : 0;
    for (int i = localTop_ - 1; i >= base; --i) {
        // Unnamed entries, meaning arguments without a parameter, are passed over.
        if (locals_[static_cast<std::size_t>(i)].name[0] != '\0' &&
            std::strcmp(locals_[static_cast<std::size_t>(i)].name, name) == 0)
            return &locals_[static_cast<std::size_t>(i)];
    }
    for (int i = 0; i < globalCount_; ++i) {
        if (std::strcmp(globals_[static_cast<std::size_t>(i)].name, name) == 0)
            return &globals_[static_cast<std::size_t>(i)];
    }
    return nullptr;
}

int Interpreter::findFunction(const char* name) const
{
    // If two functions share a name, the first definition is always found.
    for (int i = 0; i < functionCount_; ++i) {
        if (std::strcmp(functions_[static_cast<std::size_t>(i)].name, name) == 0)
            return i;
    }
    return -1;
}

// The current token names function `index`; its arguments follow.
void Interpreter::callFunction(int index)
{
    // base is where this call's frame will start. The arguments are evaluated in the caller's
    // scope before the frame exists.
    const int base = localTop_;
    int32_t args[logic::kMaxLocals + 1] = {};
    int count = 0;
    next();
    if (halt_)
        return;
    if (!tok_.is('(')) {
        fail(logic::ParenthesesExpected);
        return;
    }
    do {
        int32_t v = 0;
        evalExpression(v);
        if (halt_)
            return;
        // Both the argument buffer and the room left on the locals stack are checked, so a call
        // can never overflow either.
        if (count == logic::kMaxLocals + 1 || base + count >= logic::kMaxLocals) {
            fail(logic::TooManyLocals);
            return;
        }
        args[count++] = v;
        next();
        if (halt_)
            return;
    } while (tok_.is(','));
    if (!tok_.is(')')) {
        fail(logic::ParenthesesExpected);
        return;
    }
    if (checking_)
        return; // bodies are checked on their own
    // The arguments become this frame's first locals. For example, f(2, 3) against "f(int a, int
    // b)" pushes 2 and 3, and readParameters() names them a and b.
    for (int i = 0; i < count; ++i)
        pushLocal("", 0, args[i]);
    if (halt_)
        return;
    if (callTop_ == logic::kMaxCalls) {
        fail(logic::NestedCalls);
        return;
    }
    calls_[static_cast<std::size_t>(callTop_++)] = base;
    // After the body, reading goes on after the call's ')'.
    const int back = pos_;
    pos_ = functions_[static_cast<std::size_t>(index)].position;
    readParameters(base, count);
    if (!halt_)
        execBlock(true);
    if (halt_)
        return;
    pos_ = back;
    if (callTop_ == 0) {
        fail(logic::ReturnWithoutCall);
        return;
    }
    // Pops the frame, which drops its arguments and every local declared in the body.
    localTop_ = calls_[static_cast<std::size_t>(--callTop_)];
}

// "int a, char b)": names the pushed arguments in order.
void Interpreter::readParameters(int base, int count)
{
    // Fewer parameters than arguments is accepted, and the extra arguments stay unnamed. More
    // parameters than arguments is an error.
    int k = 0;
    do {
        next();
        if (halt_)
            return;
        if (tok_.is(')'))
            return;
        if (!(tok_.kind == Kind::Keyword && (tok_.code == KwInt || tok_.code == KwChar))) {
            fail(logic::TypeExpected);
            return;
        }
        const int type = tok_.code;
        next();
        if (halt_)
            return;
        if (tok_.kind != Kind::Identifier || tok_.length > logic::kLocalNameLength) {
            fail(logic::SyntaxError);
            return;
        }
        if (k >= count) {
            fail(logic::ParameterError); // more parameters than arguments
            return;
        }
        Var& v = locals_[static_cast<std::size_t>(base + k)];
        std::memcpy(v.name, tok_.text, static_cast<std::size_t>(tok_.length) + 1);
        v.type = type;
        ++k;
        next();
    } while (!halt_ && tok_.is(','));
    if (!halt_ && !tok_.is(')'))
        fail(logic::ParenthesesExpected);
}

// ---------------------------------------------------------------- runs

RunResult Interpreter::run(std::string_view text, uint64_t stepBudget)
{
    // Every field is reset, so one Interpreter can be run again. The zero fill leaves a NUL after
    // the text, which ends tokenizing.
    RunResult result;
    text_.fill('\0');
    halt_ = false;
    status_ = RunStatus::Finished;
    error_ = {};
    steps_ = 0;
    budget_ = stepBudget;
    sliceStart_ = 0;
    nesting_ = 0;
    globalCount_ = localTop_ = functionCount_ = callTop_ = 0;
    retValue_ = 0;
    stopRequested_.store(false, std::memory_order_relaxed);
    // The text must leave room for that NUL, so it may be at most kProgramSize − 1 characters.
    if (text.size() > static_cast<std::size_t>(logic::kProgramSize - 1)) {
        result.status = RunStatus::TooLong;
        return result;
    }
    std::memcpy(text_.data(), text.data(), text.size());

    prescan();
    if (!halt_) {
        // A program without main fails, and the error is reported at the start of the text.
        const int f = findFunction("main");
        if (f < 0) {
            pos_ = 0;
            fail(logic::FunctionUndefined);
        } else {
            // Called as "main()" would be: from its own '('.
            pos_ = functions_[static_cast<std::size_t>(f)].position - 1;
            tok_.kind = Kind::Identifier;
            if (checking_)
                checkFunctions();
            else
                callFunction(f);
        }
    }
    result.status = status_;
    result.error = error_;
    result.steps = steps_;
    return result;
}

// Check mode: every function's parameters and body once, with its
// parameters as the only arguments.
void Interpreter::checkFunctions()
{
    // Each function is checked in a fresh frame with cleared locals. A frame base of 0 is pushed
    // so that findVar() sees those locals.
    for (int f = 0; f < functionCount_ && !halt_; ++f) {
        localTop_ = callTop_ = 0;
        calls_[static_cast<std::size_t>(callTop_++)] = 0;
        for (int i = 0; i < logic::kMaxLocals; ++i)
            locals_[static_cast<std::size_t>(i)] = Var{};
        pos_ = functions_[static_cast<std::size_t>(f)].position;
        // Count the parameters first so that each has its argument.
        int count = 1;
        for (int p = pos_; at(p) != ')' && at(p) != '\0'; ++p)
            count += at(p) == ',';
        count = std::min(count, logic::kMaxLocals);
        for (int i = 0; i < count; ++i)
            pushLocal("", 0, 0);
        readParameters(0, count);
        if (!halt_)
            execBlock(true);
    }
}

// Looks up a global after a run. Names were lower-cased by the tokenizer, so `name` must be lower
// case. The pointer is valid until the next run.
const int32_t* Interpreter::global(std::string_view name) const
{
    for (int i = 0; i < globalCount_; ++i) {
        if (globals_[static_cast<std::size_t>(i)].name == name)
            return &globals_[static_cast<std::size_t>(i)].value;
    }
    return nullptr;
}

SyntaxCheck checkSyntax(std::string_view text, Lang lang)
{
    // One shared NullHost serves every check. The run has no step limit, so only errors end it
    // early.
    static NullHost host;
    Interpreter in(host, lang);
    in.checking_ = true;
    const RunResult r = in.run(text, UINT64_MAX);
    SyntaxCheck c;
    if (r.status == RunStatus::TooLong) {
        c.ok = false;
        c.error = logic::SyntaxError;
        c.line = 1;
        c.text = formatKey("DM_LOGIC_TOO_LONG", lang, {logic::kProgramSize - 1});
        return c;
    }
    if (r.status == RunStatus::Error) {
        c.ok = false;
        c.error = r.error.number;
        c.line = r.error.line;
        c.text = formatKey("DM_LOGIC_ERROR_LINE", lang, {scriptErrorText(c.error, lang), c.line});
    }
    // Any other status returns c unchanged from its default construction.
    return c;
}

} // namespace dm
