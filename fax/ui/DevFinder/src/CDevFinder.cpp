// The browser's class.
#include "CDevFinder.h"

#include "CDevFinderDlg.h"

#include <QLineEdit>
#include <QString>

#include <atomic>

namespace {

std::atomic<long> g_live{0};

bool SameNoCase(const std::wstring& a, const std::wstring& b)
{
    return QString::compare(QString::fromStdWString(a), QString::fromStdWString(b), Qt::CaseInsensitive) == 0;
}

// Replaces the text when it differs, ignoring case.
void ReplaceWhenDifferent(BSTR* text, const std::wstring& chosen)
{
    if (!SameNoCase(text->str(), chosen))
        *text = BSTR(chosen);
}

} // namespace

CDevFinder::CDevFinder()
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

HRESULT CDevFinder::CanUseSnmp()
{
    return S_OK;
}

HRESULT CDevFinder::Browse(QWidget* owner, BSTR* deviceName, BSTR* community, BSTR* description, BSTR* location,
                           BSTR* deviceId)
{
    if (!deviceName)
        return E_INVALIDARG;
    CDevFinderDlg dlg(owner, true, deviceName->str(), community ? community->str() : std::wstring());
    if (!community)
        dlg.CommunityEdit()->setEnabled(false);
    if (dlg.DoModal() != 1)
        return S_FALSE;
    ReplaceWhenDifferent(deviceName, dlg.Device());
    if (community)
        ReplaceWhenDifferent(community, dlg.Community());
    // The device list comes with the browser's search: until then nothing is known of the device.
    for (BSTR* out : {description, location, deviceId})
        if (out)
            *out = BSTR(std::wstring());
    return S_OK;
}

HRESULT CDevFinder::DoModal2(QWidget* owner, BSTR* deviceName)
{
    return Browse(owner, deviceName, nullptr, nullptr, nullptr, nullptr);
}

HRESULT CDevFinder::DoModal3(QWidget* owner, BSTR* deviceName, BSTR* description, BSTR* location, BSTR* deviceId)
{
    return Browse(owner, deviceName, nullptr, description, location, deviceId);
}

HRESULT CDevFinder::DoModal4(QWidget* owner, BSTR* deviceName, BSTR* community, BSTR* description, BSTR* location,
                             BSTR* deviceId)
{
    return Browse(owner, deviceName, community, description, location, deviceId);
}

HRESULT CDevFinder::ShowSettings(QWidget* owner, BSTR* community)
{
    if (!community)
        return E_INVALIDARG;
    CDevFinderDlg dlg(owner, false, {}, community->str());
    if (dlg.DoModal() != 1)
        return S_FALSE;
    *community = BSTR(dlg.Community());
    return S_OK;
}

HRESULT CDevFinder::InvokeMember(const plat::com::MemberInfo& member, const plat::com::DispatchArgs&, VARIANT*)
{
    return member.id == 1 ? CanUseSnmp() : DISP_E_MEMBERNOTFOUND;
}
