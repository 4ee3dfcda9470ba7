// The network device browser: the device id's reading, the list's orders, the browse dialog with a
// test device engine that reports from its own thread, the settings dialog, the class's methods as a
// user answers the dialogs, a device asked through the fax engine's device engine against an snmpd
// agent, and the class created from its library by its registration.
#include "CDevFinder.h"
#include "CDevFinderDlg.h"
#include "CSettingsDlg.h"
#include "fax_agents.h"

#include "controls/UserHook.h"
#include "plat/path.h"

#include <faxcommon/HelpWindow.h>
#include <faxcore/TelvoLib.h>

#include <plat/com_connection.h>
#include <plat/com_module.h>
#include <plat/library.h>
#include <plat/registry.h>
#include <plat/resolve.h>
#include <qvrtest/loopwatch.h>
#include <qvrtest/netlab.h>
#include <qvrtest/qtapp.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netdb.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// What the test engine knows of each device.
struct TestDevice {
    std::wstring address;
    std::wstring deviceId;
    std::wstring location;
};

struct EngineScript {
    std::vector<TestDevice> devices; // reported by a search, in order, and answered by address
    int repeat = 1;                  // how often a search reports the list
    bool finish = true;              // a search reports its end
    std::atomic<int> locationCalls{0};
    std::atomic<bool> locationOffThread{false};
    std::wstring community;
    std::thread::id guiThread;
};

EngineScript& Script()
{
    static EngineScript s;
    return s;
}

// A device engine whose search reports from a thread of its own; stopped and joined before it goes.
class TestEngine : public plat::com::ComObject<ITelvoManager, ICommunity, IConnectionPointContainer> {
public:
    TestEngine() : point_(static_cast<ITelvoManager*>(this), DIID__ITelvoManagerEvents) {}
    ~TestEngine() override { Join(); }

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
        for (const TestDevice& d : Script().devices)
            if (d.address == address.str()) {
                *model = BSTR(L"not used");
                *deviceId = BSTR(d.deviceId);
                return S_OK;
            }
        return E_FAIL;
    }
    HRESULT StartSearch(ULONG) override
    {
        Join();
        cancelled_ = false;
        search_ = std::thread([this] {
            for (int r = 0; r < Script().repeat && !cancelled_; ++r)
                for (const TestDevice& d : Script().devices)
                    point_.fire(1, {plat::com::Variant(d.address.c_str()), plat::com::Variant(L"not used"),
                                    plat::com::Variant(d.deviceId.c_str())});
            if (Script().finish)
                point_.fire(2, {plat::com::Variant(LONG(S_OK))});
        });
        return S_OK;
    }
    HRESULT CancelSearch() override
    {
        cancelled_ = true;
        return S_OK;
    }
    HRESULT GetDeviceProperty(const BSTR& address, ULONG id, BSTR* value) override
    {
        ++Script().locationCalls;
        if (std::this_thread::get_id() != Script().guiThread)
            Script().locationOffThread = true;
        for (const TestDevice& d : Script().devices)
            if (id == 4 && d.address == address.str() && !d.location.empty()) {
                *value = BSTR(d.location);
                return S_OK;
            }
        return E_FAIL;
    }
    HRESULT SetCommunityName(const BSTR& community) override
    {
        Script().community = community.str();
        return S_OK;
    }
    HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override
    {
        return plat::com::ConnectionPoint::enumerate({&point_}, points);
    }
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) override
    {
        return plat::com::ConnectionPoint::find({&point_}, riid, point);
    }

private:
    void Join()
    {
        cancelled_ = true;
        if (search_.joinable())
            search_.join();
    }

    plat::com::ConnectionPoint point_;
    std::atomic<bool> cancelled_{false};
    std::thread search_;
};

// A click on an enabled button.
void Click(QPushButton* b)
{
    ASSERT_TRUE(b->isEnabled()) << b->text().toStdString();
    b->click();
}

// Processes events until the condition holds (at most 5 s).
bool WaitFor(const std::function<bool()>& condition)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > 5000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

class DevFinderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qvrtest::qtApp();
        Script().devices.clear();
        Script().repeat = 1;
        Script().finish = true;
        Script().locationCalls = 0;
        Script().locationOffThread = false;
        Script().community.clear();
        Script().guiThread = std::this_thread::get_id();
        plat::setResolveTestHook([](const std::string& name, std::vector<plat::ResolvedAddress>& out) {
            if (QString::fromStdString(name).compare("fax.example", Qt::CaseInsensitive) == 0)
                out.push_back(plat::ResolvedAddress::fromNumeric("10.0.0.7"));
            else
                return EAI_NONAME;
            return 0;
        });
        plat::com::registerClass(CLSID_DeviceEngine, &plat::com::createObject<TestEngine>);
    }
    void TearDown() override
    {
        plat::com::unregisterClass(CLSID_DeviceEngine);
        plat::setResolveTestHook({});
        UserHook<CDevFinderDlg>::Set({});
        UserHook<CSettingsDlg>::Set({});
    }
    static std::vector<std::wstring> Listed(const CDevFinderDlg& d)
    {
        std::vector<std::wstring> out;
        for (int i = 0; i < d.Devices()->Count(); ++i)
            out.push_back(d.Devices()->TextsAt(i)[0].toStdWString());
        return out;
    }
};

const std::wstring kFax = L"MFG:Calder;MDL:CF 300;MODE:PCL,FAX3;";

