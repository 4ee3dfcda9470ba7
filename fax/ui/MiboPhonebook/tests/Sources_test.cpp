// The system address book over a data server started on the test's own session bus, and the mail
// program's source, which finds no mail program here.
#include "COutlookBook.h"
#include "CSKWABook.h"

#include "DataServer.h"
#include "plat/folders.h"
#include "qvrtest/child.h"
#include "qvrtest/privatebus.h"
#include "qvrtest/qtapp.h"

#include <QDBusConnection>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// The entry with that name in a read of the whole book.
bool hasName(CSKWABook& book, const std::wstring& name)
{
    PhonebookEntryArray all;
    EXPECT_TRUE(book.ReadAll(&all, false));
    for (auto& e : all)
        if (e.name == name)
            return true;
    return false;
}

} // namespace

TEST(SystemBook, AddReadUpdateRemoveAndAnotherClientsChanges)
{
    if (!fs::exists("/usr/libexec/evolution-addressbook-factory"))
        GTEST_SKIP() << "no address-book data server installed";
    qvrtest::busApp();
    DataServer server;
    ASSERT_TRUE(server.bus->started()) << server.bus->error();
    ASSERT_TRUE(server.WaitUntilServing());
    CSKWABook book;
    ASSERT_TRUE(book.IsUsable());
    PhonebookEntryArray start;
    ASSERT_TRUE(book.ReadAll(&start, true));

    PhonebookEntry ann;
    ann.name = L"Ann Example";
    ann.nickname = L"annie";
    ann.businessFax = L"+49 (30) 123-456";
    ASSERT_TRUE(book.Add(ann));
    ASSERT_NE(ann.id, 0u);
    PhonebookEntry read;
    ASSERT_TRUE(book.GetById(ann.id, read));
    EXPECT_EQ(read.id, ann.id);
    EXPECT_EQ(read.name, L"Ann Example");
    EXPECT_EQ(read.nickname, L"annie");
    EXPECT_EQ(read.businessFax, L"+49 (30) 123-456");

    read.nickname.clear(); // a field it has is blanked, one it lacks is added
    read.homeFax = L"555-1";
    ASSERT_TRUE(book.Update(ann.id, read));
    PhonebookEntry after;
    ASSERT_TRUE(book.GetById(ann.id, after));
    EXPECT_EQ(after.nickname, L"");
    EXPECT_EQ(after.homeFax, L"555-1");

    { // another client adds one and removes Ann
        CSKWABook other;
        ASSERT_TRUE(other.IsUsable());
        PhonebookEntryArray all;
        ASSERT_TRUE(other.ReadAll(&all, true));
        PhonebookEntry bob;
        bob.name = L"Bob";
        bob.businessFax = L"1234";
        ASSERT_TRUE(other.Add(bob));
        for (auto& e : all)
            if (e.name == L"Ann Example") {
                ASSERT_TRUE(other.Remove(e.id));
            }
    }
    PhonebookEntryArray removed, kept, added;
    ASSERT_TRUE(book.ReadChanges(&removed, &kept, &added));
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].name, L"Bob");
    EXPECT_EQ(added[0].businessFax, L"1234");
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].id, ann.id);
    EXPECT_EQ(kept.size(), start.size());
    EXPECT_FALSE(book.Remove(ann.id)); // gone already
    EXPECT_FALSE(book.GetById(ann.id, read));
    EXPECT_TRUE(hasName(book, L"Bob"));

    PhonebookEntryArray again;
    ASSERT_TRUE(book.ReadChanges(&removed, &kept, &again));
    EXPECT_TRUE(again.empty()); // Bob is remembered now

    struct Window : plat::MessageWindow { // the book's changes reach a registered window
        int changes = 0;
        bool handleMessage(UINT m, plat::WPARAM, plat::LPARAM, plat::LRESULT& r) override
        {
            changes += m == WMU_BOOK_CHANGED;
            r = 0;
            return m == WMU_BOOK_CHANGED;
        }
    } window;
    window.create();
    ASSERT_TRUE(RegisterWindow(book.Watcher(), window.handle(), true));
    PhonebookEntry cy;
    cy.name = L"Cy";
    {
        CSKWABook other;
        ASSERT_TRUE(other.Add(cy));
    }
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (window.changes == 0 && std::chrono::steady_clock::now() < until)
        plat::pumpMessages(20);
    EXPECT_GT(window.changes, 0);
    window.destroy();
}

