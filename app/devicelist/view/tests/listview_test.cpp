// The device list pane: its controls, both fills from the device list, look-ups and the marked selection.
#include "devicelist/CDemoPrinterListView.h"

#include "FreshList.h"
#include "PaneApp.h"
#include "UIManager.h"
#include "localization/Localize.h"
#include "localization/TranslatorFactory.h"
#include "plat/path.h"
#include "plat/text.h"
#include "qvrtest/home.h"
#include "qvrtest/loopback.h"

#include <QApplication>
#include <QPixmap>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace {

int nextId = 1;

PrinterInfo network(const wchar_t* ip, const wchar_t* model, int status = 2)
{
    PrinterInfo p;
    p.uniqueid = nextId++;
    p.ipaddress = ip;
    p.fullmodelname = model;
    p.status = status;
    return p;
}

PrinterInfo usb(const wchar_t* port, int status = 2)
{
    PrinterInfo p;
    p.uniqueid = nextId++;
    p.isusb = 1;
    p.portname = port;
    p.fullmodelname = L"QX USB";
    p.status = status;
    return p;
}

// A device list of two active and two inactive devices on addresses of this test, shown in a
// loaded pane.
struct LoadedPane {
    LoadedPane()
    {
        DeviceList* list = DeviceList::CreateInstance();
        list->AddEntry(network(ip(a), L"QX 10"), true);
        list->AddEntry(usb(L"USB001"), true);
        list->AddEntry(network(ip(b), L"QX 30", 5), false);
        PrinterInfo spooler = network(ip(c), L"QX 40", 5);
        spooler.bisfromspooler = 1;
        list->AddEntry(spooler, false);
        list->SetInitialLoadDone();
        list->GetActiveDeviceList(active);
        list->GetInactiveDeviceList(inactive);
        view.OnInitialUpdate();
        view.OnReloadDeviceList();
    }
    ~LoadedPane() { view.StopStatusPass(); }
    static std::wstring ip(const qvrtest::LoopbackAddress& at) { return plat::fromUtf8(at.ip()); }
    static PrinterInfo network(const std::wstring& ip, const wchar_t* model, int status = 2)
    {
        return ::network(ip.c_str(), model, status);
    }
    int id(std::size_t i) const
    {
        return i < active.size() ? active[i].uniqueid : inactive[i - active.size()].uniqueid;
    }

    ScopedApp app;
    FreshList fresh;
    qvrtest::LoopbackAddress a, b, c;
    std::vector<PrinterInfo> active, inactive;
    CDemoPrinterListView view;
};

// An item's first line without its padding.
QString firstLine(const QTreeWidgetItem* item)
{
    return item->text(0).trimmed();
}

QPushButton* buttonOf(QWidget& view, const char* id)
{
    return view.findChild<QPushButton*>(QString::fromLatin1(id));
}

TEST(PrinterListView, StartsWithTheIconViewShownAndTheTreeGrouped)
{
    LoadedPane pane;
    CDemoPrinterListView& v = pane.view;
    ASSERT_EQ(v.findChild<QTreeWidget*>(QStringLiteral("1014")), v.Tree());
    ASSERT_EQ(v.findChild<QTreeWidget*>(QStringLiteral("1000")), v.IconView());
    EXPECT_TRUE(v.Tree()->isHidden());
    EXPECT_FALSE(v.IconView()->isHidden());
    EXPECT_FALSE(buttonOf(v, "1072")->isEnabled()); // Tree view switch
    for (const char* id : {"1017", "1016", "1015", "1073", "1022", "1023"})
        EXPECT_NE(buttonOf(v, id), nullptr) << id;
    EXPECT_EQ(buttonOf(v, "1017")->geometry(), QRect(18, 42, 63, 21));
    EXPECT_EQ(buttonOf(v, "1016")->geometry(), QRect(18 + 46 + 20, 42, 63, 21));
    EXPECT_TRUE(buttonOf(v, "1124")->isHidden());
    EXPECT_TRUE(buttonOf(v, "1025")->isHidden());

    ASSERT_EQ(v.Tree()->topLevelItemCount(), 1);
    EXPECT_EQ(v.AllPrinters()->text(0), QStringLiteral("All Printers"));
    EXPECT_EQ(v.ActivePrinters()->text(0), QStringLiteral("Active Printers"));
    EXPECT_EQ(v.InactivePrinters()->text(0), QStringLiteral("Inactive Printers"));
    EXPECT_EQ(v.ActivePrinters()->childCount(), 2);
    EXPECT_EQ(v.InactivePrinters()->childCount(), 2);
    EXPECT_EQ(v.IconView()->topLevelItemCount(), 4);
    EXPECT_EQ(firstLine(v.ActivePrinters()->child(0)), QStringLiteral("QX 10"));
    EXPECT_EQ(firstLine(v.ActivePrinters()->child(1)), QStringLiteral("QX USB"));
    EXPECT_EQ(v.SecondLineText(pane.active[0]),
              QStringLiteral("IP:") + QString::fromStdWString(pane.active[0].ipaddress));
    EXPECT_EQ(v.SecondLineText(pane.active[1]), QStringLiteral("PORT:USB001"));
    EXPECT_TRUE(v.IsLoaded());
    const std::pair<const char*, const char*> tips[] = {{"1022", "Scan with selected device"},
                                                        {"1023", "Send fax with selected device"},
                                                        {"1015", "Refresh printer list"},
                                                        {"1072", "Tree view"},
                                                        {"1073", "Icon view"}};
    for (const auto& [id, tip] : tips)
        EXPECT_EQ(buttonOf(v, id)->toolTip(), QString::fromLatin1(tip)) << id;
}

