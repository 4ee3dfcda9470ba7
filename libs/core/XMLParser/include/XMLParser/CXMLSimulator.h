// One loaded XML document handing out nodes by path or position.
#pragma once

#include "XMLParser/CXMLNode.h"
#include "XMLParser/XMLDOM.h"

#include <memory>
#include <string>

namespace QVR::XMLParser {

class CXMLSimulator {
public:
    // Source (file path or XML text), root name, file flag, release flag, save flag.
    CXMLSimulator(const CString& source, const CString& rootName, int isFile, int releasePtr, int save);
    explicit CXMLSimulator(IXMLDOMNodePtr node);
    CXMLSimulator(const CXMLSimulator& other);
    CXMLSimulator& operator=(const CXMLSimulator&) = delete;
    virtual ~CXMLSimulator();

    CXMLNode& GetRoot();
    CXMLNode& GetObj(CString path);
    CXMLNode& GetObj(int index);
    int Save();
    int Save(CString path);

    void SetReleasePtrFlag(int flag) { m_bReleasePtr = flag; }
    int GetReleasePtrFlag() { return m_bReleasePtr; }
    void SetFileFlag(int flag) { m_bFile = flag; }
    int GetFileFlag() { return m_bFile; }
    void SetSaveFlag(int flag) { m_bSave = flag; }
    int GetSaveFlag() { return m_bSave; }

    void processParseError(const CString& context, const XMLParseError* error);
    void processCOMError(const CString& context, const _com_error& error);

    IXMLDOMNodePtr m_pCurNode;
    int m_bSave;
    IXMLDOMDocumentPtr m_pDoc;
    CString m_vtSource;
    CString m_strRootName;
    int m_bReleasePtr;
    int m_bFile;
    std::unique_ptr<CXMLNode> m_pLastNode;

private:
    int RemoveUnwantedInfo(std::wstring& text);
    CXMLNode& GetObj(IXMLDOMNodePtr found, long childCount);
    // Finds the node an XPath expression selects in the document.
    IXMLDOMNodePtr select(const CString& xpath);
    // Writes the document to a file; false with the reason on failure.
    bool writeTo(const CString& path, CString& why);

    bool m_bLoaded = false; // the document came from a successful load and may be saved
};

} // namespace QVR::XMLParser
