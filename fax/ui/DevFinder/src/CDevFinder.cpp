// The browser's class.
#include "CDevFinder.h"

#include "AddressText.h"
#include "CDevFinderDlg.h"
#include "CSettingsDlg.h"

#include <faxcore/TelvoLib.h>

#include <plat/trace.h>

#include <QString>

#include <atomic>

namespace {

std::atomic<long> g_live{0};

bool SameNoCase(const std::wstring& a, const std::wstring& b)
{
    return QString::compare(QString::fromStdWString(a), QString::fromStdWString(b), Qt::CaseInsensitive) == 0;
}

// Replaces the caller's text when it differs beyond letter case.
void ReplaceWhenDifferent(BSTR* text, const std::wstring& chosen)
{
    if (text->isNull() || !SameNoCase(text->str(), chosen))
        *text = BSTR(chosen);
}

// Runs the browse dialog for DoModal2 to DoModal4: the community and the three texts when asked.
HRESULT Browse(QWidget* owner, BSTR* name, BSTR* community, BSTR* model, BSTR* location, BSTR* deviceId,
               bool withEntry, const char* failure)
{
    if (!name || (withEntry && (!model || !location || !deviceId)))
        return E_INVALIDARG;
    try {
        CDevFinderDlg dlg(name->isNull() ? std::wstring() : name->str(),
                          community && !community->isNull() ? community->str() : std::wstring(), owner);
        if (dlg.DoModal() != 1)
            return S_FALSE;
        ReplaceWhenDifferent(name, dlg.GetName());
        if (community)
            ReplaceWhenDifferent(community, dlg.GetCommunity());
        if (withEntry) {
            *model = BSTR(dlg.GetModel());
            *location = BSTR(dlg.GetLocation());
            *deviceId = BSTR(dlg.GetDeviceId());
        }
        return S_OK;
    } catch (...) {
        plat::trace(failure);
        return E_FAIL;
    }
}

} // namespace

CDevFinder::CDevFinder(IUnknown* outer) : AggregatableObject(outer)
{
    ++g_live;
}

CDevFinder::~CDevFinder()
{
    --g_live;
}

long CDevFinder::LiveObjects()
{
    return g_live.load();
}

HRESULT CDevFinder::DoModal(QWidget* hWnd, DWORD* pdwAddressIP)
{
    if (!pdwAddressIP)
        return E_INVALIDARG;
    try {
        CDevFinderDlg dlg(devfinder::FormatIPv4Address(*pdwAddressIP), std::wstring(), hWnd);
        if (dlg.DoModal() != 1)
            return S_FALSE;
        *pdwAddressIP = dlg.GetChosenIPv4();
        return S_OK;
    } catch (...) {
        plat::trace("DevFinder::DoModal(): Unknown exception\n\n");
        return E_FAIL;
    }
}

HRESULT CDevFinder::CanUseSnmp()
{
    return S_OK;
}

HRESULT CDevFinder::QueryDeviceInfo(DWORD dwIP, BSTR* bstrLocation, BSTR* bstrDescription, BSTR* bstrOrvelDevCaps)
{
    plat::com::ComPtr<ITelvoManager> engine;
    if (HRESULT hr = CoCreateInstance(CLSID_DeviceEngine, nullptr, CLSCTX_ALL, engine); FAILED(hr))
        return hr;
    const BSTR address(devfinder::FormatIPv4Address(dwIP));
    const HRESULT hr = engine->QueryDeviceInfo(address, bstrDescription, bstrOrvelDevCaps);
    if (bstrLocation)
        engine->GetDeviceProperty(address, 4, bstrLocation);
    return hr;
}

HRESULT CDevFinder::DoModal2(QWidget* hWnd, BSTR* pbstrMfpName)
{
    return Browse(hWnd, pbstrMfpName, nullptr, nullptr, nullptr, nullptr, false,
                  "DevFinder::DoModal2: Unknown exception\n\n");
}

HRESULT CDevFinder::QueryDeviceInfo2(const BSTR&, BSTR*, BSTR*, BSTR*)
{
    return E_NOTIMPL;
}

HRESULT CDevFinder::DoModal3(QWidget* hWnd, BSTR* pbstrMfpName, BSTR* pbstrModel, BSTR* pbstrLocation,
                             BSTR* pbstrDeviceID)
{
    return DoModal4(hWnd, pbstrMfpName, nullptr, pbstrModel, pbstrLocation, pbstrDeviceID);
}

HRESULT CDevFinder::DoModal4(QWidget* hWnd, BSTR* pbstrMfpName, BSTR* pbstrCommunity, BSTR* pbstrModel,
                             BSTR* pbstrLocation, BSTR* pbstrDeviceID)
{
    return Browse(hWnd, pbstrMfpName, pbstrCommunity, pbstrModel, pbstrLocation, pbstrDeviceID, true,
                  "DevFinder::DoModal4: Unknown exception\n\n");
}

HRESULT CDevFinder::ShowSettings(QWidget* hWnd, BSTR* pbstrCommunity)
{
    if (!pbstrCommunity)
        return E_INVALIDARG;
    CSettingsDlg dlg(pbstrCommunity->isNull() ? std::wstring() : pbstrCommunity->str(), hWnd);
    if (dlg.DoModal() != 1)
        return S_FALSE;
    *pbstrCommunity = BSTR(dlg.GetCommunity());
    return S_OK;
}

// Late-bound callers have no window to give: the members without one.
HRESULT CDevFinder::InvokeMember(const plat::com::MemberInfo& member, const plat::com::DispatchArgs&,
                                 plat::com::Variant*)
{
    switch (member.id) {
    case 2:
        return CanUseSnmp();
    case 5:
        return E_NOTIMPL;
    default:
        return E_NOTIMPL;
    }
}