// The look-ups of the dialog through the test hook: each name asked is kept, and whether any was
// asked on the dialog's thread; "slow.example" asked off it waits until released. It and
// "fax.example" resolve to 10.0.0.7. A silent gate stands for a name server that never answers:
// every name, on any thread, waits until released (for two seconds at most, so a test of a dialog
// that asks on its own thread ends) and is not found.
class LookupGate {
public:
    explicit LookupGate(bool silent = false) : state_(std::make_shared<State>())
    {
        const std::thread::id dialogThread = std::this_thread::get_id();
        plat::setResolveTestHook([state = state_, dialogThread,
                                  silent](const std::string& name, std::vector<plat::ResolvedAddress>& out) {
            std::unique_lock<std::mutex> l(state->lock);
            state->asked.push_back(name);
            state->onDialogThread = state->onDialogThread || std::this_thread::get_id() == dialogThread;
            if (silent) {
                state->open.wait_for(l, std::chrono::seconds(2), [&] { return state->released; });
                return EAI_AGAIN;
            }
            if (name == "slow.example" && std::this_thread::get_id() != dialogThread)
                state->open.wait(l, [&] { return state->released; });
            if (name != "fax.example" && name != "slow.example")
                return EAI_NONAME;
            out.push_back(plat::ResolvedAddress::fromNumeric("10.0.0.7"));
            return 0;
        });
    }
    ~LookupGate()
    {
        Release();
        plat::setResolveTestHook({});
    }
    std::vector<std::string> Asked() const
    {
        std::lock_guard<std::mutex> l(state_->lock);
        return state_->asked;
    }
    bool AskedOnTheDialogsThread() const
    {
        std::lock_guard<std::mutex> l(state_->lock);
        return state_->onDialogThread;
    }
    void Release()
    {
        {
            std::lock_guard<std::mutex> l(state_->lock);
            state_->released = true;
        }
        state_->open.notify_all();
    }

private:
    struct State {
        std::mutex lock;
        std::condition_variable open;
        bool released = false;
        std::vector<std::string> asked;
        bool onDialogThread = false;
    };
    std::shared_ptr<State> state_; // kept by the hook, which a look-up given up may still run
};

} // namespace

// Which reported ids are listed, with what model: MODE must hold "FAX" (letter case counting) under
// the exact key; MODEL before MDL; a quoted id read without its quotes.
TEST(DeviceEntry, TheDeviceIdDecidesTheListingAndTheModel)
{
    struct Case {
        const char* id;
        bool fax;
        const char* model;
    } cases[] = {
        {"MFG:A;MDL:F 10;MODE:PCL,FAX2;", true, "F 10"},
        {"MFG:A;MDL:F 10;MODE:PCL,fax;", false, "F 10"},
        {"MFG:A;MDL:F 10;mode:FAX;", false, "F 10"},
        {"MFG:A;MDL:F 10;CMD:PCL;", false, "F 10"},
        {"MODEL:Long Name;MDL:Short;MODE:FAX;", true, "Long Name"},
        {"\"MFG:A;MODEL:Quoted;MODE:FAX;\"", true, "Quoted"},
        {"MODE:FAX;", true, "kept"},
    };
    for (const Case& c : cases) {
        DeviceEntry e{L"10.0.0.1", "kept", {}, {}, false};
        ReadDeviceId(e, c.id);
        EXPECT_EQ(e.faxCapable, c.fax) << c.id;
        EXPECT_EQ(e.model, c.model) << c.id;
        EXPECT_EQ(e.deviceId, c.id);
    }
}

// Host names first, then IPv4 by value, then IPv6 by bytes; a second click reverses; the model column
// puts an empty model first; until a header is clicked the tiles keep the order of their texts.
TEST_F(DevFinderTest, TheListSortsByTheClickedColumn)
{
    std::vector<DeviceEntry> store{{L"10.0.0.10", "B", L"east", {}, true}, {L"fe80::2", "a", L"", {}, true},
                                   {L"10.0.0.9", "", L"West", {}, true},   {L"fax.example", "C", L"north", {}, true},
                                   {L"::1", "d", L"", {}, true},            {L"192.168.0.1", "e", L"", {}, true}};
    QWidget host;
    CDevicesListView view(store, &host);
    view.Setup();
    for (std::size_t i = 0; i < store.size(); ++i)
        view.AddDevice(store[i], static_cast<int>(i));
    const auto order = [&] {
        std::vector<std::wstring> out;
        for (int i = 0; i < view.Count(); ++i)
            out.push_back(view.TextsAt(i)[0].toStdWString());
        return out;
    };
    EXPECT_EQ(order(), (std::vector<std::wstring>{L"10.0.0.10", L"10.0.0.9", L"192.168.0.1", L"::1", L"fax.example",
                                                  L"fe80::2"}));
    view.Header()->sectionClicked(0);
    EXPECT_EQ(view.SortState(), 1);
    EXPECT_EQ(order(), (std::vector<std::wstring>{L"fax.example", L"10.0.0.9", L"10.0.0.10", L"192.168.0.1", L"::1",
                                                  L"fe80::2"}));
    view.Header()->sectionClicked(0);
    EXPECT_EQ(view.SortState(), ~0);
    EXPECT_EQ(order(), (std::vector<std::wstring>{L"fe80::2", L"::1", L"192.168.0.1", L"10.0.0.10", L"10.0.0.9",
                                                  L"fax.example"}));
    view.Header()->sectionClicked(2);
    EXPECT_EQ(view.SortState(), 3);
    EXPECT_EQ(order().front(), L"10.0.0.9") << "the empty model first";
    EXPECT_EQ(view.TextsAt(1), (QStringList{"fe80::2", "a", ""}));
    view.Header()->sectionClicked(1);
    EXPECT_EQ(order()[3], L"10.0.0.10") << "east, north, West after the empty ones";
    EXPECT_EQ(view.Header()->sortIndicatorSection(), 1);
    // A record listed again keeps its one entry.
    store[0].location = L"moved";
    view.AddDevice(store[0], 0);
    EXPECT_EQ(view.Count(), 6);
}

