// The mail program's source and the control's switch to it, against a small mail program of the
// test's own registered under "Outlook.Application": an application, its MAPI namespace, the
// Contacts folder with its items (contacts and a distribution list) and the items' change events.
#include "CMiboPhonebookControl.h"

#include "controls/DialogHook.h"
#include "controls/QVRMessageBox.h"
#include "plat/com_registration.h"
#include "plat/folders.h"
#include "qvrtest/pumpuntil.h"
#include "qvrtest/qtapp.h"

#include <gtest/gtest.h>

#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

namespace {

using plat::com::Variant;

constexpr CLSID kFakeMailClsid = plat::com::guid("{3C1F6A52-7D2B-4F0E-9A41-5B2E8C0D9F17}");

// An object answering late-bound calls by name: each member a function of the call's flags and
// arguments (in declaration order); a connection point for item events when asked.
class Scripted : public plat::com::ComObject<IDispatch, IConnectionPointContainer> {
public:
    using Member = std::function<HRESULT(WORD flags, const std::vector<Variant>& args, Variant& result)>;
    std::map<std::wstring, Member> members;
    plat::com::ConnectionPoint events{static_cast<IDispatch*>(this), DIID_ItemsEvents};

    HRESULT GetTypeInfoCount(UINT* count) override
    {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, const wchar_t** names, UINT, LCID, DISPID* ids) override
    {
        DISPID id = 1;
        for (auto& [name, member] : members) {
            if (name == names[0]) {
                *ids = id;
                return S_OK;
            }
            ++id;
        }
        *ids = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* p, Variant* result, EXCEPINFO*,
                   UINT*) override
    {
        auto it = members.begin();
        std::advance(it, id - 1);
        std::vector<Variant> args;
        for (UINT i = p->cArgs; i-- > 0;)
            args.push_back(p->rgvarg[i]);
        Variant ignored;
        return it->second(flags, args, result ? *result : ignored);
    }
    HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override
    {
        return plat::com::ConnectionPoint::enumerate({&events}, points);
    }
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) override
    {
        return plat::com::ConnectionPoint::find({&events}, riid, point);
    }
    // A property read and written by name.
    void property(const std::wstring& name, Variant initial)
    {
        auto value = std::make_shared<Variant>(std::move(initial));
        members[name] = [value](WORD flags, const std::vector<Variant>& args, Variant& out) {
            if (flags & DISPATCH_PROPERTYPUT)
                *value = args.at(0);
            else
                out = *value;
            return S_OK;
        };
    }
    // A member that answers an object.
    void object(const std::wstring& name, plat::com::ComPtr<IDispatch> o)
    {
        members[name] = [o](WORD, const std::vector<Variant>&, Variant& out) {
            out = Variant(o);
            return S_OK;
        };
    }
};

// The test's mail program: one set of objects for the whole test.
struct FakeMail {
    plat::com::ComPtr<Scripted> app = plat::com::makeObject<Scripted>();
    plat::com::ComPtr<Scripted> items = plat::com::makeObject<Scripted>();
    std::vector<plat::com::ComPtr<Scripted>> contents;
    int saved = 0;

