// The alert list file's readers over any document: the ticks, DevStates and the device list.
#include "alertcore/SortedAlertList.h"
#include "alertcore/StateControl.h"
#include "qvrtest/fuzzhome.h"

#include <fstream>

// One document through the ticks, DevStates and device list readers.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string file = (qvrtest::fuzzFolder("alertcore_list_fuzz") / "input.xml").string();
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    Alert::StateControl::Hooks hooks;
    hooks.showBalloon = [] {};
    Alert::StateControl states(file, hooks);
    states.LoadSortedList();
    Alert::DeviceAlertState state;
    states.getState(L"USB001", state);
    Alert::SortedAlertList list(file, {});
    Alert::DeviceStatusEntry entry;
    entry.device.connectionType = 1;
    entry.device.portName = L"USB001";
    list.FindDevice(entry);
    ::unlink((file + ".damaged").c_str());
    return 0;
}