TEST(PrinterListView, AnItemTheListDoesNotKnowSelectsNoDevice)
{
    LoadedPane pane;
    CDemoPrinterListView& v = pane.view;
    ASSERT_NE(DeviceList::CreateInstance()->GetSelectedDeviceId(), -1);
    auto* stray = new QTreeWidgetItem(v.IconView(), {QStringLiteral("gone")});
    stray->setData(0, CDemoPrinterListView::kIdRole, 999);
    v.IconView()->setCurrentItem(stray);
    PrinterInfo selected;
    int valid = 1;
    DeviceList::CreateInstance()->GetSelectedPrinter(selected, valid);
    EXPECT_EQ(valid, 0);
    EXPECT_EQ(DeviceList::CreateInstance()->FindDeviceUsingID(0).uniqueid, 0); // nothing stored for it
    EXPECT_EQ(DeviceList::CreateInstance()->GetDeviceCount(), 4);
}

TEST(PrinterListView, SecondLineFollowsTheKindOfAddressAndTheFirstIsPaddedToIt)
{
    LoadedPane pane;
    PrinterInfo host = network(L"127.0.0.1", L"");
    host.displayhostname = 1;
    host.hostname = L"office";
    PrinterInfo noHost = host;
    noHost.hostname.clear();
    const QString name = pane.view.BuildItemText(noHost);
    EXPECT_TRUE(name.endsWith(QStringLiteral(" Printer"))) << name.toStdString();
    EXPECT_EQ(pane.view.SecondLineText(host), QStringLiteral("HOST NAME:office"));
    EXPECT_EQ(pane.view.SecondLineText(noHost), QString());
    // A first line shorter than the second is padded so the item is as wide as both.
    PrinterInfo shortName = network(L"127.0.0.100", L"Q");
    const QString padded = pane.view.BuildItemText(shortName);
    EXPECT_EQ(padded.trimmed(), QStringLiteral("Q"));
    EXPECT_GE(padded.size(), pane.view.SecondLineText(shortName).size());
}

TEST(PrinterListView, OemSwitchesShowButtonsAndNameTheDefaultPrinter)
{
    ScopedApp app;
    struct Case {
        const char *add, *huel;
        bool addShown, huelOn;
    } cases[] = {{"No", "Enable", false, true},
                 {"no", "Disabled", true, false},
                 {"", "xEnabled", true, true},
                 {"Yes", "", true, false}};
    const std::filesystem::path file = qvrtest::currentHome().root() / "oem.xml";
    for (const Case& c : cases) {
        std::ofstream(file) << "<oem><properties><property name=\"name\" value=\"Calder\"/>"
                            << "<property name=\"network_add_button_visisble\" value=\"" << c.add << "\"/>"
                            << "<property name=\"huel_enable\" value=\"" << c.huel
                            << "\"/></properties></oem>";
        UIManager::Instance()->UseOemDescription(plat::toWide(file));
        CDemoPrinterListView v;
        EXPECT_EQ(!buttonOf(v, "1017")->isHidden(), c.addShown) << c.add;
        EXPECT_FALSE(buttonOf(v, "1016")->isHidden());
        EXPECT_EQ(v.HuelEnabled(), c.huelOn) << c.huel;
        EXPECT_EQ(v.BuildItemText(PrinterInfo()), QStringLiteral("Calder Printer"));
    }
    UIManager::Instance()->UseOemDescription(L"");
}

