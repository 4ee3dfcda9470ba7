#include "uimanager/ProcessTables.h"

#include <plat/msgwindow.h>

namespace QVR::Tables {

// The platform's registration, so a name has one number in every module of the process.
UINT RegisterWindowMessageW(const wchar_t* name)
{
    return name ? plat::registerWindowMessage(name) : 0;
}

} // namespace QVR::Tables
