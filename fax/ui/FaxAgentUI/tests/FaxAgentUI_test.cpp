// The "Send by Fax" dialog offscreen, driven through its test hooks, with a fax user object that
// records its calls (registered by its class id), and the fax user UI class's ShowDialogEx.
#include "CFaxAgentUI.h"
#include "CFilesToFaxDlg.h"
#include "FileListView.h"
#include "RecordingFaxAgent.h"

#include <controls/DialogHook.h>
#include <controls/QVRMessageBox.h>
#include <controls/SystemDialogs.h>

#include <plat/com_dispatch.h>
#include <plat/com_enum.h>
#include <plat/folders.h>

#include "TestPdf.h"
#include "plat/path.h"
#include "qvrtest/cupslab.h"
#include "qvrtest/qtapp.h"

#include <QStandardPaths>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using faxagentui::CFilesToFaxDlg;

namespace {

// The recording object registered, the message boxes and file dialog answered, for one test.
struct Fixture {
    std::vector<std::wstring> boxes;
    Fixture()
    {
        qvrtest::qtApp();
        faxtest::g_script = faxtest::AgentScript();
        plat::com::registerClass(CLSID_FaxAgent, &plat::com::createObject<faxtest::RecordingFaxAgent>);
        DialogHook<QVRMessageBox>::Set([this](QVRMessageBox& box) {
            boxes.push_back(box.text().toStdWString());
            return 1;
        });
    }
    ~Fixture()
    {
        plat::com::unregisterClass(CLSID_FaxAgent);
        DialogHook<QVRMessageBox>::Set({});
        DialogHook<CFilesToFaxDlg>::Set({});
        SystemDialogs::SetFileTestHook({});
    }
};

fs::path makeFile(const std::string& name)
{
    const fs::path p = plat::tempDir() / "docs" / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "text";
    return p;
}

} // namespace

TEST(FaxFileList, FoldersShownByTheirDisplayNames)
{
    qvrtest::qtApp();
    const std::wstring documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdWString();
    const std::wstring docName = QStandardPaths::displayName(QStandardPaths::DocumentsLocation).toStdWString();
    const std::wstring outside = plat::toWide(plat::tempDir() / "elsewhere");
    struct Case {
        std::wstring folder, shown;
    };
    for (const Case& c : std::vector<Case>{{documents + L"2", docName + L"2"},
                                           {documents + L"/sub", docName + L"/sub"},
                                           {documents, docName},
                                           {outside, outside}})
        EXPECT_EQ(faxagentui::GetFolderDisplayName(c.folder), c.shown);

    faxagentui::CFileListViewCtrl list;
    const fs::path file = makeFile("a.txt");
    const fs::path folder = file.parent_path() / "sub";
    fs::create_directories(folder);
    list.AddDroppedPaths({plat::toWide(folder), plat::toWide(file.parent_path() / "vanished.txt"),
                          plat::toWide(file), plat::toWide(file)});
    ASSERT_EQ(list.topLevelItemCount(), 3);
    EXPECT_EQ(list.topLevelItem(0)->text(0), QStringLiteral("sub"));
    EXPECT_EQ(list.PathOf(1), plat::toWide(file));
    EXPECT_EQ(list.PathOf(2), plat::toWide(file));
    EXPECT_EQ(list.PathStore().size(), 3u);
    // A long path is kept whole.
    const std::wstring longPath = L"/" + std::wstring(300, L'x') + L"/doc.txt";
    EXPECT_EQ(list.PathOf(list.AddFile(longPath)), longPath);
    EXPECT_EQ(list.PathOf(9), L"");
}

TEST(FaxPrinterBox, TextsAndSelection)
{
    qvrtest::qtApp();
    faxagentui::PrinterRecord local{L"Office Fax", L"FaxDrv", L"", L"p", 0, false};
    faxagentui::PrinterRecord remote{L"\\\\PRN01\\Sales Fax", L"FaxDrv", L"PRN01", L"p", 0x10, false};
    EXPECT_EQ(faxagentui::CPrinterComboBoxEx::ItemText(local, L"%s on %s"), L"Office Fax");
    EXPECT_EQ(faxagentui::CPrinterComboBoxEx::ItemText(remote, L"%s on %s"), L"Sales Fax on PRN01");
    faxagentui::CPrinterComboBoxEx box;
    EXPECT_EQ(box.GetSelectedPrinterName(), L"");
    box.AddPrinter(L"Unknown Fax");
    EXPECT_EQ(box.itemText(0), QStringLiteral("Unknown Fax"));
    box.setCurrentIndex(-1);
    EXPECT_EQ(box.GetSelectedPrinterName(), L"");
}