// An automatic search: reports from the engine's thread reach the list on the dialog's thread; a
// host-name report is dropped, non-fax ids stay unlisted, a device reported twice has one entry, the
// initial address is selected as it arrives, OK is off while searching. A screenshot of three devices.
TEST_F(DevFinderTest, AutomaticSearchListsTheFaxDevices)
{
    Script().devices = {{L"192.168.1.20", kFax, L"Room 4"},
                        {L"10.0.0.9", L"MDL:Other;MODE:PCL;", L""},
                        {L"fax.example", kFax, L""},
                        {L"10.0.0.10", L"MFG:C;MODEL:CF 500;MODE:FAX;", L"Hall"},
                        {L"fe80::5", L"MDL:CF 10;MODE:FAX2;", L""}};
    Script().repeat = 2;
    Script().finish = false;
    bool ran = false;
    UserHook<CDevFinderDlg>::Set([&](CDevFinderDlg& d) {
        ran = true;
        ASSERT_TRUE(d.HasEngine());
        EXPECT_TRUE(d.AutoRadio()->isChecked());
        EXPECT_FALSE(d.AddressEdit()->isEnabled());
        EXPECT_EQ(d.AddressEdit()->text(), "192.168.1.20");
        EXPECT_FALSE(d.StopButton()->isEnabled());
        EXPECT_FALSE(d.CommunityEdit()->isVisible());
        Click(d.SearchButton());
        EXPECT_TRUE(d.Searching());
        EXPECT_FALSE(d.OkButton()->isEnabled());
        EXPECT_FALSE(d.CancelButton()->isEnabled());
        EXPECT_EQ(Script().community, L"office");
        ASSERT_TRUE(WaitFor([&] { return Script().locationCalls >= 8; }));
        QCoreApplication::processEvents();

        EXPECT_EQ(Listed(d), (std::vector<std::wstring>{L"10.0.0.10", L"192.168.1.20", L"fe80::5"}));
        EXPECT_EQ(d.Entries().size(), 4u) << "the host name's report dropped, the non-fax one kept unlisted";
        EXPECT_EQ(d.Devices()->SelectedPosition(), 0) << "the initial address selected as it arrived";
        EXPECT_FALSE(d.OkButton()->isEnabled());
        std::filesystem::create_directories(QVR_SCREENSHOTS);
        EXPECT_TRUE(d.grab().save(QVR_SCREENSHOTS "/devfinder-browse.png"));
        Click(d.StopButton());
        EXPECT_FALSE(d.Searching());
        EXPECT_TRUE(d.OkButton()->isEnabled());
        Click(d.OkButton());
    });
    CDevFinderDlg dlg(L"192.168.1.20", L"office");
    ASSERT_EQ(dlg.DoModal(), 1);
    ASSERT_TRUE(ran);
    EXPECT_FALSE(Script().locationOffThread);
    EXPECT_EQ(dlg.GetName(), L"192.168.1.20");
    EXPECT_EQ(dlg.GetModel(), L"CF 300");
    EXPECT_EQ(dlg.GetLocation(), L"Room 4");
    EXPECT_EQ(dlg.GetDeviceId(), kFax);
    EXPECT_EQ(dlg.GetCommunity(), L"office");
    EXPECT_EQ(dlg.GetChosenIPv4(), 0x1401A8C0u);
}

// Opened with a host name whose look-up hangs: the name is looked up off the dialog's thread, the
// search lists its devices with none selected, and once the name answers its device is selected.
TEST_F(DevFinderTest, TheNamedDeviceIsSelectedOnceItsNameAnsweredOffTheDialogsThread)
{
    LookupGate gate;
    Script().devices = {{L"10.0.0.10", kFax, L"Hall"}, {L"10.0.0.7", kFax, L"Desk"}};
    UserHook<CDevFinderDlg>::Set([&](CDevFinderDlg& d) {
        EXPECT_EQ(d.AddressEdit()->text(), "slow.example");
        Click(d.SearchButton());
        ASSERT_TRUE(WaitFor([&] { return d.Devices()->Count() == 2 && !d.Searching(); }));
        EXPECT_EQ(d.Devices()->SelectedPosition(), -1) << "the name has not answered";
        gate.Release();
        ASSERT_TRUE(WaitFor([&] { return d.Devices()->SelectedPosition() >= 0; }));
        EXPECT_EQ(d.Entries()[d.Devices()->SelectedPosition()].address, L"10.0.0.7");
        Click(d.OkButton());
    });
    CDevFinderDlg dlg(L"slow.example", L"");
    EXPECT_EQ(dlg.DoModal(), 1);
    EXPECT_EQ(dlg.GetLocation(), L"Desk");
    EXPECT_EQ(gate.Asked(), std::vector<std::string>{"slow.example"});
    EXPECT_FALSE(gate.AskedOnTheDialogsThread());
}

