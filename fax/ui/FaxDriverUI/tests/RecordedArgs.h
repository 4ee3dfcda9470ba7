// The arguments the launcher stand-in recorded, and a bounded wait for its record.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace faxdrvtest {

inline std::vector<std::string> recordedArgs(const std::filesystem::path& record)
{
    std::ifstream in(record);
    std::vector<std::string> args;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("arg=", 0) == 0)
            args.push_back(line.substr(4));
    return args;
}

inline std::vector<std::string> waitForRecord(const std::filesystem::path& record, int ms = 10000)
{
    for (int i = 0; i < ms / 20 && !std::filesystem::exists(record); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return recordedArgs(record);
}

} // namespace faxdrvtest
