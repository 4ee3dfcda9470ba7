// The fax journal: its list (filter, sorting, updates that keep the selection), its printable page
// read back by libxml2's HTML parser, and the dialog against the fax server's own request handling
// holding faxes and jobs in its journal.
#include "CFaxJournalDlg.h"
#include "CFaxPreviewDlg.h"
#include "CFaxSendDlg.h"
#include "CJobRecsListView.h"
#include "FaxDialogsTestSupport.h"
#include "FaxPageFiles.h"
#include "JournalHtml.h"

#include "controls/QVRMessageBox.h"
#include "controls/UserHook.h"

#include "CFaxRelayModule.h"
#include "RecordingPackage.h"

#include <faxcommon/FaxCredentials.h>
#include <faxwatch/FaxWatch.h>

#include <plat/folders.h>
#include <plat/pendingdelete.h>

#include <plat/system.h>
#include <plat/text.h>
#include <qvrtest/cupslab.h>
#include <qvrtest/pipepeer.h>

#include <libxml/HTMLparser.h>
#include <libxml/xpath.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

JournalEntry Entry(std::uint32_t id, std::uint32_t state, const std::wstring& number = L"0123",
                   const std::wstring& document = L"Letter.odt", std::uint32_t pages = 1)
{
    JournalEntry e;
    faxpipe::PutU32(e.raw, 0, id);
    faxpipe::PutU32(e.raw, 4, 100 + id);
    const std::uint16_t time[8] = {2026, 3, 0, 5, 14, 30, 0, 0};
    for (int i = 0; i < 8; ++i) {
        e.raw[8 + 2 * i] = static_cast<char>(time[i] & 0xFF);
        e.raw[9 + 2 * i] = static_cast<char>(time[i] >> 8);
    }
    faxpipe::PutText16(e.raw, 24, 40, L"anna");
    faxpipe::PutText16(e.raw, 64, 40, L"desk");
    faxpipe::PutText16(e.raw, 104, 100, number);
    faxpipe::PutU32(e.raw, 204, pages);
    faxpipe::PutU32(e.raw, 208, state);
    faxpipe::PutText16(e.raw, 216, 520, document);
    faxpipe::PutText16(e.raw, 736, 80, L"MFP 5");
    return e;
}

std::vector<std::uint32_t> Shown(const CJobRecsListView& list)
{
    std::vector<std::uint32_t> ids;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        ids.push_back(CJobRecsListView::ItemId(list.topLevelItem(i)));
    return ids;
}

class JournalListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        list.InitColumns();
        list.resize(900, 400);
    }
    struct App {
        App() { qvrtest::qtApp(); }
    } app;
    CJobRecsListView list;
};

} // namespace

TEST_F(JournalListTest, MarkedEntriesOnlyWithoutFilterAndTheirStar)
{
    list.Update({Entry(1, 24), Entry(2, 0x118), Entry(3, 0x11B), Entry(4, 23), Entry(5, 25), Entry(6, 33)});
    EXPECT_EQ(Shown(list), (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(list.topLevelItem(0)->text(7), "Sent");
    EXPECT_EQ(list.topLevelItem(1)->text(7), "Sent *"); // 0x18 is 24, still marked
    EXPECT_EQ(list.topLevelItem(2)->text(7), "Stop pressed");
    EXPECT_EQ(list.topLevelItem(3)->text(7), "Sending *");
    EXPECT_EQ(list.topLevelItem(1)->text(2), "MFP 5");
    EXPECT_EQ(list.topLevelItem(0)->text(5), "Letter.odt");
    EXPECT_EQ(list.topLevelItem(0)->text(6), "1");
    for (std::uint32_t mask : {0x1u, 0x2u, 0x4u, 0x1F8u, 0x80u, 0xFFFFu})
        EXPECT_FALSE(CJobRecsListView::PassesFilter(mask, 0x118)) << mask;
    list.SetFilter(0x1F8);
    EXPECT_EQ(Shown(list), (std::vector<std::uint32_t>{5, 6}));
    list.SetFilter(0x2);
    EXPECT_EQ(Shown(list), (std::vector<std::uint32_t>{1}));
    list.SetFilter(CJobRecsListView::kAll);
    EXPECT_EQ(Shown(list).size(), 6u);
}

// Every state a fax's job ends in, and the one of a fax held for its user, under the filter where a
// user looks for it, with its name: a failure under Errors, a held fax with those on their way.
TEST_F(JournalListTest, EveryEndOfAFaxShowsUnderItsFilter)
{
    constexpr std::uint32_t kSending = 0x1, kSent = 0x2, kReceived = 0x4, kErrors = 0x1F8;
    const struct {
        std::uint32_t state;
        const char* text;
        std::uint32_t filter; // 0: under All alone
    } cases[] = {{24, "Sent", kSent},
                 {28, "No answer", kErrors},
                 {29, "Line error", kErrors},
                 {31, "Line busy", kErrors},
                 {27, "Stop pressed", kErrors},
                 {30, "No memory", kErrors},
                 {39, "Permission fail", kErrors},
                 {25, "Error", kErrors},
                 {32, "Logon failed", kErrors},
                 {33, "No permission", kErrors},
                 {34, "Exceeded quota", kErrors},
                 {35, "PERMISSION FAIL", kErrors},
                 {26, "Cancelled", 0},
                 {5, "Ready", kSending},
                 {23, "Sending *", kSending},
                 {20, "Received", kReceived}};
    std::vector<JournalEntry> entries;
    for (const auto& c : cases)
        entries.push_back(Entry(c.state, c.state));
    list.Update(entries);
    ASSERT_EQ(list.topLevelItemCount(), static_cast<int>(std::size(cases)));
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
        const std::uint32_t id = CJobRecsListView::ItemId(list.topLevelItem(i));
        for (const auto& c : cases)
            if (c.state == id) {
                EXPECT_EQ(list.topLevelItem(i)->text(7).toStdString(), c.text) << id;
            }
    }
    for (const std::uint32_t mask : {kSending, kSent, kReceived, kErrors}) {
        list.SetFilter(mask);
        std::vector<std::uint32_t> shown = Shown(list), wanted;
        for (const auto& c : cases)
            if (c.filter == mask)
                wanted.push_back(c.state);
        std::sort(shown.begin(), shown.end());
        std::sort(wanted.begin(), wanted.end());
        EXPECT_EQ(shown, wanted) << "filter " << mask;
    }
}

TEST_F(JournalListTest, ColumnClicksSortUpDownUpWithTheArrow)
{
    list.Update({Entry(1, 24, L"b", L"x", 3), Entry(2, 24, L"C", L"y", 1), Entry(3, 24, L"a", L"z", 2)});
    list.OnColumnClick(1);
    EXPECT_EQ(Shown(list), (std::vector<std::uint32_t>{3, 1, 2})); // without letter case
    EXPECT_TRUE(list.header()->isSortIndicatorShown());
    EXPECT_EQ(list.header()->sortIndicatorSection(), 1);
    EXPECT_EQ(list.header()->sortIndicatorOrder(), Qt::AscendingOrder);
    list.OnColumnClick(1);
    EXPECT_EQ(Shown(list), (std::vector<std::uint32_t>{2, 1, 3}));
    EXPECT_EQ(list.header()->sortIndicatorOrder(), Qt::DescendingOrder);
    list.OnColumnClick(1);
    EXPECT_EQ(Shown(list), (std::vector<std::uint32_t>{3, 1, 2}));
    list.OnColumnClick(6); // pages, as numbers
    EXPECT_EQ(Shown(list), (std::vector<std::uint32_t>{2, 3, 1}));
}

TEST_F(JournalListTest, UpdatesKeepTheSelectionByIdOrDropIt)
{
    list.SetSortColumn(1, true);
    list.Update({Entry(1, 24, L"1"), Entry(2, 24, L"2"), Entry(3, 24, L"3")});
    list.topLevelItem(1)->setSelected(true);
    list.setCurrentItem(list.topLevelItem(1), 0, QItemSelectionModel::NoUpdate);
    // Entry 2 moves to the end by its new number and keeps selection and focus; a newcomer is added.
    list.Update({Entry(1, 24, L"1"), Entry(2, 24, L"9"), Entry(3, 24, L"3"), Entry(4, 24, L"4")});
    EXPECT_EQ(Shown(list), (std::vector<std::uint32_t>{1, 3, 4, 2}));
    ASSERT_EQ(list.selectedItems().size(), 1);
    EXPECT_EQ(CJobRecsListView::ItemId(list.selectedItems()[0]), 2u);
    EXPECT_EQ(CJobRecsListView::ItemId(list.currentItem()), 2u);
    EXPECT_EQ(list.topLevelItem(3)->text(1), "9");
    // Dropped: no selection is left.
    list.Update({Entry(1, 24, L"1"), Entry(3, 24, L"3")});
    EXPECT_TRUE(list.selectedItems().isEmpty());
    JournalEntry found;
    EXPECT_FALSE(list.FindEntry(2, found));
    ASSERT_TRUE(list.FindEntry(3, found));
    EXPECT_EQ(found.Number(), L"3");
}

TEST(JournalReply, EntrySizesAndTheEmptyReply)
{
    std::vector<JournalEntry> entries;
    std::string reply(4, '\0');
    faxpipe::PutU32(reply, 0, 216);
    std::string shortEntry = Entry(7, 24).raw.substr(0, 216);
    ASSERT_TRUE(ParseJournalReply(reply + shortEntry + shortEntry, entries));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].Id(), 7u);
    EXPECT_EQ(entries[0].Document(), std::wstring(1, wchar_t(0xFFFE)));
    ASSERT_TRUE(ParseJournalReply(reply, entries));
    EXPECT_TRUE(entries.empty());
    EXPECT_FALSE(ParseJournalReply("ab", entries));
    std::string zero(4, '\0');
    EXPECT_FALSE(ParseJournalReply(zero + "xxxx", entries));
    // Bytes that are no whole entries of a record's size are no journal.
    EXPECT_FALSE(ParseJournalReply(std::string(64, '\x7F'), entries));
    EXPECT_FALSE(ParseJournalReply(reply + shortEntry + "x", entries));
    std::string tiny(4, '\0');
    faxpipe::PutU32(tiny, 0, 4);
    EXPECT_FALSE(ParseJournalReply(tiny + "abcdabcd", entries));
    // A longer entry is cut to the record.
    faxpipe::PutU32(reply, 0, 900);
    ASSERT_TRUE(ParseJournalReply(reply + Entry(9, 23).raw + std::string(40, 'x'), entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].State(), 23u);
}