// Typed addresses: a host name is asked and listed, and with an entry chosen OK gives the typed name
// and the entry's texts; after an address-mode search nothing is selected by itself; an IPv6 address
// gives three empty texts; text that is no address lists nothing.
TEST_F(DevFinderTest, TypedAddressesAreAskedAndListed)
{
    // A typed name is asked at the address it resolved to and listed as typed.
    Script().devices = {{L"10.0.0.7", kFax, L"Desk"}, {L"fe80::7", kFax, L""}};
    UserHook<CDevFinderDlg>::Set([&](CDevFinderDlg& d) {
        d.AddressRadio()->click();
        EXPECT_TRUE(d.AddressEdit()->isEnabled());
        d.AddressEdit()->setText("fax.example");
        EXPECT_TRUE(WaitFor([&] { return d.OkButton()->isEnabled(); })) << "a name that resolves";
        Click(d.SearchButton());
        EXPECT_FALSE(d.Searching());
        ASSERT_TRUE(WaitFor([&] { return !d.Querying(); }));
        ASSERT_EQ(Listed(d), std::vector<std::wstring>{L"fax.example"});
        EXPECT_EQ(d.Devices()->SelectedPosition(), -1);
        d.Devices()->Select(0);
        Click(d.OkButton());
    });
    CDevFinderDlg dlg(L"fax.example", L"");
    ASSERT_EQ(dlg.DoModal(), 1);
    EXPECT_EQ(dlg.GetName(), L"fax.example");
    EXPECT_EQ(dlg.GetModel(), L"CF 300");
    EXPECT_EQ(dlg.GetLocation(), L"Desk");
    EXPECT_EQ(dlg.GetDeviceId(), kFax);

    UserHook<CDevFinderDlg>::Set([&](CDevFinderDlg& d) {
        d.AddressRadio()->click();
        d.AddressEdit()->setText("no such name");
        ASSERT_TRUE(WaitFor([&] { return d.LookedUpName() == L"no such name"; }));
        EXPECT_FALSE(d.OkButton()->isEnabled());
        Click(d.SearchButton());
        EXPECT_FALSE(d.Querying());
        EXPECT_EQ(d.Devices()->Count(), 0);
        d.AddressEdit()->setText("fe80::7");
        Click(d.OkButton());
    });
    auto finder = plat::com::makeObject<CDevFinder>();
    BSTR name(L"old"), model(L"m"), location(L"l"), id(L"i");
    ASSERT_EQ(finder->DoModal3(nullptr, &name, &model, &location, &id), S_OK);
    EXPECT_EQ(name.str(), L"fe80::7");
    for (BSTR* out : {&model, &location, &id}) {
        EXPECT_FALSE(out->isNull());
        EXPECT_EQ(out->str(), L"");
    }
    DWORD address = 0x0100007F;
    ASSERT_EQ(finder->DoModal(nullptr, &address), S_OK);
    EXPECT_EQ(address, 0u) << "an IPv6 address has no IPv4 form";
}

// A search that lists nothing says that no fax device answered, and leaves OK off: the automatic one
// that found none, and a typed address whose device is silent or answers as no fax device; a search
// that lists one says nothing.
TEST_F(DevFinderTest, ASearchThatListsNothingSaysNoDeviceAnswered)
{
    Script().devices = {{L"10.0.0.98", L"MDL:Other;MODE:PCL;", L""}};
    bool ran = false;
    UserHook<CDevFinderDlg>::Set([&](CDevFinderDlg& d) {
        ran = true;
        EXPECT_TRUE(d.SearchNote().isEmpty());
        Click(d.SearchButton());
        ASSERT_TRUE(WaitFor([&] { return !d.Searching(); }));
        EXPECT_EQ(d.SearchNote(), QStringLiteral("No fax device answered the search."));
        EXPECT_FALSE(d.OkButton()->isEnabled()) << "nothing listed";
        std::filesystem::create_directories(QVR_SCREENSHOTS);
        EXPECT_TRUE(d.grab().save(QVR_SCREENSHOTS "/devfinder-no-device.png"));
        d.AddressRadio()->click();
        for (const char* address : {"10.0.0.99", "10.0.0.98"}) {
            d.AddressEdit()->setText(QString::fromLatin1(address));
            Click(d.SearchButton());
            ASSERT_TRUE(WaitFor([&] { return !d.Querying(); }));
            EXPECT_EQ(d.Devices()->Count(), 0);
            EXPECT_EQ(d.SearchNote(), QStringLiteral("No fax device answered at \"%1\".").arg(address)) << address;
            EXPECT_FALSE(d.OkButton()->isEnabled()) << "nothing listed at " << address;
        }
        Script().devices.push_back({L"10.0.0.97", kFax, L""});
        d.AddressEdit()->setText(QStringLiteral("10.0.0.97"));
        Click(d.SearchButton());
        ASSERT_TRUE(WaitFor([&] { return !d.Querying(); }));
        EXPECT_EQ(d.Devices()->Count(), 1);
        EXPECT_TRUE(d.SearchNote().isEmpty());
    });
    CDevFinderDlg dlg(L"", L"");
    dlg.DoModal();
    EXPECT_TRUE(ran);
}

