// The device list pane against simulated devices: pictures by model and state, the status pass and
// its regrouping, selection by mouse and keyboard, the main window's messages, Delete, Refresh and
// the view switch.
#include "devicelist/CDemoPrinterListView.h"

#include "FreshList.h"
#include "PaneApp.h"
#include "SourcesFixture.h"
#include "UIManager.h"
#include "common/FileUtil.h"
#include "controls/CQVRImageButton.h"
#include "devsim/description.h"
#include "devsim/device.h"
#include "plat/clock.h"
#include "plat/path.h"
#include "plat/text.h"
#include "qvrtest/fakeclock.h"
#include "qvrtest/home.h"
#include "qvrtest/localuser.h"
#include "qvrtest/loopback.h"

#include <devsim/usb_holder.h>

#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using sources::NetAnswers;
using sources::NetDevice;
namespace fs = std::filesystem;

const char* kIconTable =
    "<section id=\"printericons\"><printerstates><printerstate name=\"2\" prefix=\"_ready\"/>"
    "<printerstate name=\"3\" prefix=\"_warning\"/><printerstate name=\"4\" prefix=\"_error\"/>"
    "<printerstate name=\"other\" prefix=\"_other\"/><printerstate name=\"inactive\" prefix=\"_offline\"/>"
    "</printerstates><path>UIScripts/images/printers</path><models>"
    "<model name=\"QL-500\" iconfile=\"ql500_tree\" iconfilelv=\"ql500_lv\"/>"
    "<model name=\"default\" iconfile=\"printer_tree\" iconfilelv=\"printer_lv\"/></models></section>";

// Copies the shipped icon sets into the suite's data folder, leaving out the files named.
void installIcons(const std::vector<std::string>& leaveOut = {})
{
    namespace fs = std::filesystem;
    const fs::path to = fs::path(plat::toUtf8(FileUtil::GetAllUsersFolder())) / "UIScripts/images/printers";
    fs::remove_all(to);
    fs::create_directories(to);
    for (const fs::directory_entry& e : fs::directory_iterator(DEVICELISTVIEW_ICONS))
        if (std::find(leaveOut.begin(), leaveOut.end(), e.path().filename().string()) == leaveOut.end())
            fs::copy_file(e.path(), to / e.path().filename(), fs::copy_options::overwrite_existing);
}

// A device of its own serial number and MAC address answering the status bytes.
NetAnswers withStatus(const char* bytes)
{
    static int serial = 0;
    ++serial;
    NetAnswers a;
    a.status = bytes;
    a.serial = "SN" + std::to_string(serial);
    char mac[18];
    std::snprintf(mac, sizeof mac, "00 11 22 33 44 %02X", serial & 0xFF);
    a.mac = mac;
    return a;
}

// Processes events until the condition holds; false after the time-out.
bool waitFor(const std::function<bool()>& condition, int ms = 20000)
{
    for (int waited = 0; waited < ms; waited += 10) {
        if (condition())
            return true;
        QTest::qWait(10);
    }
    return condition();
}

// Five simulated devices (answering, warning, error, silent, one USB) in the device list and the
// pane over them: the first two answering, the other three not yet asked.
struct Lab {
    explicit Lab(const std::vector<std::string>& leaveOut = {}, bool load = true)
    {
        installIcons(leaveOut);
        silent.snmp().dropNext(1'000'000);
        usb.add(sources::usbElement("S1", "MFG:Calder;MDL:QL-100;", "01 00 00 00 00 00 00 00"));
        list->AddEntry(net(answering, L"QL-100", L"QL-100 Answering", 2), true);
        PrinterInfo u;
        u.uniqueid = kIdBase + 2;
        u.isusb = 1;
        u.portname = L"USB001";
        u.modelname = L"QL-100";
        u.fullmodelname = L"QL-100 USB";
        u.status = 2;
        list->AddEntry(u, true);
        nextId = kIdBase + 3;
        list->AddEntry(net(warning, L"QL-500 Series", L"QL-500 Warning", 5), false);
        list->AddEntry(net(error, L"QL-100", L"QL-100 Error", 5), false);
        list->AddEntry(net(silent, L"QL-100", L"QL-100 Silent", 5), false);
        list->SetInitialLoadDone();
        if (load) {
            view.resize(300, 420);
            view.OnInitialUpdate();
            view.OnReloadDeviceList();
        }
    }
    ~Lab()
    {
        view.StopStatusPass();
        UIManager::Instance()->SetMessageBoxTestHook({});
    }
    PrinterInfo net(NetDevice& d, const wchar_t* model, const wchar_t* full, int status)
    {
        PrinterInfo p = d.entry();
        p.uniqueid = nextId++;
        p.modelname = model;
        p.fullmodelname = full;
        p.status = static_cast<std::uint32_t>(status);
        return p;
    }
    QTreeWidgetItem* lv(int k) { return view.GetLvViewItemHavingUniqueID(kIdBase + k); }
    QTreeWidgetItem* tv(int k) { return view.GetTvViewItemHavingUniqueID(kIdBase + k); }
    PrinterInfo entry(int k) { return list->FindDeviceUsingID(kIdBase + k); }
    // The ids whose items are marked in a control, in its order.
    std::vector<int> marked(QTreeWidget* c)
    {
        std::vector<int> ids;
        for (QTreeWidgetItem* i = c->topLevelItem(0); i != nullptr; i = c->itemBelow(i))
            if (CDemoPrinterListView::IsMarked(i) && i->data(0, CDemoPrinterListView::kIdRole).toInt() > 0)
                ids.push_back(i->data(0, CDemoPrinterListView::kIdRole).toInt() - kIdBase);
        return ids;
    }
    int selectedId()
    {
        PrinterInfo p;
        int valid = 0;
        list->GetSelectedPrinter(p, valid);
        return p.uniqueid == 0 ? 0 : p.uniqueid - kIdBase;
    }
    // Clicks an item of a control in the middle of its row.
    void click(QTreeWidgetItem* item, Qt::KeyboardModifiers modifiers = {})
    {
        QTreeWidget* c = item->treeWidget();
        c->scrollToItem(item);
        QTest::mouseClick(c->viewport(), Qt::LeftButton, modifiers, c->visualItemRect(item).center());
    }
    void waitForPass()
    {
        ASSERT_TRUE(waitFor([this] { return view.StatusPassDone(); }));
    }
    void showTree()
    {
        waitForPass();
        view.findChild<QPushButton*>(QStringLiteral("1072"))->click();
        ASSERT_FALSE(view.Tree()->isHidden());
    }