namespace {

// The page's cells by row, as a browser's parser reads them.
std::vector<std::vector<std::string>> ReadTable(const std::string& page)
{
    std::vector<std::vector<std::string>> rows;
    htmlDocPtr doc = htmlReadMemory(page.data(), static_cast<int>(page.size()), nullptr, "utf-8",
                                    HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
    if (!doc)
        return rows;
    xmlXPathContextPtr ctx = xmlXPathNewContext(doc);
    xmlXPathObjectPtr trs = xmlXPathEvalExpression(BAD_CAST "//table/tr", ctx);
    for (int i = 0; trs && trs->nodesetval && i < trs->nodesetval->nodeNr; ++i) {
        std::vector<std::string> cells;
        for (xmlNodePtr td = trs->nodesetval->nodeTab[i]->children; td; td = td->next)
            if (td->type == XML_ELEMENT_NODE) {
                xmlChar* text = xmlNodeGetContent(td);
                xmlChar* width = xmlGetProp(td, BAD_CAST "width");
                cells.push_back(std::string(reinterpret_cast<char*>(text)) + "|" + reinterpret_cast<char*>(width));
                xmlFree(text);
                xmlFree(width);
            }
        rows.push_back(cells);
    }
    xmlXPathFreeObject(trs);
    xmlXPathObjectPtr scripts = xmlXPathEvalExpression(BAD_CAST "count(//script)", ctx);
    rows.push_back({std::to_string(static_cast<int>(scripts->floatval))});
    xmlXPathFreeObject(scripts);
    xmlXPathFreeContext(ctx);
    xmlFreeDoc(doc);
    return rows;
}

} // namespace

TEST_F(JournalListTest, PrintedPageReadBackByAnHtmlParser)
{
    EXPECT_EQ(JournalHtmlCell(L"x", 100, 998, 0), "<td width=\"10%\">x</td>\n");
    EXPECT_EQ(JournalHtmlCell(L"", 50, 100, 0), "<td width=\"50%\">&nbsp;</td>\n");
    EXPECT_EQ(JournalHtmlCell(L"", 50, 100, 552), "<td width=\"50%\"><b>Date</b></td>\n");

    // An empty journal: the header row alone.
    auto rows = ReadTable(JournalHtmlPage(L"Fax Journal", list));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].size(), 8u);
    EXPECT_EQ(rows[0][5].substr(0, rows[0][5].find('|')), "Document Name");

    list.Update({Entry(1, 24, L"0123", L"<script>alert(1)</script> & \"x\""), Entry(2, 25), Entry(3, 24, L"9", L"")});
    list.SetFilter(0x2);
    const fs::path file = plat::tempDir() / "journal.htm";
    std::ofstream(file) << "old";
    ASSERT_TRUE(WriteJournalHtml(file, L"Fax Journal (<srv>)", list));
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    std::ifstream in(file);
    const std::string page((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(page.rfind("<html>\n<head>\n", 0), 0u);
    EXPECT_NE(page.find("<title>Fax Journal (&lt;srv&gt;)</title>"), std::string::npos);
    rows = ReadTable(page);
    ASSERT_EQ(rows.size(), 4u); // header, the two sent entries, the script count
    EXPECT_EQ(rows[1][5].substr(0, rows[1][5].find('|')), "<script>alert(1)</script> & \"x\"");
    EXPECT_EQ(rows[2][5].substr(0, rows[2][5].find('|')), "\xC2\xA0"); // &nbsp;
    EXPECT_EQ(rows[3][0], "1");                                        // only the print request
    const int client = list.viewport()->width();
    EXPECT_EQ(rows[1][0].substr(rows[1][0].find('|') + 1), std::to_string(list.columnWidth(0) * 100 / client) + "%");
    // A file that cannot be made: nothing written, no error left behind.
    EXPECT_FALSE(WriteJournalHtml(plat::tempDir() / "missing" / "j.htm", L"Fax Journal", list));
}

namespace {

// The fax port's pipe as the server asks it before a resend: the port's device and community.
struct PortOwner {
    static constexpr const char* kPipeOwnerName = "FaxPort";
    HRESULT OnMessage(const faxpipe::PipeCaller&, std::string& request, faxpipe::PipeReply& reply)
    {
        const std::wstring text =
            faxpipe::GetU32(request, 0) == faxpipe::FAXWATCH_CMD_GET_PORT_INFO ? L"127.0.0.9" : L"private";
        faxpipe::PutText16(request, 12, 520, text);
        reply.useRequest();
        return S_OK;
    }
};

// The journal dialog at the fax server's request handling with the recording fax package: faxes of
// this user with jobs in its journal.
class FaxJournalDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qvrtest::qtApp();
        faxrelaytest::resetScript(plat::tempDir() / "FaxData");
        ASSERT_EQ(port_.Start(L"\\\\.\\pipe\\CALDER PC Fax Port"), S_OK);
        ASSERT_EQ(module_.pipeServer().Start(faxpipe::FaxPipePath(nullptr, faxpipe::kFaxServerPipeName)), S_OK);
        faxtest::UsePrinter(L"CALDER PC Fax Port");
        user_ = plat::fromUtf8(plat::userNameOf(::getuid()));
        SetFaxPrinterLister([this] { return printers_; });
        SetJournalOpener([this](const fs::path& file) {
            opened_.push_back(file);
            std::ifstream in(file, std::ios::binary);
            openedBytes_.assign(std::istreambuf_iterator<char>(in), {});
            return true;
        });
    }
    void TearDown() override
    {
        DialogHook<CFaxJournalDlg>::Set({});
        DialogHook<CFaxPreviewDlg>::Set({});
        DialogHook<QVRMessageBox>::Set({});
        CFaxJournalDlg::SetFilterMenuHook({});
        SetFaxPrinterLister({});
        SetJournalOpener({});
        SetFaxPrinterReader({});
        module_.pipeServer().Stop();
        port_.Stop();
    }
    // Runs the journal of the printer with the hook as its user, once the first load is in.
    void Run(const std::wstring& printer, std::function<void(CFaxJournalDlg&)> user)
    {
        DialogHook<CFaxJournalDlg>::Set([user](CFaxJournalDlg& d) {
            d.show();
            Loaded(d);
            user(d);
            return 2;
        });
        CFaxJournalDlg dlg(printer);
        EXPECT_EQ(dlg.DoModal(), 2);
    }
    // Runs the events until the journal's loads and the requests asked have ended and their answers
    // were taken.
    static void Loaded(CFaxJournalDlg& d)
    {
        faxtest::Settle();
        EXPECT_TRUE(faxtest::SpinUntil([&] { return !d.Exchanging(); })) << "the journal loaded";
        faxtest::Settle();
    }
    static void Select(CFaxJournalDlg& d, std::initializer_list<std::uint32_t> ids)
    {
        d.List()->clearSelection();
        for (int i = 0; i < d.List()->topLevelItemCount(); ++i)
            for (std::uint32_t id : ids)
                if (CJobRecsListView::ItemId(d.List()->topLevelItem(i)) == id)
                    d.List()->topLevelItem(i)->setSelected(true);
        faxtest::Settle();
    }

    faxrelaytest::Registration registration_;
    PortOwner portOwner_;
    faxpipe::CPipeServerT<PortOwner> port_{portOwner_};
    faxrelay::CFaxRelayModule module_;
    std::wstring user_;
    std::vector<FaxPrinterItem> printers_{{L"Fax A", L"CALDER PC Fax", L""}, {L"Fax B", L"CALDER PC Fax", L"srv"}};
    std::vector<fs::path> opened_;
    std::string openedBytes_;
};