// A typed name is looked up off the dialog's thread once typing pauses: a look-up that hangs leaves
// the dialog served and OK off, a name typed after it is answered at once, and the dialog closes
// without waiting for the hung one.
TEST_F(DevFinderTest, TypedNamesAreLookedUpOffTheDialogsThreadOnceTypingPauses)
{
    LookupGate gate;
    const auto asked = [&] { return gate.Asked(); };
    UserHook<CDevFinderDlg>::Set([&](CDevFinderDlg& d) {
        d.AddressRadio()->click();
        for (const char* typed : {"s", "sl", "slo", "slow", "slow.example"})
            d.AddressEdit()->setText(QString::fromLatin1(typed));
        ASSERT_TRUE(WaitFor([&] { return !asked().empty(); }));
        EXPECT_EQ(asked(), std::vector<std::string>{"slow.example"}) << "one look-up once typing paused";
        EXPECT_FALSE(d.OkButton()->isEnabled());
        QCoreApplication::processEvents();
        EXPECT_FALSE(d.OkButton()->isEnabled()) << "no answer yet";
        d.AddressEdit()->setText("fax.example");
        EXPECT_TRUE(WaitFor([&] { return d.OkButton()->isEnabled(); })) << "the newer name is answered";
        EXPECT_EQ(d.LookedUpName(), L"fax.example");
        d.AddressEdit()->setText("slow.example");
        ASSERT_TRUE(WaitFor([&] { return asked().size() == 3; }));
        EXPECT_FALSE(d.OkButton()->isEnabled());
        d.reject();
    });
    {
        CDevFinderDlg dlg(L"", L"");
        EXPECT_EQ(dlg.DoModal(), 2) << "closed with a look-up hung";
    }
    EXPECT_FALSE(gate.AskedOnTheDialogsThread());
}

// The first browse method hands back the chosen name's IPv4 address from the dialog's own look-up:
// nothing is looked up again on the caller's thread once the dialog closed.
TEST_F(DevFinderTest, TheChosenNamesAddressComesFromTheDialogsLookUp)
{
    LookupGate gate;
    UserHook<CDevFinderDlg>::Set([&](CDevFinderDlg& d) {
        d.AddressRadio()->click();
        d.AddressEdit()->setText("fax.example");
        ASSERT_TRUE(WaitFor([&] { return d.OkButton()->isEnabled(); }));
        Click(d.OkButton());
    });
    auto finder = plat::com::makeObject<CDevFinder>();
    DWORD address = 0x0100007F;
    ASSERT_EQ(finder->DoModal(nullptr, &address), S_OK);
    EXPECT_EQ(address, 0x0700000Au);
    EXPECT_EQ(gate.Asked(), std::vector<std::string>{"fax.example"});
    EXPECT_FALSE(gate.AskedOnTheDialogsThread());
}

// Search with a typed name whose look-up has not answered yet: the look-up starts at once, off the
// dialog's thread, and the dialog stays served while it hangs; once the name answers, its device is
// asked at that address and listed under the name as typed.
TEST_F(DevFinderTest, SearchingForATypedNameWaitsForItsLookUpOffTheDialogsThread)
{
    LookupGate gate;
    const auto asked = [&] { return gate.Asked(); };
    Script().devices = {{L"10.0.0.7", kFax, L"Desk"}};
    UserHook<CDevFinderDlg>::Set([&](CDevFinderDlg& d) {
        d.AddressRadio()->click();
        d.AddressEdit()->setText("slow.example");
        QElapsedTimer t;
        t.start();
        Click(d.SearchButton());
        EXPECT_LT(t.elapsed(), 1000) << "the click returned before the name answered";
        ASSERT_TRUE(WaitFor([&] { return !asked().empty(); }));
        QTest::qWait(400); // past the typing pause
        EXPECT_EQ(asked(), std::vector<std::string>{"slow.example"}) << "one look-up, started by the click";
        EXPECT_EQ(d.Devices()->Count(), 0) << "nothing listed before the name answered";
        EXPECT_TRUE(d.CancelButton()->isEnabled());
        gate.Release();
        ASSERT_TRUE(WaitFor([&] { return d.Devices()->Count() == 1; }));
        EXPECT_EQ(Listed(d), std::vector<std::wstring>{L"slow.example"});
        d.Devices()->Select(0);
        Click(d.OkButton());
    });
    CDevFinderDlg dlg(L"", L"");
    EXPECT_EQ(dlg.DoModal(), 1);
    EXPECT_EQ(dlg.GetName(), L"slow.example");
    EXPECT_EQ(dlg.GetLocation(), L"Desk");
    EXPECT_FALSE(gate.AskedOnTheDialogsThread()) << "no look-up on the dialog's thread";
}

