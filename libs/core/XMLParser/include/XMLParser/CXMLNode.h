// A node object bound to one DOM node that also describes the result of its last lookup.
#pragma once

#include "XMLParser/CXMLAttrib.h"
#include "XMLParser/XMLDOM.h"

#include <memory>
#include <vector>

namespace QVR::XMLParser {

class CXMLNode {
public:
    CXMLNode();
    CXMLNode(IXMLDOMNodePtr node, long childCount);
    // Takes over the other node's child and attribute objects.
    CXMLNode(CXMLNode& other);
    CXMLNode(CXMLNode&& other);
    virtual ~CXMLNode();

    CXMLNode& operator[](int index);
    CXMLNode& operator[](LPCTSTR name);
    CXMLNode& getchildNodewithConstraint(LPCTSTR elementName, LPCTSTR attribName, LPCTSTR attribValue);
    int isExist();
    CXMLNode Insert(CString name, std::vector<CString>& attribNames);
    int Delete(int index);
    int DeleteAllFrom(int index);
    int getXML(CString& xml);
    CXMLNode& operator=(LPCTSTR text);
    CXMLNode& operator=(CXMLNode& other);
    void CopyInstance(CXMLNode& other, bool unused);

    long m_lChildCnt;
    int m_bExist;
    CString m_strValue;
    CString m_strName;
    CString m_strText;
    CString m_strChildValue;
    CString m_strXML;
    std::unique_ptr<CXMLNode> m_pChild;
    std::unique_ptr<CXMLAttrib> m_pAttrib;
    IXMLDOMNodePtr m_pNode;
    IXMLDOMNamedNodeMapPtr m_pAttribMap;

private:
    // Makes `child` the looked-up node: child object and attribute objects over it.
    void takeChild(xmlNode* child);
};

} // namespace QVR::XMLParser