    plat::com::ComPtr<Scripted> item(LONG cls, const std::wstring& entryId, const std::wstring& name,
                                     const std::wstring& fax)
    {
        auto i = plat::com::makeObject<Scripted>();
        i->property(L"Class", Variant(cls));
        i->property(L"EntryID", Variant(entryId));
        i->property(L"FullName", Variant(name));
        i->property(L"BusinessFaxNumber", Variant(fax));
        i->members[L"Save"] = [this, raw = i.get()](WORD, const std::vector<Variant>&, Variant&) {
            Variant key;
            raw->members[L"EntryID"](DISPATCH_PROPERTYGET, {}, key);
            if (key.bstrVal.str().empty()) {
                raw->members[L"EntryID"](DISPATCH_PROPERTYPUT, {Variant(L"new-" + std::to_wstring(++saved))},
                                         key);
                contents.push_back(plat::com::ComPtr<Scripted>(raw));
            }
            return S_OK;
        };
        return i;
    }
    FakeMail()
    {
        auto ns = plat::com::makeObject<Scripted>();
        auto folder = plat::com::makeObject<Scripted>();
        app->property(L"Version", Variant(L"16.0.0.1"));
        app->members[L"GetNamespace"] = [ns](WORD, const std::vector<Variant>& a, Variant& out) {
            EXPECT_EQ(a.at(0).bstrVal, L"MAPI");
            out = Variant(plat::com::ComPtr<IDispatch>(ns.get()));
            return S_OK;
        };
        app->members[L"CreateItem"] = [this](WORD, const std::vector<Variant>& a, Variant& out) {
            EXPECT_EQ(a.at(0).lVal, 2);
            out = Variant(plat::com::ComPtr<IDispatch>(item(40, L"", L"", L"").get()));
            return S_OK;
        };
        ns->members[L"GetDefaultFolder"] = [folder](WORD, const std::vector<Variant>& a, Variant& out) {
            EXPECT_EQ(a.at(0).lVal, 10);
            out = Variant(plat::com::ComPtr<IDispatch>(folder.get()));
            return S_OK;
        };
        ns->object(L"Folders", plat::com::makeObject<Scripted>());
        folder->object(L"Items", plat::com::ComPtr<IDispatch>(items.get()));
        items->members[L"Count"] = [this](WORD, const std::vector<Variant>&, Variant& out) {
            out = Variant(static_cast<LONG>(contents.size()));
            return S_OK;
        };
        items->members[L"Item"] = [this](WORD, const std::vector<Variant>& a, Variant& out) {
            const LONG i = a.at(0).lVal;
            if (i < 1 || i > static_cast<LONG>(contents.size()))
                return DISP_E_BADINDEX;
            out = Variant(plat::com::ComPtr<IDispatch>(contents[i - 1].get()));
            return S_OK;
        };
        items->members[L"Remove"] = [this](WORD, const std::vector<Variant>& a, Variant&) {
            contents.erase(contents.begin() + (a.at(0).lVal - 1));
            return S_OK;
        };
        contents.push_back(item(40, L"e-ann", L"Ann Mail", L"+1 (555) 010"));
        contents.push_back(item(69, L"e-list", L"The Team", L"+1 (555) 011")); // a distribution list
        contents.push_back(item(40, L"e-bob", L"Bob Mail", L"+1 (555) 012"));
    }
};

FakeMail* mail = nullptr;

struct MailTest : ::testing::Test {
    std::unique_ptr<FakeMail> program;
    std::unique_ptr<QWidget> host;
    plat::com::ComPtr<CMiboPhonebookControl> control;
    std::vector<std::wstring> messages;

    void SetUp() override
    {
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        qvrtest::qtApp("mibophonebook_ui_tests");
        program = std::make_unique<FakeMail>();
        mail = program.get();
        plat::com::registerClass(kFakeMailClsid, [](IUnknown*, REFIID riid, void** out) {
            return mail->app->QueryInterface(riid, out);
        });
        plat::com::RegistryKeySpec progId, clsid;
        progId.name = L"Outlook.Application";
        clsid.name = L"CLSID";
        clsid.defaultValue = plat::com::formatGuid(kFakeMailClsid);
        progId.subKeys.push_back(clsid);
        ASSERT_EQ(plat::com::applyKeyTable({progId}, true), S_OK);
        std::filesystem::create_directories(plat::userDataDir() / "Contacts");
        std::ofstream(plat::userDataDir() / "Contacts" / "c.vcf")
            << "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:u1\r\nFN:Card "
               "Person\r\nTEL;TYPE=FAX:12345\r\nEND:VCARD\r\n";
        DialogHook<QVRMessageBox>::Set([this](QVRMessageBox& box) {
            messages.push_back(box.text().toStdWString());
            return 1;
        });
        control = plat::com::makeObject<CMiboPhonebookControl>();
    }
    void TearDown() override
    {
        DialogHook<QVRMessageBox>::Set({});
        control.reset();
        host.reset();
        plat::com::unregisterClass(kFakeMailClsid);
        mail = nullptr;
    }
    void show()
    {
        host = std::make_unique<QWidget>();
        host->resize(320, 300);
        ASSERT_EQ(control->Activate(host.get()), S_OK);
        host->show();
    }
    std::vector<std::wstring> names()
    {
        std::vector<std::wstring> out;
        for (LONG i = 0; i < control->GetItemCount(); ++i) {
            BSTR name;
            control->GetItem(i, nullptr, &name, nullptr);
            out.push_back(name.str());
        }
        return out;
    }
};

} // namespace

