// The shared script of the test port modules.
#include "PortScript.h"

#include <algorithm>

namespace twainiotest {

// Appends a call under the lock.
void PortScript::record(PortCall call)
{
    std::lock_guard l(lock);
    calls.push_back(std::move(call));
}

// The calls of one operation.
std::vector<PortCall> PortScript::of(const std::string& op)
{
    std::lock_guard l(lock);
    std::vector<PortCall> out;
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(out),
                 [&](const PortCall& c) { return c.op == op; });
    return out;
}

// "module:op" of every record.
std::vector<std::string> PortScript::trail()
{
    std::lock_guard l(lock);
    std::vector<std::string> out;
    for (const PortCall& c : calls)
        out.push_back(c.module + ":" + c.op);
    return out;
}

// Forgets the script and the record.
void PortScript::reset()
{
    std::lock_guard l(lock);
    openFails.clear();
    noPort.clear();
    answer = nullptr;
    calls.clear();
}

// The one script of the process.
PortScript& portScript()
{
    static PortScript script;
    return script;
}

} // namespace twainiotest
