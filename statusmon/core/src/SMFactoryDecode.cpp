// Status decoding: the 8-byte device status against the status-monitor document's entries, the
// class, the toner levels, the entry's flags, and the trays of a USB device.
#include "EngineText.h"
#include "SMFactory.h"
#include "UserLog.h"
#include "statusmon/CTonerColor.h"
#include "statusmon/USBPrinterPort.h"

namespace {

// The keys of a device whose cable is off.
bool cableOff(const std::wstring& key)
{
    return key == L"UsbCableOff" || key == L"NetworkCableOff";
}

} // namespace

// The lowest of the class bits 0x01, 0x02 and 0x04 wins.
std::uint8_t SMFactory::ClassifyStatusBytes(const std::uint8_t (&status)[8])
{
    if (status[0] & 0x01)
        return 1;
    if (status[0] & 0x02)
        return 2;
    if (status[0] & 0x04)
        return 4;
    return 0;
}

// Bytes, class and levels as the port has them.
void SMFactory::TakePortStatus(const PrinterPort& port, bool network)
{
    std::copy(port.GetStatusBytes(), port.GetStatusBytes() + 8, m_byStatus);
    m_bStatusShort = port.StatusShort();
    m_byStatusClass = ClassifyStatusBytes(m_byStatus);
    for (int i = 0; i < 4; ++i)
        m_byTonerLevel[i] = m_byStatus[4 + i];
    if (network)
        std::fill(m_byTonerLevel + 4, m_byTonerLevel + 8, 0);
}

// The reversed bytes, then the first entry that matches the big-endian number; none for a status
// answer shorter than a status.
std::optional<std::wstring> SMFactory::LookUpStatus()
{
    for (int i = 0; i < 8; ++i)
        m_byStatusLookup[i] = m_byStatus[7 - i];
    if (m_bStatusShort)
        return std::nullopt;
    std::uint64_t number = 0;
    for (std::uint8_t b : m_byStatus)
        number = (number << 8) | b;
    return m_parser.FindStatusCode(static_cast<std::uint32_t>(number),
                                   static_cast<std::uint32_t>(number >> 32));
}

// A key that fits becomes the status key and code; the entry's flags follow the status key.
void SMFactory::ApplyStatusEntry(const std::wstring& key)
{
    std::wstring text;
    {
        std::lock_guard<std::mutex> l(m_statusTextLock);
        if (key.size() <= kStatusTextLength) {
            m_szStatusText = key;
            m_szStatusCode = key;
        }
        text = m_szStatusText;
    }
    m_bShowTonerLevel = m_parser.GetShowTonerLevel(text);
    if (m_bShowTonerLevel == 0)
        std::fill(m_byTonerLevel, m_byTonerLevel + 4, 0xFF);
    m_bLowTonerStatus = m_parser.GetLowTonerStatus(text);
}

// The received document into the tables, then the current status against them.
int SMFactory::LoadStatusFromXml()
{
    SMLOG(L"\n\n\n received XML : %ls\n", m_szReceivedXml.c_str());
    if (!NarrowFileExists(m_szReceivedXml)) {
        SMLOG(L"Can't find sm.xml file %ls\n", m_szReceivedXml.c_str());
        return 0;
    }
    m_parser.SetXmlFilePath(m_szReceivedXml);
    m_parser.SetHelpKeyFlag(m_bNotGMMode);
    if (!m_parser.ReadXMLFile(m_bUniversalDriver, m_bUserGuideInstalled)) {
        SMLOG(L"Failed to read ReadXMLFile!\n");
        m_bXmlRead = 0;
        return 0;
    }
    m_bXmlRead = 1;
    if (m_parser.HasTrayPaperSensor() == 1) {
        m_bHasTrayList = 1;
        m_nTrayCount = m_parser.GetTrayOrderCount();
    } else {
        m_bHasTrayList = 0;
        m_nTrayCount = 0;
    }
    const std::optional<std::wstring> key = LookUpStatus();
    SMLOG(L"Get status code : %ls", key ? key->c_str() : L"(null)");
    m_bStatusFound = key.has_value();
    if (key) {
        if (cableOff(*key))
            return 0;
        if (key->size() > kStatusTextLength) {
            std::lock_guard<std::mutex> l(m_statusTextLock);
            m_szStatusCode.clear();
        }
        ApplyStatusEntry(*key);
    }
    m_bIgnorePrintingStatus = key ? m_parser.GetIgnorePrintingStatus(*key) : 0;
    return 1;
}