    ScopedApp app;
    FreshList fresh{kIconTable};
    NetDevice answering{withStatus("01 00 00 00 00 00 00 00")};
    NetDevice warning{withStatus("02 00 00 00 00 00 00 00")};
    NetDevice error{withStatus("04 00 00 00 00 00 00 00")};
    NetDevice silent{withStatus("01 00 00 00 00 00 00 00")};
    sources::UsbDevices usb;
    DeviceList* list = DeviceList::CreateInstance();
    // The devices are 1 answering, 2 USB, 3 warning, 4 error, 5 silent; their unique ids lie above
    // the ones the list hands out to devices it adds.
    static constexpr int kIdBase = 100;
    int nextId = kIdBase + 1;
    CDemoPrinterListView view;
};

// Saves a picture of the pane.
void screenshot(QWidget& w, const char* name)
{
    std::filesystem::create_directories(QVR_SCREENSHOT_DIR);
    EXPECT_TRUE(w.grab().save(QStringLiteral(QVR_SCREENSHOT_DIR "/%1.png").arg(QLatin1String(name))));
}

TEST(PrinterListPane, FillsBothViewsByModelAndStateAndThePassRegroupsTheTree)
{
    Lab lab;
    CDemoPrinterListView& v = lab.view;
    ASSERT_EQ(v.StateCount(), 5);
    const int defTree = v.TreeImageStart(L"default"), defLv = v.LvImageStart(L"default");
    const int modelTree = v.TreeImageStart(L"ql500_tree"), modelLv = v.LvImageStart(L"ql500_lv");
    EXPECT_EQ(defTree, 2); // after the two group pictures
    EXPECT_EQ(defLv, 0);
    EXPECT_EQ(modelTree, 7);
    EXPECT_EQ(modelLv, 5);
    EXPECT_EQ(v.TreeImages().size(), 12u);

    EXPECT_EQ(v.ActivePrinters()->childCount(), 2);
    EXPECT_EQ(v.InactivePrinters()->childCount(), 3);
    ASSERT_EQ(v.IconView()->topLevelItemCount(), 5);
    EXPECT_EQ(CDemoPrinterListView::ItemImage(lab.lv(1)), defLv + 0);
    EXPECT_EQ(CDemoPrinterListView::ItemImage(lab.lv(3)), modelLv + 4); // the model's offline picture
    EXPECT_EQ(CDemoPrinterListView::ItemImage(lab.tv(3)), modelTree + 4);
    EXPECT_EQ(CDemoPrinterListView::ItemImage(lab.tv(5)), defTree + 4);
    EXPECT_EQ(lab.selectedId(), 1); // no saved selection: the first device
    EXPECT_FALSE(v.findChild<QPushButton*>(QStringLiteral("1072"))->isEnabled());
    v.show();
    screenshot(v, "device-list-pane-icons-before-pass");

    lab.waitForPass();
    // Warning and error answered: active in the tree, their places kept in the icon view, and the
    // model's own pictures kept.
    std::vector<int> order;
    for (int i = 0; i < v.IconView()->topLevelItemCount(); ++i)
        order.push_back(v.IconView()->topLevelItem(i)->data(0, CDemoPrinterListView::kIdRole).toInt() -
                        Lab::kIdBase);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(v.ActivePrinters()->childCount(), 4);
    ASSERT_EQ(v.InactivePrinters()->childCount(), 1);
    EXPECT_EQ(v.InactivePrinters()->child(0)->text(0).trimmed(), QStringLiteral("QL-100 Silent"));
    EXPECT_EQ(CDemoPrinterListView::ItemImage(lab.lv(3)), modelLv + 1);
    EXPECT_EQ(CDemoPrinterListView::ItemImage(lab.tv(3)), modelTree + 1);
    EXPECT_EQ(CDemoPrinterListView::ItemImage(lab.lv(4)), defLv + 2);
    EXPECT_EQ(CDemoPrinterListView::ItemImage(lab.lv(5)), defLv + 4);
    EXPECT_EQ(lab.entry(3).status, 3u);
    EXPECT_TRUE(v.findChild<QPushButton*>(QStringLiteral("1072"))->isEnabled());
    screenshot(v, "device-list-pane-icons");
    lab.showTree();
    QApplication::processEvents();
    screenshot(v, "device-list-pane-tree");
}

TEST(PrinterListPane, MissingIconFilesGiveTheDefaultSetOrNoPicture)
{
    // The model's set is cut short: its devices use the default set.
    {
        Lab lab({"ql500_lv_error.bmp"});
        EXPECT_EQ(lab.view.LvImageStart(L"ql500_lv"), lab.view.LvImageStart(L"default"));
        EXPECT_EQ(CDemoPrinterListView::ItemImage(lab.lv(3)), 4);
        lab.view.StopStatusPass();
    }
    // The default set is cut short: no picture rather than another set's or a negative index.
    Lab lab({"printer_lv_other.bmp"});
    EXPECT_EQ(lab.view.LvImageStart(L"default"), -1);
    EXPECT_EQ(lab.view.LvImageStart(L"ql500_lv"), 0);
    EXPECT_EQ(CDemoPrinterListView::ItemImage(lab.lv(1)), -1);
    EXPECT_EQ(CDemoPrinterListView::ItemImage(lab.lv(3)), 4);
    lab.view.ChangeItemImageLv(lab.lv(1), 3);
    EXPECT_EQ(CDemoPrinterListView::ItemImage(lab.lv(1)), -1);
}

