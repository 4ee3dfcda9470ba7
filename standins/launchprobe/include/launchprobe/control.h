// Tests' side of the stand-in program: installs it under a path and reads the starts it logged.
#pragma once

#include "qvrtest/home.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace launchprobetest {

// One start: the program's file name and its arguments.
struct Start {
    std::string program;
    std::vector<std::string> args;
};

// Points the program at a log in the test's temporary home while it lives.
class LaunchLog {
public:
    LaunchLog() : path_(qvrtest::currentHome().tmp() / "launches.log")
    {
        std::filesystem::remove(path_);
        ::setenv("QVR_LAUNCH_LOG", path_.c_str(), 1);
    }
    ~LaunchLog() { ::unsetenv("QVR_LAUNCH_LOG"); }
    LaunchLog(const LaunchLog&) = delete;
    LaunchLog& operator=(const LaunchLog&) = delete;

    // Copies the program to the path (folders made), runnable.
    static void install(const std::filesystem::path& path)
    {
        std::filesystem::create_directories(path.parent_path());
        // A link there (a program folder linked to the build's) is replaced, never written through.
        std::filesystem::remove(path);
        std::filesystem::copy_file(LAUNCHPROBE_PROGRAM, path,
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }

    // The starts logged once at least `count` are there, waiting at most five seconds.
    std::vector<Start> waitFor(std::size_t count) const
    {
        std::vector<Start> starts;
        for (int i = 0; i < 500; ++i) {
            starts = read();
            if (starts.size() >= count)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return starts;
    }
    // The starts logged so far.
    std::vector<Start> read() const
    {
        std::vector<Start> starts;
        std::ifstream in(path_);
        for (std::string line; std::getline(in, line);) {
            std::vector<std::string> fields(1);
            for (std::size_t i = 0; i < line.size(); ++i) {
                if (line[i] == '\t') {
                    fields.emplace_back();
                } else if (line[i] == '\\' && i + 1 < line.size()) {
                    char c = line[++i];
                    fields.back() += c == 't' ? '\t' : c == 'n' ? '\n' : c;
                } else {
                    fields.back() += line[i];
                }
            }
            starts.push_back({fields[0], std::vector<std::string>(fields.begin() + 1, fields.end())});
        }
        return starts;
    }

private:
    std::filesystem::path path_;
};

} // namespace launchprobetest
