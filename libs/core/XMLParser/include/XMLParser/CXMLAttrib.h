// A view over the attribute map of one element, with one current attribute.
#pragma once

#include "XMLParser/XMLDOM.h"

namespace QVR::XMLParser {

class CXMLAttrib {
public:
    CXMLAttrib();
    explicit CXMLAttrib(IXMLDOMNamedNodeMapPtr attribMap);
    CXMLAttrib(const CXMLAttrib& other);
    CXMLAttrib& operator=(const CXMLAttrib& other);
    virtual ~CXMLAttrib();

    CXMLAttrib& operator[](LPCTSTR name);
    CXMLAttrib& operator[](int index);
    CXMLAttrib& operator=(LPCTSTR value);
    CXMLAttrib& Insert(LPCTSTR name, IXMLDOMNodePtr node);

    int m_nCount;
    CString m_strValue;
    CString m_strName;
    int m_bExist;
    IXMLDOMNamedNodeMapPtr m_pAttribMap;
    IXMLDOMNodePtr m_pAttribNode;
};

} // namespace QVR::XMLParser