TEST(PrinterListPane, SelectionByMouseAndKeyboardKeepsBothViewsInStep)
{
    Lab lab;
    lab.view.show();
    lab.showTree();
    CDemoPrinterListView& v = lab.view;
    // After the pass: Active 1, 2, 3, 4; Inactive 5.
    using Ids = std::vector<int>;
    struct Step {
        const char* what;
        std::function<void()> act;
        Ids marked;
        Ids lvMarked;
        int selected; // 0: no device
    } steps[] = {
        {"plain click", [&] { lab.click(lab.tv(2)); }, {2}, {2}, 2},
        {"ctrl click", [&] { lab.click(lab.tv(4), Qt::ControlModifier); }, {2, 4}, {2, 4}, 0},
        {"plain click after several", [&] { lab.click(lab.tv(1)); }, {1}, {1}, 1},
        {"shift range across the groups",
         [&] { lab.click(lab.tv(5), Qt::ShiftModifier); },
         {1, 2, 3, 4, 5},
         {1, 5},
         0},
        {"plain click on the caret", [&] { lab.click(lab.tv(5)); }, {5}, {5}, 5},
        {"up arrow onto the group goes on to the device above",
         [&] { QTest::keyClick(v.Tree(), Qt::Key_Up); },
         {4},
         {4},
         4},
        {"down arrow skips the group", [&] { QTest::keyClick(v.Tree(), Qt::Key_Down); }, {5}, {5}, 5},
        {"down arrow at the last device", [&] { QTest::keyClick(v.Tree(), Qt::Key_Down); }, {5}, {5}, 5},
        {"plain click on the first device", [&] { lab.click(lab.tv(1)); }, {1}, {1}, 1},
        {"up arrow from the first device wraps to the last one",
         [&] { QTest::keyClick(v.Tree(), Qt::Key_Up); },
         {5},
         {5},
         5},
        {"a group takes the caret but not the selection",
         [&] { lab.click(v.ActivePrinters()); },
         {5},
         {5},
         5},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(lab.marked(v.Tree()), s.marked) << s.what;
        EXPECT_EQ(lab.marked(v.IconView()), s.lvMarked) << s.what;
        EXPECT_EQ(lab.selectedId(), s.selected) << s.what;
    }
    // Both groups collapsed: the walk comes back to its group and the device stays selected.
    lab.click(lab.tv(1));
    v.ActivePrinters()->setExpanded(false);
    v.InactivePrinters()->setExpanded(false);
    v.Tree()->setCurrentItem(v.ActivePrinters());
    QTest::keyClick(v.Tree(), Qt::Key_Down);
    EXPECT_EQ(lab.selectedId(), 1);
    EXPECT_TRUE(CDemoPrinterListView::IsMarked(lab.tv(1)));
}

// Another device clicked while the screen holds unsaved edits: the screen is asked first; No keeps
// the device and its screen, Yes moves on.
TEST(PrinterListPane, AnotherDeviceOverUnsavedEditsAsksFirst)
{
    Lab lab;
    lab.view.show();
    lab.showTree();
    CDemoPrinterListView& v = lab.view;
    lab.click(lab.tv(1));
    ASSERT_EQ(lab.selectedId(), 1);
    int asked = 0;
    int changed = 0;
    bool leave = false;
    CDemoPrinterListView::Hooks hooks;
    hooks.leaveScreen = [&] {
        ++asked;
        return leave;
    };
    hooks.selectionChanged = [&] { ++changed; };
    v.SetHooks(std::move(hooks));
    lab.click(lab.tv(3));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(lab.selectedId(), 1);
    EXPECT_EQ(lab.marked(v.Tree()), std::vector<int>{1});
    EXPECT_EQ(v.Tree()->currentItem(), lab.tv(1));
    EXPECT_EQ(changed, 0);
    leave = true;
    lab.click(lab.tv(3));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(lab.selectedId(), 3);
    EXPECT_EQ(lab.marked(v.Tree()), std::vector<int>{3});
}

TEST(PrinterListPane, IconViewClicksAndTheDirectFunctions)
{
    Lab lab;
    lab.view.show();
    CDemoPrinterListView& v = lab.view;
    lab.click(lab.lv(2));
    EXPECT_EQ(lab.selectedId(), 2);
    lab.click(lab.lv(4), Qt::ControlModifier);
    EXPECT_EQ(lab.marked(v.IconView()), (std::vector<int>{2, 4}));
    EXPECT_EQ(lab.marked(v.Tree()), (std::vector<int>{2, 4}));
    EXPECT_EQ(lab.selectedId(), 0);
    EXPECT_FALSE(v.findChild<QPushButton*>(QStringLiteral("1022"))->isEnabled());
    EXPECT_FALSE(lab.list->GetBusyFlag());

    auto* scan = v.findChild<QPushButton*>(QStringLiteral("1022"));
    auto* fax = v.findChild<QPushButton*>(QStringLiteral("1023"));
    auto* huel = v.findChild<QPushButton*>(QStringLiteral("1124"));
    struct Case {
        int status;
        bool scanner, rador;
        bool scanOn, faxOn;
    } cases[] = {{2, true, false, true, false}, {3, false, true, false, true}, {5, true, true, false, false}};
    for (const Case& c : cases) {
        PrinterInfo e;
        e.status = static_cast<std::uint32_t>(c.status);
        e.caps.bisscanner = c.scanner;
        e.caps.bisrador = c.rador;
        v.EnableDisableDirectFunctions(e);
        EXPECT_EQ(scan->isEnabled(), c.scanOn) << c.status;
        EXPECT_EQ(fax->isEnabled(), c.faxOn) << c.status;
        EXPECT_TRUE(huel->isHidden()); // the colour manager is switched off
    }
}

TEST(PrinterListPane, MessagesOfTheMainWindow)
{
    Lab lab;
    CDemoPrinterListView& v = lab.view;
    lab.waitForPass();
    lab.showTree();
    // 0x405: "all" in any case, or a device's address.
    const std::wstring all = L"aLl";
    v.OnMessage(0x405, 0, reinterpret_cast<std::intptr_t>(all.c_str()));
    EXPECT_EQ(v.Tree()->currentItem(), v.AllPrinters());
    const std::wstring silentIp = lab.silent.ip();
    v.OnMessage(0x405, 0, reinterpret_cast<std::intptr_t>(silentIp.c_str()));
    EXPECT_EQ(v.Tree()->currentItem(), lab.tv(5));
    EXPECT_EQ(lab.selectedId(), 5); // loaded: the tree is the shown control

    // 0x404: the first after a plain click only ends it; the next asks the device again, off the
    // GUI thread.
    lab.click(lab.tv(1));
    ASSERT_TRUE(waitFor([&] { return !v.SelectionReadPending(); }));
    const int asked = lab.answering.snmp().requestCount();
    v.OnMessage(0x404, 0, 0);
    EXPECT_FALSE(v.SelectionReadPending());
    EXPECT_EQ(lab.answering.snmp().requestCount(), asked);
    v.OnMessage(0x404, 0, 0);
    EXPECT_TRUE(v.SelectionReadPending());
    ASSERT_TRUE(waitFor([&] { return !v.SelectionReadPending(); }));
    EXPECT_GT(lab.answering.snmp().requestCount(), asked);

    // 0x40C: the selected device in both views.
    EXPECT_EQ(v.OnMessage(0x40C, 0, 0), 1);
    EXPECT_EQ(v.IconView()->currentItem(), lab.lv(1));

    // 0x409 below and at the limit; 0x418 twice, then off.
    auto* add = v.findChild<QPushButton*>(QStringLiteral("1017"));
    v.OnMessage(0x409, 20, 0);
    EXPECT_FALSE(add->isEnabled());
    v.OnMessage(0x409, 19, 0);
    EXPECT_TRUE(add->isEnabled());
    for (int i = 0; i < 2; ++i) {
        v.OnMessage(0x418, 1, 0);
        EXPECT_EQ(v.FrameStrip(1098)->property("frameColour").value<QColor>(), QColor(0, 0, 0));
    }
    v.OnMessage(0x418, 0, 0);
    EXPECT_EQ(v.FrameStrip(1100)->property("frameColour").value<QColor>(), QColor(120, 120, 120));
}

