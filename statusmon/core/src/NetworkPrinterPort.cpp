#include "statusmon/NetworkPrinterPort.h"

#include <cstring>

#include "PortText.h"
#include "UserLog.h"
#include "plat/clock.h"
#include "plat/text.h"
#include "snmp/OID.h"
#include "snmp/OctetString.h"
#include "snmp/ReqRespPDU.h"
#include "snmp/SNMPManager.h"
#include "snmp/Target.h"
#include "snmp/VarBind.h"
#include "statusmon/FetchFolder.h"
#include "statusmon/HttpFetch.h"

namespace {

constexpr const char* kStatusOid = "1.3.6.1.4.1.236.11.5.1.1.9.15.0";
constexpr const char* kDeviceIdOid = "1.3.6.1.4.1.236.11.5.1.1.1.26.0";
constexpr const char* kExtDeviceIdOid = "1.3.6.1.4.1.236.11.5.11.53.33.4.1.2.1.1";
constexpr const char* kServiceTagOid = "1.3.6.1.4.1.236.11.5.11.55.2.1.12.1";
constexpr const char* kPictureOid = "1.3.6.1.4.1.236.11.5.11.64.1.2.1.9";
// The longest identification, picture name and local path kept.
constexpr std::size_t kMaxDeviceId = 511;
constexpr std::size_t kMaxPictureName = 127;
constexpr std::size_t kMaxPath = 511;

// A wide text cut to `n` characters.
std::wstring cut(const std::wstring& text, std::size_t n)
{
    return text.size() <= n ? text : text.substr(0, n);
}

// "%XX" for every byte of the UTF-8 name outside the unreserved characters of a URL path.
std::string urlPathPart(const std::wstring& name)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : plat::toUtf8(name)) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

} // namespace

NetworkPrinterPort::NetworkPrinterPort(const std::wstring& portName, const std::wstring& printerName,
                                       const std::wstring& modelName, const std::wstring& networkAddress,
                                       const std::wstring& community)
    : PrinterPort(portName, printerName, modelName)
{
    if (networkAddress.size() <= 255)
        m_szNetworkAddress = networkAddress;
    if (community.size() <= 259)
        m_szCommunityName = community;
}

// Closes the manager's transports.
NetworkPrinterPort::~NetworkPrinterPort() = default;

// Keeps the print server's name (at most 255 characters).
void NetworkPrinterPort::SetSharedPrinterServerName(const std::wstring& name)
{
    m_szSharedPrinterServerName = cut(name, 255);
}

// The kept target while the address and community are the ones it was made with.
snmp::Target& NetworkPrinterPort::QueryTarget()
{
    if (!m_target || m_targetAddress != m_szNetworkAddress || m_targetCommunity != m_szCommunityName) {
        m_target = std::make_unique<snmp::Target>();
        m_target->setAgentAddress(plat::toCodePage(cut(m_szNetworkAddress, 255)).c_str());
        m_target->setReadCommunity(plat::toCodePage(cut(m_szCommunityName, 259)).c_str());
        m_target->setTimeout(1);
        m_target->setRetryCount(0);
        m_targetAddress = m_szNetworkAddress;
        m_targetCommunity = m_szCommunityName;
    }
    return *m_target;
}

// The port's manager and target and one binding; the answer's value handed out.
int NetworkPrinterPort::Query(const char* oid, bool getNext, int sends,
                              std::unique_ptr<snmp::SNMPDataType>& value, int* errorIndex)
{
    value.reset();
    if (!m_manager)
        m_manager = std::make_unique<snmp::SNMPManager>();
    snmp::SNMPManager& manager = *m_manager;
    snmp::Target& target = QueryTarget();
    const int tries = getNext ? 1 : sends;
    for (int i = 0; i < tries; ++i) {
        snmp::VarBind bind{snmp::OID(oid)};
        snmp::ReqRespPDU pdu;
        pdu.setVarBindList(&bind, 1);
        const int rc = getNext ? manager.getNext(pdu, target) : manager.get(pdu, target);
        if (errorIndex)
            *errorIndex = pdu.getErrorIndex();
        if (rc != 0 || pdu.getVarBindCount() < 1)
            continue;
        if (const snmp::SNMPDataType* v = pdu.getVarBind(0).getValue()) {
            if (v->getDataType() == snmp::SNMP_DT_OCTETSTRING)
                value = std::make_unique<snmp::OctetString>(*static_cast<const snmp::OctetString*>(v));
        }
        return 1;
    }
    return 0;
}

