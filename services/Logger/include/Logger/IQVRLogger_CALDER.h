// The logger server's interface and class identity.
#pragma once

#include "plat/com.h"
#include "plat/variant.h"

enum LogLevel { LL_CRITICAL = 0, LL_ERROR = 1, LL_WARNING = 2, LL_API = 3, LL_INFO = 4 };

struct IQVRLogger_CALDER : IDispatch {
    static constexpr IID iid = plat::com::guid("{73C44446-40D7-4A0F-9E49-261211C4B4F2}");
    // Names the logger configuration document (DISPID 1).
    virtual HRESULT Init(const BSTR& configFile, LONG timeout, int bIsFile) = 0;
    // Writes one message (DISPID 2); S_OK when it was accepted.
    virtual HRESULT Log(const BSTR& compName, LogLevel level, const BSTR& logMessage) = 0;

protected:
    ~IQVRLogger_CALDER() = default;
};

inline constexpr IID IID_IQVRLogger_CALDER = IQVRLogger_CALDER::iid;
inline constexpr CLSID CLSID_QVRLogger_CALDER = plat::com::guid("{93FF4EBE-57C2-4D64-BB32-683BD249FEA3}");
inline constexpr GUID LIBID_QVRLoggerLib_CALDER = plat::com::guid("{6BD41B77-3F64-40F7-9BF9-5EBE5A8A1A76}");
