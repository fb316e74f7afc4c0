/*
 * Checks the script Interpreter and checkSyntax against a fake host that logs each host call and
 * answers from preset arrays. A Session pairs the host with an English Interpreter, and run passes
 * a step budget that bounds work not paced by the host. Tests compare global values and the host
 * log after a run, the status and error a run ends with, and the trace text that reports an error.
 * checkSyntax is checked to find the same errors without running anything. Damaged and random
 * scripts must end without hanging.
 */
#include "core/logic/Interpreter.h"

#include <gtest/gtest.h>

#include <climits>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace dm {
namespace {

// Answers from tables, and writes every call into a log.
class FakeHost final : public LogicHost {
public:
    // Sized 33 and 25, so indices 32 and 24 are the largest that .at accepts; a larger index
    // throws std::out_of_range.
    std::array<int, 33> inputs{};
    std::array<int, 25> outputs{};
    std::array<int, 112> env{};
    int analog = 0;
    int askReply = 0;
    int timerReply = 0;
    // -1 is never reached by the counter, so by default the host never asks for a stop.
    int stopAfter = -1; // statementDone() returns false on this call (1-based)
    int statements = 0;
    // When set, showText stops this interpreter from inside its own run.
    Interpreter* stopFromShowText = nullptr;
    std::vector<std::string> log;
    std::vector<std::string> traces;

