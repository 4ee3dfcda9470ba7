// The skin manager's default skin and its LoadSkin.
#include "CZeloSkinManager.h"

#include "CZeloSkinApp.h"
#include "controls/SkinFramework.h"

// The library's folder, the frame-metrics option, then the suite's skin.
HRESULT CZeloSkinManager::FinalConstruct()
{
    std::wstring path = CZeloSkinApp::instance().modulePath();
    if (path.empty() || path.size() >= 260)
        return S_OK;
    std::size_t slash = path.rfind(L'/');
    m_strPath = slash != std::wstring::npos && slash != 0 ? path.substr(0, slash) : std::wstring();
    m_strPath += L'/';
    SkinFramework& skins = SkinFramework::instance();
    skins.SetApplyOptions(skins.GetApplyOptions() | 1);
    skins.LoadSkin(m_strPath + L"ZeloStyle.cjstyles", L"");
    return S_OK;
}

// Loads another skin file with its INI name.
HRESULT CZeloSkinManager::LoadSkin(const BSTR& bstrResourcePath, const BSTR& bstrIniFileName)
{
    if (bstrResourcePath.isNull() || bstrIniFileName.isNull())
        return E_INVALIDARG;
    std::wstring path = bstrResourcePath.str();
    std::wstring ini = bstrIniFileName.str();
    return SkinFramework::instance().LoadSkin(path, ini) ? S_OK : E_FAIL;
}
