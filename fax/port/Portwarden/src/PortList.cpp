// The monitor's port list.
#include "PortList.h"

#include <algorithm>

namespace {

std::unique_ptr<PortList>& monitorSlot()
{
    static std::unique_ptr<PortList> list;
    return list;
}

} // namespace

PortList* Monitor()
{
    return monitorSlot().get();
}

void SetMonitor(std::unique_ptr<PortList> list)
{
    monitorSlot() = std::move(list);
}

std::unique_ptr<PortList> PortList::Load()
{
    auto list = std::make_unique<PortList>();
    std::vector<std::string> names;
    PortSettings::EnumPortNames(names);
    if (names.empty())
        names.push_back(kMonitorName);
    for (const std::string& name : names) {
        PortSettings settings;
        settings.portName = name;
        settings.Load();
        list->AddPort(settings);
    }
    return list;
}

PortList::~PortList()
{
    std::lock_guard<std::mutex> l(lock_);
    ports_.clear();
    removed_.clear();
}

FaxPort* PortList::FindPort(const std::string& name)
{
    std::lock_guard<std::mutex> l(lock_);
    for (const auto& p : ports_)
        if (p->Name() == name)
            return p.get();
    return nullptr;
}

FaxPort* PortList::AddPort(const PortSettings& settings)
{
    auto port = std::make_shared<FaxPort>(settings);
    std::lock_guard<std::mutex> l(lock_);
    ports_.push_back(port);
    return port.get();
}

void PortList::RemovePort(FaxPort* port)
{
    std::vector<std::shared_ptr<FaxPort>> gone;
    {
        std::lock_guard<std::mutex> l(lock_);
        for (auto it = ports_.begin(); it != ports_.end();) {
            if (it->get() == port) {
                gone.push_back(*it);
                it = ports_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const auto& p : gone)
        p->StopPipe();
    std::lock_guard<std::mutex> l(lock_);
    for (auto& p : gone)
        if (std::find(removed_.begin(), removed_.end(), p) == removed_.end())
            removed_.push_back(std::move(p));
}

std::vector<std::string> PortList::Names()
{
    std::lock_guard<std::mutex> l(lock_);
    std::vector<std::string> names;
    for (const auto& p : ports_)
        names.push_back(p->Name());
    return names;
}

void PortList::EndFollows()
{
    std::vector<std::shared_ptr<FaxPort>> ports;
    {
        std::lock_guard<std::mutex> l(lock_);
        ports = ports_;
        ports.insert(ports.end(), removed_.begin(), removed_.end());
    }
    for (const auto& p : ports)
        p->EndFollows();
}
