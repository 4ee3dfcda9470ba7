// The program's log with logging switched on in the shared configuration: the UI manager's start
// publishes the logger, so the traces of a page event reach the log the settings name, and the log
// holds no password the event carried.
#include "UIManager.h"
#include "plat/com.h"
#include "plat/text.h"
#include "qvrtest/home.h"

#include "Config/IConfigMgr.h"
#include "ConfigStore.h"
#include "Logger/IQVRLogger_CALDER.h"
#include "common/SingletonLogger.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Writes a file, its folders first.
void writeFile(const fs::path& p, const std::string& text)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

} // namespace

TEST(Logging, SwitchedOnTheTracesReachTheLogWithoutSecrets)
{
    ASSERT_EQ(plat::com::registerInprocServer(CLSID_QVRLogger_CALDER, QVR_LOGGER_LIBRARY, true, L"Free"), S_OK);
    const fs::path home = qvrtest::currentHome().root();
    const fs::path settings = home / "settings" / "logger.xml";
    writeFile(settings, "<logger><logconfig><dolog>1</dolog><components><component name=\"all\" level=\"4\"/>"
                        "</components></logconfig><appender><RollingFileAppender><path>" +
                            (home / "logs").string() + "</path></RollingFileAppender></appender></logger>");
    const fs::path program = home / "program";
    writeFile(program / "HTML Layouts" / "index.html", "page");
    writeFile(program / "Config.xml", "<QVRConfig><section id=\"Logger\"><logsettings><dolog>1</dolog>"
                                      "<multithreading>0</multithreading><settingfile>" +
                                          settings.string() + "</settingfile></logsettings></section></QVRConfig>");
    ConfigStore::SetProgramFolder(program);
    IConfigMgr::IUnInitConfigMgr();
    fs::remove(ConfigStore::SharedFile());

    UIManager* ui = UIManager::Instance();
    ui->SetProgramFolder(program);
    ASSERT_EQ(g_pLogger.load(), nullptr);
    ASSERT_EQ(ui->Initialize(0), 1);
    EXPECT_NE(g_pLogger.load(), nullptr);
    std::vector<wchar_t> answer(2560, 0);
    ui->onExternalEvent(L"DeviceSettingsMgr", L"EcoSettings.PAGE_SAVE",
                        L"<PrinterSettingsInfo><Eco><Eco_Password CURRENT=\"Sup3r-Secret\"/></Eco></PrinterSettingsInfo>",
                        answer.data());
    ui->UnInitialize(0);
    ui->SetProgramFolder({});
    UIManager::DestroyInstance();
    SingletonLogger::DestroyInstance();

    std::ifstream in(home / "logs" / "CommonLog.log", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string log = plat::toUtf8(plat::fromUtf16LeBytes(bytes.str()));
    EXPECT_NE(log.find("+UIManager::onExternalEvent"), std::string::npos) << log;
    EXPECT_NE(log.find("EcoSettings.PAGE_SAVE"), std::string::npos) << log;
    EXPECT_EQ(log.find("Sup3r-Secret"), std::string::npos) << log;
}