    int readInput(int n) override { log.push_back("in" + std::to_string(n)); return inputs.at(static_cast<std::size_t>(n)); }
    int readOutput(int n) override { log.push_back("out" + std::to_string(n)); return outputs.at(static_cast<std::size_t>(n)); }
    void writeOutput(int n, bool on) override
    {
        log.push_back("set" + std::to_string(n) + "=" + std::to_string(on));
        outputs.at(static_cast<std::size_t>(n)) = on;
    }
    int readAnalog() override { log.push_back("ai"); return analog; }
    // Gives 20 + n, so gett(2) yields 22.
    int readTemperature(int n) override { log.push_back("t" + std::to_string(n)); return 20 + n; }
    int readEnvironment(int i) override { return env.at(static_cast<std::size_t>(i)); }
    // Logs the timer kind as an integer followed by the four arguments, then answers timerReply.
    int timerStep(TimerKind kind, int n, int a, int b, int t) override
    {
        log.push_back("timer" + std::to_string(static_cast<int>(kind)) + ":" + std::to_string(n) + "," +
                      std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(t));
        return timerReply;
    }
    void showText(const std::string& text) override
    {
        log.push_back("show:" + text);
        if (stopFromShowText)
            stopFromShowText->stop();
    }
    int askNumber(const std::string& prompt, int def) override
    {
        log.push_back("ask:" + prompt + "," + std::to_string(def));
        return askReply;
    }
    void pause(int ms) override { log.push_back("pause" + std::to_string(ms)); }
    // The counter is pre-incremented, so it counts every call, and the call numbered stopAfter is
    // the only one that returns false.
    bool statementDone() override { return ++statements != stopAfter; }
    void traceMessage(const std::string& text) override { traces.push_back(text); }
};

// host is declared before in, so it is built first and outlives the Interpreter that holds it.
struct Session {
    FakeHost host;
    Interpreter in{host, Lang::English};
    RunResult result;
    // A missing global fails the expectation and gives INT32_MIN, so later checks still have a
    // value to compare.
    int32_t global(const char* name)
    {
        const int32_t* v = in.global(name);
        EXPECT_NE(v, nullptr) << name;
        return v ? *v : INT32_MIN;
    }
};

// Keeps the result in the session as well as returning it.
RunResult run(Session& r, const std::string& script, uint64_t budget = 100000)
{
    r.result = r.in.run(script, budget);
    return r.result;
}

// The body runs in main; x and y are globals.
std::string inMain(const std::string& body) { return "int x,y;\rmain(){\r" + body + "\r}"; }

// A fresh Session per case starts every global at 0, which several cases rely on, such as the
// empty for(;;) condition leaving x at 0.
TEST(Interpreter, ValuesOfStatementsAndOperators)
{
    struct Case {
        std::string script;
        int32_t x;
    };
    const std::vector<Case> cases = {
        {inMain("x=2+3*4;"), 14},
        {inMain("x=(2+3)*4;"), 20},
        {inMain("x=3 & 5 == 5;"), 1}, // & binds looser than ==
        {inMain("x=1 || 0 && 0;"), 0}, // one level, left to right
        {inMain("x=1<2<3;"), 1},
        {inMain("x=5>=5;"), 1},
        {inMain("x=5<=4;"), 0},
        {inMain("x=5!=5;"), 0},
        {inMain("x=6^3;"), 5},
        {inMain("x=6|1;"), 7},
        {inMain("x=6&3;"), 2},
        {inMain("x=-5+2;"), -3},
        {inMain("x=!0;"), 1},
        {inMain("x=~0;"), -1},
        {inMain("x=+4;"), 4},
        {inMain("x=7/2;"), 3},
        {inMain("x=-7/2;"), -3},
        {inMain("x=7%3;"), 1},
        {inMain("x='A';"), 65},
        {inMain("x=y=3;"), 3},
        {inMain("x=2147483647+1;"), INT32_MIN}, // wraps in 32 bits
        {inMain("x=4294967297;"), 1},
        {inMain("x=65536*65536;"), 0},
        {inMain("x=12abc;"), 12}, // a number is its leading digits
        {inMain("x=0;if(x==0){x=5;} else {x=6;}"), 5},
        {inMain("x=1;if(x==0){x=5;} else {x=6;}"), 6},
        {inMain("x=1;if(x==0){x=5;}"), 1},
        {inMain("while(x<10){x=x+1;}"), 10},
        {inMain("do {x=x+2;}while(x<7);"), 8},
        {inMain("int i;\rfor(i=0;i<5;i=i+1){x=x+i;}"), 10},
        {inMain("int i;\rfor(i=0;i<0;i=i+1){x=9;}"), 0},
        {inMain("for(;;){x=9;}"), 0}, // an empty condition is 0
        {inMain("x=1;end;x=2;"), 1},
        {inMain("if(1)x=4;"), 4}, // an unbraced statement
        {inMain("int a;\ra=3;x=a*a;"), 9},
        {inMain("x=1;;;"), 1},
        {"/* globals */\r\rint x;\r  main(){ /* body */\r\r x=3; }", 3},
        {"INT X;\rMAIN(){\rX=4;\r}", 4}, // names are case-insensitive
        {"int x;\rsq(int a){return a*a;}\rmain(){\rx=sq(7)+1;\r}", 50},
        {"int x;\radd(int a, char b){return a-b;}\rmain(){\rx=add(9,2);\r}", 7},
        {"int x;\rsix(){return 6;}\rmain(){\rx=six();\r}", 6},
        // return leaves its own block; the body then meets the if's closing brace.
        {"int x;\rf(int n){if(n<2){return 7;}return 9;}\rmain(){\rx=f(1);\r}", 7},
        {"int x;\rf(int n){if(n<2){return 7;}return 9;}\rmain(){\rx=f(2);\r}", 9},
        {"int x;\rf(int n){x=n;}\rmain(){\rf(1);f(x+1);f(x+1);\r}", 3},
    };
    for (const Case& c : cases) {
        Session r;
        const RunResult res = run(r, c.script);
        // A failed run stops this case and prints its error number.
        ASSERT_EQ(res.status, RunStatus::Finished) << c.script << " error " << res.error.number;
        EXPECT_EQ(r.global("x"), c.x) << c.script;
    }
}

TEST(Interpreter, HostOperations)
{
    struct Case {
        std::string body;
        std::vector<std::string> log;
        int32_t x;
    };
    // Each case gives the body, the exact host calls it must make in order, and x afterwards.
    // wait(100) is cut into ten pauses of 10 ms, and ibox without a default passes 0.
    const std::vector<Case> cases = {
        {"print(\"T=\",5);", {"show:T=5"}, 0},
        {"print(\"hello\");", {"show:hello"}, 0},
        {"x=3;print(x*2);", {"show:6"}, 3},
        {"x=ibox(\"Ile\",4);", {"ask:Ile,4"}, 9},
        {"x=ibox(\"Ile\");", {"ask:Ile,0"}, 9},
        {"x=geti(3);", {"in3"}, 1},
        {"x=geti(4);", {"in4"}, 0},
        {"x=geto(2);", {"out2"}, 1},
        {"seto(5,7);", {"set5=1"}, 0},
        {"seto(5,0);", {"set5=0"}, 0},
        {"x=getai(1);", {"ai"}, 1234},
        {"x=gett(2);", {"t2"}, 22},
        {"x=tond(0,1,0,2);", {"timer0:0,1,0,2"}, 1},
        {"x=tofd(1,0,0,3);", {"timer1:1,0,0,3"}, 1},
        {"x=mtod(2,1,1,4);", {"timer2:2,1,1,4"}, 1},
        {"x=pons(3,1,0,5);", {"timer3:3,1,0,5"}, 1},
        {"x=blnk(4,1,0,6);", {"timer4:4,1,0,6"}, 1},
        {"x=tonr(5,1,0,7);", {"timer5:5,1,0,7"}, 1},
        {"x=setr(6,1,0,0);", {"timer6:6,1,0,0"}, 1},
        {"wait(100);", {"pause10", "pause10", "pause10", "pause10", "pause10", "pause10", "pause10", "pause10",
                        "pause10", "pause10"}, 0},
        {"GETI(3);", {"in3"}, 0},
    };
    for (const Case& c : cases) {
        Session r;
        // Preset answers: input 3 and output 2 are on, the analog input reads 1234, ibox replies 9
        // and every timer call replies 1.
        r.host.inputs[3] = 1;
        r.host.outputs[2] = 1;
        r.host.analog = 1234;
        r.host.askReply = 9;
        r.host.timerReply = 1;
        const RunResult res = run(r, inMain(c.body));
        ASSERT_EQ(res.status, RunStatus::Finished) << c.body << " error " << res.error.number;
        EXPECT_EQ(r.host.log, c.log) << c.body;
        EXPECT_EQ(r.global("x"), c.x) << c.body;
    }
}

TEST(Interpreter, EnvironmentFlagsReachTheirGlobals)
{
    Session r;
    // Environment entries 34 and 103 are the flags named ac and tr2.
    r.host.env[34] = 1;  // ac
    r.host.env[103] = 1; // tr2
    // gbenv overwrites each global that has a flag name with that flag's value. log is one such
    // name, and its entry is 0. other has no flag name, so it keeps 5.
    ASSERT_EQ(run(r, "int ac,tr2,log,other;\rmain(){\rac=5;log=5;other=5;\rgbenv();\r}").status, RunStatus::Finished);
    EXPECT_EQ(r.global("ac"), 1);
    EXPECT_EQ(r.global("tr2"), 1);
    EXPECT_EQ(r.global("log"), 0);
    EXPECT_EQ(r.global("other"), 5);
    EXPECT_EQ(logic::environmentFlagName(34), "ac");
    EXPECT_EQ(logic::environmentFlagName(104), "");
}

TEST(Interpreter, PacingStopAndStepBudget)
{
    {
        // One statementDone() per statement of main; a nested loop's own
        // statements are not paced.
        Session r;
        ASSERT_EQ(run(r, inMain("x=1;\rwhile(x<4){x=x+1;}\ry=2;")).status, RunStatus::Finished);
        EXPECT_EQ(r.host.statements, 1 + 4 + 1 + 1); // the opening brace, x=1, the while met 4 times, y=2
    }
    {
        // An endless loop in main runs until the host says stop.
        Session r;
        // The 500th statementDone call answers false, so the run ends Stopped with error number -1
        // and writes no trace.
        r.host.stopAfter = 500;
        const RunResult res = run(r, inMain("while(1){x=x+1;}"), UINT64_MAX);
        EXPECT_EQ(res.status, RunStatus::Stopped);
        EXPECT_EQ(res.error.number, -1);
        EXPECT_TRUE(r.host.traces.empty());
    }
    {
        // Unpaced nested loops are still bounded by the budget.
        Session r;
        // The loop sits inside if, so it is not paced, and only the budget ends it, after exactly
        // 1000 steps.
        const RunResult res = run(r, inMain("if(1){while(1){x=x+1;}}"), 1000);
        EXPECT_EQ(res.status, RunStatus::StepBudget);
        EXPECT_EQ(res.steps, 1000u);
        EXPECT_GT(r.global("x"), 100);
        // The same session runs a second script, an endless for with an empty body.
        const RunResult forever = run(r, inMain("int i;\rif(1){for(i=0;1;i=i+1){}}"), 1000);
        EXPECT_EQ(forever.status, RunStatus::StepBudget);
    }
    {
        // stop() (from any thread; here from a host call) ends the run.
        Session r;
        // stop() is called from inside the first print. The log then holds only that print, so the
        // loop did not go round again.
        r.host.stopFromShowText = &r.in;
        EXPECT_EQ(run(r, inMain("if(1){while(1){print(1);}}"), UINT64_MAX).status, RunStatus::Stopped);
        EXPECT_EQ(r.host.log.size(), 1u);
    }
    {
        // A stop inside wait() ends it early.
        Session r;
        // Calls 2 to 4 come during wait. After three 10 ms pauses the fourth call answers false,
        // so x=1 never runs.
        r.host.stopAfter = 4; // the first is for main's opening brace
        EXPECT_EQ(run(r, inMain("wait(1000);x=1;")).status, RunStatus::Stopped);
        EXPECT_EQ(r.host.log.size(), 3u);
        EXPECT_EQ(r.global("x"), 0);
    }
}

// The simulator ends a run from the window's thread while the script sits
// in an unpaced loop.
TEST(Interpreter, StopFromAnotherThread)
{
    // Every answer is neutral, and statementDone always allows going on, so only stop() can end
    // the run. showText tells the test thread that the script has reached its loop.
    class SignallingHost final : public LogicHost {
    public:
        std::mutex m;
        std::condition_variable cv;
        bool started = false;
        int readInput(int) override { return 0; }
        int readOutput(int) override { return 0; }
        void writeOutput(int, bool) override {}
        int readAnalog() override { return 0; }
        int readTemperature(int) override { return 0; }
        int readEnvironment(int) override { return 0; }
        int timerStep(TimerKind, int, int, int, int) override { return 0; }
        void showText(const std::string&) override
        {
            std::lock_guard lock(m);
            started = true;
            cv.notify_all();
        }
        int askNumber(const std::string&, int def) override { return def; }
        void pause(int) override {}
        bool statementDone() override { return true; }
        void traceMessage(const std::string&) override {}
    } host;
    Interpreter in(host);
    RunResult result;
    // The run goes on a second thread; result is written there and read only after join.
    std::thread runner([&] { result = in.run(inMain("print(1);\rif(1){while(1){x=x+1;}}"), UINT64_MAX); });
    {
        std::unique_lock lock(host.m);
        // The predicate guards against spurious wakeups and against a notify sent before the wait
        // began.
        host.cv.wait(lock, [&] { return host.started; });
    }
    in.stop();
    runner.join();
    EXPECT_EQ(result.status, RunStatus::Stopped);
}

// Calls nested to `depth` (main included): each call holds one local.
std::string nestedCalls(int depth)
{
    return "int d;\rf(int n){d=n;if(n<" + std::to_string(depth) + "){f(n+1);}}\rmain(){\rf(2);\r}";
}

TEST(Interpreter, TableLimits)
{
    {
        Session r;
        ASSERT_EQ(run(r, nestedCalls(10)).status, RunStatus::Finished);
        EXPECT_EQ(r.global("d"), 10);
    }
    {
        Session r;
        // Nine locals fit in one function (ten fail with TooManyLocals), and a five-letter name is
        // accepted while six letters are a syntax error.
        ASSERT_EQ(run(r, "int abcde;\rmain(){\rint a,b,c,d,e,f,g,h,i;\rabcde=1;\r}").status, RunStatus::Finished);
        EXPECT_EQ(r.global("abcde"), 1);
    }
    {
        // A hundred globals fit and a hundred and first is a syntax error. Likewise fifteen
        // functions besides main fit, and a sixteenth is refused. The session is reused for each
        // run.
        std::string many;
        for (int i = 0; i < 100; ++i)
            many += "int g" + std::to_string(i) + ";\r";
        Session r;
        EXPECT_EQ(run(r, many + "main(){}").status, RunStatus::Finished);
        EXPECT_EQ(run(r, many + "int g100;\rmain(){}").error.number, logic::SyntaxError);
        std::string functions;
        for (int i = 0; i < 15; ++i)
            functions += "f" + std::to_string(i) + "(){}\r";
        EXPECT_EQ(run(r, functions + "main(){}").status, RunStatus::Finished);
        EXPECT_EQ(run(r, functions + "f15(){}\rmain(){}").error.number, logic::SyntaxError);
    }
}

TEST(Interpreter, ErrorsWithTheirLines)
{
    struct Case {
        std::string script;
        int number;
        int line;
        bool checkFinds = true; // false: only a run can tell
    };
    // checkFinds is false for errors only a run meets: a wrong argument count, call depth,
    // division by zero, INT32_MIN / -1 and out-of-range I/O numbers.
    const std::vector<Case> cases = {
        {"int abcdef;\rmain(){}", logic::SyntaxError, 1},
        {"int x;\rmain(){\rx=$;\r}", logic::SyntaxError, 3},
        {"int x;\r\nmain(){\r\nx=1;\r\n}", logic::SyntaxError, 2}, // lines end with CR alone
        {"int x;\rmain(){\rx=\"a\";\r}", logic::SyntaxError, 3},
        {"int x;\rmain(){\rprint(\"abc);\r}", logic::SyntaxError, 3},
        {"int x;\rmain(){\rif(0)x=1;\r}", logic::SyntaxError, 3}, // a skipped block needs braces
        {"int x;\rmain(){\rfor(x=0;x<0;x=x+1)x=1;\r}", logic::SyntaxError, 3},
        {"int x;\rmain(){\rx=1;\r}\r/* end", logic::SyntaxError, 5},
        {"int x;\rtoolongname(){}\rmain(){}", logic::SyntaxError, 2},
        {"int x;\rmain(){\rx=ibox(5);\r}", logic::SyntaxError, 3},
        {"main(\r", logic::UnbalancedParentheses, 2},
        {"int x;\rmain()\rif", logic::NoExpression, 3},
        {"main(){\rx=1;\r}", logic::NotAVariable, 2},
        {"f(int a, int b){}\rmain(){\rf(1);\r}", logic::ParameterError, 1, false},
        {"int x\rmain(){}", logic::SemicolonExpected, 2},
        {"int x;\rmain(){\rx=1\r}", logic::SemicolonExpected, 4},
        {"int p;\rmain(){\rif(geti(1)){p=1;}\r}", logic::SemicolonExpected, 3},
        {"int p;\rmain(){\rp=geti(1)+1;\r}", logic::SemicolonExpected, 3},
        {"main(){\rint x;\r", logic::UnbalancedBraces, 3},
        {"main(){\r}\r}", logic::UnbalancedBraces, 3},
        {"int x;\rmain(){\rif(x){x=5;}else{x=6;}\r}", logic::UnbalancedBraces, 4}, // "else{x" is one word
        {"main(){\rfoo(1);\r}", logic::FunctionUndefined, 2},
        {"int x;\rmani(){}", logic::FunctionUndefined, 1},
        {"f(long a){}\rmain(){\rf(1);\r}", logic::TypeExpected, 1},
        {"int x;\rmain(){\rx=(1+2;\r}", logic::ParenthesesExpected, 3},
        {"int x;\rmain(){\rx=geti 1;\r}", logic::ParenthesesExpected, 3},
        {"int x;\rmain(){\rdo {x=1;} x=2;\r}", logic::WhileExpected, 3},
        {"int x;\rmain(){\rx='A;\r}", logic::ClosingQuoteExpected, 3},
        {"main(){\rint a,b,c,d,e,f,g,h,i,j;\r}", logic::TooManyLocals, 2},
        {nestedCalls(11), logic::TooManyLocals, 2, false},
        {"main(){\rseto(2 1);\r}", logic::QuoteExpected, 2},
        {"int x;\rmain(){\rx=1/0;\r}", logic::Runtime, 3, false},
        {"int x;\rmain(){\r\rx=5%0;\r}", logic::Runtime, 4, false},
        {"int x,y;\rmain(){\rx=0-2147483647-1;\ry=x/-1;\r}", logic::Runtime, 4, false},
        {"int x;\rmain(){\rx=geti(33);\r}", logic::Runtime, 3, false},
        {"int x;\rmain(){\rseto(0,1);\r}", logic::Runtime, 3, false},
        {"int x;\rmain(){\rx=gett(5);\r}", logic::Runtime, 3, false},
    };
    // A failed run writes exactly one trace. Its first line is the error text, " in line: " and
    // the line number.
    for (const Case& c : cases) {
        Session r;
        const RunResult res = run(r, c.script);
        EXPECT_EQ(res.status, RunStatus::Error) << c.script;
        EXPECT_EQ(res.error.number, c.number) << c.script;
        EXPECT_EQ(res.error.line, c.line) << c.script;
        ASSERT_EQ(r.host.traces.size(), 1u) << c.script;
        EXPECT_EQ(r.host.traces[0].substr(0, r.host.traces[0].find('\n')),
                  scriptErrorText(c.number, Lang::English) + " in line: " + std::to_string(c.line))
            << c.script;
        // The same error from the check, which runs nothing.
        const SyntaxCheck check = checkSyntax(c.script, Lang::English);
        if (c.checkFinds) {
            EXPECT_FALSE(check.ok) << c.script;
            EXPECT_EQ(check.error, c.number) << c.script;
            EXPECT_EQ(check.line, c.line) << c.script;
        } else {
            EXPECT_TRUE(check.ok) << c.script;
        }
    }
}

TEST(Interpreter, ErrorReportShowsTheSourceAroundIt)
{
    Session r;
    run(r, "int x;\rmain(){\rx = 100 + 200 + 300 + 400 + 500 +;\r}");
    ASSERT_EQ(r.host.traces.size(), 1u);
    EXPECT_EQ(r.host.traces[0], "syntax error in line: 3\n+ 300 + 400 + 500 +;");
    Session pl;
    Interpreter polish(pl.host, Lang::Polish);
    polish.run("main(){\rseto(2 1);\r}", 100);
    ASSERT_EQ(pl.host.traces.size(), 1u);
    EXPECT_EQ(pl.host.traces[0], "quote expected in line: 2\nseto(2 1);");
    // Error number 19 has no text and shows as "?".
    EXPECT_EQ(scriptErrorText(19, Lang::Polish), "?");
}

TEST(Interpreter, SyntaxCheckWalksEveryBranchWithoutRunning)
{
    // The run never reaches the bad statement; the check does.
    const std::string hidden = inMain("if(geti(1)==7){\rx=1;\r} else {\rx=;\r}");
    Session r;
    EXPECT_EQ(run(r, hidden).status, RunStatus::Error); // geti in a condition
    const std::string untaken = inMain("x=0;\rif(x){\rwhile(x){\rx=;\r}\r}");
    EXPECT_EQ(run(r, untaken).status, RunStatus::Finished);
    const SyntaxCheck c = checkSyntax(untaken, Lang::English);
    EXPECT_FALSE(c.ok);
    EXPECT_EQ(c.error, logic::SyntaxError);
    EXPECT_EQ(c.line, 6);
    EXPECT_EQ(c.text, "syntax error in line: 6");

    // A function that is never called is checked, after a return too;
    // recursion and endless loops are fine.
    const SyntaxCheck unused = checkSyntax("int x;\rf(int a){return 1;\rx=;}\rmain(){}", Lang::English);
    EXPECT_EQ(unused.error, logic::SyntaxError);
    EXPECT_EQ(unused.line, 3);
    const std::string good = "int x,ac;\rfact(int n){if(n<2){return 1;}return n*fact(n-1);}\r"
                             "main(){\rgbenv();\rwhile(1){\rx=fact(5);\rseto(1,x>3);\rwait(100);\r}\r}";
    EXPECT_TRUE(checkSyntax(good).ok);
    EXPECT_TRUE(checkSyntax(good).text.empty());
    // The panel's own functions pass the check; a run here stops at them.
    const std::string panel = "int x;\rmain(){\rARMF(1);\rDISARM(x+1);\rHINT(\"Drzwi\",x);\rSMS(\"15\");\rarmn(2);\r}";
    EXPECT_TRUE(checkSyntax(panel).ok) << checkSyntax(panel).text;
    Session p;
    const RunResult stopped = run(p, panel);
    EXPECT_EQ(stopped.status, RunStatus::Error);
    EXPECT_EQ(stopped.error.number, logic::FunctionUndefined);
    EXPECT_EQ(stopped.error.line, 3);
    // Each bad use of the panel functions is refused: SMS without parentheses, HINT with an empty
    // argument, and ARMF(1) without a semicolon.
    for (const char* bad : {"main(){\rSMS\"x\";\r}", "main(){\rHINT(\"x\",);\r}", "main(){\rARMF(1)\r}"})
        EXPECT_FALSE(checkSyntax(bad).ok) << bad;
    // 2048 characters is one too many. A 2047-character script made of main(){} and spaces passes.
    const SyntaxCheck tooLong = checkSyntax(std::string(2048, ' '), Lang::English);
    EXPECT_FALSE(tooLong.ok);
    EXPECT_EQ(tooLong.text, "Script longer than 2047 characters");
    EXPECT_TRUE(checkSyntax(std::string(2047, ' ') .replace(0, 8, "main(){}")).ok);
}

TEST(Interpreter, DamagedScriptsEndWithAnError)
{
    // Each damaged script must end with status Error and fail the check. None may run forever or
    // read past its end, even with a budget of a million steps.
    const std::vector<std::string> corpus = {
        "/* never closed",
        "main(){ /* never closed",
        "main(){\rprint(\"never closed",
        "main(){\rprint(\"never closed\r\");\r}",
        "main(){\rif(1){",
        "main(){\rwhile(1){",
        "main(){\r{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{}",
        "$",
        "main(){$}",
        "1/0",
        "main(){\rx=1/0;\r}",
        "int x;\rmain(){\rx=" + std::string(900, '(') + "1" + std::string(900, ')') + ";\r}",
        "int x;\rmain(){\rx=" + std::string(1000, '-') + "1;\r}",
        "int x;\rmain(){\r" + std::string(600, 'x') + "=1;\r}",
        std::string(2047, 'a'),
        std::string(2047, '9'),
        std::string(2047, '{'),
        std::string(2047, '}'),
        std::string(2047, '('),
        std::string(2047, '"'),
        std::string(2047, '\''),
        "main(){\rx='",
        "main(",
        "main()",
        "main(){return",
        "int",
        "int x,",
        "main(){for(",
        "main(){for(;;",
        "main(){do{}while",
        "f(int",
        "",
        "\r\r\r",
    };
    for (const std::string& script : corpus) {
        Session r;
        const RunResult res = run(r, script, 1000000);
        EXPECT_EQ(res.status, RunStatus::Error) << script.substr(0, 40);
        EXPECT_FALSE(checkSyntax(script).ok) << script.substr(0, 40);
    }

    // Random bytes and random tokens: every run ends (any status).
    std::mt19937 rng(17);
    const std::vector<std::string> pieces = {"main", "(", ")", "{", "}", "int ", "x", ",", ";", "=", "if", "else",
                                             "while", "do", "for", "return", "end", "1", "'a'", "\"s\"", "+", "-",
                                             "/", "%", "*", "==", "&&", "||", "!", "~", "\r", " ", "/*", "*/",
                                             "geti", "seto", "print", "wait", "f", "int a"};
    for (int i = 0; i < 300; ++i) {
        std::string script;
        const std::size_t length = rng() % 2048;
        // Even rounds use bytes 1 to 255, so no NUL appears. Odd rounds join tokens, cut to 2047
        // characters so that no script is TooLong.
        if (i % 2 == 0) {
            for (std::size_t k = 0; k < length; ++k)
                script += static_cast<char>(1 + rng() % 255);
        } else {
            while (script.size() < length)
                script += pieces[rng() % pieces.size()];
            script.resize(std::min<std::size_t>(script.size(), 2047));
        }
        Session r;
        const RunResult res = run(r, script, 20000);
        EXPECT_NE(res.status, RunStatus::TooLong);
        // The check's result is not compared; it only has to return.
        checkSyntax(script);
    }
}

} // namespace
} // namespace dm