// A device whose capability document stops part-way into its body is asked off the GUI thread:
// the pick is the selection at once and the pane goes on answering; a pick made meanwhile is the
// one shown, the stalled read stopped and its answer never taken; the worker ends at once while a
// read still waits.
TEST(PrinterListPane, AStalledDeviceIsAskedOffTheGuiThread)
{
    NetAnswers a = withStatus("01 00 00 00 00 00 00 00");
    a.http = "<path name=\"/QVR/CAP.XML\" serve=\"stall\" stall-bytes=\"300\" type=\"text/xml\" body=\"" +
             std::string(4000, ' ') + "\"/>";
    NetDevice stalled{a};
    Lab lab({}, false);
    PrinterInfo p = lab.net(stalled, L"QL-100", L"QL-100 Stalled", 2);
    const int stalledKey = p.uniqueid - Lab::kIdBase;
    p.extdevid = L"QVR;SCR";
    p.deviceid = L"MFG:Calder;MDL:QL-100 Series;CMD:PCL;";
    lab.list->AddEntry(p, true);
    CDemoPrinterListView& v = lab.view;
    v.resize(300, 420);
    v.OnInitialUpdate();
    v.OnReloadDeviceList();
    v.show();
    lab.waitForPass();
    ASSERT_TRUE(waitFor([&] { return !v.SelectionReadPending(); }));

    const auto caps = [&] { return stalled.device().records().httpTo("/QVR/CAP.XML").size(); };
    const std::size_t before = caps();
    const auto started = std::chrono::steady_clock::now();
    lab.click(lab.lv(stalledKey));
    EXPECT_EQ(lab.selectedId(), stalledKey);
    ASSERT_TRUE(waitFor([&] { return caps() > before; }, 10000)) << "the document is asked for";
    QTest::qWait(500);
    EXPECT_TRUE(v.SelectionReadPending()) << "the stalled reply is still awaited";
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4))
        << "the pane went on while the device was asked";

    // Another pick meanwhile: its answer is shown, the stalled one never.
    lab.click(lab.lv(1));
    EXPECT_EQ(lab.selectedId(), 1);
    ASSERT_TRUE(waitFor([&] { return !v.SelectionReadPending(); }, 10000));
    QTest::qWait(1500);
    EXPECT_EQ(lab.selectedId(), 1);
    EXPECT_EQ(lab.list->GetSelectedDeviceId(), lab.entry(1).uniqueid);

    // The worker ends promptly while a read waits on the stalled reply.
    const std::size_t again = caps();
    lab.click(lab.lv(stalledKey));
    ASSERT_TRUE(waitFor([&] { return caps() > again; }, 10000));
    const auto stopping = std::chrono::steady_clock::now();
    v.StopSelectionReads();
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::milliseconds(2500));
}

TEST(PrinterListPane, AllPrintersWithAnEmptyListSelectsAndSavesNoDevice)
{
    ScopedApp app;
    FreshList fresh;
    DeviceList* list = DeviceList::CreateInstance();
    list->SetInitialLoadDone();
    CDemoPrinterListView v;
    v.OnInitialUpdate();
    v.OnReloadDeviceList();
    EXPECT_EQ(v.Tree()->currentItem(), v.AllPrinters());
    EXPECT_FALSE(v.findChild<QPushButton*>(QStringLiteral("1016"))->isEnabled());
    PrinterInfo selected;
    int valid = 1;
    list->GetSelectedPrinter(selected, valid);
    EXPECT_EQ(valid, 0);
    EXPECT_EQ(v.OnMessage(0x40C, 0, 0), 0);
    v.StopStatusPass();
}

// Answers the message boxes in turn and records their texts.
struct Boxes {
    explicit Boxes(std::vector<int> answers) : answers_(std::move(answers))
    {
        UIManager::Instance()->SetMessageBoxTestHook([this](const std::wstring& text, unsigned type) {
            texts.push_back(text);
            types.push_back(type);
            const int a = next_ < answers_.size() ? answers_[next_] : 7;
            ++next_;
            return a;
        });
    }
    ~Boxes() { UIManager::Instance()->SetMessageBoxTestHook({}); }
    std::vector<std::wstring> texts;
    std::vector<unsigned> types;

private:
    std::vector<int> answers_;
    std::size_t next_ = 0;
};

constexpr int kYes = 6;
constexpr int kNo = 7;

// The pane's "Send fax with selected device" for a device that sends faxes from this PC: without
// a PC-fax program to start it says so.
TEST(PrinterListPane, SendFaxTellsThatThePcFaxProgramIsMissing)
{
    Lab lab;
    lab.view.show();
    Boxes boxes({1});
    PrinterInfo e;
    e.status = 2;
    e.caps.bisrador = 1;
    lab.view.EnableDisableDirectFunctions(e);
    auto* fax = lab.view.findChild<QPushButton*>(QStringLiteral("1023"));
    ASSERT_TRUE(fax->isEnabled());
    fax->click();
    EXPECT_EQ(boxes.texts, std::vector<std::wstring>{L"Fax application supported by Wexley is not installed. "
                                                     L"Please install Fax application."});
}

