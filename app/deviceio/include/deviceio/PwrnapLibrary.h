// The process-wide wrapper over the outside power-save library: loaded once, it tells whether a USB
// or network device is in its deep power-save state and wakes a USB device. Every program that asks
// the library goes through it; a program gives its own way to the model code of a model name.
#pragma once

#include "plat/library.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>

// 1 when the library did not load or lacks one of its three entries, 0 when all three were found.
// Set when the wrapper is constructed.
extern std::atomic<int> g_pwrnapUnavailable;

class PwrnapLibrary {
public:
    // The process-wide wrapper, created on first call; never fails.
    static PwrnapLibrary* Instance();
    // Deletes the process-wide wrapper (freeing the library); a second call does nothing.
    static void DestroyInstance();

    // A wrapper over the library of that name or path, found by plat::locateLibrary (never the
    // loader's search); the process's wrapper is Instance(). Sets g_pwrnapUnavailable.
    explicit PwrnapLibrary(const std::string& libraryName);
    // Frees the library when it is loaded.
    ~PwrnapLibrary();
    PwrnapLibrary(const PwrnapLibrary&) = delete;
    PwrnapLibrary& operator=(const PwrnapLibrary&) = delete;

    // The library's file name.
    static const char* libraryName();

    // The model code of a model name (empty when unknown).
    using ModelCodeLookup = std::function<std::wstring(const std::wstring& modelName)>;
    // Sets the process's model-code lookup; an empty one goes back to the OEM description's
    // (COEMManager::GetModelCode).
    static void SetModelCodeLookup(ModelCodeLookup lookup);

    // Loads the library from where plat::locateLibrary finds it; true when it loaded.
    bool Load();
    // Looks up the three entries; true only when all three were found.
    bool ResolveEntries();
    // Whether this wrapper has the library's three entries.
    bool Available() const { return usbQuery_ && usbWakeUp_ && networkQuery_; }

    // The library's USB power-save answer (1: asleep) for the model and port; -1 when the library
    // is unavailable, 122 when a text is empty.
    int IsUSBInPowerSave(std::wstring modelName, std::wstring portName);
    // Wakes the USB device and waits; the library's answer, -1 or 122 as above.
    int WakeUpUSB(std::wstring modelCode, std::wstring portName);
    // Wakes the USB device when the query answers 1; otherwise answers the query's answer.
    int WakeUpUSBIfAsleep(std::wstring modelName, std::wstring portName);
    // True when the library reports the network device at the address asleep.
    bool IsNetworkInPowerSave(std::wstring ipAddress);
    // The SNMP community stored for the product in the user registry; empty when none.
    std::wstring GetCommunityName();

private:
    using UsbEntry = int (*)(const char* modelCode, const char* portName);
    using NetworkEntry = int (*)(const char* address, const char* community);

    // The model code the process's lookup gives for the model name (empty when unknown).
    static std::wstring modelCodeOf(const std::wstring& modelName);
    // Calls a USB entry with the model code and the upper-cased port.
    int callUsb(UsbEntry entry, const std::wstring& modelCode, const std::wstring& portName);

    std::string libraryName_;
    plat::SharedLibrary module_;
    UsbEntry usbQuery_ = nullptr;
    UsbEntry usbWakeUp_ = nullptr;
    NetworkEntry networkQuery_ = nullptr;
};