// A private scheduler whose queues are fax printers.
qvrtest::CupsLab::Options FaxLab()
{
    qvrtest::CupsLab::Options options;
    options.defaultPpd = FAX_PPD;
    options.faxFilter = FAX_FILTER;
    options.faxBackend = FAX_BACKEND;
    return options;
}

} // namespace

TEST_F(FaxJournalDlgTest, LocalJournalOfTheFirstFaxPrinterWithItsJobs)
{
    const ULONG fax = faxrelaytest::addFax(L"", user_);
    const ULONG sent = faxrelaytest::addJob(fax, 24, L"0123\tAlice");
    const ULONG failed = faxrelaytest::addJob(fax, 28, L"0456\tBob");
    // A fax the port gave up before it was stored: its cancelled job is listed, to delete only.
    const ULONG givenUp = faxrelaytest::addFax(L"", user_, "");
    {
        std::lock_guard<std::mutex> l(faxrelaytest::script().lock);
        faxrelaytest::script().faxes[givenUp].head.Flags |= FAX_NOT_STORED;
    }
    const ULONG cancelled = faxrelaytest::addJob(givenUp, 26, L"");
    Run(L"", [&](CFaxJournalDlg& d) {
        EXPECT_EQ(d.windowTitle(), "Fax Journal");
        EXPECT_EQ(d.CurrentPrinter(), L"Fax A");
        EXPECT_TRUE(d.PrinterBox()->isEnabled());
        EXPECT_EQ(d.PrinterBox()->itemText(1), "CALDER PC Fax on srv");
        ASSERT_EQ(d.List()->topLevelItemCount(), 3);
        Select(d, {cancelled});
        EXPECT_FALSE(d.CommandEnabled(CFaxJournalDlg::Preview));
        EXPECT_FALSE(d.CommandEnabled(CFaxJournalDlg::Resend));
        EXPECT_TRUE(d.CommandEnabled(CFaxJournalDlg::Delete));
        Select(d, {sent});
        EXPECT_TRUE(d.CommandEnabled(CFaxJournalDlg::Preview));
        EXPECT_FALSE(d.CommandEnabled(CFaxJournalDlg::Resend)); // already sent
        EXPECT_TRUE(d.CommandEnabled(CFaxJournalDlg::Delete));
        Select(d, {sent, failed});
        EXPECT_FALSE(d.CommandEnabled(CFaxJournalDlg::Preview));
        EXPECT_TRUE(d.CommandEnabled(CFaxJournalDlg::Delete));
        Select(d, {failed});
        EXPECT_TRUE(d.CommandEnabled(CFaxJournalDlg::Resend));
        faxtest::Screenshot(d, "fax-journal");
    });
    printers_.resize(1);
    Run(L"", [&](CFaxJournalDlg& d) { EXPECT_FALSE(d.PrinterBox()->isEnabled()); });
}