// Reports keep coming while the user searches again, stops and cancels: they reach the list on the
// dialog's thread only, and none after the dialog went.
TEST_F(DevFinderTest, ReportsDuringSearchStopAndCancelStayOnTheDialogsThread)
{
    for (int i = 1; i <= 40; ++i)
        Script().devices.push_back({L"10.0.1." + std::to_wstring(i), kFax, L"L"});
    Script().repeat = 50;
    Script().finish = false;
    UserHook<CDevFinderDlg>::Set([&](CDevFinderDlg& d) {
        for (int round = 0; round < 3; ++round) {
            Click(d.SearchButton());
            WaitFor([&] { return d.Devices()->Count() > 5; });
            Click(d.StopButton());
            QCoreApplication::processEvents();
        }
        Click(d.SearchButton());
        QCoreApplication::processEvents();
        EXPECT_FALSE(d.CancelButton()->isEnabled());
        d.reject();
    });
    {
        CDevFinderDlg dlg(L"", L"");
        EXPECT_EQ(dlg.DoModal(), 2);
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(Script().locationOffThread);
}

// The class: its interfaces in order, the dispatch of the type library's two, the results that show
// no dialog, the browse methods' name and community rules, and the settings dialog's community.
TEST_F(DevFinderTest, TheClassHandsBackWhatTheUserChose)
{
    auto finder = plat::com::makeObject<CDevFinder>();
    for (const IID& iid : {IDevFinder::iid, IDevFinder2::iid, IDevFinder3::iid, IDevFinder4::iid, IDispatch::iid}) {
        plat::com::ComPtr<IUnknown> p;
        EXPECT_EQ(finder->QueryInterface(iid, p.putVoid()), S_OK);
    }
    EXPECT_EQ(finder->CanUseSnmp(), S_OK);
    BSTR untouched(L"same");
    EXPECT_EQ(finder->QueryDeviceInfo2(BSTR(L"10.0.0.1"), &untouched, &untouched, &untouched), E_NOTIMPL);
    EXPECT_EQ(untouched.str(), L"same");
    EXPECT_EQ(finder->DoModal(nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(finder->DoModal2(nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(finder->ShowSettings(nullptr, nullptr), E_INVALIDARG);
    const wchar_t* names[] = {L"QueryDeviceInfo2"};
    DISPID id = 0;
    ASSERT_EQ(finder->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    const wchar_t* newer[] = {L"DoModal4"};
    EXPECT_EQ(finder->GetIDsOfNames(IID_NULL, newer, 1, 0, &id), DISP_E_UNKNOWNNAME);

    // A name equal in other letter case is kept; the community cut at 79.
    const std::wstring longCommunity(90, L'c');
    UserHook<CDevFinderDlg>::Set([&](CDevFinderDlg& d) {
        EXPECT_EQ(d.CommunityEdit()->text().toStdWString(), longCommunity);
        d.AddressRadio()->click();
        d.AddressEdit()->setText("FAX.EXAMPLE");
        ASSERT_TRUE(WaitFor([&] { return d.OkButton()->isEnabled(); }));
        Click(d.OkButton());
    });
    BSTR name(L"fax.example"), community(longCommunity), model, location, deviceId;
    ASSERT_EQ(finder->DoModal4(nullptr, &name, &community, &model, &location, &deviceId), S_OK);
    EXPECT_EQ(name.str(), L"fax.example");
    EXPECT_EQ(community.str(), longCommunity.substr(0, 79));
    UserHook<CDevFinderDlg>::Set([&](CDevFinderDlg& d) {
        d.AddressRadio()->click();
        d.AddressEdit()->setText("10.0.0.7");
    });
    EXPECT_EQ(finder->DoModal4(nullptr, &name, &community, &model, &location, &deviceId), S_FALSE);
    EXPECT_EQ(name.str(), L"fax.example");
    EXPECT_EQ(community.str(), longCommunity.substr(0, 79));
    UserHook<CDevFinderDlg>::Set([&](CDevFinderDlg& d) {
        d.AddressRadio()->click();
        d.AddressEdit()->setText("10.0.0.7");
        Click(d.OkButton());
    });
    ASSERT_EQ(finder->DoModal2(nullptr, &name), S_OK);
    EXPECT_EQ(name.str(), L"10.0.0.7");

    // Settings: an empty community shows and gives "public"; 70 characters give 63; blanks and case kept.
    std::vector<std::wstring> pages;
    faxui::SetHelpHook([&](const std::wstring& page) {
        pages.push_back(page);
        return true;
    });
    UserHook<CSettingsDlg>::Set([&](CSettingsDlg& s) {
        EXPECT_EQ(s.CommunityEdit()->text(), "public");
        EXPECT_TRUE(s.Note()->text().startsWith("Note: If the community name"));
        s.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&s));
        QTest::keyClick(s.CommunityEdit(), Qt::Key_F1);
        std::filesystem::create_directories(QVR_SCREENSHOTS);
        EXPECT_TRUE(s.grab().save(QVR_SCREENSHOTS "/devfinder-settings.png"));
        s.CommunityEdit()->clear();
        s.findChild<QPushButton*>("1")->click();
    });
    BSTR settings(L"");
    ASSERT_EQ(finder->ShowSettings(nullptr, &settings), S_OK);
    EXPECT_EQ(settings.str(), L"public");
    faxui::SetHelpHook({});
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(plat::toPath(pages[0]).filename(), "browse_for_telvo.htm");
    EXPECT_TRUE(std::filesystem::exists(plat::toPath(pages[0])));
    UserHook<CSettingsDlg>::Set([&](CSettingsDlg& s) {
        s.CommunityEdit()->setText(QString(70, 'x'));
        s.findChild<QPushButton*>("1")->click();
    });
    ASSERT_EQ(finder->ShowSettings(nullptr, &settings), S_OK);
    EXPECT_EQ(settings.str(), std::wstring(63, L'x'));
    UserHook<CSettingsDlg>::Set([&](CSettingsDlg& s) {
        s.CommunityEdit()->setText(" Office ");
        s.findChild<QPushButton*>("1")->click();
    });
    ASSERT_EQ(finder->ShowSettings(nullptr, &settings), S_OK);
    EXPECT_EQ(settings.str(), L" Office ");
    UserHook<CSettingsDlg>::Set([&](CSettingsDlg& s) { s.CommunityEdit()->setText("other"); });
    EXPECT_EQ(finder->ShowSettings(nullptr, &settings), S_FALSE);
    EXPECT_EQ(settings.str(), L" Office ");
}

// Through the fax engine's device engine: QueryDeviceInfo asks an snmpd agent for its model, id and
// location, and a typed address in the browse dialog lists the agent's fax device.
TEST(DevFinderEngine, DevicesAskedThroughTheDeviceEngine)
{
    qvrtest::qtApp();
    ASSERT_EQ(plat::com::registerInprocServer(CLSID_DeviceEngine, QVR_FAXCORE, true), S_OK);
    faxtest::FaxAgent agent("MFG:Calder;CMD:PCL;MDL:CF 700;MODE:PCL,FAX3;");
    auto finder = plat::com::makeObject<CDevFinder>();
    in_addr a{};
    ASSERT_EQ(inet_pton(AF_INET, agent.address.ip().c_str(), &a), 1);
    BSTR location, model, deviceId;
    ASSERT_EQ(finder->QueryDeviceInfo(a.s_addr, &location, &model, &deviceId), S_OK);
    EXPECT_EQ(model.str(), L"CF 700");
    EXPECT_EQ(deviceId.str(), L"MFG:Calder;CMD:PCL;MDL:CF 700;MODE:PCL,FAX3;");
    EXPECT_EQ(location.str(), L"room 4");

    UserHook<CDevFinderDlg>::Set([&](CDevFinderDlg& d) {
        d.AddressRadio()->click();
        d.AddressEdit()->setText(QString::fromStdWString(agent.ip()));
        Click(d.SearchButton());
        ASSERT_TRUE(WaitFor([&] { return !d.Querying(); }));
        ASSERT_EQ(d.Devices()->Count(), 1);
        d.Devices()->Select(0);
        Click(d.OkButton());
    });
    BSTR name, m, l, id;
    ASSERT_EQ(finder->DoModal3(nullptr, &name, &m, &l, &id), S_OK);
    UserHook<CDevFinderDlg>::Set({});
    EXPECT_EQ(name.str(), agent.ip());
    EXPECT_EQ(m.str(), L"CF 700");
    EXPECT_EQ(l.str(), L"room 4");
}

// The browser's real modal loop against a name server and a device that never answer stays served
// throughout (no gap of 100 ms): typing an IPv4 address asks no name server; a typed name not found
// within the bound says so, and Search for it looks it up again and says so again; the device at a
// typed address is asked off the dialog's thread; and the dialog ends within a second of Cancel
// while that question is still in flight.
TEST(DevFinderSilentPeers, TheBrowserAnswersThroughoutAndEndsSoonAfterItsClose)
{
    qvrtest::qtApp();
    qvrtest::NetLab lab(qvrtest::NetLab::HostSide::OwnNetwork);
    QVRTEST_REQUIRE_NETLAB(lab);
    qvrtest::NetLab::Link device;
    ASSERT_TRUE(lab.addReachable("devfinder", device)) << lab.error();
    ASSERT_TRUE(lab.exec(device.ns, {"/usr/sbin/nft", "add table ip qvr"})) << lab.error();
    ASSERT_TRUE(
        lab.exec(device.ns, {"/usr/sbin/nft",
                             "add chain ip qvr in { type filter hook input priority 0 ; policy drop ; }"}))
        << lab.error();
    ASSERT_EQ(plat::com::registerInprocServer(CLSID_DeviceEngine, QVR_FAXCORE, true), S_OK);
    LookupGate silentNameServer(true);
    CDevFinderDlg::SetLookupBoundMsForTests(300);
    UserHook<CDevFinderDlg>::Set({});

    qint64 longestGap = -1;
    std::chrono::steady_clock::time_point closed;
    std::vector<std::wstring> notes;
    {
        CDevFinderDlg d(L"", L"");
        QTimer::singleShot(0, &d, [&] {
            qvrtest::LoopWatch watch;
            const auto note = [&] {
                return d.LookupNote()->isVisible() ? d.LookupNote()->text().toStdWString() : L"";
            };
            d.AddressRadio()->click();
            d.AddressEdit()->setFocus();
            QTest::keyClicks(d.AddressEdit(), "10.1.2.3");
            EXPECT_TRUE(d.OkButton()->isEnabled()) << "an IPv4 address typed";
            EXPECT_TRUE(silentNameServer.Asked().empty()) << "no name server asked while typing an address";

            d.AddressEdit()->clear();
            QTest::keyClicks(d.AddressEdit(), "fax.lab");
            EXPECT_TRUE(WaitFor([&] { return note().find(L"Looking up") != std::wstring::npos; }));
            notes.push_back(note());
            EXPECT_TRUE(WaitFor([&] { return note().find(L"not found") != std::wstring::npos; }));
            notes.push_back(note());
            EXPECT_FALSE(d.OkButton()->isEnabled());
            std::filesystem::create_directories(QVR_SCREENSHOTS);
            EXPECT_TRUE(d.grab().save(QVR_SCREENSHOTS "/devfinder-name-not-found.png"));
            watch.Skip();
            Click(d.SearchButton());
            EXPECT_EQ(note().rfind(L"Looking up", 0), 0u) << "Search looks the name up again";
            EXPECT_TRUE(WaitFor([&] { return note().find(L"not found") != std::wstring::npos; }));
            EXPECT_EQ(d.Devices()->Count(), 0);

            d.AddressEdit()->setText(QString::fromStdString(device.nsIp));
            EXPECT_FALSE(d.LookupNote()->isVisible());
            Click(d.SearchButton());
            EXPECT_TRUE(d.Querying()) << "the click returned while the device is asked";
            EXPECT_FALSE(d.SearchButton()->isEnabled());
            EXPECT_TRUE(WaitFor([&] { return !d.Querying(); })) << "the silent device's question ended";
            EXPECT_EQ(d.Devices()->Count(), 0);
            EXPECT_TRUE(d.SearchButton()->isEnabled());
            Click(d.SearchButton());
            EXPECT_TRUE(d.Querying());
            longestGap = watch.Longest().count();
            closed = std::chrono::steady_clock::now();
            Click(d.CancelButton());
        });
        EXPECT_EQ(d.DoModal(), 2);
    }
    const auto ending = std::chrono::steady_clock::now() - closed;
    CDevFinderDlg::SetLookupBoundMsForTests(0);
    EXPECT_GE(longestGap, 0);
    EXPECT_LT(longestGap, 100) << "the dialog's loop went unserved";
    EXPECT_LT(ending, std::chrono::seconds(1)) << "the dialog's end waited";
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0], L"Looking up the name \"fax.lab\" ...");
    EXPECT_EQ(notes[1], L"The name \"fax.lab\" was not found.");
    EXPECT_FALSE(silentNameServer.AskedOnTheDialogsThread());
}

// From the library by its registration: the keys as written, the class created and aggregated,
// the SNMP check late bound.
TEST(DevFinderLibrary, CreatedFromItsLibraryByItsRegistration)
{
    plat::SharedLibrary lib;
    ASSERT_TRUE(lib.load(DEVFINDER_LIBRARY)) << lib.error();
    auto reg = lib.function<HRESULT (*)()>("DllRegisterServer");
    ASSERT_TRUE(reg);
    ASSERT_EQ(reg(), S_OK);
    const std::wstring clsid = L"{4DAA7029-4581-433C-9C1B-967EBEEEFA9F}";
    const std::wstring classes = L"SOFTWARE\\Classes\\";
    plat::RegKey key;
    ASSERT_EQ(key.open(HKEY_LOCAL_MACHINE, classes + L"CdrFax.DevFinder.1\\CLSID"), 0);
    EXPECT_EQ(key.getString(L""), clsid);
    ASSERT_EQ(key.open(HKEY_LOCAL_MACHINE, classes + L"CdrFax.DevFinder"), 0);
    EXPECT_EQ(key.getString(L""), L"CALDER PC Fax DevFinder Class");
    ASSERT_EQ(key.open(HKEY_LOCAL_MACHINE, classes + L"CLSID\\" + clsid), 0);
    EXPECT_EQ(key.getString(L""), L"DevFinder Class");
    EXPECT_EQ(key.getString(L"AppID"), clsid);
    ASSERT_EQ(key.open(HKEY_LOCAL_MACHINE, classes + L"CLSID\\" + clsid + L"\\InprocServer32"), 0);
    EXPECT_EQ(key.getString(L"ThreadingModel"), L"both");
    ASSERT_EQ(key.open(HKEY_LOCAL_MACHINE, classes + L"CLSID\\" + clsid + L"\\TypeLib"), 0);
    EXPECT_EQ(key.getString(L""), L"{0976C6E8-D43A-469F-B139-A9985361561F}");
    ASSERT_EQ(key.open(HKEY_LOCAL_MACHINE, classes + L"AppID\\" + clsid), 0);
    EXPECT_EQ(key.getString(L"DllSurrogate"), L"");
    ASSERT_EQ(key.open(HKEY_LOCAL_MACHINE, classes + L"AppID\\DevFinder.so"), 0);
    EXPECT_EQ(key.getString(L"AppID"), clsid);

    ComPtr<IDevFinder> finder;
    ASSERT_EQ(CoCreateInstance(CLSID_DevFinder, nullptr, CLSCTX_ALL, finder), S_OK);
    EXPECT_EQ(finder->CanUseSnmp(), S_OK);
    const wchar_t* name = L"canusesnmp";
    DISPID dispid = 0;
    ASSERT_EQ(finder->GetIDsOfNames(IID_NULL, &name, 1, 0, &dispid), S_OK);
    DISPPARAMS none;
    EXPECT_EQ(finder->Invoke(dispid, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), S_OK);
    // Aggregated: the outer object's identity answers for the inner one.
    auto outer = plat::com::makeObject<TestEngine>();
    ComPtr<IUnknown> inner;
    ASSERT_EQ(CoCreateInstance(CLSID_DevFinder, static_cast<IUnknown*>(static_cast<ITelvoManager*>(outer.get())), CLSCTX_ALL, IUnknown::iid, inner.putVoid()), S_OK);
    ComPtr<IDevFinder4> four;
    ASSERT_EQ(inner->QueryInterface(IDevFinder4::iid, four.putVoid()), S_OK);
    ComPtr<IUnknown> identity;
    ASSERT_EQ(four->QueryInterface(IUnknown::iid, identity.putVoid()), S_OK);
    EXPECT_EQ(identity.get(), static_cast<IUnknown*>(static_cast<ITelvoManager*>(outer.get())));
    four = nullptr;
    identity = nullptr;
}