// The poll's decode against the tables read before, with the message of the entry found.
int SMFactory::RefreshStatusLocalizedMessage()
{
    if (m_bXmlRead == 0)
        SMLOG(L"ReadXML file is not success.");
    const std::optional<std::wstring> key = LookUpStatus();
    for (int i = 0; i < 8; ++i)
        SMLOG(L"by status[%d] = %02x", i, m_byStatusLookup[i]);
    SMLOG(L"Refresh Get status code : %ls", key ? key->c_str() : L"(null)");
    if (!key) {
        SMLOG(L"Failed to RefreshStatusLocalizedMessage.");
        SetLocalizedStatus(Caption(SMCaption::StatusNotAvailable));
        m_bRefreshed = 0;
        return 0;
    }
    m_bRefreshed = 1;
    ApplyStatusEntry(*key);
    m_bIgnorePrintingStatus = m_parser.GetIgnorePrintingStatus(GetStatusText());
    const std::wstring code = m_szStatusCode;
    if (m_bNotGMMode == 1) {
        std::wstring message;
        GetLocalizedMessageInNotGMMode(code, m_szNation, message, kLocalizedLength);
        SetLocalizedStatus(message);
        SMLOG(L"GetLocalizedMessageInNotGMMode -> %ls, size -> %d\n", message.c_str(),
              static_cast<int>(message.size()));
    } else {
        const std::wstring text = GetLocalizedStatusText(code, m_szNation);
        if (!text.empty() && text.size() <= StatusMsgManager::kMessageLength)
            SetLocalizedStatus(text);
    }
    return 1;
}

// Part 1: sizes of bytes 0, 2 and 4 into slots 0, n-1 and 1, names 0 to 2 into slots 0 to 2;
// part 2: sizes of bytes 0 and 2 into slots n-3 and n-2, names 3 and 4 into slots 3 and 4.
int SMFactory::SetTraySizeFromXml(const std::uint8_t* answer, int part)
{
    if (!answer) {
        SMLOG(L"Input buffer pStatusData is NULL!");
        return 0;
    }
    if ((part != 1 && part != 2) || !m_pUSBPrinterPort)
        return 0;
    const int n = m_nTrayCount;
    const int sizeSlots[2][3] = {{0, n - 1, 1}, {n - 3, n - 2, -1}};
    for (int i = 0; i < 3; ++i) {
        const int slot = sizeSlots[part - 1][i];
        std::wstring name;
        if (slot >= 0 && m_parser.GetPaperNameByNumber(answer[2 * i], name))
            m_pUSBPrinterPort->SetTrayPaperSize(slot, name);
    }
    const int firstName = part == 1 ? 0 : 3;
    const int names = part == 1 ? 3 : 2;
    for (int i = firstName; i < firstName + names; ++i)
        m_pUSBPrinterPort->SetTrayName(i, m_parser.GetTrayOrderName(i));
    return 1;
}

// The capacity query, then the sizes by the document's table or the port's own, then the copy.
void SMFactory::ReadUSBTrays()
{
    if (!m_pUSBPrinterPort)
        return;
    USBPrinterPort& port = *m_pUSBPrinterPort;
    const int n = m_nTrayCount;
    if (n <= 0) {
        SMLOG(L"Not support paper tray info through USB port.\n");
    } else {
        if (!port.GetTrayCapacityNLevel(n))
            SMLOG(L"GetTrayCapacityNLevel was failed through USB port.\n");
        std::uint8_t answer[8] = {};
        if (m_bHasTrayList == 1) {
            if (port.GetTraySizeNTypeData(answer, 1))
                SetTraySizeFromXml(answer, 1);
            if (n > 3 && port.GetTraySizeNTypeData(answer, 2))
                SetTraySizeFromXml(answer, 2);
        } else if (n > 3) {
            if (!port.GetTraySizeNType1To3() || !port.GetTraySizeNType4To5())
                SMLOG(L"GetTraySizeNType1To3 or GetTraySizeNType4To5 was failed through USB port.\n");
        } else if (!port.GetTraySizeNType1To3()) {
            SMLOG(L"GetTraySizeNType1To3 was failed through USB port.\n");
        }
    }
    const auto& trays = port.GetTrays();
    for (int i = 0; i < n && i < kTrays; ++i) {
        m_trays[i].nCapacity = trays[i].capacity;
        m_trays[i].nLevel = trays[i].level;
        m_trays[i].szPaperSize = enginetext::cut(trays[i].paperSize, 63);
        m_trays[i].szTrayName = enginetext::cut(trays[i].trayName, 191);
    }
}

// Byte 1 = 1 with byte 2 = 5.
int SMFactory::IsJobPrinting() const
{
    return m_byStatus[1] == 1 && m_byStatus[2] == 5 ? 1 : 0;
}

// The entry's STRING, or nothing.
std::wstring SMFactory::GetStatusXmlValue() const
{
    return m_parser.GetStatusString(m_szStatusCode).value_or(std::wstring());
}

// The toner kind the last document set.
int StatusEngine::GetDeviceKindFromXml()
{
    const int kind = g_TonerColor.GetTonerKind();
    return kind == 1 || kind == 2 ? kind : -1;
}
