// The manager data of OPTS.DAT and its smaller services.
#include "CDataManager.h"
#include "ManagerLab.h"

#include "common/IniFile.h"
#include "plat/folders.h"

#include <gtest/gtest.h>

using oldwatch::CDataManager;
using owtest::Lab;

namespace {

void load(CDataManager& data)
{
    data.SetProductKey(owtest::kProductKey);
    data.SetCustomDirectory(owtest::kProductKey, L"AB-100");
    data.Initialize();
}

const char* kOpts =
    "[Model]\nModelName=AB-100\nMDL=AB-100 Series\nCompanyName=ossin\nRegKey =SOFTWARE\\Veltor\n"
    "SmMode=-1\nManagerJobDetectMode=2\n"
    "[Language]\nLangKey=AB-100\nDefaultLang=EN\n"
    "[IO]\nSizeOfBuffer=0\nIsUSBIOByDeviceMon=1\n[DevMon]\nFileName=devmon.so\nVID=04e8\nPID=0x3301\n"
    "[option]\nIsNetworkSupported=-1\nIsTroubleShooting=0\nIsJobMonitior=1\nTSGType=HTML\n"
    "[XML]\nURL=\nDefaultFile=d.xml\nReceivedFile=r.xml\nUserGuideIndex =index.htm\n"
    "[NetworkPort]\nPort1= TCPMON.DLL , SYSTEM\\Ports ,Second ,  host one  \nPort2=Short,only\n"
    "[Toner]\nTonerLowStatus=T1,\tT2,,T3\nTonerErrStatus=E1, E2\nIsBuyNow=-1\nModelID=M1\n"
    "[TrayIcon]\nPosValueToIgnoreTray=-1\n"
    "[Bar]\nB1=1 2 3 first 4 5 6 7 second 8\nB2=2\nB3=3\nB4=4\nB5=5\nB6=6\nB7=7\n";

} // namespace

TEST(ManagerData, OptsValuesDefaultsAndDerivedPaths)
{
    Lab lab;
    lab.writeOpts(kOpts);
    lab.write("MgrMLang/Mgr_en.trs", "\xFF\xFE" + plat::toUtf16LeBytes(L"[Menu]\nMGR_EXIT=Exit\n"));
    Lab::setString(L"SOFTWARE\\Veltor\\ossin\\AB-100", L"JobMonPath", L"/opt/jm/JobMon");
    CDataManager data;
    load(data);
    const oldwatch::OptsValues& v = data.Values();
    EXPECT_EQ(data.BaseFolder(), plat::fromUtf8(lab.base().string())) << "cut before \"/SMOption\"";
    EXPECT_EQ(data.DataFilePath(), plat::fromUtf8((lab.base() / "OPTS.DAT").string()));
    EXPECT_EQ(data.ModelRegistryPath(), L"SOFTWARE\\Veltor\\ossin\\AB-100") << "\"RegKey \" found";
    EXPECT_EQ(v.SmMode, 0);
    EXPECT_EQ(v.ManagerJobDetectMode, 2);
    EXPECT_EQ(v.IsNetworkSupported, 1) << "-1 counts as absent";
    EXPECT_EQ(v.IsTroubleShooting, 0);
    EXPECT_EQ(v.IsBuyNow, 1);
    EXPECT_EQ(v.PosValueToIgnoreTray, 10000);
    EXPECT_EQ(v.IsFindPosition, 0);
    EXPECT_EQ(v.SizeOfBuffer, 75);
    EXPECT_EQ(v.VID, 0x04e8u);
    EXPECT_EQ(v.PID, 0x3301u);
    EXPECT_EQ(v.URL, L"/Glintpad/sm.xml") << "present but empty";
    EXPECT_EQ(v.DefaultHTML, L"main.html");
    EXPECT_EQ(v.ReceivedFile, plat::fromUtf8((plat::tempDir() / "r.xml").string()));
    EXPECT_EQ(v.UserGuideIndex, L"index.htm");
    EXPECT_FALSE(data.IsOssin()) << "only \"Ossin\" as written";
    EXPECT_EQ(data.JobMonitorPath(), L"/opt/jm/JobMon");
    EXPECT_EQ(data.RedirectPagePath(), plat::fromUtf8((plat::tempDir() / "redirect.htm").string()));
    EXPECT_EQ(data.CodeFilePath(), plat::fromUtf8((lab.base() / "CODE.dat").string()));
    EXPECT_EQ(data.GlintpadName(), L"Glintpad_AB-100");
    EXPECT_EQ(data.PanelMgrName(), L"ossin PanelMgr");
    std::wstring exit;
    EXPECT_EQ(data.LanguageCode(), L"en") << "no panel file of its language";
    ASSERT_EQ(data.GetMgrString(L"MGR_EXIT", exit), 1);
    EXPECT_EQ(exit, L"Exit");

    const std::vector<std::wstring> ports{L"TCPMON.DLL ", L"Short"}, first{L" SYSTEM\\Ports ", L"only"},
        second{L"Second ", L""}, hosts{L"host one", L""};
    EXPECT_EQ(data.NetworkPortList(0), ports);
    EXPECT_EQ(data.NetworkPortList(1), first);
    EXPECT_EQ(data.NetworkPortList(2), second);
    EXPECT_EQ(data.NetworkPortList(3), hosts);
    EXPECT_EQ(data.QuerySupportedNetworkPort(L"Short"), 1);
    EXPECT_EQ(data.QuerySupportedNetworkPort(L"short"), 0);

    const std::vector<std::wstring> low{L"T1", L"T2", L"T3"}, errors{L"E1", L" E2"};
    EXPECT_EQ(data.TonerLowList(), low) << "no empty entry between two commas";
    EXPECT_EQ(data.CartErrorList(), errors) << "a leading blank stays";
    EXPECT_EQ(data.TonerRawString(), L"T1");
    EXPECT_EQ(data.QueryTonerLow(L"T2"), 1);
    EXPECT_EQ(data.QueryTonerError(L"E2"), 0);

    ASSERT_EQ(data.Bars().size(), 5u) << "of seven lines";
    EXPECT_EQ(data.Bars()[0].first, L"first");
    EXPECT_EQ(data.Bars()[0].second, L"second");
    EXPECT_EQ(data.Bars()[0].h, 8);
    EXPECT_EQ(data.Bars()[4].a, 5);

    // A second load adds nothing twice.
    data.Initialize();
    EXPECT_EQ(data.NetworkPortList(0).size(), 2u);
    EXPECT_EQ(data.TonerLowList().size(), 3u);
    EXPECT_EQ(data.Bars().size(), 5u);
    EXPECT_EQ(data.ReadModelID(), L"M1");
}