TEST(FaxSendDialog, StartsWithTheListedFilesAndTheChosenPrinter)
{
    Fixture f;
    const fs::path a = makeFile("a.txt"), b = makeFile("b.txt");

    // The launcher's call: printer locked, no files; Start waits for a file.
    {
        CFilesToFaxDlg dlg;
        dlg.SetFlags(ShowDialogFlag_NoPrinterSelection);
        dlg.SetPreselectedPrinter(L"Fax Two");
        dlg.Initialize();
        EXPECT_FALSE(dlg.PrinterBox()->isVisibleTo(&dlg));
        EXPECT_EQ(dlg.PrinterBox()->currentIndex(), 1);
        EXPECT_FALSE(dlg.StartButton()->isEnabled());
        SystemDialogs::SetFileTestHook([&](QFileDialog&, std::wstring& path) {
            path = plat::toWide(a);
            return true;
        });
        dlg.OnAddFile();
        EXPECT_TRUE(dlg.StartButton()->isEnabled());
        dlg.FileList()->topLevelItem(0)->setSelected(true);
        EXPECT_TRUE(dlg.RemoveButton()->isEnabled());
        dlg.OnRemoveFile();
        EXPECT_FALSE(dlg.StartButton()->isEnabled());
        EXPECT_FALSE(dlg.RemoveButton()->isEnabled());
    }
    // Fixed files hide Add and Remove and take no drops; an unmatched preselection keeps item 0.
    {
        CFilesToFaxDlg dlg;
        dlg.SetFlags(ShowDialogFlag_NoChangeFiles | ShowDialogFlag_NoHelp);
        dlg.SetPreselectedPrinter(L"Fax on PRN01");
        dlg.AddInitialFile(plat::toWide(a));
        dlg.Initialize();
        EXPECT_FALSE(dlg.AddButton()->isVisibleTo(&dlg));
        EXPECT_FALSE(dlg.RemoveButton()->isVisibleTo(&dlg));
        EXPECT_FALSE(dlg.HelpButton()->isVisibleTo(&dlg));
        EXPECT_TRUE(dlg.PrinterBox()->isVisibleTo(&dlg));
        EXPECT_EQ(dlg.PrinterBox()->currentIndex(), 0);
        std::vector<std::wstring> pages;
        faxui::SetHelpHook([&](const std::wstring& page) {
            pages.push_back(page);
            return true;
        });
        dlg.HelpButton()->click();
        faxui::SetHelpHook({});
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_NE(pages[0].find(L"overview.htm"), std::wstring::npos);
        dlg.show();
        QCoreApplication::processEvents();
        dlg.grab().save(QStringLiteral(FAX_SCREENSHOTS "/send_by_fax.png"));
    }
    // The first of two files refused: one box 105, Print with the second, IDOK.
    {
        faxtest::g_script.refused = {plat::toWide(a)};
        CFilesToFaxDlg dlg;
        dlg.AddInitialFile(plat::toWide(a));
        dlg.AddInitialFile(plat::toWide(b));
        DialogHook<CFilesToFaxDlg>::Set([](CFilesToFaxDlg& d) {
            d.OnStart();
            return d.result();
        });
        EXPECT_EQ(dlg.RunModal(), faxagentui::kEndStart);
        ASSERT_EQ(f.boxes.size(), 1u);
        EXPECT_NE(f.boxes[0].find(L"Failed to access file:\n" + plat::toWide(a) + L"\nError code 80070005h"),
                  std::wstring::npos);
        EXPECT_EQ(faxtest::g_script.calls,
                  (std::vector<std::wstring>{L"ClearFileList", L"SelectPrinter Fax One",
                                             L"AddFile " + plat::toWide(a), L"AddFile " + plat::toWide(b),
                                             L"Print"}));
    }
    // Print failing: box 104, the dialog again with its list, then Close.
    {
        f.boxes.clear();
        faxtest::g_script = faxtest::AgentScript();
        faxtest::g_script.printResult = static_cast<HRESULT>(0x80405017u);
        CFilesToFaxDlg dlg;
        dlg.AddInitialFile(plat::toWide(a));
        DialogHook<CFilesToFaxDlg>::Set([](CFilesToFaxDlg& d) {
            d.show();
            d.OnStart();
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(d.FileList()->topLevelItemCount(), 1);
            d.CloseButton()->click();
            return d.result();
        });
        EXPECT_EQ(dlg.RunModal(), faxagentui::kEndClose);
        EXPECT_EQ(f.boxes, (std::vector<std::wstring>{L"Failed to print files.\nError code 80405017h"}));
    }
}

