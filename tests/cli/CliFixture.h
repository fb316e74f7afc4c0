// A temporary folder with an empty settings file, and a way to run the
// dravalon program in it as a script would: exit code, output, errors.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace dm::test {

struct CliRun {
    int exit = -1;
    std::string out;
    std::string err;
};

class CliFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        dir_ = fs::temp_directory_path() / ("dm-cli-" + std::to_string(::getpid()) + "-"
                                            + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // An empty settings file: the built-in values apply, and nothing of
        // the developer's own settings leaks into the test.
        std::ofstream(dir_ / "config.ini").put('\n');
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string p(const char* name) const { return (dir_ / name).string(); }

    // `env`: put before the command ("VAR=value ...", or a program that runs
    // it, such as setpriv); `input`: what
    // the program reads on standard input.
    CliRun run(const std::string& args, const std::string& env = {}, const std::string& input = {}) const
    {
        std::ofstream(p("stdin.txt"), std::ios::binary) << input;
        // The secrets of the developer's own environment stay out.
        const std::string cmd = "unset DRAVALON_PASSWORD DRAVALON_KEY; " + env + " " + std::string(DRAVALON_EXE) + " --config '" + p("config.ini") + "' " + args
                              + " <'" + p("stdin.txt") + "' 2>'" + p("stderr.txt") + "'";
        CliRun r;
        FILE* f = ::popen(cmd.c_str(), "r");
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            r.out.append(buf, n);
        const int status = ::pclose(f);
        r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream e(p("stderr.txt"));
        r.err.assign(std::istreambuf_iterator<char>(e), {});
        return r;
    }

    std::filesystem::path dir_;
};

} // namespace dm::test
