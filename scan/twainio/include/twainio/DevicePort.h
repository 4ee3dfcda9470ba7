// The contract between a TWAIN data source, the I/O manager and every port module: the device
// description the data source implements (IOConfig), its chunk callback (IOCallback), the port a
// module makes (DevicePort) and the factory each module exports (CreateDevicePort).
//
// The virtual operations keep their slot order: modules built apart from the manager and the data
// source call one another through these tables only.
#pragma once

// What the data source tells of the device to open.
class IOConfig {
public:
    // Slot 1: not called by the modules of this suite.
    virtual int Reserved1() = 0;
    // The device's USB product id; the low 16 bits are used.
    virtual int GetProductID() = 0;
    // The device's USB vendor id; the low 16 bits are used.
    virtual int GetVendorID() = 0;
    // The selector handed through to the device-manager library.
    virtual int GetSelect() = 0;
    // Slot 5: not called by the modules of this suite.
    virtual int Reserved5() = 0;
    // Copies the device's name, NUL-terminated, into the buffer of the given size.
    virtual int GetDeviceName(char* buffer, unsigned long size) = 0;
    // True when the device is reached over the network; with a buffer, copies its host name or
    // numeric address into it, NUL-terminated.
    virtual bool GetNetworkAddress(char* buffer, unsigned long size) = 0;
    // The device's TCP port.
    virtual unsigned short GetNetworkPort() = 0;

protected:
    ~IOConfig() = default;
};

// Told of every chunk the I/O manager's Execute moved, on the thread that called Execute.
class IOCallback {
public:
    // The bytes just moved; the result is not looked at.
    virtual bool OnChunk(const void* data, unsigned long count) = 0;

protected:
    ~IOCallback() = default;
};

// One open connection to a device; made by a module's factory and destroyed inside that module.
class DevicePort {
public:
    // Closes what the port still holds.
    virtual ~DevicePort() = default;
    // True when the device is ready for transfers.
    virtual bool open(IOConfig* config) = 0;
    // Sends up to size bytes; *written gets the count sent (0 on failure).
    virtual bool write(const void* data, unsigned long size, unsigned long* written,
                       unsigned long timeoutMs) = 0;
    // Receives up to size bytes; *got gets the count received (0 on failure).
    virtual bool read(void* buffer, unsigned long size, unsigned long* got, unsigned long timeoutMs) = 0;
    // A control transfer on the default endpoint; the ports of this suite answer false.
    virtual bool executeEP0(unsigned a1, unsigned a2, unsigned a3, unsigned a4, unsigned a5, unsigned a6,
                            unsigned a7, unsigned a8) = 0;
    // True when nothing remains open.
    virtual bool close() = 0;
};

// The factory every port module exports by this plain name.
using CreateDevicePortFunction = DevicePort* (*)();
#define TWAINIO_PORT_EXPORT extern "C" __attribute__((visibility("default")))
