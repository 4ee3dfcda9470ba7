// The one rule for the supplies program a page asks to start: only the configured program
// ("oem.paths.apppaths.properties.ordersupplies_exe_name") of the program folder, with the model and
// the device's port. The order-supplies logic and the home screen both start it through here.
#pragma once

#include <filesystem>
#include <string>

class DeviceData;
class IUIManager;

class SuppliesProgram {
public:
    // The program a page names (a bare name in the program folder, or a path with environment
    // macros); false when it is not the configured program of the program folder.
    static bool Resolve(IUIManager* ui, const std::wstring& named, std::filesystem::path& program);
    // The program folder of the UI manager, or the module's folder without one.
    static std::filesystem::path ProgramFolder(IUIManager* ui);
    // The port argument for the device: its USB port, its IPv6 or its IPv4 address.
    static std::wstring Port(const DeviceData& device);
    // Starts the program from its folder with "/m:" and the model and "/p:" and the port; false
    // when it did not start.
    static bool Start(const std::filesystem::path& program, const DeviceData& device);
};