// The child side: owns the data server's registry name on the test's bus, then stops, so every call
// to it is taken and never answered.
TEST(SystemBookChild, DISABLED_SilentServer)
{
    ASSERT_EQ(qvrtest::childRole(), "silent");
    qvrtest::busApp();
    ASSERT_TRUE(QDBusConnection::sessionBus().registerService(QStringLiteral("org.gnome.evolution.dataserver.Sources5")));
    qvrtest::childSay("owning");
    ::raise(SIGSTOP);
    _exit(0);
}

// A data server that takes calls and never answers: the source is made at once, and its first use
// gives up within the bound, the source absent.
TEST(SystemBook, ASilentServerIsGivenUpWithinTheBound)
{
    using Clock = std::chrono::steady_clock;
    qvrtest::PrivateBus bus;
    ASSERT_TRUE(bus.started()) << bus.error();
    qvrtest::Child silent;
    ASSERT_TRUE(silent.startSelf("SystemBookChild.DISABLED_SilentServer", {{"QVR_CHILD_ROLE", "silent"}}));
    ASSERT_TRUE(silent.waitForOutput("owning", 10000)) << silent.output();
    auto begun = Clock::now();
    CSKWABook book;
    EXPECT_LT(Clock::now() - begun, std::chrono::milliseconds(500)) << "the source is made without the server";
    begun = Clock::now();
    EXPECT_FALSE(book.IsUsable());
    EXPECT_LT(Clock::now() - begun, std::chrono::milliseconds(CSKWABook::kConnectBoundMs + 2000));
    PhonebookEntryArray all;
    EXPECT_FALSE(book.ReadAll(&all, true));
    // The connect given up is no thread left to outlive the program: the end waits for it within its
    // bound, and joins it once the bus ended its call (the server gone).
    begun = Clock::now();
    EXPECT_LE(CSKWABook::EndConnects(100), 1u);
    EXPECT_LT(Clock::now() - begun, std::chrono::milliseconds(100 + 500)) << "within the bound";
    silent.kill();
    EXPECT_EQ(CSKWABook::EndConnects(CSKWABook::kEndBoundMs), 0u);
}

TEST(SystemBook, WithoutADataServerTheSourceIsAbsent)
{
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("DISPLAY");
    CSKWABook book;
    EXPECT_FALSE(book.IsUsable());
    EXPECT_EQ(CSKWABook::EndConnects(0), 0u) << "the connect's thread was joined";
    PhonebookEntryArray all;
    PhonebookEntry e;
    EXPECT_FALSE(book.ReadAll(&all, true));
    EXPECT_FALSE(book.ReadChanges(&all, &all, &all));
    EXPECT_FALSE(book.Add(e));
    EXPECT_FALSE(book.GetById(1, e));
    EXPECT_FALSE(book.Update(1, e));
    EXPECT_FALSE(book.Remove(1));
}

TEST(MailBook, NoMailProgramFailsOpenWithTheLookupsResult)
{
    COutlookBook book;
    CLSID clsid;
    HRESULT lookup = CLSIDFromProgID(L"Outlook.Application", &clsid);
    ASSERT_TRUE(FAILED(lookup));
    EXPECT_EQ(book.Open(), lookup);
    EXPECT_FALSE(book.IsOpen());
    PhonebookEntryList all;
    PhonebookEntry e;
    EXPECT_EQ(book.ReadAll(all), E_FAIL);
    EXPECT_EQ(book.Add(e), E_FAIL);
    EXPECT_EQ(book.GetById(1, e), E_FAIL);
    EXPECT_FALSE(book.AdviseEvents(nullptr));
}
