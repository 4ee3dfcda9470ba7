// One XML document loaded from a file or text, with lookups by path and position.
#include "XMLParser/CXMLSimulator.h"

#include "plat/text.h"
#include "plat/trace.h"
#include "plat/xml.h"

#include <cwchar>

namespace QVR::XMLParser {

namespace {

const wchar_t kCommentOpen[] = L"<!--";
const wchar_t kCommentClose[] = L"-->";

// Parsing as the suite's documents expect: whitespace between elements is not kept as nodes.
plat::xml::ParseOptions parseOptions(bool fromText)
{
    plat::xml::ParseOptions o;
    o.dropBlanks = true;
    o.ignoreDeclaredEncoding = fromText; // text arrives as Unicode whatever its declaration says
    return o;
}

// The given line (from 1) of a text, empty when out of range.
CString lineOf(const CString& text, long line)
{
    if (line <= 0)
        return {};
    std::size_t start = 0;
    for (long l = 1; l < line; ++l) {
        start = text.find(L'\n', start);
        if (start == CString::npos)
            return {};
        ++start;
    }
    std::size_t end = text.find(L'\n', start);
    CString s = text.substr(start, end == CString::npos ? CString::npos : end - start);
    if (!s.empty() && s.back() == L'\r')
        s.pop_back();
    return s;
}

// Our report of a libxml2 parse outcome.
XMLParseError toParseError(const plat::xml::ParseResult& r, const CString& url, const CString& source)
{
    XMLParseError e;
    e.url = url;
    if (!r.errors.empty()) {
        const plat::xml::Error& first = r.errors.front();
        e.errorCode = first.code;
        e.line = first.line;
        e.reason = plat::fromUtf8(first.message);
        e.srcText = lineOf(source, first.line);
    }
    return e;
}

// An empty document, as a failed load leaves.
std::shared_ptr<XMLDocHolder> emptyDocument()
{
    return std::make_shared<XMLDocHolder>(xmlNewDoc(plat::xml::xs("1.0")));
}

} // namespace

// Loads the source (a file path or XML text) after comment removal; a failed load leaves an empty
// document that is never saved.
CXMLSimulator::CXMLSimulator(const CString& source, const CString& rootName, int isFile, int releasePtr,
                             int save)
    : m_bSave(save), m_strRootName(rootName), m_bReleasePtr(releasePtr), m_bFile(isFile)
{
    m_pDoc = IXMLDOMDocumentPtr(emptyDocument());
    std::wstring src = source;
    RemoveUnwantedInfo(src);
    if (src.empty())
        return;
    m_vtSource = src;
    if (m_bFile) {
        plat::xml::ParseResult r =
            plat::xml::parseFile(std::filesystem::path(plat::toUtf8(src)), parseOptions(false));
        if (!r) {
            XMLParseError e = toParseError(r, src, {});
            processParseError(L"JXML File Load Failed", &e);
            return;
        }
        m_pDoc = IXMLDOMDocumentPtr(std::make_shared<XMLDocHolder>(r.doc.release()));
    } else {
        plat::xml::ParseResult r = plat::xml::parseMemory(plat::toUtf8(src), parseOptions(true));
        if (!r) {
            XMLParseError e = toParseError(r, {}, src);
            processParseError(L"JXML String Load Failed", &e);
            return;
        }
        m_pDoc = IXMLDOMDocumentPtr(std::make_shared<XMLDocHolder>(r.doc.release()));
    }
    m_bLoaded = true;
}

// A simulator over a node, without a document of its own.
CXMLSimulator::CXMLSimulator(IXMLDOMNodePtr node)
    : m_pCurNode(std::move(node)), m_bSave(1), m_bReleasePtr(0), m_bFile(1)
{
}

// Shares the document and current node; no lookup node of its own.
CXMLSimulator::CXMLSimulator(const CXMLSimulator& other)
    : m_pCurNode(other.m_pCurNode), m_bSave(other.m_bSave), m_pDoc(other.m_pDoc),
      m_vtSource(other.m_vtSource), m_strRootName(other.m_strRootName), m_bReleasePtr(other.m_bReleasePtr),
      m_bFile(other.m_bFile), m_bLoaded(other.m_bLoaded)
{
}

// Saves a file-loaded document back when asked to, then frees everything.
CXMLSimulator::~CXMLSimulator()
{
    try {
        if (m_bFile && m_bSave && m_pDoc && m_bLoaded) {
            CString why;
            if (!writeTo(m_vtSource, why)) {
                XMLParseError e;
                e.url = m_vtSource;
                e.reason = why;
                processParseError(L"CXMLSimulator Destructor: Save Failed", &e);
            }
        }
    } catch (...) {
    }
}

// Removes every complete comment; an opening marker without a closing one keeps the rest as it is.
int CXMLSimulator::RemoveUnwantedInfo(std::wstring& text)
{
    for (;;) {
        std::size_t open = text.find(kCommentOpen);
        if (open == std::wstring::npos)
            break;
        std::size_t close = text.find(kCommentClose, open + std::wcslen(kCommentOpen));
        if (close == std::wstring::npos)
            break;
        text.erase(open, close + std::wcslen(kCommentClose) - open);
    }
    return 0;
}

// The node an XPath expression selects in the document; null when none (or the expression is bad).
IXMLDOMNodePtr CXMLSimulator::select(const CString& xpath)
{
    dom::require(m_pDoc.get());
    plat::xml::Error err;
    xmlNode* n = plat::xml::selectSingle(m_pDoc.get(), plat::toUtf8(xpath), nullptr, &err);
    if (!n && err.code != 0)
        processCOMError(L"CXMLSimulator::selectSingleNode", _com_error(E_FAIL, plat::fromUtf8(err.message)));
    return n ? IXMLDOMNodePtr(m_pDoc.holder(), n) : IXMLDOMNodePtr();
}

// Builds the returned node from a found node (or an unbound one) and keeps it as the last lookup.
CXMLNode& CXMLSimulator::GetObj(IXMLDOMNodePtr found, long childCount)
{
    std::unique_ptr<CXMLNode> node;
    if (found) {
        node = std::make_unique<CXMLNode>(found, childCount);
        if (found.get()->type == XML_ELEMENT_NODE)
            node->m_pAttribMap = IXMLDOMNamedNodeMapPtr(found);
        node->m_pAttrib = std::make_unique<CXMLAttrib>(node->m_pAttribMap);
    } else {
        node = std::make_unique<CXMLNode>();
    }
    m_pLastNode = std::move(node);
    return *m_pLastNode;
}

// The root element, by the root name.
CXMLNode& CXMLSimulator::GetRoot()
{
    IXMLDOMNodePtr n = select(m_strRootName);
    return GetObj(n, dom::childCount(n.get()));
}

// The node at root name + "/" + path; the single blank selects the root itself.
CXMLNode& CXMLSimulator::GetObj(CString path)
{
    IXMLDOMNodePtr n = select(path == L" " ? m_strRootName : m_strRootName + L"/" + path);
    return GetObj(n, dom::childCount(n.get()));
}

// The child at a position of the document element.
CXMLNode& CXMLSimulator::GetObj(int index)
{
    dom::require(m_pDoc.get());
    xmlNode* root = xmlDocGetRootElement(m_pDoc.get());
    IXMLDOMNodePtr found;
    if (root && index >= 0 && index < dom::childCount(root)) {
        m_pCurNode = IXMLDOMNodePtr(m_pDoc.holder(), dom::childAt(root, index));
        found = m_pCurNode;
    }
    return GetObj(found, dom::childCount(found.get()));
}

// Writes the document to a file.
bool CXMLSimulator::writeTo(const CString& path, CString& why)
{
    if (!m_pDoc) {
        why = L"no document";
        return false;
    }
    if (!m_bLoaded) {
        why = L"the document did not load; the file is left as it is";
        return false;
    }
    const xmlDoc* d = m_pDoc.get();
    const char* enc = d->encoding ? reinterpret_cast<const char*>(d->encoding) : "UTF-8";
    std::string reason;
    if (!plat::xml::saveFile(d, std::filesystem::path(plat::toUtf8(path)), enc, true, &reason)) {
        why = plat::fromUtf8(reason);
        return false;
    }
    return true;
}

// Saves to the source file when the file flag is set; 1 on success.
int CXMLSimulator::Save()
{
    if (!m_bFile)
        return 0;
    CString why;
    if (writeTo(m_vtSource, why))
        return 1;
    XMLParseError e;
    e.url = m_vtSource;
    e.reason = why;
    processParseError(L"CXMLSimulator::Save: Failed", &e);
    return 0;
}

// Saves to the given path whatever the flags; 1 on success.
int CXMLSimulator::Save(CString path)
{
    CString why;
    if (writeTo(path, why))
        return 1;
    XMLParseError e;
    e.url = path;
    e.reason = why;
    processParseError(L"CXMLSimulator::Save:CString: Failed", &e);
    return 0;
}

// Writes one diagnostic line for a load or save failure.
void CXMLSimulator::processParseError(const CString& context, const XMLParseError* error)
{
    if (!error)
        return;
    CString line = L"[Context=" + context + L"] ";
    line += L"[Error Code=" + std::to_wstring(error->errorCode) + L"] ";
    line += L"[Line Number=" + std::to_wstring(error->line) + L"] ";
    line += L"[Url=" + error->url + L"] ";
    line += L"[Reason=" + error->reason + L"] ";
    line += L"[SrcText=" + error->srcText + L"] ";
    plat::trace(line);
}

// Writes one diagnostic line for a DOM failure.
void CXMLSimulator::processCOMError(const CString& context, const _com_error& error)
{
    CString line = L"[Context=" + context + L"] ";
    line += L"[Error Code=" + std::to_wstring(static_cast<long>(error.Error())) + L"] ";
    line += L"[Src=" + error.Source() + L"] ";
    line += L"[Reason=" + error.ErrorMessage() + L"] ";
    line += L"[SrcText=" + error.Description() + L"] ";
    plat::trace(line);
}

} // namespace QVR::XMLParser
