// Template parts of the OEM text helpers.
#pragma once

#include "XMLParser/CXMLSimulator.h"

namespace oemtext {

// Visits each element child (as its looked-up parent node) of the root of an XML text.
template <typename F> void forEachChildElement(const std::wstring& xml, const std::wstring& rootName, F visit)
{
    QVR::XMLParser::CXMLSimulator sim(xml, rootName, 0, 1, 1);
    QVR::XMLParser::CXMLNode root = sim.GetRoot();
    if (!root.isExist())
        return;
    for (long i = 0; i < root.m_lChildCnt; ++i) {
        root[static_cast<int>(i)];
        if (!root.m_bExist || !root.m_pChild || !root.m_pChild->m_pNode.get() ||
            root.m_pChild->m_pNode.get()->type != XML_ELEMENT_NODE)
            continue;
        visit(root);
    }
}

} // namespace oemtext
