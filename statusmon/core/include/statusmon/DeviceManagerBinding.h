// The device-manager library (liborveldevm.so), loaded from the suite's own folders only for one
// firmware-version read of a USB printer and freed right after.
#pragma once

#include <filesystem>
#include <string>

// The library's file name and where it is looked for: the program's folder, then "lib" beside it.
constexpr const char* kDeviceManagerLibrary = "liborveldevm.so";
std::filesystem::path LocateDeviceManagerLibrary();

// 1 when the library was loaded, else 0 with the trace "Initialize failed-orveldevm.dll".
int LoadDeviceManagerLibrary();
// Frees the library when loaded; always 1.
int FreeDeviceManagerLibrary();
// Fills the six-entry table from the loaded library; nothing when none is loaded.
void BindDeviceFunctions();
// DeviceCheck(model, 0, 0, 1); 0 when the export is missing.
int CallDeviceCheck(const std::string& model);
// 1 when PortRelease(port) succeeded; 0 when it failed, is missing or no library is loaded.
int CallPortRelease(unsigned port);
// Opens the model's printer, asks for the firmware version (unless the maker's identification
// lacks "FWV") and closes it; 1 with up to `size` bytes in `buffer` and their count, else 0.
int ReadFirmwareVersionFromDeviceId(char* buffer, unsigned size, unsigned& length, const std::string& model);
// The firmware version of the model's USB printer into `version`; unchanged when it cannot be read.
void GetFirmwareVersionThroughUSB(std::wstring& version, const std::wstring& model);