TEST(PrinterListView, LooksUpItemsByIdInBothControls)
{
    LoadedPane pane;
    CDemoPrinterListView& v = pane.view;
    for (std::size_t i = 0; i < 4; ++i) {
        QTreeWidgetItem* tv = v.GetTvViewItemHavingUniqueID(pane.id(i));
        QTreeWidgetItem* lv = v.GetLvViewItemHavingUniqueID(pane.id(i));
        ASSERT_NE(tv, nullptr);
        ASSERT_NE(lv, nullptr);
        EXPECT_EQ(tv->text(0), lv->text(0));
        EXPECT_FALSE(tv->text(0).isEmpty());
    }
    EXPECT_EQ(v.GetTvViewItemHavingUniqueID(999), nullptr);
    EXPECT_EQ(v.GetLvViewItemHavingUniqueID(999), nullptr);
    EXPECT_EQ(v.GetTvViewItemHavingUniqueID(CDemoPrinterListView::kActivePrintersId), nullptr);
}

TEST(PrinterListView, CollectsMarkedDevicesIndexAlignedAndSkipsGroups)
{
    LoadedPane pane;
    CDemoPrinterListView& v = pane.view;
    CDemoPrinterListView::SetMarked(v.AllPrinters(), true);
    CDemoPrinterListView::SetMarked(v.ActivePrinters(), true);
    CDemoPrinterListView::SetMarked(v.GetTvViewItemHavingUniqueID(pane.id(0)), true);
    CDemoPrinterListView::SetMarked(v.GetTvViewItemHavingUniqueID(pane.id(2)), true);
    delete v.GetLvViewItemHavingUniqueID(pane.id(2)); // missing from the icon view
    v.CollectSelectedItems();
    ASSERT_EQ(v.SelectedIds(), (std::vector<int>{pane.id(0), pane.id(2)}));
    ASSERT_EQ(v.SelectedLvItems().size(), 2u);
    EXPECT_EQ(v.SelectedLvItems()[0], v.GetLvViewItemHavingUniqueID(pane.id(0)));
    EXPECT_EQ(v.SelectedLvItems()[1], nullptr);
    EXPECT_EQ(v.SelectedTreeItems()[1], v.GetTvViewItemHavingUniqueID(pane.id(2)));

    // Items under a collapsed group are not visited.
    v.InactivePrinters()->setExpanded(false);
    v.CollectSelectedItems();
    EXPECT_EQ(v.SelectedIds(), (std::vector<int>{pane.id(0)}));

    CDemoPrinterListView::SetMarked(v.GetLvViewItemHavingUniqueID(pane.id(0)), false); // the reload's pick
    CDemoPrinterListView::SetMarked(v.GetLvViewItemHavingUniqueID(pane.id(1)), true);
    CDemoPrinterListView::SetMarked(v.GetLvViewItemHavingUniqueID(pane.id(3)), true);
    v.CollectSelectedItemsLv();
    EXPECT_EQ(v.SelectedIds(), (std::vector<int>{pane.id(1), pane.id(3)}));
    EXPECT_EQ(v.SelectedTreeItems()[1], v.GetTvViewItemHavingUniqueID(pane.id(3)));
}

TEST(PrinterListView, DeleteNeedsAMarkedDeviceNotFromTheSpooler)
{
    LoadedPane pane;
    CDemoPrinterListView& v = pane.view;
    QPushButton* del = buttonOf(v, "1016");
    struct Case {
        std::vector<std::size_t> marked;
        bool enabled;
    } cases[] = {{{}, false}, {{3}, false}, {{1}, true}, {{1, 3}, true}, {{0, 3}, true}, {{2}, true}};
    for (const Case& c : cases) {
        for (std::size_t i = 0; i < 4; ++i)
            CDemoPrinterListView::SetMarked(v.GetLvViewItemHavingUniqueID(pane.id(i)), false);
        for (std::size_t i : c.marked)
            CDemoPrinterListView::SetMarked(v.GetLvViewItemHavingUniqueID(pane.id(i)), true);
        v.ValidateDeleteButton(); // the icon view is the visible one
        EXPECT_EQ(del->isEnabled(), c.enabled) << c.marked.size();
    }
}

// The texts of the items the walk reached, in order.
std::vector<QString> walk(CDemoPrinterListView& v, bool tree, QTreeWidgetItem* first, QTreeWidgetItem* last,
                          bool range)
{
    std::vector<QString> seen;
    auto callback = [&](const CDemoPrinterListView::ScanRecord& r) {
        seen.push_back(r.item->text(0).trimmed());
        CDemoPrinterListView::SetMarked(r.item, *r.range);
    };
    if (tree)
        v.ScanItems(callback, first, last, &range);
    else
        v.ScanItemsLv(callback, first, last, &range);
    return seen;
}

