// The application box in the main frame, end to end: a desktop entry of a stand-in program added
// through the management dialog, moved to the box and applied; pressing its button starts the
// program; once the entry's file is deleted, pressing it reports and removes it.
#include "AppBoxFixture.h"
#include "TestApp.h"

#include "CMainFrame.h"
#include "appbox/CAddApps.h"
#include "appbox/CManagementDlg.h"
#include "appboxpanel/CCommonFormView.h"
#include "controls/CToolBarEx.h"
#include "controls/DialogHook.h"
#include "controls/QVRMessageBox.h"
#include "controls/SystemDialogs.h"
#include "kit/CButtonST.h"
#include "plat/text.h"

#include "qvrtest/home.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QThread>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

using namespace appboxtest;
namespace fs = std::filesystem;

namespace {

// The labels of the panel's current page.
std::vector<std::wstring> labels(const CCommonFormView& view)
{
    std::vector<std::wstring> out;
    for (const auto& [k, entry] : view.PageMap())
        out.push_back(entry->name);
    return out;
}

// The page key of the entry named `name`; -1 when the page does not show it.
int keyOf(const CCommonFormView& view, const std::wstring& name)
{
    for (const auto& [k, entry] : view.PageMap())
        if (entry->name == name)
            return k;
    return -1;
}

// Waits up to five seconds for the file to appear.
bool appears(const fs::path& file)
{
    QElapsedTimer timer;
    timer.start();
    while (!fs::exists(file) && timer.elapsed() < 5000) {
        QApplication::processEvents();
        QThread::msleep(20);
    }
    return fs::exists(file);
}

TEST(AppBoxInFrame, AddedDesktopEntryStartsThenLeavesWhenItsFileIsGone)
{
    ScopedTestApp app;
    // The frame's UI manager shows the message boxes; the hook answers them.
    std::vector<std::wstring> boxes;
    DialogHook<QVRMessageBox>::Set([&](QVRMessageBox& box) {
        boxes.push_back(box.text().toStdWString());
        return 1;
    });
    Store store(builtin("ORDER_SUPPLY", "Order Supplies"));
    const fs::path home = qvrtest::currentHome().root();
    const fs::path marker = home / "standin-started";
    const fs::path program = home / "standin.sh";
    std::ofstream(program) << "#!/bin/sh\necho started > '" << marker.string() << "'\n";
    fs::permissions(program, fs::perms::owner_all);
    const fs::path entry = home / "standin.desktop";
    // Quoted, as the home's path may hold a blank.
    std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=Stand-in\nExec=\"" << program.string()
                         << "\"\n";

    CMainFrame frame;
    frame.show();
    QApplication::processEvents();
    auto* panel = frame.findChild<CCommonFormView*>(QStringLiteral("CCommonFormView"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(labels(*panel), (std::vector<std::wstring>{L"Order Supplies"}));

    // Management: Add the entry, move it to the box, Apply, OK.
    DialogHook<CManagementDlg>::Set([&](CManagementDlg& d) {
        d.show();
        DialogHook<CAddApps>::Set([&](CAddApps& add) {
            SystemDialogs::SetFileTestHook([&](QFileDialog&, std::wstring& path) {
                path = plat::fromUtf8(entry.string());
                return true;
            });
            add.OnBrowse();
            add.OnOK();
            return add.result() == QDialog::Accepted ? 1 : 2;
        });
        d.AddButton()->click();
        EXPECT_EQ(d.ListView()->count(), 1);
        d.ListView()->setCurrentRow(0);
        d.ListView()->item(0)->setSelected(true);
        d.UpdateButtons();
        d.ToBoxButton()->click();
        d.ApplyButton()->click();
        d.OkButton()->click();
        d.hide();
        return 1;
    });
    panel->ManagementButton()->click();
    DialogHook<CManagementDlg>::Set({});
    DialogHook<CAddApps>::Set({});
    SystemDialogs::SetFileTestHook({});

    const int k = keyOf(*panel, L"Stand-in");
    ASSERT_GE(k, 0) << "the box shows " << labels(*panel).size() << " entries";
    EXPECT_FALSE(panel->ToolBar()->ButtonAt(2 * k)->icon().isNull());
    // Both stay in the stored box: the built-in the dialog could not show (it has no picture) too.
    const std::vector<std::string> stored = storedPlaces();
    EXPECT_EQ(std::count(stored.begin(), stored.end(), "box:Stand-in@" + std::to_string(k + 1)), 1);
    EXPECT_EQ(labels(*panel).size(), 2u);

    panel->ToolBar()->ButtonAt(2 * k)->click();
    EXPECT_TRUE(appears(marker));
    EXPECT_TRUE(boxes.empty());

    fs::remove(entry);
    panel->ToolBar()->ButtonAt(2 * k)->click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], L"Unable to launch application Stand-in. This application will now be removed");
    EXPECT_EQ(keyOf(*panel, L"Stand-in"), -1);
    EXPECT_EQ(labels(*panel), (std::vector<std::wstring>{L"Order Supplies"}));
    frame.close();
    DialogHook<QVRMessageBox>::Set({});
}

} // namespace
