// The scan-to-PC documents over USB: the application list sent and the user's selection read as
// framed requests (1B 9A <operation> 01 <length>) through the device-manager library.
#pragma once

#include <plat/library.h>
#include <plat/types.h>

#include <cstddef>
#include <string>

class USBApplicationList {
public:
    // The largest selection document taken; a longer announced length fails the read.
    static constexpr std::uint32_t kMaxSelection = 1u << 20;

    // Loads the device-manager library from the program's folders and binds its six calls.
    USBApplicationList();
    ~USBApplicationList();
    USBApplicationList(const USBApplicationList&) = delete;
    USBApplicationList& operator=(const USBApplicationList&) = delete;

    // The IEEE 1284 model name the device is opened by.
    void SetDeviceName(const std::string& name);
    // One device exchange writing or reading the buffer; the bytes moved, 0 on any failure.
    std::size_t WriteData(const void* buffer, std::size_t length);
    std::size_t ReadData(void* buffer, std::size_t length);
    // Sends the application list in one frame; 0 when it went whole, -1 otherwise.
    int SendApplicationList(const std::string& document);
    // Reads the user's selection into `document`; its length, 0 on any failure.
    std::size_t getDeviceOption(std::string& document);

private:
    using PortFn = BOOL (*)(DWORD);
    using OpenFn = BOOL (*)(DWORD, DWORD, WORD, WORD, const char*);
    using IoFn = BOOL (*)(void*, DWORD, DWORD*);
    using WriteFn = BOOL (*)(const void*, DWORD, DWORD*);
    using CloseFn = BOOL (*)(DWORD);

    bool Loaded() const;
    // Opens the device after the port was acquired.
    void Open();
    // Closes the device and gives the port back.
    void CloseAndRelease();
    // Writes all bytes; false on failure or a short write.
    bool WriteAll(const void* buffer, std::size_t length, std::size_t& written);
    // Reads exactly `length` bytes, read by read; false on failure or a short read.
    bool ReadAll(void* buffer, std::size_t length, std::size_t& got);

    plat::SharedLibrary library_;
    std::string deviceName_;
    PortFn portAcquire_ = nullptr;
    PortFn portRelease_ = nullptr;
    OpenFn deviceOpen_ = nullptr;
    WriteFn deviceWrite_ = nullptr;
    IoFn deviceRead_ = nullptr;
    CloseFn deviceClose_ = nullptr;
};
