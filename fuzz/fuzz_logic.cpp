// Logic scripts as they come from files, panels and the diagram editor: any
// bytes up to the text's size. A run must end (the budget bounds it) with a
// status that matches its error, and the syntax check must end too.
#include "core/logic/Interpreter.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

// Answers from the input's first byte so that both branches of the script's
// tests are reached; asks nothing of the outside world.
class QuietHost final : public dm::LogicHost {
public:
    explicit QuietHost(uint8_t seed) : seed_(seed) {}
    int readInput(int n) override { return (seed_ >> (n & 7)) & 1; }
    int readOutput(int n) override { return (seed_ >> ((n + 3) & 7)) & 1; }
    void writeOutput(int, bool) override {}
    int readAnalog() override { return seed_ * 100; }
    int readTemperature(int n) override { return seed_ - n; }
    int readEnvironment(int i) override { return (seed_ >> (i & 7)) & 1; }
    int timerStep(dm::TimerKind, int, int a, int, int) override { return a & 1; }
    void showText(const std::string&) override {}
    int askNumber(const std::string&, int def) override { return def ^ seed_; }
    void pause(int) override {}
    bool statementDone() override { return ++statements_ < 5000; }
    void traceMessage(const std::string&) override {}

private:
    uint8_t seed_;
    int statements_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > dm::logic::kProgramSize)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    QuietHost host(data[0]);
    dm::Interpreter in(host, dm::Lang::English);
    const dm::RunResult r = in.run(text, 20000);
    if ((r.status == dm::RunStatus::Error) != (r.error.number >= 0) || r.error.number >= dm::logic::kErrorCount)
        std::abort();
    if (r.steps > 20000)
        std::abort();
    const dm::SyntaxCheck c = dm::checkSyntax(text);
    if (c.ok != (c.error < 0))
        std::abort();
    return 0;
}
