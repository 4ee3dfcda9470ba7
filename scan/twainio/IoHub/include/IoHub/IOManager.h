// The I/O manager a TWAIN data source loads to reach a scanner: it opens the device through the
// first port module (beside this library) whose port opens, and carries the data source's request
// and response bytes without adding or taking anything.
//
// The caller provides the object's storage, so the fields below and their order are part of the
// exported interface.
#pragma once

#include "twainio/DevicePort.h"

#include <cstdint>

class __attribute__((visibility("default"))) IOManager {
public:
    // No port; time-outs 0, no callbacks, chunks of 65536.
    IOManager();
    // Closes.
    ~IOManager();
    IOManager(const IOManager&) = delete;
    IOManager& operator=(const IOManager&) = delete;

    // Closes, then opens the device through the network or the local modules in turn.
    bool Open(IOConfig* config);
    // Closes the port and lets its module go; true when all was released.
    bool Close();
    // One port write of the bytes; the count written.
    unsigned long Write(const void* data, unsigned long size);
    // One port read into the buffer; the count read.
    unsigned long Read(void* buffer, unsigned long size);
    // Writes the whole request, then reads exactly *responseSize bytes (its count on return).
    bool Execute(const void* request, unsigned long requestSize, void* response, unsigned long* responseSize);
    // Control transfers are not supported: false.
    bool ExecuteEP0(int request, int value, int index, int length, void* data, unsigned long* count);
    // The write time-out, then the read time-out, in milliseconds; 0 takes the defaults.
    bool SetTimeouts(unsigned long writeTimeoutMs, unsigned long readTimeoutMs);
    // The callback told of each chunk Execute writes, and the largest chunk while it is set.
    bool SetWriteCallback(IOCallback* callback, unsigned long chunk);
    // The callback told of each chunk Execute reads, and the largest chunk while it is set.
    bool SetReadCallback(IOCallback* callback, unsigned long chunk);

private:
    // One phase of Execute: moves all `size` bytes in chunks with two attempts per stall.
    bool transfer(bool writing, unsigned char* data, unsigned long size, unsigned long& moved);

    DevicePort* m_port;
    std::uint32_t m_readTimeout;
    std::uint32_t m_writeTimeout;
    std::uint32_t m_readChunk;
    std::uint32_t m_writeChunk;
    IOCallback* m_readCallback;
    IOCallback* m_writeCallback;
};
