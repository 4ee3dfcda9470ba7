// The scan-to-PC program's registration switches, as every local server of the suite reads them.
#pragma once

#include <plat/com_localserver.h>

using ServerSwitch = plat::com::ServerSwitch;

// The switch the command line asks for.
inline ServerSwitch ParseServerSwitch(std::wstring_view commandLine)
{
    return plat::com::parseServerSwitch(commandLine);
}