TEST(ManagerData, TheBaseFolderComesFromTheModelKeyAndWithoutOneNothingIsRead)
{
    Lab lab;
    CDataManager data;
    data.SetCustomDirectory(owtest::kProductKey, L"AB-100");
    EXPECT_EQ(data.BaseFolder(), L"");
    data.Initialize();
    EXPECT_EQ(data.DataFilePath(), L"") << "not the file system's root";
    EXPECT_EQ(data.Values().URL, L"/Glintpad/sm.xml");
    EXPECT_EQ(data.Values().IsTroubleShooting, 1);
    const struct {
        const wchar_t* value;
        const wchar_t* base;
    } cases[] = {{L"/opt/veltor/ab/SMOptionAB.exe", L"/opt/veltor/ab"},
                 {L"/opt/veltor/cd/Panel.exe", L"/opt/veltor/cd"},
                 {L"SMOption", L""}};
    for (const auto& c : cases) {
        Lab::setString(owtest::kProductKey + L"\\AB-100", L"SMOptionPath", c.value);
        data.SetCustomDirectory(owtest::kProductKey, L"AB-100");
        EXPECT_EQ(data.BaseFolder(), c.base) << c.value;
    }
    data.SetCustomDirectory(owtest::kProductKey, L"NoSuchModel");
    EXPECT_EQ(data.BaseFolder(), L"") << "unchanged";
}