TEST_F(FaxJournalDlgTest, FilterErrorsIsCheckedTheNextTime)
{
    const ULONG fax = faxrelaytest::addFax(L"", user_);
    faxrelaytest::addJob(fax, 24);
    const ULONG busy = faxrelaytest::addJob(fax, 31);
    Run(L"Fax A", [&](CFaxJournalDlg& d) {
        std::vector<int> checked;
        CFaxJournalDlg::SetFilterMenuHook([&](QMenu& menu) {
            for (QAction* a : menu.actions())
                if (a->isChecked())
                    checked.push_back(a->objectName().toInt());
            return 40008;
        });
        d.OnCommand(CFaxJournalDlg::Filter);
        EXPECT_EQ(d.List()->GetFilter(), 0x1F8u);
        EXPECT_EQ(d.Action(CFaxJournalDlg::Filter)->text(), "Errors");
        EXPECT_EQ(Shown(*d.List()), (std::vector<std::uint32_t>{busy}));
        d.OnCommand(CFaxJournalDlg::Filter);
        EXPECT_EQ(checked, (std::vector<int>{40003, 40008}));
        // Dismissed: nothing changes.
        CFaxJournalDlg::SetFilterMenuHook([](QMenu&) { return 0; });
        d.OnCommand(CFaxJournalDlg::Filter);
        EXPECT_EQ(d.List()->GetFilter(), 0x1F8u);
    });
}

