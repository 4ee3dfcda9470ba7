// The skin manager: creating it applies the suite's skin "ZeloStyle.cjstyles" from ZeloSkin's own
// folder to the process's windows; LoadSkin loads another skin file.
#pragma once

#include "ZeloSkin/ZeloSkinLib.h"
#include "frame/HelperModule.h"
#include "plat/com_aggregate.h"

#include <string>

// The module object of ZeloSkin.
scanframe::HelperModule& zeloSkinModule();

class CZeloSkinManager : public plat::com::AggregatableObject<IZeloSkinManager> {
public:
    explicit CZeloSkinManager(IUnknown* outer) : AggregatableObject(outer), moduleLock_(zeloSkinModule()) {}

    // Applies the default skin; answers S_OK whether or not it could be loaded.
    HRESULT FinalConstruct() override;
    // E_INVALIDARG for a null string; S_OK when the skin framework loaded the file, else E_FAIL.
    HRESULT LoadSkin(const BSTR& bstrResourcePath, const BSTR& bstrIniFileName) override;

private:
    scanframe::HelperModule::ObjectLock moduleLock_;
    std::wstring m_strPath; // ZeloSkin's folder with a trailing separator
};