TEST(PrinterListPane, DeleteKeepsSpoolerEntriesAndAsksForTheMarkedDevice)
{
    Lab lab;
    CDemoPrinterListView& v = lab.view;
    lab.waitForPass();
    PrinterInfo local = lab.entry(5);
    local.bisfromspooler = 1;
    lab.list->UpdateDevice(local);
    auto mark = [&](std::vector<int> ids) {
        for (int id = 1; id <= 5; ++id)
            if (lab.lv(id) != nullptr)
                CDemoPrinterListView::SetMarked(lab.lv(id), false);
        for (int id : ids)
            CDemoPrinterListView::SetMarked(lab.lv(id), true);
    };
    // One marked device that is not the caret: the question names the marked one; No keeps all.
    ASSERT_EQ(v.IconView()->currentItem(), lab.lv(1));
    mark({4});
    {
        Boxes boxes({kNo});
        v.OnBnClickedButtonDelete();
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(boxes.texts[0], L"Do you want to delete QL-100 Error ? ");
        EXPECT_EQ(boxes.types[0], 0x24u);
    }
    EXPECT_EQ(lab.list->GetDeviceCount(), 5);
    // The spooler's printer and two others: the notice once, one question, two gone.
    mark({5, 3, 4});
    {
        Boxes boxes({1, kYes});
        v.OnBnClickedButtonDelete();
        ASSERT_EQ(boxes.texts.size(), 2u);
        EXPECT_EQ(boxes.texts[0], L"Locally installed Printers cannot be deleted from the device list");
        EXPECT_EQ(boxes.types[0], 0x40u);
        EXPECT_EQ(boxes.texts[1], L"Do you want to delete selected printers  ? ");
    }
    EXPECT_EQ(lab.list->GetDeviceCount(), 3);
    for (int gone : {3, 4}) {
        EXPECT_EQ(lab.lv(gone), nullptr);
        EXPECT_EQ(lab.tv(gone), nullptr);
        EXPECT_EQ(lab.entry(gone).uniqueid, 0);
    }
    std::vector<PrinterInfo> saved;
    int found = 0;
    lab.list->LoadPrintersFromConfig(saved, found);
    EXPECT_EQ(saved.size(), 3u);
    // A USB entry (a stale one stays for ever otherwise) is deleted as the others are, by the button.
    mark({2});
    v.ValidateDeleteButton();
    auto* button = v.findChild<QPushButton*>(QStringLiteral("1016"));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    {
        Boxes boxes({kYes});
        button->click();
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(boxes.texts[0], L"Do you want to delete QL-100 USB ? ");
    }
    EXPECT_EQ(lab.lv(2), nullptr);
    EXPECT_EQ(lab.entry(2).uniqueid, 0);
    saved.clear();
    lab.list->LoadPrintersFromConfig(saved, found);
    EXPECT_EQ(saved.size(), 2u);
    for (const PrinterInfo& p : saved)
        EXPECT_FALSE(p.isusb != 0) << plat::toUtf8(p.portname);
}

TEST(PrinterListPane, RefreshDuringThePassStopsItAtTheNextDevice)
{
    Lab lab({}, false);
    lab.warning.snmp().delayAnswers(400); // the pass's first device answers slowly
    lab.view.OnInitialUpdate();
    lab.view.OnReloadDeviceList();
    lab.view.OnBnClickedButtonRefresh();
    EXPECT_FALSE(lab.list->GetListViewRefreshFlag());
    const int errorAsked = lab.error.snmp().requestCount();
    const int silentAsked = lab.silent.snmp().requestCount();
    lab.waitForPass();
    // The pass stopped after the device it was asking; the two after it were not asked by it.
    EXPECT_EQ(lab.error.snmp().requestCount(), errorAsked);
    EXPECT_EQ(lab.silent.snmp().requestCount(), silentAsked);
    EXPECT_EQ(lab.view.IconView()->topLevelItemCount(), 5);
    EXPECT_EQ(lab.view.ActivePrinters()->childCount() + lab.view.InactivePrinters()->childCount(), 5);
}

TEST(PrinterListPane, ThePassWaitsForABusyListOnlySoLong)
{
    qvrtest::ScopedFakeClock clock;
    Lab lab({}, false);
    lab.warning.snmp().delayAnswers(100);
    lab.view.OnInitialUpdate();
    lab.view.OnReloadDeviceList();
    lab.list->SetBusyFlag(); // a selection that never ends
    lab.waitForPass();
    const std::vector<std::uint64_t> sleeps = clock->sleeps();
    // At most 20 steps of 3000 ms before each device; the devices are asked all the same.
    const auto steps = std::count(sleeps.begin(), sleeps.end(), 3000u);
    EXPECT_GE(steps, 40);
    EXPECT_LE(steps, 60);
    EXPECT_EQ(lab.entry(4).status, 4u);
    lab.list->ClearBusyFlag();
}

TEST(PrinterListPane, RefreshRequestsAndAdd)
{
    Lab lab;
    CDemoPrinterListView& v = lab.view;
    lab.waitForPass();
    QTreeWidgetItem* first = lab.lv(1);
    // wParam 1 with the spooler unchanged: nothing at all.
    {
        Boxes boxes({});
        v.OnMessage(0x402, 1, 0);
        EXPECT_TRUE(boxes.texts.empty());
        EXPECT_EQ(lab.lv(1), first);
    }
    // lParam 1 answered No: the hint, and the views unchanged.
    {
        Boxes boxes({kNo, 1});
        v.OnMessage(0x402, 0, 1);
        ASSERT_EQ(boxes.texts.size(), 2u);
        EXPECT_EQ(boxes.texts[0].rfind(L"     Device list in application is going to be modified.", 0), 0u);
        EXPECT_EQ(boxes.texts[1], L"You can click in \"Refresh\" button to update the list .");
        EXPECT_EQ(boxes.types[1], 0x40u);
        EXPECT_EQ(lab.lv(1), first);
    }
    // lParam 1 answered Yes, and a plain request: both views rebuilt with every device.
    {
        Boxes boxes({kYes});
        v.OnMessage(0x402, 0, 1);
        EXPECT_NE(lab.lv(1), first);
        EXPECT_EQ(v.IconView()->topLevelItemCount(), 5);
        EXPECT_EQ(v.IconView()->currentItem(), lab.lv(1)); // the selected device again
    }
    // Add with room for one: the search dialog's device joins both views after the wait.
    {
        qvrtest::ScopedFakeClock clock;
        const fs::path state = qvrtest::currentHome().tmp() / "findlet.state";
        NetDevice added{withStatus("01 00 00 00 00 00 00 00")};
        std::ofstream(state)
            << "device <device><devicename>QL-700 printer</devicename><modelname>QL-700"
               "</modelname><ipaddress>"
            << plat::toUtf8(added.ip())
            << "</ipaddress><macaddress></macaddress><deviceid>MFG:Calder;MDL:QL-700;</deviceid>"
               "<ext>QVR</ext><serialnumber>SN-7</serialnumber></device>\nchoose 0\n";
        // The environment changes only while no worker of the pane reads it.
        ASSERT_TRUE(waitFor([&] { return !v.SelectionReadPending(); }));
        ::setenv("QVR_FINDLET_STATE", state.c_str(), 1);
        const fs::path oem = qvrtest::currentHome().root() / "oem.xml";
        std::ofstream(oem) << "<oem><properties><property name=\"name\" value=\"Calder\"/></properties>"
                           << "<manufacturers><manufacturer name=\"Calder\"/></manufacturers></oem>";
        UIManager::Instance()->UseOemDescription(plat::toWide(oem));
        UIManager::Instance()->SetProgramFolder(QVR_LIBRARY_DIR);
        Boxes boxes({});
        v.OnBnClickedButtonAdd();
        UIManager::Instance()->SetProgramFolder({});
        UIManager::Instance()->UseOemDescription(L"");
        ASSERT_TRUE(waitFor([&] { return !v.SelectionReadPending(); }));
        ::unsetenv("QVR_FINDLET_STATE");
        EXPECT_TRUE(boxes.texts.empty());
        std::vector<PrinterInfo> all;
        lab.list->GetActiveDeviceList(all);
        lab.list->GetInactiveDeviceList(all);
        int id = 0;
        for (const PrinterInfo& p : all)
            if (p.ipaddress == added.ip())
                id = p.uniqueid;
        ASSERT_GT(id, 0);
        EXPECT_NE(lab.lv(id), nullptr);
        EXPECT_NE(lab.tv(id), nullptr);
        const std::vector<std::uint64_t> sleeps = clock->sleeps();
        EXPECT_NE(std::find(sleeps.begin(), sleeps.end(), 2000u), sleeps.end());
    }
    // Add at the limit: the search refuses and nothing changes.
    for (int i = lab.list->GetDeviceCount(); i < 20; ++i) {
        PrinterInfo p;
        p.uniqueid = 200 + i;
        p.ipaddress = L"127.0.0.1";
        p.portname = L"P" + std::to_wstring(i);
        lab.list->AddEntry(p, false);
    }
    ASSERT_EQ(lab.list->GetDeviceCount(), 20);
    Boxes boxes({});
    v.OnBnClickedButtonAdd();
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], L"You can't add device, as maximum device count has been reached.");
    EXPECT_EQ(lab.list->GetDeviceCount(), 20);
}

