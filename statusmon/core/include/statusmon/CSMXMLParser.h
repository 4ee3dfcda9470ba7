// The reader of a device's status-monitor document and of the program's help map: it finds each
// section of the document by element name anywhere in it, hands out the status, general-message,
// paper-size and tray entries one by one, sets the toner colour flags, and finds up to five help
// pages per status in the help map (layout A with a "Default" element and default pages per class,
// or layout B, one element per status key).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plat/xml.h"

// A status entry (or, through getGeneralInfo, a general-message entry); texts of 255 characters.
struct SMInfo {
    static constexpr std::size_t kTextLength = 255;
    static constexpr int kHelpPages = 5;
    std::wstring szElementName;
    std::wstring szString;
    std::wstring szGeneralMsg;
    std::wstring szGeneralString;
    std::uint8_t byCode[8] = {};
    std::uint8_t byMask[8] = {};
    std::wstring pHelp[kHelpPages];
    std::int32_t bShowTonerLevel = 0;
    std::int32_t bLowTonerStatus = 0;
    std::wstring szStandardCode;
    std::int32_t bIgnorePrintingStatus = 0;
};

// A paper-size entry; texts of 63 characters.
struct PaperSizeInfo {
    static constexpr std::size_t kTextLength = 63;
    std::wstring szElementName;
    std::wstring szName;
    std::wstring szSnmpCode;
    std::wstring szUsbCode;
    std::wstring szCompare;
    std::wstring szFeedDir;
    std::wstring szXFeedDir;
};

// A tray entry; texts of 63 characters.
struct TrayNameInfo {
    std::wstring szElementName;
    std::wstring szName;
};

class CSMXMLParser {
public:
    CSMXMLParser();
    ~CSMXMLParser();
    CSMXMLParser(const CSMXMLParser&) = delete;
    CSMXMLParser& operator=(const CSMXMLParser&) = delete;

    // Loads both documents and finds the sections; 1 when all was found. A status document that
    // cannot be loaded gives 0 with StatusDocumentLoaded() 0 (the process goes on).
    int Initialize(const std::wstring& statusPath, const std::wstring& helpPath);
    // The toner-order text when it has 1 to 511 characters, else empty.
    std::wstring GetTonerOrder() const;
    int GetStatusCount() const { return m_nStatusCount; }
    int GetGeneralMsgCount() const { return m_nGeneralMsgCount; }
    int GetPaperSizeCount() const { return m_nPaperSizeCount; }
    int GetTrayNameCount() const { return m_nTrayNameCount; }
    int HasTrayPaperSensor() const { return m_bTrayPaperSensor; }
    int HasGeneralMsg() const { return m_bHasGeneralMsg; }
    int HasExtendedJobTableCode() const { return m_bExtendedJobTableCode; }
    int HasMultiTonerID() const { return m_bMultiTonerID; }
    int StatusDocumentLoaded() const { return m_bStatusDocumentLoaded; }
    void SetDefaultMask(const std::uint8_t (&mask)[8]);
    // The help key of layout A: 1 the status key, 0 the general-message key.
    void SetHelpKeyIsElementName(int flag) { m_bHelpKeyIsElementName = flag; }

    int getSMInfo(int index, SMInfo& info);
    int getGeneralInfo(int index, SMInfo& info) const;
    int getPaperSizeInfo(int index, PaperSizeInfo& info) const;
    int getTrayNameInfo(int index, TrayNameInfo& info) const;

    // The default pages of layout A, filled by the first status entry that reaches its help step.
    std::vector<std::wstring> m_helpErrorPages;
    std::vector<std::wstring> m_helpWarningPages;
    std::vector<std::wstring> m_helpInfoPages;

private:
    // The capability flags of every Capabilities element.
    void ReadCapabilities();
    // The toner flags from the TonerOrder element's attributes; 0 when it has none.
    int setTonerAttrInfo(xmlNode* tonerOrder);
    // The toner flags from TonerID's children; 0 when there are none.
    int setTonerIdInfo();
    // The child nodes of the first element of that name into `nodes`; false when it is missing.
    bool sectionNodes(const char* name, std::vector<xmlNode*>& nodes, int& count);
    // The help pages of a status entry; 1 when the entry may be used.
    int readHelpPages(SMInfo& info);
    // Recognises the help map's layout and reads its default lists, once.
    void recogniseHelpLayout();

    plat::xml::DocPtr m_pIOXMLDom;
    plat::xml::DocPtr m_pHelpXMLDom;
    std::vector<xmlNode*> m_pIOStatusNodes;
    std::vector<xmlNode*> m_pIOGeneralMsgNodes;
    std::vector<xmlNode*> m_pIOPaperSizeNodes;
    std::vector<xmlNode*> m_pIOTrayNameNodes;
    std::vector<xmlNode*> m_pIOTonerIDNodes;
    std::wstring m_strTonerOrder;
    int m_nStatusCount = 0;
    int m_nGeneralMsgCount = 0;
    int m_nPaperSizeCount = 0;
    int m_nTrayNameCount = 0;
    std::uint8_t m_byDefaultMask[8] = {};
    int m_bExtendedJobTableCode = 0;
    int m_bTrayPaperSensor = 0;
    int m_bMultiTonerID = 0;
    int m_bHasGeneralMsg = 0;
    int m_bStatusDocumentLoaded = 0;
    int m_bHelpKeyIsElementName = 0;
    int m_bHelpKindKnown = 0;
    int m_bCommonHelp = 0;
};
