#include "alertcore/StatusInfoDecoder.h"

#include <vector>

#include "common/FileUtil.h"
#include "plat/text.h"
#include "plat/xml.h"

namespace Alert {

namespace {

// The first element of that name in document order below (and with) the node.
xmlNode* findElement(xmlNode* node, const std::string& name)
{
    for (; node != nullptr; node = node->next) {
        if (!plat::xml::isElement(node))
            continue;
        if (plat::xml::nameOf(node) == name)
            return node;
        if (xmlNode* found = findElement(node->children, name))
            return found;
    }
    return nullptr;
}

// The node's element children in order.
std::vector<xmlNode*> elementChildren(xmlNode* node)
{
    std::vector<xmlNode*> children;
    for (xmlNode* c = node->children; c != nullptr; c = c->next)
        if (plat::xml::isElement(c))
            children.push_back(c);
    return children;
}

// An attribute as wide text; empty when absent.
std::wstring attributeText(xmlNode* node, const char* name)
{
    return plat::fromUtf8(plat::xml::attributeOr(node, name));
}

// The named node of the description document.
xmlNode* namedNode(xmlDoc* doc, const std::wstring& name)
{
    xmlNode* root = plat::xml::rootElement(doc);
    if (root == nullptr || plat::xml::nameOf(root) != "statusinfo")
        return nullptr;
    return findElement(root->children, plat::toUtf8(name));
}

} // namespace

// The pointer and the file in the data folder's UIScripts.
StatusInfoDecoder::StatusInfoDecoder(const unsigned char* status)
    : status_(status), path_(FileUtil::GetAllUsersFolder() + L"/UIScripts/StatusInfo.xml")
{
}

// Reads the description file (never writes it) and decodes the named node by its data type.
int StatusInfoDecoder::Decode(const std::wstring& nodeName, std::wstring& text)
{
    plat::xml::ParseResult parsed = plat::xml::parseFile(plat::toUtf8(path_));
    if (!parsed.doc)
        return 0;
    xmlNode* node = namedNode(parsed.doc.get(), nodeName);
    return node == nullptr ? 0 : DecodeNode(parsed.doc.get(), node, text);
}

// Decode of "statustype".
int StatusInfoDecoder::DecodeStatusType(std::wstring& text)
{
    return Decode(L"statustype", text);
}

// "BIT" or "DEC"; 0 for any other data type.
int StatusInfoDecoder::DecodeNode(xmlDoc* doc, xmlNode* node, std::wstring& text)
{
    std::string type = plat::xml::attributeOr(node, "datatype");
    if (type == "BIT")
        return DecodeBits(node, text);
    if (type == "DEC")
        return DecodeValue(doc, node, text);
    return 0;
}

// The number after the first "_" of "loc", when it is one of the 8 bytes.
bool StatusInfoDecoder::StatusByte(xmlNode* node, unsigned char& byte) const
{
    std::string loc = plat::xml::attributeOr(node, "loc");
    std::size_t bar = loc.find('_');
    if (bar == std::string::npos || bar + 1 >= loc.size())
        return false;
    int index = 0;
    for (std::size_t i = bar + 1; i < loc.size() && loc[i] >= '0' && loc[i] <= '9'; ++i) {
        index = index * 10 + (loc[i] - '0');
        if (index >= kStatusBytes)
            return false;
    }
    if (loc[bar + 1] < '0' || loc[bar + 1] > '9')
        return false;
    byte = status_[index];
    return true;
}

// The name and a blank of each child whose bit is set; 1 when one was appended.
int StatusInfoDecoder::DecodeBits(xmlNode* node, std::wstring& text)
{
    unsigned char byte = 0;
    if (!StatusByte(node, byte))
        return 0;
    int appended = 0;
    for (xmlNode* child : elementChildren(node)) {
        std::string value = plat::xml::attributeOr(child, "value");
        if (value.empty() || value.size() > 1 || value[0] < '0' || value[0] > '7')
            continue;
        if (byte & (1u << (value[0] - '0'))) {
            text += attributeText(child, "name") + L" ";
            appended = 1;
        }
    }
    return appended;
}

// The b-th child's name and ":", its sub-status word and the decoding of its first child.
int StatusInfoDecoder::DecodeValue(xmlDoc* doc, xmlNode* node, std::wstring& text)
{
    unsigned char byte = 0;
    if (!StatusByte(node, byte))
        return 0;
    std::vector<xmlNode*> children = elementChildren(node);
    if (byte == 0 || byte > children.size())
        return 1;
    xmlNode* outcome = children[byte - 1];
    text += attributeText(outcome, "name") + L":";
    std::wstring sub = attributeText(outcome, "substat2");
    if (!sub.empty())
        DecodeSubStatus(doc, sub, text);
    std::vector<xmlNode*> further = elementChildren(outcome);
    if (!further.empty()) {
        std::string type = plat::xml::attributeOr(further[0], "datatype");
        if (type == "DEC")
            DecodeValue(doc, further[0], text);
        else if (type == "BIT")
            DecodeBits(further[0], text);
        else
            return 0;
    }
    return 1;
}

// The word the named node's byte selects, and ":".
int StatusInfoDecoder::DecodeSubStatus(xmlDoc* doc, const std::wstring& nodeName, std::wstring& text)
{
    xmlNode* node = namedNode(doc, nodeName);
    unsigned char byte = 0;
    if (node == nullptr || !StatusByte(node, byte))
        return 1;
    std::vector<xmlNode*> children = elementChildren(node);
    if (byte >= 1 && byte <= children.size())
        text += attributeText(children[byte - 1], "name") + L":";
    return 1;
}

} // namespace Alert
