// The command line's task options: any lines as the tokens; the mode is one of the twelve, a task
// option keeps what follows its "=" in the last token, and a task argument splits at its ":".
#include "CSplCmdLine.h"

#include "plat/text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<std::wstring> args;
    for (std::string line; std::getline(in, line) && args.size() < 16;)
        args.push_back(plat::fromUtf8(line));
    CSplCmdLine cmd;
    cmd.Parse(args);
    if (cmd.m_nMode < CSplCmdLine::kRegister || cmd.m_nMode > CSplCmdLine::kStatusTaskToFax)
        std::abort();
    if (cmd.m_nMode >= CSplCmdLine::kFaxTaskDelete &&
        (args.empty() || args.back().find(cmd.m_strArg) == std::wstring::npos))
        std::abort();
    std::int32_t id = -1;
    std::wstring text;
    CSplCmdLine::SplitTaskArgument(cmd.m_strArg, id, text);
    if (text.size() > cmd.m_strArg.size())
        std::abort();
    CCommandLineInfo info;
    info.Parse(args);
    return 0;
}
