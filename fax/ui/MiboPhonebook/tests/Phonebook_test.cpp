// The phonebook control hosted in a widget over the user's vCard folder, driven as a user drives
// it: Add, in-place edits and their refusals, Remove, sorting, changes made by other programs, the
// row methods, the selection event, persistence and late-bound calls.
#include "CMiboPhonebookControl.h"
#include "DataServer.h"
#include "VCardText.h"

#include "controls/DialogHook.h"
#include "controls/QVRMessageBox.h"
#include "plat/folders.h"
#include "qvrtest/pumpuntil.h"
#include "qvrtest/qtapp.h"

#include <gtest/gtest.h>

#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

void card(const fs::path& p, const std::string& uid, const std::string& fn, const std::string& fax)
{
    std::ofstream(p, std::ios::binary) << "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" << uid << "\r\nFN:" << fn
                                       << "\r\nTEL;TYPE=FAX:" << fax << "\r\nEND:VCARD\r\n";
}

// A sink of the control's events that records each OnItemSelected.
class EventSink : public plat::com::ComObject<IDispatch> {
public:
    struct Event {
        LONG item;
        VARTYPE selectType;
        bool selected;
        LONG count;
    };
    std::vector<Event> events;
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (object && riid == DIID_IMiboPhonebookControlEvents) {
            *object = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        return ComObject::QueryInterface(riid, object);
    }
    HRESULT GetTypeInfoCount(UINT* count) override
    {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, const wchar_t**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, plat::com::Variant*, EXCEPINFO*,
                   UINT*) override
    {
        EXPECT_EQ(id, DISPID_OnItemSelected);
        EXPECT_EQ(p->cArgs, 3u);
        events.push_back(
            {p->rgvarg[2].lVal, p->rgvarg[1].vt, p->rgvarg[1].boolVal == VARIANT_TRUE, p->rgvarg[0].lVal});
        return S_OK;
    }
};

struct PhonebookTest : ::testing::Test {
    fs::path folder;
    std::unique_ptr<QWidget> host;
    plat::com::ComPtr<CMiboPhonebookControl> control;
    std::vector<std::wstring> messages;
    int answer = 1;

