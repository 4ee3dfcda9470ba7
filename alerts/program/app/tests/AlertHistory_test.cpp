// A warning a network device reports (devsim's SNMP responder) goes once into the alert history
// of the alert configuration library, with the device's full model name as the device gives it.
#include "CQVRAlertApp.h"
#include "CTavTaskNotifyCallback.h"
#include "alertcore/StatusInfoDecoder.h"

#include "AlertConfig/IQVRAlertSetting_CALDER.h"
#include "AlertAppTestSupport.h"
#include "FakeTask.h"
#include "common/FileUtil.h"
#include "devsim/device.h"
#include "plat/library.h"
#include "plat/text.h"
#include "qvrtest/home.h"
#include "qvrtest/loopback.h"
#include "tavrecords/TavRecords.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

using namespace Alert;

namespace fs = std::filesystem;

namespace {

// The alert configuration library registered, so the callback's history writes reach it.
void registerAlertConfig()
{
    static plat::SharedLibrary module(ALERTCONFIG_LIBRARY);
    ASSERT_TRUE(module.loaded()) << module.error();
    ASSERT_EQ(module.function<HRESULT (*)()>("DllRegisterServer")(), S_OK);
}

// The status task of the network device at the address, its event carrying a black toner warning.
void warningTask(alerttest::FakeTask& task, const std::string& ip)
{
    task.record.assign(4096, 0);
    ULONG got = 4096;
    ASSERT_TRUE(TavRecords::FillSNMPAgentMonitor(task.record.data(), &got, ip, "public", 0x06));
    task.record.resize(got);
    const unsigned char warning[8] = {0x02, 0, 0, 0x05, 0x10, 0, 0, 0};
    std::memcpy(task.data, warning, 8);
}

// The files of the status-document folder.
std::vector<fs::path> statusDocuments()
{
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fs::path(plat::toUtf8(FileUtil::GetAllUsersFolder())) / "SM", ec))
        out.push_back(e.path());
    return out;
}

} // namespace

TEST(AlertProgramHistory, WarningIsLoggedOnce)
{
    alertapptest::useOffscreenApplication();
    registerAlertConfig();
    alertapptest::installPage("StatusInfo.xml");
    qvrtest::LoopbackAddress address;
    auto device = alertapptest::networkDevice(address.ip(), "02 00 00 05 10 00 00 00", alertapptest::kDescription);

    CQVRAlertApp& app = CQVRAlertApp::Instance();
    app.SetQuit([] {});
    app.InitUIMgr();
    alerttest::FakeTask task;
    warningTask(task, address.ip());
    auto callback = plat::com::makeObject<CTavTaskNotifyCallback>();
    EXPECT_EQ(callback->OnEventNotify(5, 0, &task), S_OK);
    // The task now also reports the return to information.
    ASSERT_GT(task.written.size(), TavRecords::kSNMPMaskOffset);
    EXPECT_EQ(task.written[TavRecords::kSNMPMaskOffset], 0x07);

    plat::com::ComPtr<IAlertHistoryLog_CALDER> history;
    ASSERT_EQ(CoCreateInstance(CLSID_QVRAlertSetting_CALDER, nullptr, CLSCTX_INPROC_SERVER, history), S_OK);
    short devices = 0;
    ASSERT_EQ(history->GetDeviceCount(&devices), S_OK);
    EXPECT_EQ(devices, 1);
    BSTR content;
    ASSERT_EQ(history->GetAlertLogForDeviceIndex(1, &content), S_OK);
    const std::wstring text = content.str();
    const std::size_t first = text.find(L"Toner low (Black)");
    ASSERT_NE(first, std::wstring::npos) << plat::toUtf8(text);
    EXPECT_EQ(text.find(L"Toner low (Black)", first + 1), std::wstring::npos) << plat::toUtf8(text);
    EXPECT_NE(text.find(L"Calder QVR T100"), std::wstring::npos) << plat::toUtf8(text);
    app.ExitInstance();
}

namespace {

// A page served once in place of the status document is not kept; the next event fetches the
// document and logs the warning it decodes.
void pageInPlaceOfTheDocument(const std::string& served)
{
    alertapptest::useOffscreenApplication();
    registerAlertConfig();
    alertapptest::installPage("StatusInfo.xml");
    qvrtest::LoopbackAddress address;
    std::mutex pageLock;
    std::optional<std::string> page = served;
    auto device = alertapptest::networkDevice(
        address.ip(), "02 00 00 05 10 00 00 00", alertapptest::kDescription,
        [&](const devsim::HttpRecord& r, int& status, std::string& body, std::string& type) {
            std::lock_guard<std::mutex> l(pageLock);
            if (r.target != "/Glintpad/sm.xml" || !page)
                return false;
            status = 200;
            body = *page;
            type = "text/html";
            return true;
        });

    CQVRAlertApp& app = CQVRAlertApp::Instance();
    app.SetQuit([] {});
    app.InitUIMgr();
    alerttest::FakeTask task;
    warningTask(task, address.ip());
    auto callback = plat::com::makeObject<CTavTaskNotifyCallback>();
    EXPECT_EQ(callback->OnEventNotify(5, 0, &task), S_OK);
    EXPECT_TRUE(statusDocuments().empty()) << "the page is not kept";

    // The device serves its document again: the next event fetches it and logs the warning.
    {
        std::lock_guard<std::mutex> l(pageLock);
        page.reset();
    }
    EXPECT_EQ(callback->OnEventNotify(5, 0, &task), S_OK);
    EXPECT_EQ(statusDocuments().size(), 1u);
    plat::com::ComPtr<IAlertHistoryLog_CALDER> history;
    ASSERT_EQ(CoCreateInstance(CLSID_QVRAlertSetting_CALDER, nullptr, CLSCTX_INPROC_SERVER, history), S_OK);
    BSTR content;
    ASSERT_EQ(history->GetAlertLogForDeviceIndex(1, &content), S_OK);
    const std::wstring text = content.str();
    EXPECT_NE(text.find(L"Toner low (Black)"), std::wstring::npos) << plat::toUtf8(text);
    EXPECT_EQ(text.find(L"Cable off"), std::wstring::npos) << plat::toUtf8(text);
    EXPECT_EQ(text.find(L"Printer status not available"), std::wstring::npos) << plat::toUtf8(text);
    app.ExitInstance();
}

} // namespace

TEST(AlertProgramHistory, AStatusDocumentThatDoesNotParseIsFetchedAgainAtTheNextEvent)
{
    pageInPlaceOfTheDocument("Service temporarily unavailable, try later");
}

// A device's own error page, well-formed, is no status document either.
TEST(AlertProgramHistory, AWellFormedErrorPageIsFetchedAgainAtTheNextEvent)
{
    std::string page = "<html><head><title>500 Internal Server Error</title></head><body><p>";
    while (page.size() < 480)
        page += "The server could not complete the request. ";
    pageInPlaceOfTheDocument(page + "</p></body></html>");
}
