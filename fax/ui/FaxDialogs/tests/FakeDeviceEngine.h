// The device engine as the send options see it, registered in the test's process under its class:
// a network device's device id and location, and one local fax device; whether any question came on
// the dialog's thread is noted.
#pragma once

#include <faxcore/TelvoLib.h>

#include <plat/com_enum.h>

#include <string>
#include <thread>

namespace faxtest {

struct DeviceAnswers {
    std::wstring deviceId;
    std::wstring location;
    std::wstring localModel;
    std::wstring community; // the last one set
    std::wstring asked;     // the last address asked
    std::thread::id dialogThread;
    bool askedOnDialogThread = false;
};

DeviceAnswers& Device();

class FakeDeviceEngine : public plat::com::ComObject<ITelvoManager, ILocFaxManager, ICommunity> {
public:
    HRESULT GetTypeInfoCount(UINT* count) override
    {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, const wchar_t**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, plat::com::Variant*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }
    HRESULT QueryDeviceInfo(const BSTR& address, BSTR* model, BSTR* deviceId) override
    {
        Asked();
        Device().asked = address.str();
        *model = BSTR(L"not shown");
        *deviceId = BSTR(Device().deviceId);
        return S_OK;
    }
    HRESULT StartSearch(ULONG) override { return E_NOTIMPL; }
    HRESULT CancelSearch() override { return E_NOTIMPL; }
    HRESULT GetDeviceProperty(const BSTR&, ULONG id, BSTR* value) override
    {
        Asked();
        if (id != 4)
            return E_INVALIDARG;
        *value = BSTR(Device().location);
        return S_OK;
    }
    HRESULT EnumLocalFaxes(IEnumString** out) override;
    HRESULT GetLocalFaxInfo(const BSTR&, BSTR* maker, BSTR* model, BSTR* id, BSTR* port, unsigned short* vid,
                            unsigned short* pid) override
    {
        Asked();
        *maker = BSTR(L"Calder");
        *model = BSTR(Device().localModel);
        *id = BSTR(L"");
        *port = BSTR(L"USB001");
        *vid = 1;
        *pid = 2;
        return S_OK;
    }
    HRESULT GetLocalFaxProperty(const BSTR&, ULONG, BSTR*) override { return E_NOTIMPL; }
    HRESULT SetCommunityName(const BSTR& community) override
    {
        Device().community = community.str();
        return S_OK;
    }

private:
    static void Asked()
    {
        if (std::this_thread::get_id() == Device().dialogThread)
            Device().askedOnDialogThread = true;
    }
};

} // namespace faxtest
