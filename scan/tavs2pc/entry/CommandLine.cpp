// The registration switches of the command line.
#include "CommandLine.h"

#include <plat/text.h>

// The switch the command line asks for.
ServerSwitch ParseServerSwitch(std::wstring_view line)
{
    static const struct {
        const wchar_t* name;
        ServerSwitch value;
    } kSwitches[] = {{L"UnregServerPerUser", ServerSwitch::UnregServerPerUser},
                     {L"RegServerPerUser", ServerSwitch::RegServerPerUser},
                     {L"UnregServer", ServerSwitch::UnregServer},
                     {L"RegServer", ServerSwitch::RegServer}};
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != L'-' && line[i] != L'/')
            continue;
        std::size_t end = i + 1;
        while (end < line.size() && line[end] != L' ' && line[end] != L'\t')
            ++end;
        const std::wstring_view token = line.substr(i + 1, end - i - 1);
        for (const auto& s : kSwitches)
            if (plat::equalsNoCaseAscii(token, s.name))
                return s.value;
    }
    return ServerSwitch::None;
}
