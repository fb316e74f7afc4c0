// The virtual panel program run for a test; its first line of output tells
// where it listens (a pty path, "tcp 127.0.0.1:PORT", "relay … registry …").
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace dm::test {

// Runs the program in a child process from construction to destruction; copying is deleted so the
// child is signalled and reaped only once.
class SimProcess {
public:
    SimProcess(const std::string& exe, const std::string& args)
    {
        int fds[2];
        // If the pipe cannot be made, pid_ stays -1 and first_ empty, so the destructor does
        // nothing.
        if (::pipe(fds) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(fds[1], 1);
            ::close(fds[0]);
            ::close(fds[1]);
            // exec makes the program replace the shell, so SIGTERM reaches it directly; stderr is
            // discarded, so only stdout reaches the pipe.
            const std::string cmd = "exec " + exe + " " + args + " 2>/dev/null";
            ::execl("/bin/sh", "sh", "-c", cmd.c_str(), nullptr);
            ::_exit(127);
        }
        ::close(fds[1]);
        // The parent's write end is already closed, so fgets sees end of file if the child exits
        // without writing.
        out_ = ::fdopen(fds[0], "r");
        char line[256] = {};
        // Blocks until the first line arrives; a line over 255 characters is cut.
        if (out_ && std::fgets(line, sizeof line, out_))
            first_ = line;
        while (!first_.empty() && (first_.back() == '\n' || first_.back() == '\r'))
            first_.pop_back();
    }
    ~SimProcess()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_)
            std::fclose(out_);
    }
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    const std::string& firstLine() const { return first_; }
    // The address after the first word ("tcp 127.0.0.1:5" → "127.0.0.1:5").
    std::string address() const
    {
        const auto a = first_.find(' ');
        if (a == std::string::npos)
            return first_;
        const auto b = first_.find(' ', a + 1);
        // With no second space the rest of the line is returned; with no space at all, the whole
        // line.
        return first_.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
    }

private:
    pid_t pid_ = -1;
    FILE* out_ = nullptr;
    std::string first_;
};

} // namespace dm::test