    void SetUp() override
    {
        unsetenv("DBUS_SESSION_BUS_ADDRESS"); // no system address book here
        qvrtest::qtApp("mibophonebook_ui_tests");
        folder = plat::userDataDir() / "Contacts";
        fs::create_directories(folder);
        DialogHook<QVRMessageBox>::Set([this](QVRMessageBox& box) {
            messages.push_back(box.text().toStdWString());
            return answer;
        });
    }
    void TearDown() override
    {
        DialogHook<QVRMessageBox>::Set({});
        control.reset();
        host.reset();
    }
    // Makes and shows the control in a host widget.
    void show()
    {
        control = plat::com::makeObject<CMiboPhonebookControl>();
        host = std::make_unique<QWidget>();
        host->resize(320, 300);
        ASSERT_EQ(control->Activate(host.get()), S_OK);
        host->show();
        QCoreApplication::processEvents();
    }
    CPhonebookList* list() { return control->Dialog()->List(); }
    std::vector<QString> names()
    {
        std::vector<QString> out;
        for (int r = 0; r < list()->rowCount(); ++r)
            out.push_back(list()->CellText(r, 1));
        return out;
    }
    QPushButton* button(const char* id) { return control->Dialog()->findChild<QPushButton*>(id); }
    int rowOf(const QString& name)
    {
        for (int r = 0; r < list()->rowCount(); ++r)
            if (list()->CellText(r, 1) == name)
                return r;
        return -1;
    }
    // Types a text into the open editor and commits it with Enter.
    void commit(const QString& text)
    {
        ASSERT_TRUE(list()->Editor());
        list()->Editor()->selectAll();
        // Typed when it can be; text beyond ASCII is entered as an input method would.
        if (text.toLatin1() == text.toUtf8())
            QTest::keyClicks(list()->Editor(), text);
        else
            list()->Editor()->insert(text);
        QTest::keyClick(list()->Editor(), Qt::Key_Return);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST_F(PhonebookTest, OnlyValidFaxNumbersAreListedSortedByName)
{
    card(folder / "a.vcf", "u1", "Zoe", "+49 (30) 123-456");
    card(folder / "b.vcf", "u2", "Letters", "0800-CALL-ME");
    card(folder / "c.vcf", "u3", "Short", "12");
    card(folder / "d.vcf", "u4", "Adam", "555 1234");
    show();
    EXPECT_EQ(names(), (std::vector<QString>{"Adam", "Zoe"}));
    EXPECT_EQ(list()->CellText(0, 0), "1");
    EXPECT_EQ(list()->CellText(1, 2), "+49 (30) 123-456");
    EXPECT_EQ(list()->SortState(), 3);
    EXPECT_EQ(list()->horizontalHeaderItem(2)->text(), "Fax Number");
    fs::create_directories(QVR_SCREENSHOTS);
    EXPECT_TRUE(host->grab().save(QVR_SCREENSHOTS "/mibophonebook-control.png"));
}

TEST_F(PhonebookTest, AddTakesTheFirstFreeNameLastUnsortedWithTheNameCellOpen)
{
    card(folder / "a.vcf", "u1", "New Recipient", "111");
    card(folder / "b.vcf", "u2", "New Recipient1", "222");
    card(folder / "c.vcf", "u3", "new recipient2", "333");
    card(folder / "d.vcf", "u4", "Zed", "444");
    show();
    QTest::mouseClick(button("203"), Qt::LeftButton);
    ASSERT_EQ(list()->rowCount(), 5);
    EXPECT_EQ(list()->CellText(4, 1), "New Recipient2");
    EXPECT_EQ(list()->CellText(4, 2), "000-00-00");
    EXPECT_EQ(list()->CellText(4, 0), "5");
    EXPECT_EQ(list()->SortState(), 0);
    EXPECT_FALSE(list()->horizontalHeader()->isSortIndicatorShown());
    EXPECT_TRUE(list()->IsEditing());
    EXPECT_EQ(list()->CurrentRow(), 4);
    EXPECT_EQ(list()->CurrentColumn(), 1);
    EXPECT_TRUE(fs::exists(folder / "New Recipient2.vcf"));

    commit("Kim"); // the edit is written to the contact and its file renamed
    EXPECT_EQ(list()->CellText(4, 1), "Kim");
    EXPECT_TRUE(fs::exists(folder / "Kim.vcf"));
    EXPECT_TRUE(messages.empty());
}

// Names beyond ASCII are added, renamed and edited like any other, in files named in UTF-8.
TEST_F(PhonebookTest, ANameBeyondAsciiIsAddedAndEdited)
{
    card(folder / "a.vcf", "u1", "Ann", "111");
    card(folder / "Zoë.vcf", "u2", "Zoë", "222");
    show();
    EXPECT_EQ(names(), (std::vector<QString>{"Ann", QString::fromUtf8("Zoë")}));
    QTest::mouseClick(button("203"), Qt::LeftButton);
    ASSERT_EQ(list()->rowCount(), 3);
    commit(QString::fromUtf8("Jörg Müller"));
    EXPECT_EQ(list()->CellText(2, 1), QString::fromUtf8("Jörg Müller"));
    EXPECT_TRUE(fs::exists(folder / "Jörg Müller.vcf"));
    EXPECT_FALSE(fs::exists(folder / "New Recipient.vcf"));

    ASSERT_TRUE(list()->EditCell(rowOf(QString::fromUtf8("Zoë")), 1));
    commit(QString::fromUtf8("Zoë Ångström"));
    EXPECT_TRUE(fs::exists(folder / "Zoë Ångström.vcf"));
    EXPECT_FALSE(fs::exists(folder / "Zoë.vcf"));
    ASSERT_TRUE(list()->EditCell(rowOf(QString::fromUtf8("Jörg Müller")), 2));
    commit("030 1234");
    std::ifstream in(folder / "Jörg Müller.vcf", std::ios::binary);
    const std::string text(std::istreambuf_iterator<char>(in), {});
    EXPECT_NE(text.find("FN:Jörg Müller"), std::string::npos) << text;
    EXPECT_NE(text.find("030 1234"), std::string::npos) << text;
    EXPECT_TRUE(messages.empty());
}

TEST_F(PhonebookTest, RefusedCommitsShowTheirMessageAndReopenTheEditor)
{
    card(folder / "a.vcf", "u1", "Ann", "111");
    card(folder / "b.vcf", "u2", "Bob", "111");
    show();
    struct Case {
        const char* what;
        QString text;
        std::wstring message;
    } cases[] = {
        {"an empty name", "", L"This address is incorrect.\nPlease modify either user name or phone number."},
        {"another row's name and number", "Ann",
         L"This address already exists.\nPlease modify either user name or phone number."},
        {"a contact gone from the folder", "Bo", L"Cannot modify the system address book."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.message == L"Cannot modify the system address book.")
            fs::remove(folder / "b.vcf");
        messages.clear();
        ASSERT_TRUE(list()->EditCell(rowOf("Bob"), 1));
        list()->Editor()->clear();
        if (!c.text.isEmpty())
            QTest::keyClicks(list()->Editor(), c.text);
        QTest::keyClick(list()->Editor(), Qt::Key_Return);
        ASSERT_TRUE(qvrtest::PumpUntil([&] { return !messages.empty(); }, 5));
        EXPECT_EQ(messages[0], c.message);
        EXPECT_TRUE(
            qvrtest::PumpUntil([&] { return list()->IsEditing() && list()->CurrentColumn() == 1; }, 5));
        EXPECT_EQ(names(), (std::vector<QString>{"Ann", "Bob"})); // the row keeps its texts
        QTest::keyClick(list()->Editor(), Qt::Key_Escape);        // cancelling says nothing more
        QCoreApplication::processEvents();
        EXPECT_EQ(messages.size(), 1u);
    }
}

TEST_F(PhonebookTest, RemoveAsksForTheSelectedRowsAndNoOrNoneRemovesNothing)
{
    card(folder / "a.vcf", "u1", "Ann", "111");
    card(folder / "b.vcf", "u2", "Bob", "222");
    card(folder / "c.vcf", "u3", "Cy", "333");
    show();
    QTest::mouseClick(button("202"), Qt::LeftButton); // none selected: no question
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(list()->rowCount(), 3);

    list()->selectRow(0);
    list()->selectionModel()->select(list()->model()->index(2, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    answer = 7; // No
    QTest::mouseClick(button("202"), Qt::LeftButton);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], L"Are you sure you want to remove selected 2 recipient(s)?");
    EXPECT_EQ(list()->rowCount(), 3);

    answer = 6; // Yes
    QTest::mouseClick(button("202"), Qt::LeftButton);
    EXPECT_EQ(names(), (std::vector<QString>{"Bob"}));
    EXPECT_EQ(list()->CellText(0, 0), "1");
    EXPECT_FALSE(fs::exists(folder / "a.vcf"));
    EXPECT_FALSE(fs::exists(folder / "c.vcf"));
    EXPECT_TRUE(fs::exists(folder / "b.vcf"));
}

TEST_F(PhonebookTest, ChangesByAnotherProgramAppearWithinHalfASecondInOneRefresh)
{
    card(folder / "a.vcf", "u1", "Ann", "111");
    card(folder / "b.vcf", "u2", "Bob", "222");
    show();
    list()->selectRow(rowOf("Bob"));

    card(folder / "b.vcf", "u2", "Aaron", "222"); // written in place: sorted first, still selected
    ASSERT_TRUE(qvrtest::PumpUntil([&] { return rowOf("Aaron") >= 0; }, 3));
    EXPECT_EQ(rowOf("Aaron"), 0);
    EXPECT_TRUE(list()->selectionModel()->isRowSelected(0, QModelIndex()));
    EXPECT_EQ(list()->selectionModel()->selectedRows().size(), 1);

    card(folder / "tmp.part", "u3", "Cy", "333"); // written aside, renamed into place
    fs::rename(folder / "tmp.part", folder / "c.vcf");
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(qvrtest::PumpUntil([&] { return rowOf("Cy") >= 0; }, 3));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));

