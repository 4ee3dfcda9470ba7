// The launch values into a monitored printer: the suite's installation and alert settings, the
// model record with the way the printer is reached, and the first connection.
#include <syslog.h>

#include <cstdio>
#include <cstdlib>

#include "CMainDlg.h"
#include "UiLog.h"
#include "plat/text.h"
#include "statusmon/Logger.h"
#include "statusmon/Spooler.h"

namespace {

// The text upper-cased (ASCII letters).
std::wstring upper(std::wstring text)
{
    for (wchar_t& c : text)
        if (c >= L'a' && c <= L'z')
            c = static_cast<wchar_t>(c - L'a' + L'A');
    return text;
}

// The server name without its leading backslashes.
std::wstring bareServer(const std::wstring& server)
{
    const std::size_t start = server.find_first_not_of(L'\\');
    return start == std::wstring::npos ? std::wstring() : server.substr(start);
}

// One line at the error level under the program's name, in the journal and on standard error.
void reportToUser(const std::string& line)
{
    ::syslog(LOG_USER | LOG_ERR, "%s", line.c_str());
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

} // namespace

// The suite's installation decides where the "WhenPrinting" choice comes from.
void CMainDlg::CheckInstalledQVR()
{
    logLine(L"Enter  CheckInstalledQVR");
    if (m_settingDlg.CheckQVRInstallation(m_smFactory.GetIsOEM(), m_strOEMName)) {
        logLine(L"CheckQVRInstallation is TRUE");
        if (!m_settingDlg.LoadAlertSettingsInfoFromXML())
            m_settingDlg.ReadWhenPrinting();
        logLine(L"After calling LoadAlertSettingsInfoFromXML");
        m_smFactory.InitializeStatusMsgManager(m_smFactory.GetIsOEM(), m_strOEMName, m_strLang);
        m_smFactory.SetIsWexInstalled(1);
    } else {
        logLine(L"CheckQVRInstallation is FALSE");
        m_settingDlg.ReadWhenPrinting();
        m_smFactory.SetIsWexInstalled(0);
        logLine(L"Exit CheckQVRInstallation is FALSE part");
    }
    logLine(L"Exit CheckInstalledQVR");
}

// The record, the vendor, the port's kind and address, the two lines and the guide button.
int CMainDlg::InitializeInputData()
{
    const auto fits = [](const std::wstring& t) { return !t.empty() && t.size() <= 255; };
    if (!fits(m_strPrinterName) || !fits(m_strPortName) || !fits(m_strModelName)) {
        logLine(L"Passed parameter size is overrun than 256.");
        logLine(L"Failed to intialize input data.");
        return 0;
    }
    m_stModelInfo.szPrinterName = m_strPrinterName;
    m_stModelInfo.szPortName = m_strPortName;
    m_stModelInfo.szModelName = m_strModelName;
    if (m_strLang.empty() || m_strLang.size() > 2) {
        logLine(L"Passed parameter size is overrun than 3.");
        logLine(L"Failed to intialize input data.");
        return 0;
    }
    m_stModelInfo.szNation = m_strLang;
    if (upper(m_strModelName).find(L"VELTOR") == std::wstring::npos) {
        logLine(L"Its vendor is OEM!");
        m_smFactory.SetMakerKey(m_strOEMName);
    } else {
        logLine(L"Its vendor is Veltor!");
        m_smFactory.SetMakerKey(L"VELTOR");
    }
    int hostName = 0;
    if (m_smFactory.IsUSBPort(m_strPortName)) {
        m_stModelInfo.byPortKind = 1;
    } else {
        int given = 0;
        std::wstring community;
        if (GetSharedPrinterAddress(m_strServerName, m_strPortName, given)) {
            m_stModelInfo.byPortKind = 0;
            m_stModelInfo.szAddress = m_szAddressOfSharedPrinter;
            m_smFactory.SetSharedPrinter(1, bareServer(m_strServerName));
            logLine(L"Shared printer m_szAddressOfSharedPrinter = %ls, m_stModelInfo.szAddress = %ls, "
                    L"m_strPortNameParam = %ls\n",
                    m_szAddressOfSharedPrinter.c_str(), m_stModelInfo.szAddress.c_str(),
                    m_strPortName.c_str());
        } else if (m_wsdPort.GetWsdIP(m_strPortName, m_stModelInfo.szAddress)) {
            m_stModelInfo.byPortKind = 0;
            logLine(L"WSD printer port!!!\n");
        } else if (GetNetworkPortInformation(m_strPortName, m_strServerName, community,
                                             m_stModelInfo.szAddress, hostName)) {
            m_stModelInfo.byPortKind = 0;
            m_smFactory.SetCommunity(community);
        } else if (StatusEngine::GetIPAddressFromReg(m_strPortName, m_stModelInfo.szAddress, hostName)) {
            m_stModelInfo.byPortKind = 0;
        } else {
            logLine(L"Invalid port name.\n");
            reportToUser("Brisel: no printer queue of this computer uses the port \"" + plat::toUtf8(m_strPortName) +
                         "\" of the printer \"" + plat::toUtf8(m_strPrinterName) +
                         "\": its status cannot be shown");
            m_smFactory.DeleteReceivedXml();
            ExitProgram(0, 0);
            return 0;
        }
    }
    SetPortKind(m_stModelInfo.byPortKind);
    SetPortName(m_strPortName);
    SetAddress(m_stModelInfo.szAddress);
    SetModelInfo(m_stModelInfo);
    RunOnGui([this, hostName] {
        static_cast<CTransparentLabel*>(Control(1006))
            ->SetText(QString::fromStdWString(m_stModelInfo.szModelName));
        QString address;
        if (m_stModelInfo.byPortKind == 1)
            address = QString::fromStdWString(m_strPortName);
        else if (hostName == 1)
            address = QString::fromStdWString(m_stModelInfo.szAddress);
        else
            address = QStringLiteral("IP : ") + QString::fromStdWString(m_stModelInfo.szAddress);
        static_cast<CTransparentLabel*>(Control(1007))->SetText(address);
        m_smFactory.CheckUserGuideInstalled(m_strModelName);
        m_smFactory.FindHelpRedirect();
        Control(1000)->setEnabled(m_smFactory.GetHelpFilePath() == 1);
        SetControlCaptions();
        SetPleaseWaitLocalization();
    });
    return 1;
}

// The print server's address of its port ("\\server" asks that scheduler); 1 when it gave one.
int CMainDlg::GetSharedPrinterAddress(const std::wstring& serverName, const std::wstring& portName,
                                      int& given)
{
    if (serverName.empty()) {
        logLine(L"Server is not existing, szBuffer = %ls", (L",XcvPort " + portName).c_str());
        given = 0;
        return 0;
    }
    given = 1;
    logLine(L"Server is existing, szBuffer = %ls", (serverName + L"\\,XcvPort " + portName).c_str());
    Spooler::TcpPort config;
    if (!Spooler::GetTcpPort(portName, bareServer(serverName), config)) {
        logLine(L"Failed to get shared printer ip address. GetLastError() = %d", 2);
        m_szAddressOfSharedPrinter.clear();
        return 0;
    }
    if (!config.ipAddress.empty())
        m_szAddressOfSharedPrinter = config.ipAddress.substr(0, 63);
    else if (!config.hostName.empty())
        m_szAddressOfSharedPrinter = config.hostName.substr(0, 63);
    return 1;
}

// The first connection and the dialog's first real state.
int CMainDlg::InitializeConnection()
{
    logLine(L"InitializeConnection!");
    if (m_smFactory.ConnectPort(m_stModelInfo) == 0) {
        ShowDisconnectedPortStatus();
        logLine(L"Failed to connect!");
        return 0;
    }
    ShowConnectedPortStatus();
    RunOnGui([this] {
        if (m_strOEMName == L"OSSIN")
            static_cast<CTransparentLabel*>(Control(1050))
                ->SetText(QString::fromStdWString(m_smFactory.GetServiceTag()));
        m_smFactory.SetIsDisconnected(0);
        m_nStatusClass = m_smFactory.GetStatusClass();
        PlaceStatusLine();
        SetTonerKind(StatusEngine::GetDeviceKindFromXml());
        if (m_smFactory.GetLowTonerStatus() == 1 && m_nStatusClass == 2)
            if (TonerLowReminder())
                SwitchUIModeToDialog();
    });
    if (m_smFactory.GetUniversalDriverInstalled() == 1)
        m_smFactory.ReadOptionPath(m_stModelInfo.szModelName);
    if (m_bNoLiveUpdate == 0)
        m_liveUpdate.IsRecoveryMode(m_smFactory.GetDeviceID());
    logLine(L"InitializeConnection! END ***********");
    return 1;
}
