// The device-manager port's library binding, open, transfers and close.
#include "DmDevicePort.h"

#include "IoDirectLogger.h"
#include "Services/Ticks.h"
#include "plat/folders.h"

#include <cerrno>
#include <cstring>

namespace {

// The folder this module was loaded from.
std::filesystem::path ownFolder()
{
    return plat::moduleDir(reinterpret_cast<const void*>(&IODMLogger));
}

} // namespace

// Loads the library beside this module; a missing file or function leaves the port detached.
DmDevicePort::DmDevicePort()
{
    AbstractLogger& log = IODMLogger();
    if (!m_library.load(ownFolder() / kLibrary)) {
        log.Log("LoadDM - <%s> missing!", kLibrary);
        return;
    }
    m_DeviceOpen = m_library.function<decltype(m_DeviceOpen)>("DeviceOpen");
    m_DeviceClose = m_library.function<decltype(m_DeviceClose)>("DeviceClose");
    m_DeviceRead = m_library.function<decltype(m_DeviceRead)>("DeviceRead");
    m_DeviceWrite = m_library.function<decltype(m_DeviceWrite)>("DeviceWrite");
    m_SetDeviceTimeout = m_library.function<decltype(m_SetDeviceTimeout)>("SetDeviceTimeout");
    m_PortAcquire = m_library.function<decltype(m_PortAcquire)>("PortAcquire");
    m_PortRelease = m_library.function<decltype(m_PortRelease)>("PortRelease");
    if (!m_DeviceOpen || !m_DeviceClose || !m_DeviceRead || !m_DeviceWrite || !m_SetDeviceTimeout ||
        !m_PortAcquire || !m_PortRelease) {
        log.Log("LoadDM - at least one of <%s> functions not resolved!", kLibrary);
        detach();
    }
}

DmDevicePort::~DmDevicePort()
{
    close();
    detach();
}

// Unloads the library and forgets its functions.
void DmDevicePort::detach()
{
    m_library.unload();
    m_DeviceOpen = nullptr;
    m_DeviceClose = nullptr;
    m_DeviceRead = nullptr;
    m_DeviceWrite = nullptr;
    m_SetDeviceTimeout = nullptr;
    m_PortAcquire = nullptr;
    m_PortRelease = nullptr;
}

// Reads the device's description, acquires the port once and opens the device once.
bool DmDevicePort::open(IOConfig* config)
{
    AbstractLogger& log = IODMLogger();
    if (!config || !m_library.loaded()) {
        log.Log(config ? "open: attempt to use detached module!" : "open: bad configuration interface!");
        m_acquired = m_opened = false;
        return false;
    }
    m_vendorId = config->GetVendorID();
    m_productId = config->GetProductID();
    m_select = config->GetSelect();
    std::memset(m_deviceName, 0, sizeof m_deviceName);
    config->GetDeviceName(m_deviceName, sizeof m_deviceName);
    m_deviceName[sizeof m_deviceName - 1] = '\0';
    if (!m_acquired) {
        if (!m_PortAcquire(kPortFlags)) {
            log.Log("open: can't acquire port (error: %d)!", errno);
            return false;
        }
        m_acquired = true;
        log.Log("open: port acquired");
    }
    if (!m_opened) {
        // The library takes the vendor id before the product id, as every other caller hands them.
        if (m_DeviceOpen(static_cast<DWORD>(m_select), kPort, static_cast<WORD>(m_vendorId),
                         static_cast<WORD>(m_productId), m_deviceName)) {
            m_opened = true;
            log.Log("open: port opened (select:%d, port:%d, PID:%04X, VID:%04X, '%s')", m_select,
                    static_cast<int>(kPort), m_productId, m_vendorId, m_deviceName);
        } else {
            log.Log("open: can't open port (select:%d, port:%d, PID:%04X, VID:%04X, '%s'; error: %d)!",
                    m_select, static_cast<int>(kPort), m_productId, m_vendorId, m_deviceName, errno);
        }
    }
    return m_acquired && m_opened;
}

// A different time-out goes to the library before the transfer.
void DmDevicePort::applyTimeout(unsigned long timeoutMs)
{
    if (timeoutMs == m_timeout)
        return;
    m_timeout = static_cast<std::uint32_t>(timeoutMs);
    m_SetDeviceTimeout(m_timeout);
}

// One library write.
bool DmDevicePort::write(const void* data, unsigned long size, unsigned long* written,
                         unsigned long timeoutMs)
{
    if (written)
        *written = 0;
    if (!m_opened || !written)
        return false;
    const std::uint32_t start = plat::tickCount();
    applyTimeout(timeoutMs);
    DWORD count = 0;
    if (!m_DeviceWrite(data, static_cast<DWORD>(size), &count)) {
        IODMLogger().Log("write: failed (error: %d)!", errno);
        return false;
    }
    *written = count;
    IODMLogger().Log("write: done (%lu bytes, spent %u ms)", *written, SpentMs(start));
    return true;
}

// One library read.
bool DmDevicePort::read(void* buffer, unsigned long size, unsigned long* got, unsigned long timeoutMs)
{
    if (got)
        *got = 0;
    if (!m_opened || !got)
        return false;
    const std::uint32_t start = plat::tickCount();
    applyTimeout(timeoutMs);
    DWORD count = 0;
    if (!m_DeviceRead(buffer, static_cast<DWORD>(size), &count)) {
        IODMLogger().Log("read: failed (error: %d)!", errno);
        return false;
    }
    *got = count;
    IODMLogger().Log("read: done (%lu bytes, spent %u ms)", *got, SpentMs(start));
    return true;
}

bool DmDevicePort::executeEP0(unsigned, unsigned, unsigned, unsigned, unsigned, unsigned, unsigned, unsigned)
{
    return false;
}

// Closes the device, then releases the port; a flag is cleared only when its call succeeded.
bool DmDevicePort::close()
{
    AbstractLogger& log = IODMLogger();
    if (!m_library.loaded()) {
        log.Log("open: attempt to use detached module!");
        m_acquired = m_opened = false;
        return true;
    }
    if (m_opened) {
        if (m_DeviceClose(kPort)) {
            m_opened = false;
            log.Log("close: port closed");
        } else {
            log.Log("close: can't close port (error: %d)!", errno);
        }
    }
    if (m_acquired) {
        if (m_PortRelease(kPortFlags)) {
            m_acquired = false;
            log.Log("close: port released");
        } else {
            log.Log("close: can't relase port (error: %d)!", errno);
        }
    }
    return !m_acquired && !m_opened;
}