TEST_F(FaxJournalDlgTest, PreviewOfAFaxsPagesAndAReceivedFaxAsDocument)
{
    const fs::path pages = plat::tempDir() / "pages.tif";
    ASSERT_TRUE(faxtest::WriteFaxPages(pages, {{1678, 2292}, {1678, 2292}}));
    std::ifstream in(pages, std::ios::binary);
    const std::string tiff((std::istreambuf_iterator<char>(in)), {});
    const ULONG fax = faxrelaytest::addFax(L"", user_, tiff);
    const ULONG job = faxrelaytest::addJob(fax, 24);
    const ULONG received = faxrelaytest::addJob(faxrelaytest::addFax(L"", user_, "%PDF-1.4 received"), 20);
    int previews = 0;
    DialogHook<CFaxPreviewDlg>::Set([&](CFaxPreviewDlg& p) {
        ++previews;
        EXPECT_EQ(p.PageCount(), 2);
        EXPECT_FALSE(p.findChild<QWidget*>("1039")->isEnabled());
        return 2;
    });
    // The desktop's opener is a recording program first on PATH.
    SetJournalOpener({});
    const fs::path bin = plat::tempDir() / "bin", record = plat::tempDir() / "opened.txt";
    fs::create_directories(bin);
    fs::copy_file(QVR_RECORDER, bin / "xdg-open");
    ::setenv("PATH", (bin.string() + ":" + std::getenv("PATH")).c_str(), 1);
    ::setenv("QVR_RECORD_ARGS", record.c_str(), 1);
    Run(L"Fax A", [&](CFaxJournalDlg& d) {
        Select(d, {job});
        d.OnCommand(CFaxJournalDlg::Preview);
        faxtest::WaitForExchange(d);
        EXPECT_EQ(previews, 1);
        Select(d, {received});
        d.OnCommand(CFaxJournalDlg::Preview);
        faxtest::WaitForExchange(d);
        EXPECT_EQ(previews, 1);
    });
    // The opener runs on its own: its record is awaited.
    std::string args;
    faxtest::SpinUntil([&] {
        std::ifstream recorded(record);
        args.assign(std::istreambuf_iterator<char>(recorded), {});
        return args.find("arg=") != std::string::npos && args.back() == '\n';
    });
    const std::size_t at = args.find("arg=");
    ASSERT_NE(at, std::string::npos) << args;
    const fs::path pdf = args.substr(at + 4, args.find('\n', at) - at - 4);
    EXPECT_EQ(pdf.extension(), ".pdf");
    std::ifstream copy(pdf, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(copy)), {}), "%PDF-1.4 received");
    EXPECT_EQ(fs::status(pdf.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
    // It goes at the next start.
    std::ifstream pending(plat::pendingDeleteList());
    EXPECT_NE(std::string((std::istreambuf_iterator<char>(pending)), {}).find(pdf.string()), std::string::npos);
}

// The printed list and a received fax handed to a desktop opener that hangs until the test lets it
// end: the click on the tool button returns at once and the dialog's thread serves its events while
// the opener runs. A file the opener failed on goes with its folder once that is known; one it
// opened stays until the next start.
TEST_F(FaxJournalDlgTest, OpenedFilesWaitForTheOpenerOffTheDialogsThread)
{
    const ULONG received = faxrelaytest::addJob(faxrelaytest::addFax(L"", user_, "%PDF-1.4 received"), 20);
    SetJournalOpener({});
    const fs::path bin = plat::tempDir() / "bin", record = plat::tempDir() / "opened.txt",
                   release = plat::tempDir() / "release";
    fs::create_directories(bin);
    ::setenv("PATH", (bin.string() + ":" + std::getenv("PATH")).c_str(), 1);
    struct Case {
        int command;
        int exitCode;
    } cases[] = {
        {CFaxJournalDlg::PrintList, 3}, {CFaxJournalDlg::Preview, 3}, {CFaxJournalDlg::PrintList, 0}};
    int boxes = 0;
    DialogHook<QVRMessageBox>::Set([&](QVRMessageBox&) { return ++boxes, 1; });
    Run(L"Fax A", [&](CFaxJournalDlg& d) {
        for (const Case& c : cases) {
            boxes = 0;
            fs::remove(record);
            fs::remove(release);
            std::ofstream(bin / "xdg-open", std::ios::trunc)
                << "#!/bin/sh\nprintf '%s' \"$1\" > '" << record.string() << ".part'\nmv '" << record.string()
                << ".part' '" << record.string() << "'\nwhile [ ! -e '" << release.string()
                << "' ]; do sleep 0.02; done\nexit " << c.exitCode << "\n";
            fs::permissions(bin / "xdg-open", fs::perms::owner_all);
            Select(d, {received});
            auto* button = d.findChild<QToolBar*>("10")->widgetForAction(d.Action(c.command));
            ASSERT_NE(button, nullptr);
            int ticks = 0;
            QTimer timer;
            QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
            timer.start(10);
            QTest::mouseClick(button, Qt::LeftButton);
            ASSERT_TRUE(faxtest::SpinUntil([&] { return fs::exists(record); })) << c.command;
            std::ifstream in(record);
            const fs::path file(std::string((std::istreambuf_iterator<char>(in)), {}));
            // The opener runs; the dialog's thread goes on.
            const int before = ticks;
            EXPECT_TRUE(faxtest::SpinUntil([&] { return ticks >= before + 10; }));
            EXPECT_TRUE(fs::exists(file)) << file;
            std::ifstream pending(plat::pendingDeleteList());
            EXPECT_NE(std::string((std::istreambuf_iterator<char>(pending)), {}).find(file.string()),
                      std::string::npos);
            std::ofstream{release};
            if (c.exitCode != 0) {
                EXPECT_TRUE(faxtest::SpinUntil([&] { return !fs::exists(file.parent_path()); })) << file;
                EXPECT_TRUE(faxtest::SpinUntil([&] { return boxes == 1; })) << "the failure is told";
            } else {
                const int released = ticks;
                faxtest::SpinUntil([&] { return ticks >= released + 50; }); // its outcome taken
                EXPECT_TRUE(fs::exists(file));
                EXPECT_EQ(boxes, 0);
            }
            timer.stop();
        }
    });
}

// An opener that fails is told in a box of the dialog, naming what could not be opened; one that
// opens tells nothing.
TEST_F(FaxJournalDlgTest, AnOpenerThatFailsIsToldInTheDialog)
{
    const ULONG received = faxrelaytest::addJob(faxrelaytest::addFax(L"", user_, "%PDF-1.4 received"), 20);
    bool opens = false;
    SetJournalOpener([&](const fs::path&) { return opens; });
    std::vector<std::wstring> boxes;
    DialogHook<QVRMessageBox>::Set([&](QVRMessageBox& box) {
        boxes.push_back(box.windowTitle().toStdWString() + L"|" + box.text().toStdWString());
        return 1;
    });
    struct Case {
        int command;
        bool opens;
        const wchar_t* told; // empty: no box
    } cases[] = {
        {CFaxJournalDlg::PrintList, false, L"The journal's list could not be opened for printing.\n"},
        {CFaxJournalDlg::Preview, false, L"The received fax could not be opened.\n"},
        {CFaxJournalDlg::PrintList, true, L""},
        {CFaxJournalDlg::Preview, true, L""}};
    Run(L"Fax A", [&](CFaxJournalDlg& d) {
        for (const Case& c : cases) {
            opens = c.opens;
            boxes.clear();
            Select(d, {received});
            QTest::mouseClick(d.findChild<QToolBar*>("10")->widgetForAction(d.Action(c.command)),
                              Qt::LeftButton);
            if (c.command == CFaxJournalDlg::Preview)
                faxtest::WaitForExchange(d);
            // The opener's outcome is queued on the dialog's loop: a call queued after it ran, it did.
            bool after = false;
            QMetaObject::invokeMethod(
                qApp, [&] { after = true; }, Qt::QueuedConnection);
            ASSERT_TRUE(faxtest::SpinUntil([&] { return after; }));
            if (*c.told == L'\0') {
                EXPECT_TRUE(boxes.empty()) << c.command << ": " << plat::toUtf8(boxes.front());
                continue;
            }
            ASSERT_EQ(boxes.size(), 1u) << c.command;
            const std::wstring title = d.windowTitle().toStdWString() + L"|";
            EXPECT_EQ(boxes[0].rfind(title + c.told + L"The desktop could not open ", 0), 0u)
                << plat::toUtf8(boxes[0]);
        }
    });
}

TEST_F(FaxJournalDlgTest, ResendIsFollowedWithTheWaitCursorAndDeleteSendsTheSelection)
{
    const ULONG fax = faxrelaytest::addFax(L"", user_);
    const ULONG failed = faxrelaytest::addJob(fax, 28);
    faxrelaytest::addJob(fax, 24);
    ASSERT_EQ(module_.StartWorker(), S_OK);
    Run(L"Fax A", [&](CFaxJournalDlg& d) {
        Select(d, {failed});
        d.OnCommand(CFaxJournalDlg::Resend);
        faxtest::WaitForExchange(d);
        EXPECT_EQ(d.ResendState(), 3u);
        EXPECT_TRUE(d.ResendTimer().isActive());
        EXPECT_EQ(d.ResendTimer().interval(), 2000);
        EXPECT_EQ(d.cursor().shape(), Qt::WaitCursor);
        EXPECT_EQ(d.findChild<QWidget*>("1040")->cursor().shape(), Qt::ArrowCursor);
        EXPECT_FALSE(d.List()->isEnabled());
        EXPECT_FALSE(d.CommandEnabled(CFaxJournalDlg::Refresh));
        EXPECT_TRUE(d.CommandEnabled(CFaxJournalDlg::PrintList));
        for (int i = 0; i < 100 && d.ResendState() == 3; ++i) {
            QTest::qWait(50);
            d.OnTimer(CFaxJournalDlg::kResendTimer);
        }
        EXPECT_EQ(d.ResendState(), 0u);
        EXPECT_EQ(d.cursor().shape(), Qt::ArrowCursor);
        Loaded(d);
        EXPECT_TRUE(d.List()->isEnabled());

        // Delete: every selected job, the journal read again.
        d.List()->selectAll();
        const int before = d.List()->topLevelItemCount();
        ASSERT_GE(before, 2);
        d.OnCommand(CFaxJournalDlg::Delete);
        Loaded(d);
        EXPECT_EQ(d.List()->topLevelItemCount(), 0);
    });
    module_.StopWorker();
}

TEST_F(FaxJournalDlgTest, PrintedListAndTheMostJobsOneDeleteTakes)
{
    const ULONG fax = faxrelaytest::addFax(L"", user_);
    for (int i = 0; i < 2050; ++i)
        faxrelaytest::addJob(fax, i == 0 ? 25 : 24, L"0123\t<b>Alice</b>");
    Run(L"Fax A", [&](CFaxJournalDlg& d) {
        ASSERT_EQ(d.List()->topLevelItemCount(), 2050);
        d.OnCommand(CFaxJournalDlg::PrintList);
        ASSERT_EQ(opened_.size(), 1u);
        EXPECT_EQ(opened_[0].extension(), ".htm");
        EXPECT_EQ(openedBytes_.rfind("<html>", 0), 0u);
        EXPECT_EQ(openedBytes_.find("<b>Alice"), std::string::npos);
        EXPECT_NE(openedBytes_.find("Error"), std::string::npos);
        // The server takes at most 2047 jobs in one request: the first 2047 in list order go.
        d.List()->selectAll();
        d.OnCommand(CFaxJournalDlg::Delete);
        Loaded(d);
        EXPECT_EQ(d.List()->topLevelItemCount(), 2050 - 2047);
    });
}

TEST_F(FaxJournalDlgTest, FaxQueuesOfThePrivateSchedulerInThePrinterBox)
{
    qvrtest::CupsLab lab(FaxLab());
    ASSERT_TRUE(lab.started()) << lab.log();
    ASSERT_TRUE(lab.add("faxa", "cdrfax:/CALDER%20PC%20Fax%20Port"));
    ASSERT_TRUE(lab.add("faxb", "cdrfax:/CALDER%20PC%20Fax%20Port"));
    ASSERT_TRUE(lab.lpadmin({"-p", "plain", "-E", "-v", "socket://127.0.0.1:9"}));
    SetFaxPrinterLister({});
    SetFaxPrinterReader({});
    std::vector<std::wstring> names;
    for (const FaxPrinterItem& item : EnumFaxPrinters())
        names.push_back(item.printerName);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"faxa", L"faxb"}));
    // The local journal of the first fax queue, through its port's server.
    const ULONG job = faxrelaytest::addJob(faxrelaytest::addFax(L"", user_), 24);
    Run(L"", [&](CFaxJournalDlg& d) {
        EXPECT_EQ(d.CurrentPrinter(), L"faxa");
        EXPECT_TRUE(d.PrinterBox()->isEnabled());
        EXPECT_EQ(d.PrinterBox()->itemText(1), "faxb");
        ASSERT_EQ(d.List()->topLevelItemCount(), 1);
        EXPECT_EQ(CJobRecsListView::ItemId(d.List()->topLevelItem(0)), job);
    });
    ASSERT_TRUE(lab.remove("faxb"));
    Run(L"", [&](CFaxJournalDlg& d) {
        EXPECT_EQ(d.PrinterBox()->count(), 1);
        EXPECT_FALSE(d.PrinterBox()->isEnabled());
        EXPECT_EQ(d.List()->topLevelItemCount(), 1);
    });
    // A printer of that name that cannot be read: the plain title, no journal.
    Run(L"gone", [&](CFaxJournalDlg& d) {
        EXPECT_EQ(d.windowTitle(), "Fax Journal");
        EXPECT_EQ(d.List()->topLevelItemCount(), 0);
    });
}