// The value's bytes up to the first zero, from the ANSI code page.
bool NetworkPrinterPort::OctetText(const snmp::SNMPDataType* value, std::wstring& text)
{
    if (!value || value->getDataType() != snmp::SNMP_DT_OCTETSTRING)
        return false;
    text = plat::fromCodePage(static_cast<const snmp::OctetString*>(value)->getValue());
    return true;
}

// Four sends, then (for the identification) a wait and four more.
int NetworkPrinterPort::readIdentification(const char* oid, bool secondRound, std::wstring& field,
                                           const wchar_t* emptyText)
{
    std::unique_ptr<snmp::SNMPDataType> value;
    int ok = Query(oid, false, 4, value);
    if (!ok && secondRound) {
        plat::sleepMs(kRetryWaitMs);
        SMLOG(L"P2 Mode request for Device ID \n");
        ok = Query(oid, false, 4, value);
    }
    if (!ok) {
        SMLOG(L"SNMP Get fail\n");
        field.clear();
        return kFailure;
    }
    std::wstring text;
    if (!OctetText(value.get(), text))
        return kSuccess;
    if (text.empty() || text.size() > kMaxDeviceId) {
        SMLOG(emptyText);
        return kFailure;
    }
    field = text;
    SMLOG(L"Device ID (%ls)\n", field.c_str());
    return kSuccess;
}

// The device identification, in two rounds of four gets.
int NetworkPrinterPort::CheckNetworkPort()
{
    SMLOG(L"#### Enter CheckNetworkPort\n");
    SMLOG(L"Network Address : %ls", m_szNetworkAddress.c_str());
    return readIdentification(kDeviceIdOid, true, m_szDeviceId, L"The size of Device ID is 0 \n");
}

// The extended identification, in four gets.
int NetworkPrinterPort::CheckP2Mode()
{
    SMLOG(L"#### Enter CheckP2Mode\n");
    return readIdentification(kExtDeviceIdOid, false, m_szExtDeviceId, L"The size of Ext Device ID is 0 \n");
}

// The identification first, then the status object's bytes through its hexadecimal form.
int NetworkPrinterPort::GetStatus()
{
    SMLOG(L"NetworkPrinterPort::GetStatus()");
    const int check = CheckNetworkPort();
    if (check != kSuccess) {
        SMLOG(L"Device ID is invalid.");
        SetCommunicationError(check);
        return 0;
    }
    std::memset(m_byStatus, 0, sizeof m_byStatus);
    std::unique_ptr<snmp::SNMPDataType> value;
    int errorIndex = 0;
    if (!Query(kStatusOid, false, 4, value, &errorIndex)) {
        if (errorIndex == -1)
            SMLOG(L"Network error is occurred.. check power or cable\n");
        SetCommunicationError(kFailure);
        return 0;
    }
    const char* hex = value ? static_cast<snmp::OctetString*>(value.get())->toHexString() : nullptr;
    if (!hex || !*hex) {
        SMLOG(L"Failed to get OctetString value in GetStatus.");
        SetCommunicationError(kFailure);
        return 0;
    }
    porttext::statusFromHex(hex, m_byStatus);
    m_bStatusShort = std::strlen(hex) < 2 * sizeof m_byStatus;
    return 1;
}

// The service tag (7 characters at most).
int NetworkPrinterPort::GetServiceTag(std::wstring& tag)
{
    SMLOG(L"#### Enter GetServiceTag\n");
    std::unique_ptr<snmp::SNMPDataType> value;
    if (!Query(kServiceTagOid, false, 4, value)) {
        SMLOG(L"SNMP Get fail\n");
        return 0;
    }
    m_szServiceTag.clear();
    std::wstring text;
    if (!OctetText(value.get(), text))
        return 1;
    if (text.empty()) {
        SMLOG(L"The size of service tag == 0 \n");
        return 0;
    }
    m_szServiceTag = cut(text, 7);
    tag = m_szServiceTag;
    SMLOG(L"Service Tag (%ls)\n", m_szServiceTag.c_str());
    return 1;
}

