// Starts the wireless setup of a device: its web page in the browser for a network device, or
// the installed wireless-setup library for a USB device.
#pragma once

#include "common/DeviceData.h"

#include <functional>
#include <string>

class WirelessSetupLauncher {
public:
    explicit WirelessSetupLauncher(DeviceData device);

    // Opens the address in the browser; false after showing why it could not.
    bool OpenUrl(const std::wstring& address);
    // Reads the library and its parameters from the machine-wide key the installation names;
    // false when the key cannot be opened (fields unchanged).
    bool ReadLaunchParameters();
    // Loads the library by its absolute path and calls its start function; true when one was
    // found and reported success (0, or 1223 when the user cancelled).
    bool Launch();

    const std::wstring& LibraryPath() const { return m_library; }

    // Stands in for the browser in tests: gets the address and answers whether it opened. An
    // empty function removes it.
    using OpenHook = std::function<bool(const std::wstring& address)>;
    static void SetOpenUrlTestHook(OpenHook hook);

    // The start functions of the library.
    using StartEx = int (*)(const wchar_t* dir, const wchar_t* mfg, const wchar_t* mdl,
                            const wchar_t* printer, const wchar_t* port, const wchar_t* text, void*, void*,
                            void*);
    using Start = int (*)(const wchar_t* dir, const wchar_t* mfg, const wchar_t* mdl, const wchar_t* lang,
                          void*, void*, void*, void*);
    static constexpr int kCancelled = 1223;

private:
    DeviceData m_device;
    std::wstring m_library;
    std::wstring m_dir;
    std::wstring m_lang;
    std::wstring m_model;
    std::wstring m_manufacturer;
};