// The search dialog open on top of the pane, or null.
QDialog* searchDialog()
{
    auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    return d != nullptr && d->objectName() == QLatin1String("FindletDialog") ? d : nullptr;
}

// Add, as the user does it, with the shipped maker list: a click on the pane's Add, then each
// address typed into the search dialog and its Add clicked, the next one once the dialog told what
// it found. Gives the dialog's words for each address but the one added.
std::vector<std::string> addThroughTheDialog(CDemoPrinterListView& v,
                                             const std::vector<std::string>& addresses)
{
    EXPECT_TRUE(waitFor([&] { return !v.SelectionReadPending(); }));
    ::unsetenv("QVR_FINDLET_STATE");
    UIManager::Instance()->UseOemDescription(plat::fromUtf8(QVR_OEM_CONFIG));
    UIManager::Instance()->SetProgramFolder(QVR_LIBRARY_DIR);
    // The dialog is modal: the user's typing and clicks come from the event loop it runs.
    std::vector<std::string> told;
    std::size_t next = 0;
    int ticks = 0;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        QDialog* d = searchDialog();
        if (d == nullptr)
            return;
        auto* field = d->findChild<QLineEdit*>(QStringLiteral("iptext1"));
        auto* add = d->findChild<QPushButton*>(QStringLiteral("addbtn"));
        const std::string status = d->findChild<QLabel*>(QStringLiteral("status"))->text().toStdString();
        if (++ticks > 1000) { // 20 s: give up rather than hang
            d->reject();
            return;
        }
        if (!add->isEnabled() || next > addresses.size() || (next > 0 && status.empty()))
            return;
        if (next > 0)
            told.push_back(status);
        if (next == addresses.size()) {
            d->reject();
            return;
        }
        field->clear();
        QTest::keyClicks(field, QString::fromStdString(addresses[next++]));
        QTest::mouseClick(add, Qt::LeftButton);
    });
    user.start(20);
    QTest::mouseClick(v.findChild<QPushButton*>(QStringLiteral("1017")), Qt::LeftButton);
    user.stop();
    UIManager::Instance()->SetProgramFolder({});
    UIManager::Instance()->UseOemDescription(L"");
    EXPECT_TRUE(waitFor([&] { return !v.SelectionReadPending(); }));
    return told;
}

// The simulated device of scripts/run as another unit: its own serial number and MAC address.
devsim::Description unitOfTheRunsModel(const std::string& serial, const std::string& mac)
{
    devsim::Description d = devsim::loadDescription(fs::path(QVR_DEVSIM_FIXTURES) / "default.xml");
    for (devsim::SnmpValue& v : d.snmp.values) {
        if (v.oid == sources::kSerialOid)
            v.value = serial;
        if (v.oid == sources::kMacOid)
            v.value = mac;
    }
    return d;
}

// The network entries at the address, and those of the serial number.
std::vector<PrinterInfo> listed(DeviceList& list, const std::function<bool(const PrinterInfo&)>& which)
{
    std::vector<PrinterInfo> all, out;
    list.GetActiveDeviceList(all);
    list.GetInactiveDeviceList(all);
    std::copy_if(all.begin(), all.end(), std::back_inserter(out), which);
    return out;
}

// Add finds the simulated device of scripts/run at its typed address: it answers the search's
// community and is of the suite's maker, so it is shown and added with its own identity; a typed
// address where nothing answers is told in the dialog.
TEST(PrinterListPane, AddFindsTheSimulatedDeviceAtTheTypedAddress)
{
    Lab lab;
    CDemoPrinterListView& v = lab.view;
    lab.waitForPass();
    qvrtest::LoopbackAddress address, nothing;
    devsim::Device device(devsim::loadDescription(fs::path(QVR_DEVSIM_FIXTURES) / "default.xml"),
                          devsim::Options::at(address.ip()));
    device.start();
    Boxes boxes({});
    EXPECT_EQ(addThroughTheDialog(v, {nothing.ip(), address.ip()}),
              std::vector<std::string>{"No device answers at " + nothing.ip() + "."});
    EXPECT_TRUE(boxes.texts.empty());
    const std::vector<PrinterInfo> added =
        listed(*lab.list, [&](const PrinterInfo& p) { return p.ipaddress == plat::fromUtf8(address.ip()); });
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].serialnumber, L"VQX7000123");
    EXPECT_EQ(added[0].macaddress, L"00807755210C");
    EXPECT_EQ(added[0].modelname, L"QVR M5521cdn");
    EXPECT_EQ(added[0].printername, L"QVR-M5521");
    EXPECT_EQ(added[0].manufacturer, L"Calder");
    EXPECT_EQ(added[0].isqvrsupported, 1u);
    EXPECT_NE(added[0].status, 5u);
    EXPECT_NE(lab.lv(added[0].uniqueid - Lab::kIdBase), nullptr);
}