TEST(ManagerData, AFileTheModelLacksIsNamedInTheJournal)
{
    Lab lab;
    Lab::setString(owtest::kProductKey + L"\\AB-100", L"SMOptionPath",
                   plat::fromUtf8((lab.base() / "SMOption.exe").string()));
    CDataManager data;
    testing::internal::CaptureStderr();
    load(data);
    const std::string said = testing::internal::GetCapturedStderr();
    for (const std::filesystem::path& file : {lab.base() / "OPTS.DAT", lab.base() / "lang" / "panel_.trs",
                                              lab.folder() / "MgrMLang" / "Mgr_en.trs"})
        EXPECT_NE(said.find("Oldwatch: the " +
                            std::string(file.extension() == ".DAT" ? "option file" : "string table") + " \"" +
                            file.string() + "\" is missing"),
                  std::string::npos)
            << said;

    // With the files there nothing is said.
    lab.writeOpts("[Model]\nModelName=AB-100\n[Language]\nDefaultLang=en\n");
    lab.write("base/lang/panel_en.trs", "\xFF\xFE" + plat::toUtf16LeBytes(L"[Panel]\nP=1\n"));
    lab.write("MgrMLang/Mgr_en.trs", "\xFF\xFE" + plat::toUtf16LeBytes(L"[Menu]\nMGR_EXIT=Exit\n"));
    testing::internal::CaptureStderr();
    load(data);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// A folder in place of each file the manager reads is named in the journal as a file that cannot be
// read, and the manager goes on as without it.
TEST(ManagerData, AFolderInPlaceOfAFileIsNamedAndCrashesNothing)
{
    Lab lab;
    Lab::setString(owtest::kProductKey + L"\\AB-100", L"SMOptionPath",
                   plat::fromUtf8((lab.base() / "SMOption.exe").string()));
    const std::vector<std::filesystem::path> files = {lab.base() / "OPTS.DAT", lab.base() / "lang" / "panel_.trs",
                                                      lab.folder() / "MgrMLang" / "Mgr_en.trs"};
    for (const std::filesystem::path& file : files)
        std::filesystem::create_directories(file);
    CDataManager data;
    testing::internal::CaptureStderr();
    load(data);
    const std::string said = testing::internal::GetCapturedStderr();
    for (const std::filesystem::path& file : files)
        EXPECT_NE(said.find("Oldwatch: the " +
                            std::string(file.extension() == ".DAT" ? "option file" : "string table") + " \"" +
                            file.string() + "\" cannot be read"),
                  std::string::npos)
            << said;
}

TEST(ManagerData, HelpGuideJobStatusAndRegistryReads)
{
    Lab lab;
    lab.writeOpts("[Model]\nModelName=AB-100\nCompanyName=Veltor\n[OPTION]\nTSGType=CHM\n");
    lab.write("base/help/index.htm", "x");
    CDataManager chm;
    load(chm);
    EXPECT_EQ(chm.LocalHelp(), 1);
    EXPECT_EQ(chm.RedirectPagePath(), L"");

    // The guide folder in the library's language, else the one the registry names.
    lab.writeOpts("[Model]\nModelName=AB-100\nCompanyName=Veltor\n[Language]\nDefaultLang=FN\n[OPTION]"
                  "\nTSGType=HTML\n");
    lab.write("base/lang/panel_FN.trs", std::string("\xFF\xFEK\0=\0v\0", 8));
    const std::filesystem::path guides = lab.folder() / "guide";
    std::filesystem::create_directories(guides / "EN");
    const std::wstring installed = L"SOFTWARE\\Veltor\\AB-100\\Installed";
    Lab::setString(installed, L"UserGuideDir", plat::fromUtf8((guides / "EN").string()));
    Lab::setString(installed, L"UserGuideFile", L"start.htm");
    lab.installLanguageLibrary(ORVELMUI_TESTLANGS, "0x040C");
    CDataManager english;
    load(english);
    EXPECT_EQ(english.LanguageCode(), L"FN");
    EXPECT_EQ(english.HTMLUserGuidePath(), plat::fromUtf8((guides / "EN").string())) << "no FRENCH folder";
    EXPECT_EQ(english.UserGuide(), 1);
    EXPECT_EQ(english.HTMLUserGuideIndexFile(), L"start.htm");
    std::filesystem::create_directories(guides / "FRENCH");
    CDataManager french;
    load(french);
    EXPECT_EQ(french.HTMLUserGuidePath(), plat::fromUtf8((guides / "FRENCH").string()));

    const std::wstring url(3000, L'u');
    Lab::setString(L"SOFTWARE\\Veltor\\Vistrel\\AB-100", L"JobStatusURL", url, HKEY_CURRENT_USER);
    ASSERT_EQ(french.LoadJobStatusURL(), 1);
    EXPECT_EQ(french.JobStatusURL(), url.substr(0, 2047));

    std::wstring out;
    Lab::setString(L"SOFTWARE\\Q", L"Fits", std::wstring(254, L'a'));
    Lab::setString(L"SOFTWARE\\Q", L"Long", std::wstring(255, L'a'));
    EXPECT_EQ(CDataManager::GetRegString(L"SOFTWARE\\Q", L"Fits", out), 1);
    EXPECT_EQ(CDataManager::GetRegString(L"SOFTWARE\\Q", L"Long", out), 0) << "past 510 bytes";

    Lab::setDword(owtest::kProductKey + L"\\AB-100", L"NotifyError", 1);
    Lab::setDword(owtest::kProductKey + L"\\AB-200", L"NotifyError", 1);
    EXPECT_EQ(french.FindRegSubKey(owtest::kProductKey, L"Veltor AB-200 Series PCL 6", out), 1);
    EXPECT_EQ(out, L"AB-200");
    EXPECT_EQ(french.FindRegSubKey(owtest::kProductKey, L"ab-200", out), 0);
    EXPECT_TRUE(lab.ended.empty());
    testing::internal::CaptureStderr();
    EXPECT_EQ(french.FindRegSubKey(L"SOFTWARE\\Missing", L"x", out), 0);
    EXPECT_EQ(lab.ended, std::vector<int>{0}) << "a missing key ends the program";
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "Oldwatch: the registry key \"HKEY_LOCAL_MACHINE\\SOFTWARE\\Missing\" is missing"),
              std::string::npos)
        << "said in the journal, not only by the exit";
}