TEST_F(FaxJournalDlgTest, NetworkPrintersNameTheirServerInTheTitle)
{
    faxtest::UsePrinter(L"CALDER PC Fax Port", 0x10, L"\\\\srv");
    Run(L"Fax B", [](CFaxJournalDlg& d) {
        EXPECT_EQ(d.windowTitle(), "Fax Journal (\\\\srv)");
        EXPECT_EQ(d.List()->topLevelItemCount(), 0); // another computer's pipe is not reached
    });
    faxtest::UsePrinter(L"CALDER PC Fax Port", 0x10);
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    Run(L"Fax A", [&](CFaxJournalDlg& d) { EXPECT_EQ(d.windowTitle(), QStringLiteral("Fax Journal (\\\\%1)").arg(host)); });
}

TEST_F(FaxJournalDlgTest, TheFaxMonitorsJournalModeOpensItThroughTheLibrary)
{
    qvrtest::CupsLab lab(FaxLab());
    ASSERT_TRUE(lab.started()) << lab.log();
    ASSERT_TRUE(lab.add("faxa", "cdrfax:/CALDER%20PC%20Fax%20Port"));
    const ULONG job = faxrelaytest::addJob(faxrelaytest::addFax(L"", user_), 24);
    // The library's dialogs are its own: the user finds the journal among the windows and closes it.
    bool seen = false;
    QTimer user;
    user.setInterval(50);
    QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget* d = QApplication::activeModalWidget();
        if (!d || d->windowTitle() != "Fax Journal")
            return;
        auto* list = d->findChild<QTreeWidget*>();
        auto* printers = d->findChild<QComboBox*>(QStringLiteral("1081"));
        if (!list || !printers || list->topLevelItemCount() == 0)
            return;
        user.stop();
        seen = true;
        EXPECT_EQ(printers->currentText(), "faxa");
        EXPECT_FALSE(printers->isEnabled());
        ASSERT_EQ(list->topLevelItemCount(), 1);
        EXPECT_EQ(CJobRecsListView::ItemId(list->topLevelItem(0)), job);
        faxtest::Screenshot(*d, "fax-journal-faxwatch");
        d->close();
    });
    user.start();
    QTimer::singleShot(30000, &user, [] {
        if (QWidget* d = QApplication::activeModalWidget())
            d->close();
    });
    faxwatch::Hooks hooks;
    hooks.programFolder = fs::path(FAXDIALOGS_LIBRARY).parent_path();
    EXPECT_EQ(faxwatch::RunFaxWatch({"-ShowJournal"}, hooks), 0);
    EXPECT_TRUE(seen);
}

// The row the list shows as current is selected, so the commands act on it; sorting keeps the
// selection with its rows; the date column shows its dates whole.
TEST_F(FaxJournalDlgTest, TheHighlightedRowIsTheSelectedOneAndKeepsItThroughASort)
{
    const ULONG fax = faxrelaytest::addFax(L"", user_);
    const ULONG first = faxrelaytest::addJob(fax, 28, L"0123\tAlice");
    faxrelaytest::addJob(fax, 28, L"0456\tBob");
    Run(L"", [&](CFaxJournalDlg& d) {
        CJobRecsListView* list = d.List();
        ASSERT_EQ(list->topLevelItemCount(), 2);
        list->setFocus(Qt::TabFocusReason);
        faxtest::Settle();
        ASSERT_NE(list->currentItem(), nullptr);
        EXPECT_TRUE(list->currentItem()->isSelected()) << "the highlighted row is selected";
        for (int command : {CFaxJournalDlg::Preview, CFaxJournalDlg::Resend, CFaxJournalDlg::Delete})
            EXPECT_TRUE(d.CommandEnabled(command)) << command;

        Select(d, {first});
        for (int column : {1, 1, 7}) {
            list->header()->sectionClicked(column);
            faxtest::Settle();
            ASSERT_EQ(list->selectedItems().size(), 1) << column;
            EXPECT_EQ(CJobRecsListView::ItemId(list->selectedItems()[0]), first) << column;
            EXPECT_TRUE(d.CommandEnabled(CFaxJournalDlg::Preview)) << column;
        }
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            EXPECT_LE(list->fontMetrics().horizontalAdvance(list->topLevelItem(i)->text(0)), list->columnWidth(0))
                << "the date is not cut";
    });
}

// A server that takes the journal request and holds its answer freezes nothing: the first load
// and a refresh return at once and the filter menu is served meanwhile; the list is filled once the
// server answers, and the refresh asked meanwhile follows. Closing the dialog while a load is held
// waits for no server.
TEST_F(FaxJournalDlgTest, AServerHoldingTheJournalsAnswerFreezesNothing)
{
    using Clock = std::chrono::steady_clock;
    constexpr auto kAtOnce = std::chrono::seconds(1);
    module_.pipeServer().Stop();
    faxtest::ScriptedRelay relay;
    ASSERT_EQ(relay.Start(), S_OK);
    const auto loads = [&] { return relay.Requests(faxpipe::FAXWATCH_CMD_GET_JOURNAL).size(); };
    faxtest::HeldAnswer held;
    relay.On(faxpipe::FAXWATCH_CMD_GET_JOURNAL, held.Then(faxtest::Journal({{5, 7, 28}, {6, 7, 24}})));
    int menus = 0;
    CFaxJournalDlg::SetFilterMenuHook([&](QMenu&) {
        ++menus;
        return 0;
    });
    DialogHook<CFaxJournalDlg>::Set([&](CFaxJournalDlg& d) {
        d.show();
        auto t0 = Clock::now();
        EXPECT_TRUE(faxtest::SpinUntil([&] { return loads() == 1; }));
        EXPECT_LT(Clock::now() - t0, kAtOnce) << "the first load waited for the server";
        EXPECT_TRUE(d.Loading());
        EXPECT_EQ(d.StatusText().toStdString(), "Reading the journal ...") << "the wait shows";
        t0 = Clock::now();
        d.OnCommand(CFaxJournalDlg::Refresh);
        d.OnCommand(CFaxJournalDlg::Filter);
        faxtest::Settle();
        EXPECT_LT(Clock::now() - t0, kAtOnce) << "the dialog is served while the server holds its answer";
        EXPECT_EQ(menus, 1);
        EXPECT_EQ(d.List()->topLevelItemCount(), 0);
        held.Release();
        EXPECT_TRUE(faxtest::SpinUntil([&] { return !d.Loading(); }));
        EXPECT_EQ(d.List()->topLevelItemCount(), 2);
        EXPECT_EQ(loads(), 2u) << "the refresh followed the load in flight";
        EXPECT_TRUE(d.StatusText().isEmpty());
        return 2;
    });
    {
        CFaxJournalDlg dlg(L"Fax A");
        EXPECT_EQ(dlg.DoModal(), 2);
    }

    faxtest::HeldAnswer again;
    relay.On(faxpipe::FAXWATCH_CMD_GET_JOURNAL, again.Then(faxtest::Journal({})));
    Clock::time_point ending;
    DialogHook<CFaxJournalDlg>::Set([&](CFaxJournalDlg& d) {
        d.show();
        EXPECT_TRUE(faxtest::SpinUntil([&] { return loads() == 3; }));
        ending = Clock::now();
        return 2;
    });
    {
        CFaxJournalDlg dlg(L"Fax A");
        EXPECT_EQ(dlg.DoModal(), 2);
    }
    EXPECT_LT(Clock::now() - ending, kAtOnce) << "the dialog's end waited for the server";
    again.Release();
    relay.Stop();
}

