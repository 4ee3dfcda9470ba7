// The application list dialog: reading and writing the list, default entries, adding a program
// once, a cancelled command line, editing one, markup in names, and the name column.
#include "controls/CQVRAppListDlg.h"
#include "controls/DialogHook.h"
#include "controls/ProgramInfo.h"
#include "launch/ProgramLaunch.h"

#include "plat/folders.h"

#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TagDialogHost.h"
#include "plat/path.h"
#include "screenshot.h"

namespace fs = std::filesystem;

namespace {

const wchar_t* kList = L"<applicationlist>"
                       L"<application id=\"viewer\" isdefault=\"1\" nameonly=\"x\"><name>Viewer</name>"
                       L"<location>/usr/bin/viewer</location><cmdline>%1</cmdline><extra>kept out</extra>"
                       L"</application>"
                       L"<application id=\"ed\" isdefault=\"0\" nameonly=\"\"><name>Editor</name>"
                       L"<location>/usr/bin/ed</location><cmdline>-s %1</cmdline></application>"
                       L"</applicationlist>";

// Selects the row.
void select(CQVRAppListDlg& d, int row)
{
    d.List()->clearSelection();
    d.List()->topLevelItem(row)->setSelected(true);
}

// A program file of the test's own.
fs::path program(const std::string& name, bool executable)
{
    fs::path p = plat::tempDir() / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "#!/bin/sh\n";
    fs::permissions(p, executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
    return p;
}

} // namespace

TEST(CQVRAppListDlg, ReadsAndWritesTheList)
{
    testapp::app();
    TagDialogHost host;
    CQVRAppListDlg d(kList, nullptr);
    ASSERT_EQ(d.Entries().size(), 2u);
    EXPECT_EQ(d.List()->topLevelItem(0)->text(1), "Viewer");
    EXPECT_EQ(d.Entries()[0]->cmdline, L"%1");
    EXPECT_EQ(d.ListXml(), L"<applicationlist>"
                           L"<application id=\"viewer\" isdefault=\"1\" nameonly=\"x\"><name>Viewer</name>"
                           L"<location>/usr/bin/viewer</location><cmdline>%1</cmdline></application>"
                           L"<application id=\"ed\" isdefault=\"0\" nameonly=\"\"><name>Editor</name>"
                           L"<location>/usr/bin/ed</location><cmdline>-s %1</cmdline></application>"
                           L"</applicationlist>");
    // The default entry can be selected but neither deleted nor edited.
    select(d, 0);
    EXPECT_FALSE(d.DeleteButton()->isEnabled());
    EXPECT_FALSE(d.AdvanceButton()->isEnabled());
    d.OnDelete();
    d.OnAdvance();
    EXPECT_EQ(d.Entries().size(), 2u);
    EXPECT_TRUE(host.dialogs.empty());
    select(d, 1);
    EXPECT_TRUE(d.DeleteButton()->isEnabled());
    d.DeleteButton()->click();
    ASSERT_EQ(d.Entries().size(), 1u);
    EXPECT_EQ(d.Entries()[0]->id, L"viewer");

    DialogHook<CQVRAppListDlg>::Set([](CQVRAppListDlg& x) {
        x.OkButton()->click();
        return 1;
    });
    EXPECT_EQ(d.DoModal(), 1);
    EXPECT_EQ(d.GetResultText(), d.ListXml());
    DialogHook<CQVRAppListDlg>::Set([](CQVRAppListDlg&) { return 2; });
    EXPECT_EQ(d.DoModal(), 2);
    EXPECT_EQ(d.GetResultText(), L"");
    DialogHook<CQVRAppListDlg>::Set({});

    CQVRAppListDlg broken(L"<applicationlist><application", nullptr);
    EXPECT_TRUE(broken.Entries().empty());
    EXPECT_EQ(broken.ListXml(), L"<applicationlist></applicationlist>");
}

TEST(CQVRAppListDlg, AddsAProgramOnceWithItsCommandLine)
{
    testapp::app();
    TagDialogHost host;
    const fs::path tool = program("bin/scan\"<&tool", true);
    const fs::path plain = program("bin/notes.txt", false);
    CQVRAppListDlg d(kList, nullptr);

    struct Step {
        const char* what;
        int fileAnswer;
        std::wstring path, cmdline;
        std::size_t entries;
    };
    const Step steps[] = {
        {"file dialog cancelled", 0, L"", L"", 2},
        {"command line cancelled", 1, plat::toWide(tool), L"", 2},
        {"not a program", 1, plat::toWide(plain), L"%1", 2},
        {"no file", 1, L"", L"%1", 2},
        {"added", 1, plat::toWide(tool), L"--in \"%1\" <&>", 3},
        {"the same program again", 1, plat::toWide(tool), L"%1", 3},
    };
    for (const Step& s : steps) {
        host.dialogs.clear();
        host.answers = {{s.fileAnswer, s.path}, {1, s.cmdline}};
        d.AddButton()->click();
        EXPECT_EQ(d.Entries().size(), s.entries) << s.what;
        ASSERT_FALSE(host.dialogs.empty()) << s.what;
        EXPECT_EQ(host.dialogs[0], L"FILE_OPEN|<dlgdata><title>Add an Application</title>"
                                   L"<filter>Application|*.desktop;*</filter></dlgdata>")
            << s.what;
        if (s.fileAnswer != 0) {
            EXPECT_EQ(host.dialogs.at(1),
                      L"DHTML_DLG|<dlgdata><screenid>pcscanappcmdline</screenid></dlgdata>")
                << s.what;
        }
    }
    const AppListEntry& added = *d.Entries().back();
    EXPECT_EQ(added.id, L"scan\"<&tool");
    EXPECT_EQ(added.name, L"scan\"<&tool");
    EXPECT_EQ(added.isdefault, L"0");
    EXPECT_EQ(added.nameonly, L"");
    EXPECT_EQ(d.List()->topLevelItem(2)->text(1), QString::fromStdWString(added.name));

    // Markup in a name or command line stays data: the list reads back the same.
    const std::wstring written = d.ListXml();
    EXPECT_NE(written.find(L"id=\"scan&quot;&lt;&amp;tool\""), std::wstring::npos);
    EXPECT_NE(written.find(L"<cmdline>--in \"%1\" &lt;&amp;&gt;</cmdline>"), std::wstring::npos);
    CQVRAppListDlg again(written, nullptr);
    ASSERT_EQ(again.Entries().size(), 3u);
    EXPECT_EQ(again.Entries()[2]->location, plat::toWide(tool));
    EXPECT_EQ(again.Entries()[2]->cmdline, L"--in \"%1\" <&>");
    EXPECT_EQ(again.ListXml(), written);

    // Advance edits the command line; a cancelled popup keeps it.
    select(d, 2);
    host.dialogs.clear();
    host.answers = {{1, L"-x %1"}, {1, L""}};
    d.AdvanceButton()->click();
    EXPECT_EQ(host.dialogs.at(0), L"DHTML_DLG|<dlgdata><screenid>pcscanappcmdline</screenid>"
                                  L"<data>--in \"%1\" &lt;&amp;&gt;</data></dlgdata>");
    EXPECT_EQ(d.Entries()[2]->cmdline, L"-x %1");
    d.AdvanceButton()->click();
    EXPECT_EQ(d.Entries()[2]->cmdline, L"-x %1");
}

TEST(CQVRAppListDlg, IconsAndTheNameColumn)
{
    testapp::app();
    TagDialogHost host;
    const fs::path entry = plat::tempDir() / "apps" / "viewer.desktop";
    fs::create_directories(entry.parent_path());
    std::ofstream(entry) << "[Desktop Entry]\nName=Picture Viewer\nIcon=/no/such/icon.png\nExec=viewer %f\n";
    EXPECT_TRUE(ProgramLaunch::IsProgram(entry));
    EXPECT_EQ(ProgramInfo::NameOf(entry), L"Picture Viewer");
    EXPECT_FALSE(ProgramInfo::IconOf(entry).isNull()); // the application icon in place of a missing one
    EXPECT_FALSE(ProgramInfo::DefaultIcon().availableSizes().isEmpty());

    std::wstring many = L"<applicationlist>";
    for (int i = 0; i < 30; ++i)
        many += L"<application id=\"a" + std::to_wstring(i) + L"\"><name>App " + std::to_wstring(i) +
                L"</name><location>" + plat::toWide(entry) + L"</location></application>";
    many += L"</applicationlist>";
    CQVRAppListDlg full(many, nullptr);
    full.show();
    EXPECT_EQ(full.List()->columnWidth(1), CQVRAppListDlg::kNarrowNameColumn);
    for (int i = 0; i < 29; ++i) {
        select(full, 0);
        full.OnDelete();
    }
    EXPECT_EQ(full.List()->columnWidth(1), CQVRAppListDlg::kWideNameColumn);
    CQVRAppListDlg shown(kList, nullptr);
    EXPECT_EQ(shown.size(), QSize(435, 335));
    testapp::Screenshot(shown, "CQVRAppListDlg");
}