TEST(PrinterListView, RangeWalkRunsTopToBottomAcrossGroups)
{
    LoadedPane pane;
    CDemoPrinterListView& v = pane.view;
    using Texts = std::vector<QString>;
    const Texts down{QStringLiteral("QX 10"), QStringLiteral("QX USB"), QStringLiteral("QX 30")};
    // From the first active device to the first inactive one, given either way round.
    Texts forward = walk(v, true, v.GetTvViewItemHavingUniqueID(pane.id(0)),
                         v.GetTvViewItemHavingUniqueID(pane.id(2)), true);
    Texts backward = walk(v, true, v.GetTvViewItemHavingUniqueID(pane.id(2)),
                          v.GetTvViewItemHavingUniqueID(pane.id(0)), true);
    EXPECT_EQ(forward, down);
    EXPECT_EQ(backward, down);
    EXPECT_FALSE(CDemoPrinterListView::IsMarked(v.GetTvViewItemHavingUniqueID(pane.id(3))));

    // Within one group the walk stops at the last item.
    EXPECT_EQ(walk(v, true, v.GetTvViewItemHavingUniqueID(pane.id(1)),
                   v.GetTvViewItemHavingUniqueID(pane.id(0)), true),
              (Texts{QStringLiteral("QX 10"), QStringLiteral("QX USB")}));
    EXPECT_EQ(walk(v, false, v.GetLvViewItemHavingUniqueID(pane.id(3)),
                   v.GetLvViewItemHavingUniqueID(pane.id(1)), true),
              (Texts{QStringLiteral("QX USB"), QStringLiteral("QX 30"), QStringLiteral("QX 40")}));

    // Range off from the root: every item once, all unmarked.
    Texts all = walk(v, true, v.AllPrinters(), nullptr, false);
    EXPECT_EQ(all.size(), 7u);
    for (QTreeWidgetItemIterator it(v.Tree()); *it != nullptr; ++it)
        EXPECT_FALSE(CDemoPrinterListView::IsMarked(*it));
}

// A translator of a few texts; one translation is too long to be used.
struct FewTexts : ITranslator {
    bool Translate(const std::wstring& text, std::wstring& out, int) override
    {
        if (text == L"PORT:")
            out = L"PUERTO:";
        else if (text == L"HOST NAME")
            out = L"ANFITRION";
        else if (text == L"Printer List")
            out = std::wstring(300, L'x');
        else
            out = text;
        return true;
    }
    void Initialize(const std::wstring&) override {}
    void SetLocale(const std::wstring& locale) override { m_targetLocale = locale; }
};

TEST(PrinterListView, OtherLanguagesTranslateTheLabelsAndRightToLeftMirrors)
{
    ScopedApp app;
    TranslatorFactory::Register(L"commonlocalize", [] { return std::make_unique<FewTexts>(); });
    struct Case {
        const char* locale;
        bool rtl;
        const char* port;
    } cases[] = {{"es", false, "PUERTO:"}, {"hb", true, "PUERTO:"}};
    for (const Case& c : cases) {
        FreshList fresh(std::string("<section id=\"UI\"><Localize><locale>") + c.locale +
                        "</locale><translator type=\"commonlocalize\"/></Localize></section>");
        Localize::DestroyInstance();
        ASSERT_EQ(Localize::Instance()->IsRightToLeft(), c.rtl) << c.locale;
        DeviceList::CreateInstance()->SetInitialLoadDone();
        CDemoPrinterListView v;
        v.resize(300, 400);
        const int addLeft = v.findChild<QPushButton*>(QStringLiteral("1017"))->x();
        v.OnInitialUpdate();
        PrinterInfo u = usb(L"USB003");
        u.fullmodelname = L"Q";
        EXPECT_EQ(v.SecondLineText(u), QString::fromLatin1(c.port) + QStringLiteral("USB003"));
        PrinterInfo host = network(L"127.0.0.1", L"QX");
        host.displayhostname = 1;
        host.hostname = L"h";
        EXPECT_EQ(v.SecondLineText(host), QStringLiteral("ANFITRION:h"));
        // The too long translation leaves the header untranslated.
        EXPECT_EQ(v.findChild<QLabel*>(QStringLiteral("1013"))->text().trimmed(),
                  QStringLiteral("Printer List"));
        const QString text = v.BuildItemText(u);
        QPushButton* add = v.findChild<QPushButton*>(QStringLiteral("1017"));
        if (c.rtl) {
            EXPECT_TRUE(text.endsWith(QChar(0x200E)));
            EXPECT_TRUE(text.startsWith(QStringLiteral(" ") + QChar(0x200E))); // the padding goes in front
            EXPECT_EQ(v.layoutDirection(), Qt::RightToLeft);
            EXPECT_EQ(v.width() - add->geometry().right() - 1, addLeft);
        } else {
            EXPECT_TRUE(text.startsWith(QLatin1Char('Q')));
            EXPECT_EQ(add->x(), addLeft);
        }
        v.StopStatusPass();
    }
    TranslatorFactory::Register(L"commonlocalize", {});
    Localize::DestroyInstance();
}

} // namespace
