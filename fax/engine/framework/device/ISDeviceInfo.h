// A device description: which device to reach and the transfer settings every transport shares.
// Each concrete description makes and destroys its own port.
#pragma once

#include "core/SString.h"

#include <cstdint>

namespace VeltorFramework::Common {

class ISDevicePort;

class ISDeviceInfo {
public:
    virtual ~ISDeviceInfo() = default;
    // A new port for this description, or null.
    virtual ISDevicePort* createPort() const = 0;
    // Destroys a port this description's class made; null is ignored.
    virtual void destroyPort(ISDevicePort* port) const = 0;

    std::uint32_t getOpenTimeout() const { return openTimeout; }
    std::uint32_t getWriteCommandTimeout() const { return writeCommandTimeout; }
    std::uint32_t getReadCommandTimeout() const { return readCommandTimeout; }
    std::uint32_t getBetweenWriteAndReadTimeout() const { return betweenWriteAndReadTimeout; }
    std::uint32_t getWholeTimeout() const { return wholeTimeout; }
    std::uint32_t getRetryDelay() const { return retryDelay; }
    std::int32_t getErrorRetryCount() const { return errorRetryCount; }
    std::uint32_t getMaxChunkSize() const { return maxChunkSize; }
    void setOpenTimeout(std::uint32_t ms) { openTimeout = ms; }
    void setWholeTimeout(std::uint32_t ms) { wholeTimeout = ms; }
    void setWriteCommandTimeout(std::uint32_t ms) { writeCommandTimeout = ms; }
    void setReadCommandTimeout(std::uint32_t ms) { readCommandTimeout = ms; }
    void setBetweenWriteAndReadTimeout(std::uint32_t ms) { betweenWriteAndReadTimeout = ms; }
    void setRetryDelay(std::uint32_t ms) { retryDelay = ms; }
    void setErrorRetryCount(std::int32_t n) { errorRetryCount = n; }
    void setMaxChunkSize(std::uint32_t n) { maxChunkSize = n; }

protected:
    std::uint32_t openTimeout = 60000;
    std::uint32_t writeCommandTimeout = 5000; // 0: from the chunk size
    std::uint32_t readCommandTimeout = 5000;  // 0: from the chunk size
    std::uint32_t betweenWriteAndReadTimeout = 0;
    std::uint32_t wholeTimeout = 60000;
    std::uint32_t retryDelay = 1000;
    std::int32_t errorRetryCount = 2;
    std::uint32_t maxChunkSize = 65536;
};

// A description that names the device by its identity.
class ISIdDeviceInfo : public ISDeviceInfo {
public:
    virtual const SWString& getModelName() const { return modelName; }
    virtual void setModelName(const wchar_t* name) { modelName.assign(name); }
    virtual void setModelName(const SWString& name) { modelName = name; }
    virtual std::uint16_t getVendorId() const { return vendorId; }
    virtual void setVendorId(std::uint16_t id) { vendorId = id; }
    virtual std::uint16_t getProductId() const { return productId; }
    virtual void setProductId(std::uint16_t id) { productId = id; }

protected:
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    SWString modelName;
};

} // namespace VeltorFramework::Common
