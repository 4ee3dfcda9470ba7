// The tray read of a USB device's detail view.
#include "deviceio/QVRDevice.h"

#include "plat/text.h"

#include <cwctype>
#include <initializer_list>

namespace QVR::DeviceIO {
namespace {

// Whether a tray name is the manual feeder's, in any letter case.
bool isManualFeeder(const std::wstring& name)
{
    return plat::toLower(name) == L"manual feeder";
}

// Drops the trays a failed read covers, so no entry of an earlier read is shown as current.
void dropTrays(TrayMediaMap& trays, std::initializer_list<const wchar_t*> names)
{
    for (const wchar_t* n : names)
        trays.erase(n);
}

} // namespace

// Reads paper and media per tray, then capacities and levels; trays reported with capacity 0 go.
bool QVRDevice::GetTrayInformation(TrayMediaMap& trays, TrayCapacityMap& capacities, bool& supported,
                                   const PaperSizeTable& table)
{
    if (!usable_)
        return false;
    info_.SetPaperSizeTable(table);
    bool reached = true;
    if (!info_.BuildTrayTable(trays, supported)) {
        dropTrays(trays, {L"Tray 1", L"MP Tray", L"Tray 2"});
        reached = false;
    }
    if (!info_.ReadTray34Info(trays)) {
        dropTrays(trays, {L"Tray 3", L"Tray 4"});
        reached = false;
    }
    if (!info_.ReadTray5Info(trays)) {
        dropTrays(trays, {L"Tray 5"});
        reached = false;
    }
    if (!info_.ReadManualFeederInfo(trays)) {
        dropTrays(trays, {L"Manual Feeder"});
        reached = false;
    }
    for (const auto& entry : trays)
        capacities[entry.first] = {};
    if (!info_.ReadTrayCapacities(capacities))
        for (auto& entry : capacities)
            entry.second = {L"Not Available", L"Not Available"};
    for (auto it = trays.begin(); it != trays.end();) {
        if (!isManualFeeder(it->first) && capacities.find(it->first) == capacities.end())
            it = trays.erase(it);
        else
            ++it;
    }
    return reached;
}

} // namespace QVR::DeviceIO