// A journal that could not be read, from a silent server or one whose answer is no journal, says so;
// a refresh that fails after a load keeps the rows shown, greyed and said to be not current, until
// a load succeeds again.
TEST_F(FaxJournalDlgTest, AJournalThatCouldNotBeReadSaysSoAndItsOldRowsAreNotCurrent)
{
    module_.pipeServer().Stop();
    faxtest::ScriptedRelay relay;
    ASSERT_EQ(relay.Start(), S_OK);
    CFaxJournalDlg::SetExchangeBoundForTests(300);
    // The silent server answers past the bound; the garbling one with bytes no journal is made of.
    const auto late = [](std::string& r) {
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        return faxtest::Journal({})(r);
    };
    const auto garbage = [](std::string& r) {
        r.assign(64, '\x7F');
        return S_OK;
    };
    const QString silentText = "The journal could not be read: the fax server did not answer.";
    const QString garbledText = "The journal could not be read: the fax server's answer is not a journal.";
    const QString notCurrent = " The entries shown are from an earlier reading and may not be current.";
    struct Case {
        const char* what;
        faxtest::ScriptedRelay::Answer answer;
        QString text;
    } cases[] = {{"silent", late, silentText}, {"garbling", garbage, garbledText}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        relay.On(faxpipe::FAXWATCH_CMD_GET_JOURNAL, c.answer);
        // The server takes the next request once the late answer went.
        const auto pastLateAnswer = [] { std::this_thread::sleep_for(std::chrono::milliseconds(400)); };
        Run(L"Fax A", [&](CFaxJournalDlg& d) {
            pastLateAnswer();
            EXPECT_EQ(d.StatusText(), c.text);
            EXPECT_FALSE(d.RowsNotCurrent()) << "no rows";
            faxtest::Screenshot(d, (std::string("fax-journal-unread-") + c.what).c_str());
            relay.On(faxpipe::FAXWATCH_CMD_GET_JOURNAL, faxtest::Journal({{5, 7, 28}, {6, 7, 24}}));
            d.OnCommand(CFaxJournalDlg::Refresh);
            Loaded(d);
            EXPECT_TRUE(d.StatusText().isEmpty());
            ASSERT_EQ(d.List()->topLevelItemCount(), 2);
            relay.On(faxpipe::FAXWATCH_CMD_GET_JOURNAL, c.answer);
            d.OnCommand(CFaxJournalDlg::Refresh);
            Loaded(d);
            pastLateAnswer();
            EXPECT_EQ(d.StatusText(), c.text + notCurrent);
            EXPECT_TRUE(d.RowsNotCurrent());
            ASSERT_EQ(d.List()->topLevelItemCount(), 2) << "the rows stay";
            EXPECT_EQ(d.List()->topLevelItem(0)->foreground(0).color(),
                      d.palette().color(QPalette::Disabled, QPalette::Text));
            faxtest::Screenshot(d, (std::string("fax-journal-not-current-") + c.what).c_str());
            relay.On(faxpipe::FAXWATCH_CMD_GET_JOURNAL, faxtest::Journal({{5, 7, 28}}));
            d.OnCommand(CFaxJournalDlg::Refresh);
            Loaded(d);
            EXPECT_TRUE(d.StatusText().isEmpty());
            EXPECT_FALSE(d.RowsNotCurrent());
            EXPECT_EQ(d.List()->topLevelItem(0)->foreground(0).style(), Qt::NoBrush);
        });
    }
    CFaxJournalDlg::SetExchangeBoundForTests(0);
    relay.Stop();
}

// The fax server refusing its damaged store answers the journal with that failure (and an empty
// body): the journal says the server could not read its records and keeps the rows it showed,
// greyed, never an empty list. An answer of bytes that are no fax pipe message is no journal.
TEST_F(FaxJournalDlgTest, AStoreTheServerRefusesIsToldNotShownAsAnEmptyJournal)
{
    const ULONG fax = faxrelaytest::addFax(L"", user_);
    faxrelaytest::addJob(fax, 24, L"0123\tAlice");
    faxrelaytest::addJob(fax, 28, L"0456\tBob");
    Run(L"Fax A", [&](CFaxJournalDlg& d) {
        ASSERT_EQ(d.List()->topLevelItemCount(), 2);
        faxrelaytest::script().jobLockResult = E_FE_DATA_DAMAGED;
        d.Action(CFaxJournalDlg::Refresh)->trigger();
        Loaded(d);
        EXPECT_EQ(
            d.StatusText().toStdString(),
            "The journal could not be read: the fax server could not read its records (error 80405001h). The "
            "entries shown are from an earlier reading and may not be current.");
        EXPECT_EQ(d.List()->topLevelItemCount(), 2) << "the rows stay";
        EXPECT_TRUE(d.RowsNotCurrent());
        faxtest::Screenshot(d, "fax-journal-store-refused");
        faxrelaytest::script().jobLockResult = S_OK;
        d.Action(CFaxJournalDlg::Refresh)->trigger();
        Loaded(d);
        EXPECT_TRUE(d.StatusText().isEmpty());
        EXPECT_FALSE(d.RowsNotCurrent());
    });
    module_.pipeServer().Stop();
    qvrtest::PipePeer garbling(
        plat::namedPipeSocket(faxpipe::FaxPipePath(nullptr, faxpipe::kFaxServerPipeName)),
        [](const std::string&) -> std::optional<std::string> { return std::string(64, '\x7F'); }, true);
    ASSERT_TRUE(garbling.listening());
    Run(L"Fax A", [&](CFaxJournalDlg& d) {
        EXPECT_EQ(d.StatusText().toStdString(),
                  "The journal could not be read: the fax server's answer is not a journal.");
    });
}

