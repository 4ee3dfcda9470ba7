// What the PC-fax browser test needs beside the main program: a private system and session bus on
// which the device-task server's stand-in starts. Prints the two bus addresses and "ready"; then,
// for every line "tasks" on its standard input, the product's task ids this user has and each
// task's monitor record size ("tasks: <id>/<size> ..."). Ends when its standard input closes.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "TavBusFixture.h"
#include "common/TavTaskManager.h"

// "tasks:" and each task with its record size.
static void printTasks()
{
    std::string line = "tasks:";
    ComPtr<ITavTaskManager> manager;
    ULONG ids[64] = {};
    ULONG count = 0;
    if (SUCCEEDED(CreateTavTaskManager(manager)) &&
        SUCCEEDED(manager->EnumTasks(TAV_TASK_FILTER_ALL, GUID_WEX_PRODUCT, 64, ids, &count))) {
        for (ULONG i = 0; i < count; ++i) {
            ComPtr<ITavTaskInfo> info;
            std::vector<BYTE> record(4096);
            ULONG size = 0;
            if (SUCCEEDED(manager->GetTaskInfo(ids[i], info.put())))
                info->GetMonitor(4096, record.data(), &size);
            line += " " + std::to_string(ids[i]) + "/" + std::to_string(size);
        }
    }
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

int main()
{
    tavtest::TavBusFixture bus;
    if (!bus.started()) {
        std::fprintf(stderr, "no private bus: %s\n", bus.error().c_str());
        return 1;
    }
    std::printf("system %s\nsession %s\nready\n", std::getenv("DBUS_SYSTEM_BUS_ADDRESS"),
                std::getenv("DBUS_SESSION_BUS_ADDRESS"));
    std::fflush(stdout);
    for (std::string line; std::getline(std::cin, line);)
        if (line == "tasks")
            printTasks();
    return 0;
}
