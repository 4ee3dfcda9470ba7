// Trap registration with the trap server and the listener thread of the manager.
#include "snmp/SNMPManager.h"

namespace snmp {

namespace {
std::string& trapServerSetting()
{
    static std::string path;
    return path;
}
} // namespace

// Sets the trap server program.
void SNMPManager::setTrapServerProgram(std::string path)
{
    trapServerSetting() = std::move(path);
}

// The trap server program.
std::string SNMPManager::trapServerProgram()
{
    return trapServerSetting();
}

// Registers the application with the trap server.
int SNMPManager::_register(const char* appName, TrapCallback callback)
{
    if (!appName || !*appName || !callback)
        return SNMP_REG_INVALID_PARAMS;
    return SNMP_REG_ERROR;
}

// Ends a registration.
int SNMPManager::unregister()
{
    return 0;
}

// Ends the listener thread.
void SNMPManager::stopListener()
{
    stop_ = 1;
    if (listener_.joinable())
        listener_.join();
}

} // namespace snmp
