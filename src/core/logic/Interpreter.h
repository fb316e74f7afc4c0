// The logic-script interpreter: runs a panel logic script on the workstation
// against a LogicHost. It works on the script text itself (2047 characters at
// most): a prescan finds the functions and the globals, then execution walks
// the text token by token from main. Every table has the panel's size and is
// checked before it grows; every scan stops at the text's end; every run is
// bounded by a step budget, so no script can hang or overrun the interpreter.
#pragma once

#include "core/logic/LogicHost.h"
#include "core/text/Texts.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace dm {

namespace logic {
inline constexpr int kProgramSize = 2048; // text and its terminating zero
inline constexpr int kMaxTokenLength = 79;
inline constexpr int kMaxGlobals = 100;
inline constexpr int kGlobalNameLength = 5;
inline constexpr int kMaxLocals = 10;
inline constexpr int kLocalNameLength = 7;
inline constexpr int kMaxFunctions = 16;
inline constexpr int kFunctionNameLength = 7;
inline constexpr int kMaxCalls = 16;
inline constexpr int kEnvironmentFlags = 112;
// Nested blocks plus nested parentheses; deeper text is a syntax error
// rather than a deep native stack.
inline constexpr int kMaxNesting = 40;

// Error numbers (the texts: scriptErrorText()).
enum Error : int {
    SyntaxError = 0,
    UnbalancedParentheses = 1,
    NoExpression = 2,
    EqualsExpected = 3,
    NotAVariable = 4,
    ParameterError = 5,
    SemicolonExpected = 6,
    UnbalancedBraces = 7,
    FunctionUndefined = 8,
    TypeExpected = 9,
    NestedCalls = 10,
    ReturnWithoutCall = 11,
    ParenthesesExpected = 12,
    WhileExpected = 13,
    ClosingQuoteExpected = 14,
    NotAString = 15,
    TooManyLocals = 16,
    QuoteExpected = 17,
    Runtime = 18,
};
inline constexpr int kErrorCount = 19;

// The environment flag names, index 0–111 (105–111 empty).
std::string_view environmentFlagName(int index);
} // namespace logic

// The text of error `number` (0–18) in `lang`; "?" for any other number.
std::string scriptErrorText(int number, Lang lang);

enum class RunStatus {
    Finished,   // main returned
    Stopped,    // the host's statementDone() said stop, or stop() was called
    StepBudget, // the caller's step budget ran out; not an error
    Error,      // see RunResult::error
    TooLong,    // the text does not fit the 2047 characters
};

struct ScriptError {
    int number = -1; // -1: none
    int line = 0;    // 1-based
    std::string excerpt;
};

struct RunResult {
    RunStatus status = RunStatus::Finished;
    ScriptError error;
    uint64_t steps = 0; // statements executed
};

struct SyntaxCheck {
    bool ok = true;
    int error = -1;
    int line = 0;
    std::string text; // "<error text> in line: <n>", empty when ok
};

class Interpreter {
public:
    explicit Interpreter(LogicHost& host, Lang lang = Lang::Polish);

    // Runs `text` from main until it returns, the host stops it, an error
    // occurs or `stepBudget` statements have run (every statement at any
    // depth counts, so nested loops are bounded too). The host may grant
    // another `stepBudget` statements each time it runs out (stepBudgetSpent).
    RunResult run(std::string_view text, uint64_t stepBudget);

    // Asks a running run() to end as Stopped at its next statement; safe from
    // another thread.
    void stop() { stopRequested_.store(true, std::memory_order_relaxed); }

    // Global variable `name` after the last run (nullptr when not declared).
    const int32_t* global(std::string_view name) const;
    // The value main returned in the last run.
    int32_t returnValue() const { return retValue_; }

    // Internal: the check mode walks every function once without the host.
    friend SyntaxCheck checkSyntax(std::string_view text, Lang lang);

private:
    enum class Kind : uint8_t { Delimiter, Identifier, Number, Keyword, String, Block, End };
    struct Token {
        Kind kind = Kind::End;
        int code = 0; // keyword or operator code, or the delimiter character
        int start = 0;
        int length = 0;
        int32_t value = 0;
        char text[logic::kMaxTokenLength + 1] = {};
        bool is(char c) const { return kind == Kind::Delimiter && code == c; }
    };
    struct Var {
        char name[8] = {};
        int type = 0;
        int32_t value = 0;
        int env = -1;
    };
    struct Function {
        char name[8] = {};
        int position = 0;
    };

    bool halted() const { return halt_; }
    void fail(int number);
    char at(int p) const { return (p >= 0 && p < logic::kProgramSize) ? text_[static_cast<std::size_t>(p)] : '\0'; }
    void next();
    void putBack() { pos_ = tok_.start; }
    void skipSpace();
    void prescan();
    void execBlock(bool functionBody);
    bool countStep();
    void skipBlock();
    void requireBraceAhead();
    void declareLocals();
    void execIf();
    void execWhile();
    void execDo();
    void execFor();
    void evalExpression(int32_t& value);
    void evalAssign(int32_t& value);
    void evalLogic(int32_t& value);
    void evalBits(int32_t& value);
    void evalRelation(int32_t& value);
    void evalSum(int32_t& value);
    void evalProduct(int32_t& value);
    void evalUnary(int32_t& value);
    void evalPrimary(int32_t& value);
    void atom(int32_t& value);
    bool builtin(int32_t& value);
    bool panelOnlyCall();
    void readArguments(int32_t* values, int count);
    void requireSemicolonAhead();
    void callFunction(int index);
    void readParameters(int base, int count);
    void pushLocal(const char* name, int type, int32_t value);
    Var* findVar(const char* name);
    int findFunction(const char* name) const;
    void checkFunctions();

    LogicHost& host_;
    Lang lang_;
    std::array<char, logic::kProgramSize + 1> text_{};
    int pos_ = 0;
    Token tok_;
    bool halt_ = false;
    bool checking_ = false; // syntax check: no host calls, every branch once
    RunStatus status_ = RunStatus::Finished;
    ScriptError error_;
    uint64_t budget_ = 0;
    uint64_t sliceStart_ = 0; // where the budget's current slice began
    uint64_t steps_ = 0;
    int nesting_ = 0;
    std::atomic<bool> stopRequested_{false};

    std::array<Var, logic::kMaxGlobals> globals_{};
    int globalCount_ = 0;
    std::array<Var, logic::kMaxLocals> locals_{};
    int localTop_ = 0;
    std::array<Function, logic::kMaxFunctions> functions_{};
    int functionCount_ = 0;
    std::array<int, logic::kMaxCalls> calls_{};
    int callTop_ = 0;
    int32_t retValue_ = 0;
    std::array<uint8_t, logic::kEnvironmentFlags> env_{};
};

// Prescan, then every function body walked once in check mode: both branches
// of every if, every loop body once, calls checked but not entered, no host
// operation, no run-time errors from values (all values are 0 there).
SyntaxCheck checkSyntax(std::string_view text, Lang lang = Lang::Polish);

} // namespace dm
