// The device facts troubleshooting carries (firmware and serial number, over USB or SNMP), the start
// of the web troubleshooting worker and its loop, and the guide button it sets.
#include <memory>

#include "CMainDlg.h"
#include "UiLog.h"
#include "plat/text.h"
#include "snmp/OctetString.h"
#include "snmp/ReqRespPDU.h"
#include "snmp/SNMPManager.h"
#include "snmp/Target.h"
#include "snmp/VarBind.h"
#include "statusmon/DeviceManagerBinding.h"
#include "statusmonui/TaskbarScreen.h"

namespace {

constexpr const char* kInterfaceCount = "1.3.6.1.2.1.2.1.0";
constexpr const char* kOwnAddress = "1.3.6.1.4.1.236.11.5.1.12.2.5.0";
constexpr const char* kFirmwareSecond = "1.3.6.1.4.1.236.11.5.1.1.1.2.0";
constexpr const char* kSerialNumber = "1.3.6.1.4.1.236.11.5.1.1.1.4.0";
constexpr const char* kFirmwareFirst = "1.3.6.1.4.1.236.11.5.11.53.31.1.7.0";

// A binding's value as text; a four-byte octet string that is no text reads as a dotted address.
std::wstring valueText(const snmp::VarBind& bind, bool address)
{
    const snmp::SNMPDataType* v = bind.getValue();
    if (!v)
        return {};
    if (address && v->getDataType() == snmp::SNMP_DT_OCTETSTRING) {
        const std::string hex = static_cast<const snmp::OctetString*>(v)->toHexString()
                                    ? static_cast<const snmp::OctetString*>(v)->toHexString()
                                    : "";
        const std::string text = v->toString() ? v->toString() : "";
        if (hex.size() == 8 && (text.size() != 7 || text.find('.') == std::string::npos)) {
            std::string dotted;
            for (int i = 0; i < 4; ++i)
                dotted +=
                    (i ? "." : "") +
                    std::to_string(std::stoi(hex.substr(static_cast<std::size_t>(i) * 2, 2), nullptr, 16));
            return plat::fromUtf8(dotted);
        }
    }
    return plat::fromCodePage(v->toString() ? v->toString() : "");
}

} // namespace

// The device facts, the request, then the worker (once).
int CMainDlg::StartWebTroubleshootingThread()
{
    std::lock_guard<std::mutex> start(m_webTSStartLock);
    if (m_bWebTSStarted == 1 || !m_pWebTroubleshooting)
        return m_bWebTSStarted;
    GetDeviceIdentity();
    const TaskbarScreen screen = TaskbarScreen::Current();
    {
        std::lock_guard<std::mutex> l(m_webTSLock);
        m_strStatusElement = m_smFactory.GetStatusCode();
        m_strGeneralElement = m_smFactory.GetGeneralTag();
        m_pWebTroubleshooting->MakePostData(m_strModelName, m_strStatusElement, m_strGeneralElement,
                                            m_strLang, m_strSerialNumber, screen.geometry.width(),
                                            screen.geometry.height(), m_strFirmwareVersion, m_strPostData);
        logLine(L"POST XML DATA : %ls", m_strPostData.c_str());
    }
    m_strWebTSFile = m_pWebTroubleshooting->GetResultFilePath();
    if (!m_strWebTSFile.empty()) {
        m_pWebTroubleshooting->StartWTSThread([this] { QueryToServerThread(); });
        m_bWebTSStarted = 1;
    }
    return m_bWebTSStarted;
}

// Firmware and serial number: the device manager and the engine over USB, SNMP over the network.
void CMainDlg::GetDeviceIdentity()
{
    if (m_stModelInfo.byPortKind == 1) {
        std::wstring firmware;
        GetFirmwareVersionThroughUSB(firmware, m_strModelName);
        // The version ends at its ";"; an answer without one is taken whole.
        const std::size_t cut = firmware.find(L';');
        m_strFirmwareVersion = cut == std::wstring::npos ? firmware : firmware.substr(0, cut);
        GetUSBSerialNumber();
    } else if (m_stModelInfo.byPortKind == 0) {
        OnNET_FWAddr(m_stModelInfo.szAddress, m_strModelName, m_strFirmwareVersion, m_strSerialNumber);
    } else {
        logLine(L"Failed to initialize Web Troubleshooting mode.");
    }
}

// The USB printer's serial number from the engine.
void CMainDlg::GetUSBSerialNumber()
{
    if (!m_smFactory.GetSerialNumber(m_strSerialNumber))
        logLine(L"Failed to get serial number through USB port.");
}

