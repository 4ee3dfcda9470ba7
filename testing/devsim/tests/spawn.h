// Runs a peer program (curl, devsim) for the tests, without a shell.
#pragma once

#include <string>
#include <vector>

namespace devsimtest {

struct Ran {
    int exitCode = -1;
    std::string out; // standard output
};

// Runs the program with these arguments and waits for it; standard error is passed through.
Ran run(const std::vector<std::string>& argv, const std::string& input = "");

// A program running in the background; killed by its pid at the end of its life if still running.
class Background {
public:
    // With `input`, its standard input stays open for send(); else it is closed at once.
    explicit Background(const std::vector<std::string>& argv, bool input = false);
    ~Background();
    // Reads the first line of its standard output (empty when it ended or gave none in time).
    std::string firstLine(int timeoutMs = 10000);
    // Writes the text to its standard input; false when it is not open or the write failed.
    bool send(const std::string& text);
    // Sends the signal and waits (bounded); returns the exit code, or -1.
    int stop(int signal);
    int pid() const { return pid_; }

private:
    int pid_ = -1;
    int inFd_ = -1;
    int outFd_ = -1;
};

} // namespace devsimtest
