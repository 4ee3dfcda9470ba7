// The assign-identifier dialog, the font conversion, and a screenshot of each dialog kind kept in
// the build folder.
#include "TestApp.h"

#include "controls/Bin2Asc.h"
#include "controls/CAssignID.h"
#include "controls/CQVRAppListDlg.h"
#include "controls/CQVRAuthenticateDlg.h"
#include "controls/CQVREmailAlertContentDlg.h"
#include "controls/CQVRLoadingDlg.h"
#include "controls/DialogHook.h"
#include "controls/QVRCalenderDlg.h"
#include "controls/QVRCommonInputDlg.h"
#include "controls/QVRMessageBox.h"

#include "plat/folders.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// The application object the widgets need.
QApplication& app()
{
    return TestApp();
}

std::string readAll(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::filesystem::path writeFile(const std::string& name, const std::string& bytes)
{
    auto p = plat::tempDir() / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
}

// One PFB segment.
std::string segment(int kind, const std::string& data)
{
    std::string s = {char(128), char(kind)};
    if (kind == 3)
        return s;
    for (int i = 0; i < 4; ++i)
        s.push_back(static_cast<char>((data.size() >> (8 * i)) & 0xFF));
    return s + data;
}

TEST(CAssignID, HookAnswersAndFieldsAreTakenOnOk)
{
    app();
    CAssignID::SetTestHook([](CAssignID& d) {
        d.SetFiles({L"/x/a.mac", L"/x/b.mac"});
        d.IdField()->setValue(7);
        return CAssignID::kIdOk;
    });
    CAssignID dlg;
    ASSERT_EQ(dlg.DoModal(), CAssignID::kIdOk);
    EXPECT_EQ(dlg.GetFileCount(), 2);
    EXPECT_EQ(dlg.GetFiles()[1], L"/x/b.mac");
    EXPECT_EQ(dlg.GetPath(), L"/x/a.mac");
    EXPECT_EQ(dlg.GetID(), 7);

    CAssignID::SetTestHook([](CAssignID& d) {
        d.IdField()->setValue(9);
        return CAssignID::kIdCancel;
    });
    CAssignID cancelled;
    EXPECT_EQ(cancelled.DoModal(), CAssignID::kIdCancel);
    EXPECT_EQ(cancelled.GetID(), 0); // nothing taken
    CAssignID::SetTestHook({});
}

TEST(CAssignID, RunsModallyWithoutAHook)
{
    app();
    CAssignID dlg;
    EXPECT_EQ(dlg.objectName(), "32795");
    QTimer::singleShot(0, &dlg, [&dlg] {
        dlg.findChild<QLineEdit*>("1043")->setText("/x/one.fnt");
        dlg.findChild<QSpinBox*>("1046")->setValue(12);
        dlg.accept();
    });
    ASSERT_EQ(dlg.DoModal(), CAssignID::kIdOk);
    ASSERT_EQ(dlg.GetFileCount(), 1); // a typed path alone is one file
    EXPECT_EQ(dlg.GetFiles()[0], L"/x/one.fnt");
    EXPECT_EQ(dlg.GetID(), 12);
}

TEST(Bin2Asc, ConvertsSegmentsToText)
{
    auto src = writeFile("font.pfb", segment(1, "%!PS-AdobeFont-1.0: X\n/FontName /X def\n") +
                                         segment(2, std::string("\x00\xAB\xff", 3)) + segment(3, ""));
    wchar_t out[260] = {};
    ASSERT_EQ(Bin2Asc::Binary2Ascii(src.wstring().c_str(), out, 260), 1);
    EXPECT_NE(std::wstring(out), src.wstring());
    EXPECT_EQ(readAll(out), "%!PS-AdobeFont-1.0: X\n/FontName /X def\n00abff\n");
}

TEST(Bin2Asc, OtherFilesKeepTheirPath)
{
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"text font", "%!PS-AdobeFont-1.0"},
        {"empty", ""},
        {"segment cut short", segment(1, "abcdef").substr(0, 8)},
        {"unknown segment kind", segment(7, "ab")},
    };
    for (const auto& c : cases) {
        auto src = writeFile("in.bin", c.bytes);
        wchar_t out[260] = {};
        EXPECT_EQ(Bin2Asc::Binary2Ascii(src.wstring().c_str(), out, 260), 0) << c.what;
        EXPECT_EQ(std::wstring(out), src.wstring()) << c.what;
    }
    wchar_t out[260] = {};
    EXPECT_EQ(Bin2Asc::Binary2Ascii(L"/no/such/file.pfb", out, 260), 0);
    wchar_t tiny[4] = {L'k', 0};
    auto src = writeFile("font2.pfb", segment(1, "x") + segment(3, ""));
    EXPECT_EQ(Bin2Asc::Binary2Ascii(src.wstring().c_str(), tiny, 4), 0);
    EXPECT_EQ(std::wstring(tiny), L"k"); // nothing fits: left alone
}

// Runs the dialog with a hook that shows it, saves its picture as `name`.png and answers Cancel;
// the picture must hold the laid-out dialog.
template <class Dialog> void screenshot(Dialog& dialog, const char* name)
{
    std::filesystem::path file = std::filesystem::path(QVR_SCREENSHOT_DIR) / (std::string(name) + ".png");
    std::filesystem::create_directories(file.parent_path());
    std::filesystem::remove(file);
    QSize shown;
    DialogHook<Dialog>::Set([&](Dialog& d) {
        d.show();
        QApplication::processEvents();
        QPixmap picture = d.grab();
        shown = picture.size();
        picture.save(QString::fromStdString(file.string()), "PNG");
        return 2;
    });
    dialog.DoModal();
    DialogHook<Dialog>::Set({});
    EXPECT_GT(shown.width(), 50) << name;
    EXPECT_GT(shown.height(), 30) << name;
    EXPECT_EQ(QImage(QString::fromStdString(file.string())).size(), shown) << name;
}

} // namespace

TEST(DialogScreens, OnePerKind)
{
    app();
    QVRMessageBox box(nullptr, L"Calder Wexley", L"Remove the selected device from the list?", 0x24, L"");
    screenshot(box, "QVRMessageBox");

    int registered = 0;
    CQVRLoadingDlg loading(
        L"detail", nullptr,
        {[&](const std::wstring&, void*) { return ++registered; }, [](const std::wstring&) { return 1; }});
    screenshot(loading, "CQVRLoadingDlg");
    EXPECT_EQ(registered, 1);

    QVRCalenderDlg calendar;
    calendar.SetDate(L"03/14/2024");
    screenshot(calendar, "QVRCalenderDlg");

    CQVRAuthenticateDlg authenticate(L"SCANTOPC4PIN", nullptr,
                                     [](const std::wstring&, const std::wstring&) {});
    authenticate.UserField()->setText("ann");
    screenshot(authenticate, "CQVRAuthenticateDlg");

    QVRCommonInputDlg input(L"<dlgdata><title>Folder name</title><mode>2</mode><static1>Name:</static1>"
                            L"<value1>Scans</value1><static2>Comment:</static2></dlgdata>",
                            nullptr);
    screenshot(input, "QVRCommonInputDlg");

    CQVREmailAlertContentDlg email(L"<content><title>Toner low</title><introduction>The device reports:"
                                   L"</introduction><conclusion>Regards</conclusion></content>",
                                   nullptr);
    screenshot(email, "CQVREmailAlertContentDlg");

    CQVRAppListDlg apps(L"<applist><app>Scan</app></applist>", nullptr);
    screenshot(apps, "CQVRAppListDlg");
}