TEST_F(MailTest, SelectedBeforeItsWindowTheListShowsTheMailContactsWithoutDistributionLists)
{
    ASSERT_EQ(control->SelectOutlookAddressBook(1), S_OK);
    EXPECT_EQ(control->SelectOutlookAddressBook(5), S_OK); // already selected: nothing changes
    LONG selected = 0;
    control->IsOutlookAddressBookSelected(&selected);
    EXPECT_EQ(selected, 1);
    show();
    EXPECT_EQ(names(), (std::vector<std::wstring>{L"Ann Mail", L"Bob Mail"}));
    EXPECT_EQ(mail->items->events.sinks().size(), 1u); // connected once

    ASSERT_EQ(control->SelectOutlookAddressBook(0), S_OK); // back to the contacts folder
    EXPECT_EQ(control->GetItemCount(), 0);
    EXPECT_TRUE(mail->items->events.sinks().empty());
    ASSERT_TRUE(qvrtest::PumpUntil([&] { return control->GetItemCount() == 1; }, 3));
    EXPECT_EQ(names(), (std::vector<std::wstring>{L"Card Person"}));
}

TEST_F(MailTest, AnItemChangeRefreshesTheListAndReminderEventsAreLeftAlone)
{
    ASSERT_EQ(control->SelectOutlookAddressBook(1), S_OK);
    show();
    Variant unused;
    mail->contents[0]->members[L"FullName"](DISPATCH_PROPERTYPUT, {Variant(L"Ann Changed")}, unused);
    mail->items->events.fire(DISPID_ItemChange,
                             {Variant(plat::com::ComPtr<IDispatch>(mail->contents[0].get()))});
    ASSERT_TRUE(qvrtest::PumpUntil([&] { return names().front() == L"Ann Changed"; }, 3));

    VARIANT_BOOL cancel = VARIANT_FALSE; // the mail program's reminder still shows
    Variant byRef = Variant::byRef(VT_BOOL, &cancel), ignored;
    DISPPARAMS p;
    p.rgvarg = &byRef;
    p.cArgs = 1;
    EXPECT_EQ(control->Invoke(0xFA93, IID_NULL, 0, DISPATCH_METHOD, &p, &ignored, nullptr, nullptr), S_OK);
    EXPECT_EQ(cancel, VARIANT_FALSE);
}

TEST_F(MailTest, AddEditAndRemoveGoToTheMailProgramAndAGoneItemCannotBeModified)
{
    ASSERT_EQ(control->SelectOutlookAddressBook(1), S_OK);
    show();
    CPhonebookList* list = control->Dialog()->List();
    QTest::mouseClick(control->Dialog()->findChild<QPushButton*>("203"), Qt::LeftButton);
    ASSERT_EQ(mail->contents.size(), 4u);
    Variant name;
    mail->contents[3]->members[L"FullName"](DISPATCH_PROPERTYGET, {}, name);
    EXPECT_EQ(name.bstrVal, L"New Recipient");
    ASSERT_TRUE(list->IsEditing());
    list->Editor()->selectAll();
    QTest::keyClicks(list->Editor(), "Dora");
    QTest::keyClick(list->Editor(), Qt::Key_Return);
    ASSERT_TRUE(qvrtest::PumpUntil(
        [&] {
            Variant n;
            mail->contents[3]->members[L"FullName"](DISPATCH_PROPERTYGET, {}, n);
            return n.bstrVal == L"Dora";
        },
        3));

    mail->contents.erase(mail->contents.begin()); // Ann goes behind the list's back
    ASSERT_TRUE(list->EditCell(0, 1));
    QTest::keyClicks(list->Editor(), "x");
    QTest::keyClick(list->Editor(), Qt::Key_Return);
    ASSERT_TRUE(qvrtest::PumpUntil([&] { return !messages.empty(); }, 3));
    EXPECT_EQ(messages[0], L"Cannot modify the address book of Microsoft Outlook.");
    QTest::keyClick(list->Editor(), Qt::Key_Escape);

    DialogHook<QVRMessageBox>::Set([](QVRMessageBox&) { return 6; });
    list->clearSelection();
    list->selectRow(1); // Bob
    QTest::mouseClick(control->Dialog()->findChild<QPushButton*>("202"), Qt::LeftButton);
    EXPECT_EQ(mail->contents.size(), 2u);
    EXPECT_EQ(names(), (std::vector<std::wstring>{L"Ann Mail", L"Dora"}));
}
