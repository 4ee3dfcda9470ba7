// Two threads, two objects, two devices: each call renders its own device's profiles.
#include "WexConfig.h"

#include "Config/IConfigMgr.h"
#include "common/FileUtil.h"
#include "qvrtest/confighome.h"

#include <plat/text.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

std::string shippedSections()
{
    std::ifstream in(QVR_SHELL_CONFIG_XML, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    std::size_t from = text.find("<section");
    return text.substr(from, text.rfind("</QVRConfig>") - from);
}

// A device's cached capabilities and a configuration of one user profile named after it.
void setUpDevice(const std::string& address, const std::string& profileName)
{
    const fs::path data(plat::toUtf8(FileUtil::GetAllUsersFolder()));
    fs::create_directories(data / "DeviceCaps");
    fs::copy_file(fs::path(QVR_DEVSIM_FIXTURES) / "CAP.XML", data / "DeviceCaps" / (address + ".xml"),
                  fs::copy_options::overwrite_existing);
    fs::create_directories(data / "ScanConfig" / "PCScanConfig");
    std::ofstream(data / "ScanConfig" / "PCScanConfig" / (address + ".xml"))
        << "<pcscansettings><profiles><profile name=\"Default\" displayname=\"Default\"/><profile name=\""
        << profileName << "\" displayname=\"" << profileName << "\"/></profiles></pcscansettings>";
}

} // namespace

TEST(ConfigThreads, EachCallGetsItsOwnDevicesDocument)
{
    qvrtest::ConfigHome config(shippedSections());
    std::wstring list = L"<devicelist><printerinfo displayhostname=\"0\" ipaddress=\"10.0.0.21\"/>"
                        L"<printerinfo displayhostname=\"0\" ipaddress=\"10.0.0.22\"/></devicelist>";
    ASSERT_EQ(IConfigMgr::ISetConfigData(1, L"UI", L"devicelist", list), 0);
    setUpDevice("10.0.0.21", "First");
    setUpDevice("10.0.0.22", "Second");

    std::atomic<int> wrong{0};
    auto run = [&](const wchar_t* device, const wchar_t* mine, const wchar_t* other) {
        ComPtr<IWexConfig_CALDER> wex;
        if (plat::com::createObject<PCScanConfig::WexConfig>(nullptr, IID_IWexConfig_CALDER, wex.putVoid()) !=
            S_OK) {
            ++wrong;
            return;
        }
        for (int i = 0; i < 25; ++i) {
            BSTR doc;
            if (wex->GetScanProfileList(&doc, device, -1) != S_OK ||
                doc.str().find(std::wstring(L"name=\"") + mine + L"\"") == std::wstring::npos ||
                doc.str().find(std::wstring(L"name=\"") + other + L"\"") != std::wstring::npos)
                ++wrong;
        }
    };
    std::thread a(run, L"10.0.0.21", L"First", L"Second");
    std::thread b(run, L"10.0.0.22", L"Second", L"First");
    a.join();
    b.join();
    EXPECT_EQ(wrong.load(), 0);
}
