// The diagnostic "PSU Data" query: opens the device the settings file names through the
// device-manager library, sends the machine-information request and keeps the bytes of the reply.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace QVR::DeviceIO {

// What the last query stored from bytes 10 to 31 of the reply.
struct PSUData {
    std::uint8_t bytes10to18[9] = {};
    std::uint16_t value19 = 0; // bytes 19-20, big-endian
    std::uint16_t value21 = 0; // bytes 21-22, big-endian
    std::uint8_t bytes23to31[9] = {};
    bool valid = false;
};

class PSUDataQuery {
public:
    // The settings the query reads.
    struct Settings {
        std::uint16_t vendorId = 0;
        std::uint16_t productId = 0;
        bool usb = false;
        bool timer = false;
    };

    // Runs the query; true when the device closed with the answer the query expects.
    bool Run();

    // The settings file: "comrcp.ini" in the machine configuration folder.
    static std::filesystem::path settingsFile();
    // Reads the settings file; absent values read as 0.
    static Settings ReadSettings(const std::filesystem::path& file);
    // The record the last successful query filled.
    static PSUData LastData();

    // The model name the query opens the device with.
    static constexpr const char* kModelName = "QVR";
    // The message shown when the library cannot be loaded.
    static constexpr const wchar_t* kLoadFailedText = L"Initialize failed-orveldevm.dll";
};

} // namespace QVR::DeviceIO