TEST(ManagerData, OptionValuesOfTheModelAndTheProduct)
{
    Lab lab;
    const std::wstring model = L"SOFTWARE\\Veltor\\Veltor\\AB-100";
    Lab::setDword(model, L"NotifyJobFinish", 1);
    oldwatch::COptionValue missing(model, owtest::kProductKey);
    EXPECT_FALSE(missing.Loaded()) << "no NotifyError";
    EXPECT_EQ(missing.GetNotifyJobFinish(), 0u);
    EXPECT_EQ(missing.GetPanelType(), 0u);
    Lab::setDword(model, L"NotifyError", 1);
    Lab::setString(L"SOFTWARE\\Veltor\\VeltorPrinterLiveUpdate", L"Other", L"x");
    Lab::setDword(owtest::kProductKey, L"LaunchJobMonitor", 0);
    oldwatch::COptionValue values(model, owtest::kProductKey);
    EXPECT_TRUE(values.Loaded());
    EXPECT_EQ(values.GetNotifyJobFinish(), 1u);
    EXPECT_EQ(values.GetPanelType(), 1u);
    EXPECT_EQ(values.GetPollingInterval(), 3u);
    EXPECT_EQ(values.GetNovrel(), L"weekly");
    EXPECT_EQ(values.GetNovrelEnabled(), 1u);
    EXPECT_EQ(values.GetProductLaunchJobMonitor(), 0u);
}

namespace {

// The files the build writes and the install ships for the simulated device's model: the data file
// names the family, and the model's option file and both string tables load without a word.
TEST(ShippedManagerData, TheSimulatedModelsFilesLoadAndNameTheFamily)
{
    Lab lab;
    const std::filesystem::path data = OLDWATCH_DATA;
    oldwatch::SetProgramFolder(data / "bin");
    const IniFile family(plat::fromUtf8((data / "bin/Oldwatch.dat").string()));
    EXPECT_EQ(family.GetValueNoCase(L"Vendor", L"MFG"), L"Veltor");
    EXPECT_EQ(family.GetValueNoCase(L"Vendor", L"Path"), L"SOFTWARE\\Veltor");
    EXPECT_FALSE(family.GetValueNoCase(L"Vendor", L"ClassName").empty());

    const std::wstring product = L"SOFTWARE\\Veltor\\Veltor";
    const std::filesystem::path model = data / "share/qvr/oldwatch/QVR M5521cdn";
    Lab::setString(product + L"\\QVR M5521cdn", L"SMOptionPath", plat::fromUtf8((model / "SMOption").string()));
    CDataManager manager;
    testing::internal::CaptureStderr();
    manager.SetProductKey(product);
    manager.SetCustomDirectory(product, L"QVR M5521cdn");
    ASSERT_EQ(manager.Initialize(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(manager.Values().ModelName, L"QVR M5521cdn");
    EXPECT_EQ(manager.Values().CompanyName, L"Veltor");
    EXPECT_EQ(manager.PanelStringFilePath(), plat::fromUtf8((model / "lang/panel_en.trs").string()));
    std::wstring text;
    ASSERT_NE(manager.GetMgrString(L"MGR_EXIT", text), 0);
    EXPECT_EQ(text, L"Exit");
    ASSERT_NE(manager.GetPanelString(L"PANEL_READY", text), 0);
    EXPECT_EQ(text, L"Ready");
}

} // namespace
