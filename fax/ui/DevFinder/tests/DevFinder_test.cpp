// The network device browser: its interfaces, the SNMP check, the browse and community dialogs as
// a user answers them, and the class created from its library by its registration.
#include "CDevFinder.h"
#include "CDevFinderDlg.h"

#include "controls/UserHook.h"

#include <qvrtest/qtapp.h>

#include <QLineEdit>

#include <gtest/gtest.h>



TEST(DevFinder, InterfacesAndTheSnmpCheck)
{
    auto finder = plat::com::makeObject<CDevFinder>();
    for (const IID& iid : {IDevFinder::iid, IDevFinder2::iid, IDevFinder3::iid, IDevFinder4::iid, IDispatch::iid}) {
        void* p = nullptr;
        ASSERT_EQ(finder->QueryInterface(iid, &p), S_OK);
        static_cast<IUnknown*>(p)->Release();
    }
    EXPECT_EQ(finder->CanUseSnmp(), S_OK);
    EXPECT_EQ(finder->DoModal2(nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(finder->ShowSettings(nullptr, nullptr), E_INVALIDARG);
}

TEST(DevFinder, BrowseAndCommunityDialogsAsAUserAnswers)
{
    qvrtest::qtApp();
    auto finder = plat::com::makeObject<CDevFinder>();
    BSTR device(L"Fax-1"), community(L"private"), description, location, id;
    // Confirmed: the device replaced only when it differs beyond letter case, the community even empty.
    UserHook<CDevFinderDlg>::Set([](CDevFinderDlg& d) {
        EXPECT_EQ(d.DeviceEdit()->text(), "Fax-1");
        EXPECT_EQ(d.CommunityEdit()->text(), "private");
        d.DeviceEdit()->setText("FAX-1");
        d.CommunityEdit()->clear();
        d.accept();
    });
    EXPECT_EQ(finder->DoModal4(nullptr, &device, &community, &description, &location, &id), S_OK);
    EXPECT_EQ(device.str(), L"Fax-1");
    EXPECT_EQ(community.str(), L"");
    EXPECT_FALSE(description.isNull());
    UserHook<CDevFinderDlg>::Set([](CDevFinderDlg& d) {
        d.DeviceEdit()->setText("10.0.0.7");
        d.accept();
    });
    EXPECT_EQ(finder->DoModal2(nullptr, &device), S_OK);
    EXPECT_EQ(device.str(), L"10.0.0.7");
    // Cancelled: nothing changes.
    UserHook<CDevFinderDlg>::Set([](CDevFinderDlg& d) { d.DeviceEdit()->setText("other"); });
    EXPECT_EQ(finder->DoModal3(nullptr, &device, &description, &location, &id), S_FALSE);
    EXPECT_EQ(device.str(), L"10.0.0.7");
    // The community alone.
    UserHook<CDevFinderDlg>::Set([](CDevFinderDlg& d) {
        EXPECT_EQ(d.DeviceEdit(), nullptr);
        d.CommunityEdit()->setText("secret");
        d.accept();
    });
    EXPECT_EQ(finder->ShowSettings(nullptr, &community), S_OK);
    EXPECT_EQ(community.str(), L"secret");
    UserHook<CDevFinderDlg>::Set({});
}

TEST(DevFinder, CreatedFromItsLibraryByItsRegistration)
{
    ASSERT_EQ(plat::com::registerInprocServer(CLSID_DevFinder, DEVFINDER_LIBRARY, true), S_OK);
    ComPtr<IDevFinder> finder;
    ASSERT_EQ(CoCreateInstance(CLSID_DevFinder, nullptr, CLSCTX_ALL, finder), S_OK);
    EXPECT_EQ(finder->CanUseSnmp(), S_OK);
    // Late bound: the SNMP check by name.
    const wchar_t* name = L"canusesnmp";
    DISPID dispid = 0;
    ASSERT_EQ(finder->GetIDsOfNames(IID_NULL, &name, 1, 0, &dispid), S_OK);
    DISPPARAMS none;
    EXPECT_EQ(finder->Invoke(dispid, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), S_OK);
}