// A fax server that takes every request and answers none, through the journal's own loop: the
// journal is served throughout, a refresh and the filter's menu among them, and closing it ends it
// at once.
TEST_F(FaxJournalDlgTest, AgainstASilentServerTheJournalIsServedAndEndsAtOnce)
{
    using Clock = std::chrono::steady_clock;
    module_.pipeServer().Stop();
    faxtest::ScriptedRelay relay;
    ASSERT_EQ(relay.Start(), S_OK);
    faxtest::HeldAnswer held;
    relay.On(faxpipe::FAXWATCH_CMD_GET_JOURNAL, held.Then(faxtest::Journal({{5, 7, 28}})));
    int menus = 0;
    CFaxJournalDlg::SetFilterMenuHook([&](QMenu&) {
        ++menus;
        return 0;
    });
    Clock::time_point closed{};
    faxtest::ModalUser user;
    user.Then(nullptr, [&](QWidget&) { return !relay.Requests(faxpipe::FAXWATCH_CMD_GET_JOURNAL).empty(); },
              [&](QWidget& w) {
                  auto& d = static_cast<CFaxJournalDlg&>(w);
                  EXPECT_TRUE(d.Loading());
                  d.OnCommand(CFaxJournalDlg::Refresh);
                  d.OnCommand(CFaxJournalDlg::Filter);
                  EXPECT_EQ(menus, 1);
              })
        .Then(nullptr, [&](QWidget& w) {
            user.StopTiming();
            closed = Clock::now();
            w.close();
        });
    user.Start();
    {
        CFaxJournalDlg dlg(L"Fax A");
        EXPECT_EQ(dlg.DoModal(), 2);
        EXPECT_TRUE(user.Done());
        EXPECT_LT(Clock::now() - closed, std::chrono::seconds(1)) << "the journal's end waited for the server";
    }
    EXPECT_LT(user.LongestPause(), std::chrono::milliseconds(100)) << "the journal was served throughout";
    held.Release();
    relay.Stop();
}

// The send window at the fax server, which goes away while it sends (its worker stopped, its pipe
// closed) and comes back as a new server: the window's poll finds no server, then one that does
// not know the send, whose journal lists the fax's job as handed to the device; the window says so
// and closes.
TEST_F(FaxJournalDlgTest, TheSendWindowTakesTheOutcomeOfARestartedServersJournal)
{
    const ULONG fax = faxrelaytest::addFax(L"", user_);
    faxrelaytest::script().holdSend = true;
    ASSERT_EQ(module_.StartWorker(), S_OK);
    UserHook<CFaxSendDlg>::Set([&](CFaxSendDlg& d) {
        faxtest::WaitForExchange(d);
        ASSERT_EQ(d.GetState(), CFaxSendDlg::Sending);
        for (int i = 0; i < 2000 && faxrelaytest::callsStartingWith(L"StartSending").empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_FALSE(faxrelaytest::callsStartingWith(L"StartSending").empty());
        module_.pipeServer().Stop();
        module_.StopWorker();
        faxtest::Poll(d);
        EXPECT_EQ(d.GetState(), CFaxSendDlg::Sending) << "a server away for a moment is waited for";
        faxrelay::CFaxRelayModule again;
        ASSERT_EQ(again.pipeServer().Start(faxpipe::FaxPipePath(nullptr, faxpipe::kFaxServerPipeName)), S_OK);
        faxtest::Poll(d);
        faxtest::Settle();
        EXPECT_EQ(d.GetState(), CFaxSendDlg::Idle);
        EXPECT_EQ(d.StatusText(), QStringLiteral("Fax has been successfully downloaded to MFP."));
        d.findChild<QPushButton*>(QStringLiteral("1055"))->click();
        EXPECT_FALSE(d.isVisible());
        again.pipeServer().Stop();
    });
    CFaxSendDlg dlg(L"Fax A", fax, false, false, L"0123\0", L"", L"", false);
    EXPECT_EQ(dlg.DoModal(), 2);
    UserHook<CFaxSendDlg>::Set({});
}

// A server that takes a delete, a resend or a preview's image request and holds its answer freezes
// nothing: the click returns at once and the window is served meanwhile; the action's outcome shows
// once the server answers.
TEST_F(FaxJournalDlgTest, AServerHoldingAnActionsAnswerFreezesNothing)
{
    using Clock = std::chrono::steady_clock;
    constexpr auto kAtOnce = std::chrono::seconds(1);
    const std::string pdf = "%PDF-1.4 held";
    struct Case {
        const char* name;
        int click;
        std::uint32_t job, command;
        faxtest::ScriptedRelay::Answer answer;
        std::function<bool(CFaxJournalDlg&)> outcome;
    };
    const Case cases[] = {
        {"delete", CFaxJournalDlg::Delete, 6, faxpipe::FAXWATCH_CMD_FAX_DELETE_JOBS,
         [](std::string&) { return S_OK; }, [](CFaxJournalDlg& d) { return d.List()->topLevelItemCount() == 1; }},
        {"resend", CFaxJournalDlg::Resend, 6, faxpipe::FAXWATCH_CMD_FAX_START_RESEND,
         [](std::string& r) {
             faxpipe::PutU32(r, 4, 9);
             return S_OK;
         },
         [](CFaxJournalDlg& d) { return d.ResendState() == 3 && d.cursor().shape() == Qt::WaitCursor; }},
        {"preview", CFaxJournalDlg::Preview, 5, faxpipe::FAXWATCH_CMD_GET_IMAGE_SECURE,
         [&](std::string& r) {
             std::string data(pdf.size() + 16, '\0');
             DWORD length = static_cast<DWORD>(data.size());
             CFaxCredentials::Scramble(pdf.data(), static_cast<DWORD>(pdf.size()), data.data(), &length, true);
             r = std::string(16, '\0') + data.substr(0, length);
             faxpipe::PutU32(r, 0, 16);
             faxpipe::PutU32(r, 4, length);
             return S_OK;
         },
         [&](CFaxJournalDlg&) { return opened_.size() == 1 && openedBytes_ == pdf; }},
    };
    module_.pipeServer().Stop();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        opened_.clear();
        faxtest::ScriptedRelay relay;
        ASSERT_EQ(relay.Start(), S_OK);
        relay.Queue(faxpipe::FAXWATCH_CMD_GET_JOURNAL, faxtest::Journal({{5, 7, 20}, {6, 8, 28}}));
        relay.On(faxpipe::FAXWATCH_CMD_GET_JOURNAL, faxtest::Journal({{5, 7, 20}}));
        faxtest::HeldAnswer held;
        relay.On(c.command, held.Then(c.answer));
        Run(L"Fax A", [&](CFaxJournalDlg& d) {
            ASSERT_EQ(d.List()->topLevelItemCount(), 2);
            Select(d, {c.job});
            const auto t0 = Clock::now();
            d.OnCommand(c.click);
            bool served = false;
            QTimer::singleShot(0, &d, [&] { served = true; });
            EXPECT_TRUE(faxtest::SpinUntil([&] { return served && relay.Requests(c.command).size() == 1; }));
            EXPECT_LT(Clock::now() - t0, kAtOnce) << "the window waited for the server";
            EXPECT_FALSE(c.outcome(d));
            held.Release();
            faxtest::WaitForExchange(d);
            EXPECT_TRUE(c.outcome(d)) << "the outcome shows once the server answered";
        });
        held.Release();
        relay.Stop();
    }
}