// A listed device that moved to another address (its entry greyed at the old one) is found there by
// its identity and its entry moves, keeping its id and name, and the user is told; another unit of
// the same model is a device of its own; a device listed at the typed address is not offered again.
TEST(PrinterListPane, AMovedDeviceIsFoundAgainAndOneSerialIsListedOnce)
{
    Lab lab;
    CDemoPrinterListView& v = lab.view;
    qvrtest::LoopbackAddress old, moved, second;
    PrinterInfo saved;
    saved.uniqueid = Lab::kIdBase + 9;
    saved.ipaddress = plat::fromUtf8(old.ip());
    saved.portname = L"IP_" + saved.ipaddress;
    saved.printername = L"Office printer";
    saved.modelname = saved.fullmodelname = L"QVR M5521cdn";
    saved.serialnumber = L"VQX7000123";
    saved.macaddress = L"00807755210C";
    saved.isinfoavailable = 1;
    saved.isqvrsupported = 1;
    saved.extdevid = L"QVR";
    saved.status = 5;
    lab.list->AddEntry(saved, false);
    QTest::mouseClick(v.findChild<QPushButton*>(QStringLiteral("1015")), Qt::LeftButton); // Refresh
    lab.waitForPass();
    devsim::Device unit(unitOfTheRunsModel("VQX7000123", "00 80 77 55 21 0C"),
                        devsim::Options::at(moved.ip()));
    unit.start();
    devsim::Device other(unitOfTheRunsModel("VQX7000456", "00 80 77 55 21 0D"),
                         devsim::Options::at(second.ip()));
    other.start();
    const int before = lab.list->GetDeviceCount();

    Boxes boxes({});
    EXPECT_EQ(addThroughTheDialog(v, {moved.ip()}), std::vector<std::string>{});
    const std::vector<PrinterInfo> same =
        listed(*lab.list, [](const PrinterInfo& p) { return p.serialnumber == L"VQX7000123"; });
    ASSERT_EQ(same.size(), 1u);
    EXPECT_EQ(same[0].uniqueid, saved.uniqueid);
    EXPECT_EQ(same[0].ipaddress, plat::fromUtf8(moved.ip()));
    EXPECT_EQ(same[0].portname, L"IP_" + plat::fromUtf8(moved.ip()));
    EXPECT_EQ(same[0].printername, L"Office printer");
    EXPECT_NE(same[0].status, 5u);
    EXPECT_EQ(lab.list->GetDeviceCount(), before);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_NE(boxes.texts[0].find(L"Office printer (VQX7000123), " + saved.ipaddress + L" -> " +
                                  plat::fromUtf8(moved.ip())),
              std::wstring::npos)
        << plat::toUtf8(boxes.texts[0]);

    // The other unit joins the list; the moved device, now listed at its address, is not offered.
    EXPECT_EQ(
        addThroughTheDialog(v, {moved.ip(), second.ip()}),
        std::vector<std::string>{"The device at " + moved.ip() + " is listed already or not supported."});
    EXPECT_EQ(lab.list->GetDeviceCount(), before + 1);
    EXPECT_EQ(listed(*lab.list, [](const PrinterInfo& p) { return p.serialnumber == L"VQX7000456"; }).size(),
              1u);
    EXPECT_EQ(listed(*lab.list, [](const PrinterInfo& p) { return p.serialnumber == L"VQX7000123"; }).size(),
              1u);
    EXPECT_EQ(boxes.texts.size(), 1u);
}

TEST(PrinterListPane, ViewSwitchKeepsTheMarksBothWays)
{
    Lab lab;
    CDemoPrinterListView& v = lab.view;
    lab.waitForPass();
    for (int id : {1, 3, 5})
        CDemoPrinterListView::SetMarked(lab.lv(id), true);
    CDemoPrinterListView::SetMarked(lab.lv(2), false);
    CDemoPrinterListView::SetMarked(lab.tv(2), true); // a stale tree mark is replaced
    lab.showTree();
    EXPECT_EQ(lab.marked(v.Tree()), (std::vector<int>{1, 3, 5}));
    for (int id : {1, 3})
        CDemoPrinterListView::SetMarked(lab.tv(id), false);
    CDemoPrinterListView::SetMarked(lab.tv(4), true);
    v.findChild<QPushButton*>(QStringLiteral("1073"))->click();
    EXPECT_FALSE(v.IconView()->isHidden());
    EXPECT_EQ(lab.marked(v.IconView()), (std::vector<int>{4, 5}));
}

TEST(PrinterListPane, ButtonSlotsAndTheQuickLinksLabel)
{
    ScopedApp app;
    const std::filesystem::path file = qvrtest::currentHome().root() / "oem.xml";
    struct Case {
        const char* huel;
        int buttons;
    } cases[] = {{"", 2}, {"Enable", 4}};
    for (const Case& c : cases) {
        std::ofstream(file) << "<oem><properties><property name=\"huel_enable\" value=\"" << c.huel
                            << "\"/><property name=\"pylo_enable\" value=\"" << c.huel
                            << "\"/></properties></oem>";
        UIManager::Instance()->UseOemDescription(plat::toWide(file));
        FreshList fresh;
        DeviceList::CreateInstance()->SetInitialLoadDone();
        CDemoPrinterListView v;
        v.resize(360, 420);
        v.show();
        v.OnInitialUpdate();
        const int slot = 360 / c.buttons;
        const int sep = v.FrameStrip(1102)->width();
        const char* ids[] = {"1022", "1023", "1124", "1025"};
        for (int k = 0; k < c.buttons; ++k) {
            QWidget* b = v.findChild<QPushButton*>(QString::fromLatin1(ids[k]));
            EXPECT_EQ(b->x(), k * slot + ((sep / 2 + slot) - b->width()) / 2) << c.buttons << " " << k;
            EXPECT_EQ(b->geometry().bottom() + 1, 420 - 8);
        }
        EXPECT_EQ(v.QuickLinksShown(), QStringLiteral("Quick links"));
        v.resize(60, 420);
        EXPECT_TRUE(v.QuickLinksShown().endsWith(QStringLiteral("..."))) << v.QuickLinksShown().toStdString();
        EXPECT_LT(v.QuickLinksShown().size(), 11);
        v.resize(360, 420);
        EXPECT_EQ(v.QuickLinksShown(), QStringLiteral("Quick links"));
        v.StopStatusPass();
    }
    UIManager::Instance()->UseOemDescription(L"");
}

} // namespace

