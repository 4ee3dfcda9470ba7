// A task event over any monitor record: the first byte picks the data byte 0, the rest is the
// record the task hands out.
#include "alertcore/EventExecutive.h"

#include "../tests/FakeTask.h"

// One record through the event's readers and mask writers.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    alerttest::FakeTask task;
    task.data[0] = data[0];
    task.record.assign(data + 1, data + size);
    Alert::EventExecutive::Event event;
    if (!event.Initialize(&task, 1, 0))
        return 0;
    Alert::DEV_INFO device;
    event.GetDevInfo(device);
    Alert::DeviceStatusEntry entry;
    event.GetAlertXMLNode(entry);
    event.RegisterForInformationStatus(event.DataBytes());
    event.UnregisterForInformationStatus(event.DataBytes(), {});
    return 0;
}
