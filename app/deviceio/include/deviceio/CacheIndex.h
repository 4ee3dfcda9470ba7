// The device document cache index, CacheMgr.xml: per device and document kind, the key values that
// were current when the cached copy was fetched. Every operation opens the file anew.
#pragma once

#include "deviceio/CacheEntryKeys.h"

#include <plat/types.h>

#include <string>

namespace QVR::DeviceIO {

class CacheIndex {
public:
    // Document kinds as callers pass them.
    static constexpr int kStatusMonitor = 3; // "devSM"
    static constexpr int kPicture = 4;       // "devImage"
    static constexpr int kCapabilities = 5;  // "devCap"
    static constexpr HRESULT kNotFound = static_cast<HRESULT>(0x80040201);

    CacheIndex();
    ~CacheIndex();

    // 0 with the keys filled when the name has an element of the kind, kNotFound otherwise.
    HRESULT ReadEntry(const std::wstring& uniqueName, int kind, CacheEntryKeys& keys);
    // Writes the keys into the entry; with newEntry a device element is added when none has the
    // name. The result carries no information (always E_FAIL).
    HRESULT UpdateEntry(const std::wstring& uniqueName, int kind, const CacheEntryKeys& keys, bool newEntry);
    // True when the copy must be fetched again; the entry then holds the present keys.
    bool NeedsRefresh(const std::wstring& uniqueName, int kind, const CacheEntryKeys& present);

    const std::wstring& Path() const { return m_path; }

private:
    std::wstring m_path;
};

} // namespace QVR::DeviceIO
