// The dialog's buttons: troubleshooting by build, order supplies, alert settings, and the check of
// the internet connection.
#include <fstream>
#include <sstream>

#include "CMainDlg.h"
#include "UiLog.h"
#include "controls/DialogHook.h"
#include "controls/QVRMessageBox.h"
#include "launch/OpenerWatch.h"
#include "launch/ProgramLaunch.h"
#include "plat/text.h"
#include "statusmon/Logger.h"
#include "statusmonui/TaskbarScreen.h"
#include "statusmonui/TextLines.h"

namespace {

// A box with a warning sign and OK.
constexpr unsigned kWarningOk = 0x30;

CMainDlg::InternetHook& internetHook()
{
    static CMainDlg::InternetHook hook;
    return hook;
}

// A default route through an interface that is up ("/proc/net/route": destination 0, flags up).
bool hasDefaultRoute()
{
    std::ifstream routes("/proc/net/route");
    std::string line;
    std::getline(routes, line);
    while (std::getline(routes, line)) {
        std::istringstream fields(line);
        std::string iface;
        std::string destination;
        std::string gateway;
        unsigned flags = 0;
        fields >> iface >> destination >> gateway >> std::hex >> flags;
        if (destination == "00000000" && (flags & 0x1) != 0)
            return true;
    }
    return false;
}

} // namespace

// By build: the user's guide (OSSIN), the help page (TARKIN, CALDER), or the maker's own steps.
void CMainDlg::OnTroubleShooting()
{
    if (IsBuildWord(m_strOEMName, "OSSIN")) {
        OpenUserGuide();
        return;
    }
    if (IsBuildWord(m_strOEMName, "TARKIN") || IsBuildWord(m_strOEMName, "CALDER")) {
        if (m_smFactory.OpenInBrowser() == 0)
            OpenUserGuide();
        return;
    }
    if (m_bWebTS == 1 && m_smFactory.GetIsOEM() == 0 && m_settingDlg.ReadWebTroubleshootingOption() == 1 &&
        m_settingDlg.GetIsCheckWebTS() == 1 && m_nStatusClass == 4 && m_pWebTroubleshooting) {
        if (m_bWebTSStarted == 0) {
            StartWebTroubleshootingThread();
            Logger::Instance()->WriteUserLog(
                L"After calling StartWebTroubleshootingThread in OnTroubleShooting()");
            return;
        }
        std::wstring url;
        {
            std::lock_guard<std::mutex> l(m_webTSLock);
            const TaskbarScreen screen = TaskbarScreen::Current();
            m_pWebTroubleshooting->MakePostData(
                m_strModelName, m_strStatusElement, m_strGeneralElement, m_strLang, m_strSerialNumber,
                screen.geometry.width(), screen.geometry.height(), m_strFirmwareVersion, m_strPostData);
            url = m_strWebTSURL;
        }
        if (!url.empty() && url != L"(null)" && CheckInternetConnection() == 1) {
            m_smFactory.ShowWebTroubleshooting(url);
            Logger::Instance()->WriteUserLog(L"Success to get Web Troubleshooting URL : %ls", url.c_str());
            return;
        }
    }
    if (m_smFactory.GetUniversalDriverInstalled() == 1) {
        if (m_smFactory.GetHelpFilePath() == 1)
            m_smFactory.ShowHelpInHtmlHelp();
    } else {
        m_smFactory.OpenInBrowser();
    }
}

// The user's guide's index file, opened with the desktop.
void CMainDlg::OpenUserGuide()
{
    const std::wstring path = m_smFactory.GetUserGuideDir() + L"/" + m_smFactory.GetUserGuideFile();
    // The window goes on at once; a failure the opener reports later is told in a box over it.
    if (!OpenerWatch::Open(plat::toUtf8(path), this, [this](const std::wstring& text) {
            logLine(L"CMainDlg::OpenUserGuide: %ls", text.c_str());
            QVRMessageBox box(this, m_smFactory.Caption(SMCaption::PrinterStatus), text, kWarningOk, {});
            box.DoModalOrTrace(L"CMainDlg::OpenUserGuide");
        }))
        logLine(L"CMainDlg::OpenUserGuide: the desktop's opener did not start");
}

// 1 when an interface is up with a default route.
int CMainDlg::CheckInternetConnection()
{
    const int connected = internetHook() ? internetHook()() : (hasDefaultRoute() ? 1 : 0);
    if (connected == 0) {
        Logger::Instance()->WriteUserLog(L"Can not use this internet.");
        return 0;
    }
    Logger::Instance()->WriteUserLog(L"Enable internet through LAN");
    return 1;
}

// The test's answer of the connection check.
void CMainDlg::SetInternetHookForTests(InternetHook hook)
{
    internetHook() = std::move(hook);
}

// The supplies site of the model and port.
void CMainDlg::OnOrderSupplies()
{
    m_smFactory.ShowTonerOrderWebSite(std::wstring(m_strModelName), std::wstring(m_strPortName));
}

// A copy of the settings dialog, shown modally; the dialog's own object keeps its values.
void CMainDlg::OnAlertSettings()
{
    CSettingsDlg copy(this);
    copy.CopyFrom(m_settingDlg);
    if (m_smFactory.GetIsOEM() == 0) {
        copy.SetShowWebTSOption(m_bWebTS);
        copy.ReadWebTroubleshootingOption();
    }
    copy.OnInitDialog();
    if (DialogHook<CSettingsDlg>::Run(copy) == 1)
        Logger::Instance()->WriteUserLog(L"Alert Settings dialog succeed !");
}