TEST(FaxAgentUIClass, ShowDialogExChecksItsArguments)
{
    Fixture f;
    std::vector<std::vector<std::wstring>> listed;
    std::vector<ULONG> flags;
    int endCode = faxagentui::kEndStart;
    DialogHook<CFilesToFaxDlg>::Set([&](CFilesToFaxDlg& d) {
        listed.push_back(d.InitialFiles());
        flags.push_back(d.Flags());
        return endCode;
    });
    auto ui = plat::com::makeObject<faxagentui::CFaxAgentUI>();
    const auto names = [](std::vector<BSTR> items) {
        SAFEARRAY a(VT_BSTR);
        for (BSTR& s : items)
            a.append(s);
        return a;
    };
    ULONG code = 0;
    const SAFEARRAY one = names({BSTR(L"/x/only")});
    EXPECT_EQ(ui->ShowDialogEx(0, 0, BSTR(), &one, &code), S_OK);
    const SAFEARRAY two = names({BSTR(L"/x/a"), BSTR(L""), BSTR(L"/x/b"), BSTR(nullptr)});
    EXPECT_EQ(ui->ShowDialogEx(0, 0xFFFFFFFF, BSTR(L""), &two, nullptr), S_OK);
    SAFEARRAY variants(VT_VARIANT);
    variants.append(plat::com::Variant(L"/x/a"));
    EXPECT_EQ(ui->ShowDialogEx(0, 0, BSTR(), &variants, &code), E_INVALIDARG);
    EXPECT_EQ(ui->ShowDialogEx(0, 0, BSTR(L"No Such Fax"), nullptr, &code), static_cast<HRESULT>(0x80070709u));
    EXPECT_EQ(listed, (std::vector<std::vector<std::wstring>>{{}, {L"/x/a", L"/x/b"}}));
    EXPECT_EQ(flags, (std::vector<ULONG>{0, 7}));
    for (int c : {faxagentui::kEndStart, faxagentui::kEndClose, faxagentui::kEndCancel}) {
        endCode = c;
        code = 0;
        EXPECT_EQ(ui->ShowDialog(0, &code), S_OK);
        EXPECT_EQ(code, static_cast<ULONG>(c));
    }
}

TEST(FaxSendDialogEndToEnd, StartQueuesOneCompoundFaxJob)
{
    qvrtest::qtApp();
    qvrtest::CupsLab lab(qvrtest::CupsLab::Options::fax(FAX_PPD, FAX_FILTER, FAX_BACKEND));
    ASSERT_TRUE(lab.started()) << lab.log();
    ASSERT_TRUE(lab.add("fax", "socket://127.0.0.1:9"));
    ASSERT_EQ(plat::com::registerInprocServer(CLSID_FaxAgent, FAXAGENT_LIBRARY, true), S_OK);
    const fs::path pdf = faxtest::writeTestPdf(plat::tempDir() / "page.pdf", 1, false);
    {
        CFilesToFaxDlg dlg;
        ASSERT_TRUE(dlg.HasFaxAgent());
        dlg.AddInitialFile(plat::toWide(pdf));
        DialogHook<CFilesToFaxDlg>::Set([](CFilesToFaxDlg& d) {
            EXPECT_EQ(d.PrinterBox()->itemText(0), QStringLiteral("fax"));
            d.OnStart();
            return d.result();
        });
        EXPECT_EQ(dlg.RunModal(), faxagentui::kEndStart);
        DialogHook<CFilesToFaxDlg>::Set({});
    }
    std::vector<qvrtest::CupsLab::Job> jobs;
    for (int i = 0; i < 300 && (jobs = lab.jobs("fax")).size() < 4; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(jobs.size(), 4u) << lab.log();
    EXPECT_TRUE(jobs[0].title.starts_with("__$$#CALDER~Header#$$___{")) << jobs[0].title;
    EXPECT_EQ(jobs[1].title, "page.pdf");
    EXPECT_TRUE(jobs[2].title.starts_with("__$$#CALDER~Trailer#$$___"));
    EXPECT_TRUE(jobs[3].title.starts_with("__$$#CALDER~PostCompound#$$___"));
    plat::com::unregisterInprocServer(CLSID_FaxAgent, true);
}
