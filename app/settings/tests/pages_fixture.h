// The settings pages of the tests: the manager with its pages set up with the UI manager, a device
// record selected, page events sent straight to a page, and the page files read back.
#pragma once

#include "settings/CopySettings.h"
#include "settings/DeviceSettingsMgr.h"
#include "settings/EcoSettings.h"
#include "settings/EmulationSettings.h"
#include "settings/FaxSettings.h"
#include "settings/GraphicSettings.h"
#include "settings/LayoutSettings.h"
#include "settings/MachineSettings.h"
#include "settings/NetworkSettings.h"
#include "settings/PaperSettings.h"
#include "settings/PrintInfo.h"
#include "settings/ScanSettings.h"
#include "settings/SettingsPage.h"
#include "settings/SoundSettings.h"
#include "settings/invoiceSettings.h"

#include "UIManager.h"
#include "common/FileUtil.h"
#include "devsim/device.h"
#include "qt_app.h"
#include "qvrtest/home.h"
#include "qvrtest/loopback.h"
#include "usb_fixture.h"

#include <plat/text.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace pagestest {

namespace fs = std::filesystem;

inline const fs::path kFixtures = SETTINGS_FIXTURES;

inline std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A file of the data folder's "UIScripts" as text.
inline std::string scriptsFile(const std::string& name)
{
    return readFile(plat::toUtf8(FileUtil::GetAllUsersFolder()) + "/UIScripts/" + name);
}

// The text of a page file without the declaration line the XML library writes.
inline std::string pageBody(const std::string& name)
{
    std::string text = scriptsFile(name);
    std::size_t at = text.find("?>\n");
    return at == std::string::npos ? text : text.substr(at + 3);
}

inline const std::wstring kPages = plat::fromUtf8(readFile(kFixtures / "pages.xml"));
inline const std::wstring kLegacy = plat::fromUtf8(readFile(kFixtures / "legacy.xml"));

// A simulated network device on a loopback address of its own, selected while it lives: the
// configuration document served and stored over HTTP when a file is named, else only the
// description's extra elements (an SNMP agent, say).
struct NetworkSim {
    qvrtest::LoopbackAddress address;
    std::unique_ptr<devsim::Device> device;

    explicit NetworkSim(const std::string& configuration, const std::string& extra = "")
    {
        std::string xml = "<device model=\"QVR T1\">";
        if (!configuration.empty())
            xml += "<http><path name=\"/QVR/QVR.XML\" method=\"GET\" type=\"text/xml\"/>"
                   "<path name=\"/QVR/StoreQVR.cgi\" method=\"POST\" type=\"text/html\"/></http>"
                   "<configuration file=\"" +
                   configuration + "\"/>";
        xml += extra + "</device>";
        devsim::Options o = devsim::Options::at(address.ip());
        o.rawPort = 0;
        if (configuration.empty())
            o.httpPort = 0;
        device = std::make_unique<devsim::Device>(devsim::parseDescription(xml, kFixtures), o);
        device->start();
        DeviceData d;
        d.uniqueid = 5;
        d.status = 2;
        d.isqvrsupported = 1;
        d.ipaddress = plat::fromUtf8(address.ip());
        UIManager::Instance()->SetSelectedDevice(d);
    }
    ~NetworkSim() { device->stop(); }
};

// A USB device record for the simulated USB device.
inline DeviceData usbRecord(bool configurationDocument)
{
    DeviceData record;
    record.uniqueid = 4;
    record.status = 2;
    record.isusb = 1;
    record.isqvrsupported = configurationDocument ? 1 : 0;
    record.portname = L"USB001";
    record.vendorid = usbtest::kVendor;
    record.productid = usbtest::kProduct;
    record.modelname = L"QVR T100";
    return record;
}

// The manager's pages set up with the UI manager and a device record selected.
struct Pages : ::testing::Test {
    QVR::DevSett::DeviceSettingsMgr mgr;
    std::vector<std::wstring> messages; // the message boxes shown, answered with OK
    std::vector<wchar_t> buffer = std::vector<wchar_t>(QVR::DevSett::DeviceSettingsMgr::kAnswerChars, 0);

    void SetUp() override
    {
        fs::path program = qvrtest::currentHome().root() / "program";
        fs::create_directories(program / "HTML Layouts");
        std::ofstream(program / "HTML Layouts" / "index.html") << "page";
        UIManager::Instance()->SetProgramFolder(program);
        ASSERT_EQ(UIManager::Instance()->Initialize(0), 1);
        settingstest::app();
        mgr.initLogicClass(UIManager::Instance());
        UIManager::Instance()->SetMessageBoxTestHook([this](const std::wstring& text, unsigned) {
            messages.push_back(text);
            return UIManager::kIdOk;
        });
    }
    void TearDown() override
    {
        UIManager::Instance()->SetMessageBoxTestHook({});
        mgr.unInitLogicClass();
        UIManager::Instance()->ClearSelectedDevice();
        UIManager::Instance()->UnInitialize(0);
        UIManager::Instance()->SetProgramFolder({});
    }
    void select(bool configurationDocument, bool usb = false)
    {
        DeviceData d;
        d.uniqueid = 3;
        d.status = 2;
        d.isqvrsupported = configurationDocument ? 1 : 0;
        d.isusb = usb ? 1 : 0;
        UIManager::Instance()->SetSelectedDevice(d);
    }
    // Loads the document's rules as the manager does, then one page event through the manager.
    int event(const std::wstring& name, const std::wstring& data = L"")
    {
        std::fill(buffer.begin(), buffer.end(), 0);
        return mgr.OnEvent(L"DeviceSettingsMgr", name.c_str(), data.c_str(), buffer.data());
    }
    void loadRules(const std::wstring& document)
    {
        mgr.GetDependencyEngine().Clear();
        mgr.GetDependencyEngine().LoadDependencies(document, L"root/QVRInfo");
    }
    std::wstring answer() const { return buffer.data(); }
    // A page of that name, adopted by the manager.
    std::unique_ptr<ILogicClass> make(const std::wstring& name)
    {
        using namespace QVR::DevSett;
        std::unique_ptr<ILogicClass> page;
        auto adopt = [&](auto p) {
            p->SetManager(&mgr);
            p->initLogicClass(UIManager::Instance());
            page.reset(p);
        };
        if (name == L"PaperSettings")
            adopt(new PaperSettings);
        else if (name == L"LayoutSettings")
            adopt(new LayoutSettings);
        else if (name == L"invoiceSettings")
            adopt(new invoiceSettings);
        else if (name == L"GraphicSettings")
            adopt(new GraphicSettings);
        else if (name == L"SoundSettings")
            adopt(new SoundSettings);
        else if (name == L"ScanSettings")
            adopt(new ScanSettings);
        else if (name == L"MachineSettings")
            adopt(new MachineSettings);
        else if (name == L"FaxSettings")
            adopt(new FaxSettings);
        else if (name == L"PrintInfo")
            adopt(new PrintInfo);
        else if (name == L"NetworkSettings")
            adopt(new NetworkSettings);
        else if (name == L"EmulationSettings")
            adopt(new EmulationSettings);
        else if (name == L"CopySettings")
            adopt(new CopySettings);
        else if (name == L"EcoSettings")
            adopt(new EcoSettings);
        return page;
    }
    // One event straight to a page.
    int pageEvent(ILogicClass& page, const std::wstring& name, const std::wstring& data = L"")
    {
        std::fill(buffer.begin(), buffer.end(), 0);
        return page.OnEvent(L"", name.c_str(), data.c_str(), buffer.data());
    }
};

} // namespace pagestest