// "/Glintpad/sm.xml" into "received.xml" of the process's own folder.
int NetworkPrinterPort::GetXmlFile()
{
    m_szXmlFileName = L"received.xml";
    const std::filesystem::path folder = FetchFolder();
    if (folder.empty()) {
        SMLOG(L"CreateFile() is failed, GetLastError() = %d", 0);
        return 0;
    }
    m_szXmlFilePath = plat::fromUtf8((folder / "received.xml").string());
    SMLOG(L"Request : IP=> %ls, SM.XML=> %ls\n", m_szNetworkAddress.c_str(), m_szXmlFilePath.c_str());
    HttpFetchResult r;
    const bool fetched =
        HttpFetch(m_szNetworkAddress, "/Glintpad/sm.xml", "Glintpad", "text/*", folder / "received.xml", r);
    if (r.bytes)
        SMLOG(L"size = %d bytes", static_cast<int>(r.bytes));
    SMLOG(L"Read %d block(s) - %lu byte(s)", static_cast<int>(r.blocks), static_cast<unsigned long>(r.bytes));
    if (!fetched)
        SMLOG(L"HttpSendRequest failed: %lu", static_cast<unsigned long>(r.status));
    return fetched && r.bytes > 0 ? 1 : 0;
}

// One get-next below the picture column: the first picture's file name.
int NetworkPrinterPort::GetPrinterImageNameFromDevice()
{
    SMLOG(L"SNMPManager is initialized in GetPrinterImage().\n");
    SMLOG(L"Target was initialized successfully in GetPrinterImage().\n");
    std::unique_ptr<snmp::SNMPDataType> value;
    if (!Query(kPictureOid, true, 1, value)) {
        SMLOG(L"SNMP Get fail in GetPrinterImage()\n");
        return 0;
    }
    std::wstring text;
    if (!OctetText(value.get(), text))
        return 1;
    if (text.empty() || text.size() > kMaxPictureName) {
        SMLOG(L"m_szReceivedPrinterImageName == 0 \n");
        return 0;
    }
    m_szReceivedPrinterImageName = text;
    SMLOG(L"m_szReceivedPrinterImageName (%ls)\n", text.c_str());
    return 1;
}

// A name without folder parts, dots-only names or control characters.
bool NetworkPrinterPort::IsPlainFileName(const std::wstring& name)
{
    if (name.empty() || name == L"." || name == L"..")
        return false;
    for (wchar_t c : name)
        if (c == L'/' || c == L'\\' || c < 0x20 || c == 0x7F)
            return false;
    return true;
}

// "/images/<name>" into the file of that name in the process's own folder.
int NetworkPrinterPort::GetPrinterImageFile(const std::wstring& imageName)
{
    if (!IsPlainFileName(imageName)) {
        SMLOG(L"printer image name refused: %ls", imageName.c_str());
        return 0;
    }
    const std::filesystem::path folder = FetchFolder();
    const std::filesystem::path file = folder / plat::toUtf8(imageName);
    if (folder.empty() || file.string().size() > kMaxPath)
        return 0;
    m_szPrinterImagePath = plat::fromUtf8(file.string());
    SMLOG(L"Request : IP=> %ls, printer image from device=> %ls\n", m_szNetworkAddress.c_str(),
          m_szPrinterImagePath.c_str());
    HttpFetchResult r;
    const bool fetched = HttpFetch(m_szNetworkAddress, "/images/" + urlPathPart(imageName),
                                   "Veltor Printer Status", "*/*", file, r);
    return fetched && r.bytes > 0 ? 1 : 0;
}

// Four gets of the family's object; an empty text or one over 1023 characters is refused.
int NetworkPrinterPort::ReadJobTable(const char* oid)
{
    SMLOG(L"#### Enter GetJobStatusSNMP\n");
    std::unique_ptr<snmp::SNMPDataType> value;
    if (!Query(oid, false, 4, value)) {
        SMLOG(L"SNMP Get fail\n");
        return 0;
    }
    m_szJobTable.clear();
    std::wstring text;
    if (OctetText(value.get(), text)) {
        if (text.empty() || text.size() > 1023) {
            SMLOG(L"JobTable == 0 \n");
            return 0;
        }
        m_szJobTable = text;
        SMLOG(L"JobTable (%ls)\n", text.c_str());
    }
    ConvertNetJob();
    return 1;
}