    const int before = control->Dialog()->RefreshCount();
    for (int i = 0; i < 5; ++i) { // a burst of writes, then one refresh
        card(folder / "a.vcf", "u1", "Ann " + std::to_string(i), "111");
        QTest::qWait(40);
    }
    ASSERT_TRUE(qvrtest::PumpUntil([&] { return rowOf("Ann 4") >= 0; }, 3));
    QTest::qWait(700);
    EXPECT_EQ(control->Dialog()->RefreshCount(), before + 1);

    fs::remove(folder / "c.vcf");
    EXPECT_TRUE(qvrtest::PumpUntil([&] { return rowOf("Cy") < 0; }, 3));
}

TEST_F(PhonebookTest, RowMethodsReadTheListAndCountNothingBeforeActivation)
{
    control = plat::com::makeObject<CMiboPhonebookControl>();
    DWORD id = 77;
    BSTR name(L"kept"), number;
    EXPECT_EQ(control->GetItemCount(), 0);
    EXPECT_EQ(control->GetSelItemCount(), 0);
    EXPECT_EQ(control->GetItem(0, &id, &name, &number), -1);
    EXPECT_EQ(control->GetSelItem(-1, &id, &name, &number), -1);
    EXPECT_EQ(id, 77u);
    EXPECT_EQ(name, L"kept");

    for (const char* n : {"A", "B", "C", "D"})
        card(folder / (std::string(n) + ".vcf"), std::string("u") + n, n, "12345");
    control.reset();
    show();
    ASSERT_EQ(control->GetItemCount(), 4);
    EXPECT_EQ(control->GetItem(0, &id, &name, &number), S_OK);
    EXPECT_EQ(name, L"A");
    EXPECT_EQ(control->GetItem(1, &id, &name, &number), S_FALSE);
    EXPECT_EQ(name, L"B");
    EXPECT_EQ(number, L"12345");
    EXPECT_EQ(id, static_cast<DWORD>(list()->ItemData(1)));
    EXPECT_EQ(control->GetItem(2, nullptr, nullptr, nullptr), 2);
    EXPECT_EQ(control->GetItem(-1, &id, &name, &number), -1);
    EXPECT_EQ(control->GetItem(4, &id, &name, &number), -1);

    list()->selectRow(1);
    list()->selectionModel()->select(list()->model()->index(3, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(control->GetSelItemCount(), 2);
    EXPECT_EQ(control->GetSelItem(-1, &id, &name, &number), 1);
    EXPECT_EQ(control->GetSelItem(1, &id, &name, &number), 3);
    EXPECT_EQ(name, L"D");
    EXPECT_EQ(control->GetSelItem(3, &id, &name, &number), -1);

    DISPPARAMS none; // late-bound: the row count answers, the source switch is not reachable
    plat::com::Variant result;
    EXPECT_EQ(control->Invoke(0x60020001, IID_NULL, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr),
              S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, 4);
    plat::com::Variant on(LONG{1}), ignored;
    DISPPARAMS one;
    one.rgvarg = &on;
    one.cArgs = 1;
    EXPECT_EQ(control->Invoke(0x60030000, IID_NULL, 0, DISPATCH_METHOD, &one, &ignored, nullptr, nullptr),
              S_OK);
    LONG selected = 5;
    EXPECT_EQ(control->IsOutlookAddressBookSelected(&selected), S_OK);
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(control->IsOutlookAddressBookSelected(nullptr), E_FAIL);
    EXPECT_TRUE(FAILED(control->SelectOutlookAddressBook(1))); // no mail program here
    EXPECT_EQ(control->SelectOutlookAddressBook(0), S_OK);
}

TEST_F(PhonebookTest, SelectionEventsForSelectMoveAndFocusWithTheCountAfterEach)
{
    for (const char* n : {"A", "B", "C"})
        card(folder / (std::string(n) + ".vcf"), std::string("u") + n, n, "12345");
    show();
    auto sink = plat::com::makeObject<EventSink>();
    plat::com::ComPtr<IConnectionPoint> point;
    ASSERT_EQ(control->FindConnectionPoint(DIID_IMiboPhonebookControlEvents, point.put()), S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(sink.get(), &cookie), S_OK);
    auto settle = [] {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    };
    settle();
    sink->events.clear();

    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {},
                      list()->visualRect(list()->model()->index(0, 0)).center());
    settle();
    ASSERT_EQ(sink->events.size(), 1u);
    EXPECT_EQ(sink->events[0].item, 0);
    EXPECT_EQ(sink->events[0].selectType, VT_BOOL);
    EXPECT_TRUE(sink->events[0].selected);
    EXPECT_EQ(sink->events[0].count, 1);
    EXPECT_TRUE(button("208")->isEnabled());

    sink->events.clear();
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {},
                      list()->visualRect(list()->model()->index(2, 0)).center());
    settle();
    ASSERT_EQ(sink->events.size(), 2u);
    EXPECT_EQ(sink->events[0].item, 0);
    EXPECT_FALSE(sink->events[0].selected);
    EXPECT_EQ(sink->events[0].count, 0);
    EXPECT_EQ(sink->events[1].item, 2);
    EXPECT_TRUE(sink->events[1].selected);
    EXPECT_EQ(sink->events[1].count, 1);

    list()->selectionModel()->select(list()->model()->index(1, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    settle();
    EXPECT_FALSE(button("208")->isEnabled());
    sink->events.clear(); // the focus alone moves from the selected row 2 to the selected row 1
    list()->selectionModel()->setCurrentIndex(list()->model()->index(1, 0), QItemSelectionModel::NoUpdate);
    settle();
    ASSERT_FALSE(sink->events.empty());
    for (const auto& e : sink->events) {
        EXPECT_TRUE(e.selected);
        EXPECT_EQ(e.count, 2);
    }
    EXPECT_EQ(point->Unadvise(cookie), S_OK);
    EXPECT_EQ(point->Unadvise(cookie), CONNECT_E_NOCONNECTION);
}

TEST_F(PhonebookTest, TheStreamIsTheVersionAndTheExtentAndANewerVersionIsRefused)
{
    control = plat::com::makeObject<CMiboPhonebookControl>();
    plat::com::ComPtr<IStream> stream;
    ASSERT_EQ(plat::com::createMemoryStream(nullptr, 0, stream.put()), S_OK);
    ASSERT_EQ(control->InitNew(), S_OK);
    EXPECT_EQ(control->IsDirty(), S_OK);
    ASSERT_EQ(control->Save(stream.get(), TRUE), S_OK);
    EXPECT_EQ(control->IsDirty(), S_FALSE);
    stream->Seek(0, STREAM_SEEK_SET, nullptr);
    unsigned char bytes[16] = {};
    ULONG read = 0;
    stream->Read(bytes, sizeof bytes, &read);
    ASSERT_EQ(read, 12u);
    EXPECT_EQ(bytes[0], 0x00);
    EXPECT_EQ(bytes[1], 0x09);
    EXPECT_EQ(bytes[2], 0x00);
    EXPECT_EQ(bytes[3], 0x00);
    const DWORD cx = bytes[4] | bytes[5] << 8 | bytes[6] << 16 | bytes[7] << 24;
    EXPECT_GT(cx, 6000u); // 163 dialog units in HIMETRIC

    unsigned char newer[12] = {0x01, 0x09, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0};
    plat::com::ComPtr<IStream> in;
    ASSERT_EQ(plat::com::createMemoryStream(newer, sizeof newer, in.put()), S_OK);
    EXPECT_EQ(control->Load(in.get()), E_FAIL);
    newer[1] = 0x08;
    ASSERT_EQ(plat::com::createMemoryStream(newer, sizeof newer, in.put()), S_OK);
    EXPECT_EQ(control->Load(in.get()), S_OK);
}

TEST(PhonebookOverSystemBook, WithoutAContactsFolderTheSystemBookIsListedAndFollowed)
{
    if (!fs::exists("/usr/libexec/evolution-addressbook-factory"))
        GTEST_SKIP() << "no address-book data server installed";
    qvrtest::qtApp("mibophonebook_ui_tests");
    std::ofstream(plat::userDataDir() / "Contacts") << "a file where the folder would be";
    DataServer server;
    ASSERT_TRUE(server.bus->started()) << server.bus->error();
    ASSERT_TRUE(server.WaitUntilServing());
    auto add = [](const wchar_t* name, const wchar_t* fax) {
        CSKWABook other;
        PhonebookEntry e;
        e.name = name;
        e.businessFax = fax;
        return other.Add(e);
    };
    ASSERT_TRUE(add(L"Ann Book", L"+49 (30) 1"));
    ASSERT_TRUE(add(L"No Fax", L""));

    auto control = plat::com::makeObject<CMiboPhonebookControl>();
    QWidget host;
    host.resize(320, 300);
    ASSERT_EQ(control->Activate(&host), S_OK);
    host.show();
    CPhonebookList* list = control->Dialog()->List();
    ASSERT_EQ(list->rowCount(), 1);
    EXPECT_EQ(list->CellText(0, 1), "Ann Book");

    ASSERT_TRUE(add(L"Bob Book", L"12345")); // another program's addition comes in
    EXPECT_TRUE(qvrtest::PumpUntil([&] { return list->rowCount() == 2; }, 5));
    EXPECT_EQ(list->CellText(1, 1), "Bob Book");

    QTest::mouseClick(control->Dialog()->findChild<QPushButton*>("203"), Qt::LeftButton);
    ASSERT_EQ(list->rowCount(), 3);
    EXPECT_EQ(list->CellText(2, 1), "New Recipient");
    QTest::keyClick(list->Editor(), Qt::Key_Escape);
    PhonebookEntryArray all;
    CSKWABook reader;
    ASSERT_TRUE(reader.ReadAll(&all, false));
    EXPECT_EQ(all.size(), 4u);
    control->Deactivate();
}
