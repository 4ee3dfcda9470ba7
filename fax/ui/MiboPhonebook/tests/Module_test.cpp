// MiboPhonebook.so bound by path as its hosts bind it, without registration; its registration.
#include "faxcommon/CDllComObject.h"
#include "faxcommon/MiboPhonebookControl.h"

#include "plat/folders.h"
#include "plat/library.h"
#include "qvrtest/qtapp.h"

#include <gtest/gtest.h>

#include <QTableWidget>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using GetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void**);
using EntryFn = HRESULT (*)();

// The module, loaded once for the process and never unloaded (its Qt classes stay known to Qt).
plat::SharedLibrary& module()
{
    static auto* library = [] {
        auto* l = new plat::SharedLibrary;
        EXPECT_TRUE(l->load(MIBO_MODULE)) << l->error();
        return l;
    }();
    return *library;
}

} // namespace

TEST(Module, BoundByPathWithoutRegistrationAndUnloadableAfterTheLastRelease)
{
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    qvrtest::qtApp("mibophonebook_ui_tests");
    std::filesystem::create_directories(plat::userDataDir() / "Contacts");
    std::ofstream(plat::userDataDir() / "Contacts" / "a.vcf")
        << "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:u1\r\nFN:Ann\r\nTEL;TYPE=FAX:12345\r\nEND:VCARD\r\n";
    auto getClassObject = module().function<GetClassObjectFn>("DllGetClassObject");
    auto canUnloadNow = module().function<EntryFn>("DllCanUnloadNow");
    ASSERT_TRUE(getClassObject && canUnloadNow);
    EXPECT_FALSE(module().function<EntryFn>("DllInstall"));
    EXPECT_EQ(getClassObject(CLSID_MiboPhonebookControl, IID_IClassFactory, nullptr), E_POINTER);
    plat::com::ComPtr<IClassFactory> factory;
    EXPECT_EQ(getClassObject(LIBID_MIBOPHONEBOOKLib, IID_IClassFactory, factory.putVoid()),
              CLASS_E_CLASSNOTAVAILABLE);
    ASSERT_EQ(getClassObject(CLSID_MiboPhonebookControl, IID_IClassFactory, factory.putVoid()), S_OK);
    EXPECT_EQ(canUnloadNow(), S_FALSE); // the factory holds it
    {
        plat::com::ComPtr<IUnknown> unknown;
        ASSERT_EQ(factory->CreateInstance(nullptr, IUnknown::iid, unknown.putVoid()), S_OK);
        auto widget = unknown.as<IWidgetControl>();
        auto book = unknown.as<IMiboPhonebookControl2>();
        ASSERT_TRUE(widget && book);
        EXPECT_EQ(book->GetItemCount(), 0);
        QWidget host;
        host.resize(300, 280);
        ASSERT_EQ(widget->Activate(&host), S_OK);
        host.show();
        EXPECT_EQ(book->GetItemCount(), 1);
        BSTR name;
        EXPECT_EQ(book->GetItem(0, nullptr, &name, nullptr), S_OK);
        EXPECT_EQ(name, L"Ann");
        EXPECT_EQ(widget->Deactivate(), S_OK);
        EXPECT_EQ(book->GetItemCount(), 0);
        EXPECT_EQ(widget->Activate(nullptr), E_INVALIDARG);
    }
    factory.reset();
    EXPECT_EQ(canUnloadNow(), S_OK);
}

TEST(Module, RegistrationNamesTheClassByItsProgIds)
{
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    auto reg = module().function<EntryFn>("DllRegisterServer");
    auto unreg = module().function<EntryFn>("DllUnregisterServer");
    ASSERT_TRUE(reg && unreg);
    ASSERT_EQ(reg(), S_OK);
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(L"CdrFax.MiboPhonebookControl", &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_MiboPhonebookControl);
    EXPECT_EQ(CLSIDFromProgID(L"CdrFax.MiboPhonebookControl.1", &clsid), S_OK);
    ASSERT_EQ(unreg(), S_OK);
    EXPECT_TRUE(FAILED(CLSIDFromProgID(L"CdrFax.MiboPhonebookControl", &clsid)));
}

TEST(Module, TheSendDialogsHostShowsTheControlAndReadsItsSelection)
{
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    qvrtest::qtApp("mibophonebook_ui_tests");
    std::filesystem::create_directories(plat::userDataDir() / "Contacts");
    for (const char* n : {"Ann", "Bob"})
        std::ofstream(plat::userDataDir() / "Contacts" / (std::string(n) + ".vcf"))
            << "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" << n << "\r\nFN:" << n
            << "\r\nTEL;TYPE=FAX:+49 (89) 1\r\nEND:VCARD\r\n";
    module(); // stays loaded for the process
    QWidget container;
    container.resize(300, 280);
    CDllComObject host;
    ASSERT_EQ(host.Create(MIBO_MODULE, CLSID_MiboPhonebookControl, &container), S_OK);
    container.show();
    auto book = host.Query<IMiboPhonebookControl>();
    ASSERT_TRUE(book);
    EXPECT_EQ(book->GetItemCount(), 2);
    auto* list = container.findChild<QTableWidget*>("204");
    ASSERT_TRUE(list);
    list->selectRow(1);
    EXPECT_EQ(book->GetSelItemCount(), 1);
    DWORD id = 0;
    BSTR name, number;
    EXPECT_EQ(book->GetSelItem(-1, &id, &name, &number), 1);
    EXPECT_EQ(name, L"Bob");
    EXPECT_EQ(number, L"+49 (89) 1");
    host.Release();
    EXPECT_FALSE(container.findChild<QTableWidget*>("204"));
}