namespace {

TEST(PrinterListPane, CommandLineDeviceHomeScreenDeviceAndGroupPictures)
{
    Lab lab({}, false);
    CDemoPrinterListView& v = lab.view;
    CDemoPrinterListView::Hooks hooks;
    const std::wstring named = lab.error.ip();
    hooks.commandLineDevice = [named] { return named; };
    v.SetHooks(hooks);
    v.OnInitialUpdate();
    v.OnReloadDeviceList();
    EXPECT_EQ(v.IconView()->currentItem(), lab.lv(4)); // the command line's device
    EXPECT_EQ(lab.selectedId(), 4);

    // 0x40C with a remembered device that is no longer listed: the first device instead.
    PrinterInfo gone;
    gone.uniqueid = 999;
    gone.ipaddress = L"127.0.0.1";
    lab.list->AssignSelectedPrinter(gone);
    EXPECT_EQ(v.OnMessage(0x40C, 0, 0), 1);
    EXPECT_EQ(v.IconView()->currentItem(), lab.lv(1));
    EXPECT_EQ(lab.selectedId(), 1);

    // A double click switches a group's picture between the two group pictures; a device's stays.
    for (int expected : {1, 0, 1}) {
        v.OnNMDblclkTreePrinterlist(v.InactivePrinters());
        EXPECT_EQ(CDemoPrinterListView::ItemImage(v.InactivePrinters()), expected);
    }
    const int before = CDemoPrinterListView::ItemImage(lab.tv(1));
    v.OnNMDblclkTreePrinterlist(lab.tv(1));
    EXPECT_EQ(CDemoPrinterListView::ItemImage(lab.tv(1)), before);
}

} // namespace

namespace {

TEST(PrinterListPane, StartsFromTheSavedList)
{
    Lab lab({}, false);
    ASSERT_TRUE(lab.list->SaveDeviceListToConfig(false));
    // A new run (the lab's own pane is left unused): the list comes from the saved one.
    DeviceList::DeleteInstance();
    lab.list = DeviceList::CreateInstance();
    CDemoPrinterListView v;
    v.OnInitialUpdate();
    v.OnReloadDeviceList();
    EXPECT_EQ(v.IconView()->topLevelItemCount(), lab.list->GetDeviceCount());
    ASSERT_TRUE(waitFor([&] { return v.StatusPassDone(); }));
    std::vector<QString> inactive;
    for (int i = 0; i < v.InactivePrinters()->childCount(); ++i)
        inactive.push_back(v.InactivePrinters()->child(i)->text(0).trimmed());
    EXPECT_EQ(inactive, std::vector<QString>{QStringLiteral("QL-100 Silent")});
    EXPECT_EQ(v.IconView()->topLevelItemCount(), 5);
    v.StopStatusPass();
}

// Another user holds the USB device as the pane starts: the pane answers at once while the list
// waits for the device off its thread, the entry then says the device is in use, and once the
// holder is gone the device's document is read and the entry says so no more.
TEST(PrinterListPane, AUsbDeviceAnotherUserHoldsIsToldInUseAndReadOnceFree)
{
    ScopedApp app;
    FreshList fresh{kIconTable};
    installIcons();
    sources::UsbDevices usb;
    std::ofstream(qvrtest::currentHome().tmp() / "held.xml") << "<root><QVRInfo>held one</QVRInfo></root>";
    devsim::Device& device =
        usb.add("<usb vendor=\"0x1A2B\" product=\"0x3C4D\" serial=\"H1\" deviceid=\"MFG:Calder;MDL:QL-100;\">"
                "<vendor code=\"0x02\" reply=\"01 00 00 00 00 00 00 00\"/>"
                "<document selector=\"0xF5\" file=\"held.xml\"/></usb>");
    PrinterInfo u;
    u.isusb = 1;
    u.portname = L"USB001";
    u.vendorid = 0x1A2B;
    u.productid = 0x3C4D;
    u.modelname = L"QL-100";
    u.fullmodelname = L"QL-100 Held";
    u.isqvrsupported = 1;
    u.status = 2;
    DeviceList* list = DeviceList::CreateInstance();
    list->AddEntry(u, true);
    ASSERT_TRUE(list->SaveDeviceListToConfig(false));
    DeviceList::DeleteInstance();
    list = DeviceList::CreateInstance();

    // The holder: another user (root's own other program where no user can be made).
    std::unique_ptr<qvrtest::LocalUser> other;
    std::optional<devsim::UsbHolder::As> as;
    if (::geteuid() == 0) {
        other = std::make_unique<qvrtest::LocalUser>("qvrh");
        if (other->made())
            as = devsim::UsbHolder::As{other->uid(), other->gid()};
    }
    devsim::UsbHolder holder(device.usbSocket(), as);
    ASSERT_TRUE(holder.holding());

    std::mutex lock;
    std::vector<std::wstring> documents;
    DeviceList::SetDeviceInfoSink(
        [&](const std::wstring& doc, const std::wstring&, const std::vector<std::wstring>&) {
            std::lock_guard<std::mutex> l(lock);
            documents.push_back(doc);
        });
    const auto read = [&] {
        std::lock_guard<std::mutex> l(lock);
        return documents;
    };
    {
        CDemoPrinterListView v;
        // The main window's sink, as the frame sets it.
        DeviceList::SetMainWindowSink([&v](unsigned message, std::uintptr_t w, std::intptr_t l) {
            QMetaObject::invokeMethod(
                &v, [&v, message, w, l] { v.OnMessage(message, w, l); }, Qt::QueuedConnection);
        });
        const auto started = std::chrono::steady_clock::now();
        v.OnInitialUpdate();
        v.OnReloadDeviceList();
        v.show();
        bool served = false;
        QMetaObject::invokeMethod(
            &v, [&served] { served = true; }, Qt::QueuedConnection);
        ASSERT_TRUE(waitFor([&] { return served; }, 2000));
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2))
            << "the pane waited for the held device";
        ASSERT_EQ(v.IconView()->topLevelItemCount(), 1);
        const int id = v.IconView()->topLevelItem(0)->data(0, CDemoPrinterListView::kIdRole).toInt();
        const auto text = [&] { return v.GetLvViewItemHavingUniqueID(id)->text(0); };
        EXPECT_FALSE(list->IsUsbInUse(id)) << "still waiting for the device";

        ASSERT_TRUE(waitFor([&] { return text().contains(QStringLiteral("in use by another user")); }, 20000))
            << text().toStdString();
        EXPECT_TRUE(list->IsUsbInUse(id));
        EXPECT_FALSE(v.GetLvViewItemHavingUniqueID(id)->toolTip(0).isEmpty());
        EXPECT_TRUE(read().empty());

        holder.release();
        ASSERT_TRUE(waitFor([&] { return !read().empty(); }, 20000))
            << "the device's document once it is free";
        EXPECT_EQ(read()[0], L"<root><QVRInfo>held one</QVRInfo></root>");
        ASSERT_TRUE(waitFor([&] { return !text().contains(QStringLiteral("in use")); }, 5000));
        EXPECT_TRUE(v.GetLvViewItemHavingUniqueID(id)->toolTip(0).isEmpty());
        v.StopStatusPass();
        v.StopSelectionReads();
        list->StopUsbInfoReads();
        DeviceList::SetMainWindowSink({});
    }
    DeviceList::SetDeviceInfoSink({});
}

} // namespace
