// The shared record of the test device-manager library.
#include "DmScript.h"

namespace twainiotest {

// Appends a call under the lock.
void DmScript::record(std::string call)
{
    std::lock_guard l(lock);
    calls.push_back(std::move(call));
}

// A copy of the calls.
std::vector<std::string> DmScript::taken()
{
    std::lock_guard l(lock);
    return calls;
}

// Forgets the record and opens again.
void DmScript::reset()
{
    std::lock_guard l(lock);
    openFails = false;
    calls.clear();
}

// The one record of the process.
DmScript& dmScript()
{
    static DmScript script;
    return script;
}

} // namespace twainiotest
