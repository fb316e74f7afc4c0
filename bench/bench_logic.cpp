// The logic interpreter: statements per second on a loop-heavy script (the
// simulator paces main, but nested loops run flat out), and the syntax check
// of a script of the full 2047 characters, which runs on every edit.
#include "core/logic/Interpreter.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

class NoHost final : public dm::LogicHost {
public:
    int readInput(int) override { return 1; }
    int readOutput(int) override { return 0; }
    void writeOutput(int, bool) override {}
    int readAnalog() override { return 0; }
    int readTemperature(int) override { return 0; }
    int readEnvironment(int) override { return 0; }
    int timerStep(dm::TimerKind, int, int, int, int) override { return 0; }
    void showText(const std::string&) override {}
    int askNumber(const std::string&, int def) override { return def; }
    void pause(int) override {}
    bool statementDone() override { return true; }
    void traceMessage(const std::string&) override {}
};

// Simple statements in a nested loop; the run ends on the budget.
const std::string kLoop = "int x,y,z;\r"
                          "main(){\r"
                          "if(1){\r"
                          "while(1){\r"
                          "x=x+1;\r"
                          "y=x*2;\r"
                          "z=y-x;\r"
                          "if(z>100){z=0;}\r"
                          "}\r"
                          "}\r"
                          "}";

void BM_LoopStatements(benchmark::State& state)
{
    NoHost host;
    dm::Interpreter in(host);
    const uint64_t budget = 1000000;
    uint64_t steps = 0;
    for (auto _ : state) {
        const dm::RunResult r = in.run(kLoop, budget);
        steps += r.steps;
        benchmark::DoNotOptimize(r.steps);
    }
    state.counters["statements_per_s"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LoopStatements)->Unit(benchmark::kMillisecond);

// A generated-looking script padded with rules to 2047 characters.
std::string fullScript()
{
    std::string s = "int m1,m2,m3,m4,l1,l2,i1p,ac;\rrule(int a, int b){if(a && !b){return 1;}return 0;}\r"
                    "main(){\rgbenv();\ri1p=geti(1);\rwhile(1){\rgbenv();\r";
    const std::string tail = "}\r}";
    int n = 0;
    for (;;) {
        const std::string rule = "m1=geti(" + std::to_string(1 + n % 32) + ");\rif(m1==1 & l1<5){\rl1=l1+" +
                                 std::to_string(n) + ";\r} else {\rm2=rule(m1,l2);\r}\r";
        if (s.size() + rule.size() + tail.size() > 2047)
            break;
        s += rule;
        ++n;
    }
    s += tail;
    s.resize(2047, ' ');
    return s;
}

void BM_SyntaxCheck2047(benchmark::State& state)
{
    const std::string script = fullScript();
    for (auto _ : state) {
        const dm::SyntaxCheck c = dm::checkSyntax(script);
        if (!c.ok)
            state.SkipWithError(c.text.c_str());
        benchmark::DoNotOptimize(c.ok);
    }
}
BENCHMARK(BM_SyntaxCheck2047)->Unit(benchmark::kMicrosecond);

} // namespace
