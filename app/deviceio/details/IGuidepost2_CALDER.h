// The help-guide object: whether a model has a troubleshooting guide, and opening its page.
#pragma once

#include "plat/com.h"
#include "plat/variant.h"

// The class and interface of the help guide.
inline constexpr CLSID CLSID_Guidepost2_CALDER = plat::com::guid("{47A45BC1-0E8E-42EA-AEFB-B17ABC2E1694}");

struct IGuidepost2_CALDER : IDispatch {
    static constexpr IID iid = plat::com::guid("{030E94F1-B684-4A29-9399-7B001F8FA6F5}");
    // Slots 7 and 8: not used by the application.
    virtual HRESULT Reserved7() = 0;
    virtual HRESULT Reserved8() = 0;
    // Opens the guide page of the node; 0x80040204 when no program reads the guide's format.
    virtual HRESULT LaunchHelp(VARIANT_BOOL isLegacy, BSTR modelName, BSTR nodeName, LONG errorType) = 0;
    // A success code when the model has a troubleshooting guide.
    virtual HRESULT IsTroubleShootGuideAvailable(BSTR modelName) = 0;

protected:
    ~IGuidepost2_CALDER() = default;
};