// The four objects, then the first-choice firmware address; kept only when the printer reports the
// address it is reached at.
void CMainDlg::OnNET_FWAddr(const std::wstring& address, const std::wstring&, std::wstring& firmware,
                            std::wstring& serial)
{
    snmp::SNMPManager manager;
    snmp::Target target;
    target.setAgentAddress(plat::toCodePage(address.substr(0, 255)).c_str());
    target.setReadCommunity(plat::toCodePage(m_smFactory.GetCommunity().substr(0, 259)).c_str());
    target.setRetryCount(1);
    snmp::VarBind binds[4] = {
        snmp::VarBind{snmp::OID(kInterfaceCount)}, snmp::VarBind{snmp::OID(kOwnAddress)},
        snmp::VarBind{snmp::OID(kFirmwareSecond)}, snmp::VarBind{snmp::OID(kSerialNumber)}};
    snmp::ReqRespPDU pdu;
    pdu.setVarBindList(binds, 4);
    if (manager.get(pdu, target) != 0 || pdu.getVarBindCount() < 4) {
        logLine(L"[\n Try/SNMP] SNMP is Error");
        return;
    }
    const std::wstring own = valueText(pdu.getVarBind(1), true);
    const std::wstring second = valueText(pdu.getVarBind(2), false);
    const std::wstring number = valueText(pdu.getVarBind(3), false);
    std::wstring first;
    snmp::VarBind firstBind{snmp::OID(kFirmwareFirst)};
    snmp::ReqRespPDU firstPdu;
    firstPdu.setVarBindList(&firstBind, 1);
    if (manager.get(firstPdu, target) == 0 && firstPdu.getVarBindCount() >= 1)
        first = valueText(firstPdu.getVarBind(0), false);
    if (!plat::equalsNoCaseAscii(own, address)) {
        logLine(L"\n Registry IP: [%ls] \t Device IP : [%ls], match not found...! \n", address.c_str(),
                own.c_str());
        return;
    }
    firmware = !first.empty() ? first : second;
    serial = number;
}

// 1 the first time the text is seen in the run.
int CMainDlg::IsFirstOccurrence(const std::wstring& text)
{
    return m_seenErrors.insert(text).second ? 1 : 0;
}

// The guide button by the address found (with the option on), else by the local help.
void CMainDlg::SetGuideButtonByWebTS()
{
    std::wstring url;
    {
        std::lock_guard<std::mutex> l(m_webTSLock);
        url = m_strWebTSURL;
    }
    const bool address = !url.empty() && url != L"(null)";
    RunOnGui([this, address, url] {
        if (m_settingDlg.GetIsCheckWebTS() == 1 && address) {
            Control(1000)->setEnabled(true);
            logLine(L"pDlg->m_strWebTSURL : %ls", url.c_str());
        } else {
            Control(1000)->setEnabled(m_smFactory.GetHelpFilePath() == 1);
        }
    });
}

// The worker: in an error, the new error posted once, the answer fetched once, then looked up.
void CMainDlg::QueryToServerThread()
{
    const std::wstring host = CWebTroubleshooting::ServerHost();
    CWebTroubleshooting& client = *m_pWebTroubleshooting;
    while (!client.IsStopping() && !m_bStop) {
        if (m_smFactory.GetStatusClass() == 4 && m_nStatusClass == 4) {
            std::wstring element;
            std::wstring general;
            std::wstring post;
            {
                std::lock_guard<std::mutex> l(m_webTSLock);
                m_strStatusElement = m_smFactory.GetStatusCode();
                m_strGeneralElement = m_smFactory.GetGeneralTag();
                element = m_strStatusElement;
                general = m_strGeneralElement;
                post = m_strPostData;
            }
            if (IsFirstOccurrence(element))
                client.SendErrorLog(host, CWebTroubleshooting::kPort, post);
            if (client.GetServerResponse() == 1) {
                client.Parser().RebuildTable(client.GetResultFilePath());
                const std::wstring url = client.Parser().FindURL(element, general);
                {
                    std::lock_guard<std::mutex> l(m_webTSLock);
                    m_strWebTSURL = url.empty() ? L"(null)" : url;
                }
                if (client.Parser().GetInitializedXML())
                    RunOnGui([this] { m_settingDlg.ReadWebTroubleshootingOption(); });
            } else if (!client.RequestToServer(host, CWebTroubleshooting::kPort, post) ||
                       !client.Parser().LoadTSInfo(client.GetResultFilePath())) {
                SetGuideButtonByWebTS();
                logLine(L"Failed to connect server in QueryToServerThread().");
                return;
            } else {
                const std::wstring url = client.Parser().FindURL(element, general);
                std::lock_guard<std::mutex> l(m_webTSLock);
                m_strWebTSURL = url.empty() ? L"(null)" : url;
            }
            logLine(L"[PIC] %ls", GetWebTSURL().c_str());
            SetGuideButtonByWebTS();
        }
        WorkerSleep(100);
        if (client.IsStopping())
            break;
    }
}

// A copy of the address found.
std::wstring CMainDlg::GetWebTSURL() const
{
    std::lock_guard<std::mutex> l(m_webTSLock);
    return m_strWebTSURL;
}
