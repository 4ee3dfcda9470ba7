// The fax programs' XML document over the platform's safe parser.
#include "faxcommon/DomParser.h"

#include <plat/text.h>

#include <cstdio>

namespace faxxml {
namespace {

SharedDoc share(plat::xml::DocPtr doc)
{
    return SharedDoc(doc.release(), plat::xml::DocDeleter{});
}

SharedDoc emptyDocument()
{
    return share(plat::xml::DocPtr(xmlNewDoc(plat::xml::xs("1.0"))));
}

// A value up to its first carriage return or line feed.
std::wstring firstLine(const xmlChar* value)
{
    std::string text = plat::xml::str(value);
    const std::size_t end = text.find_first_of("\r\n");
    if (end != std::string::npos)
        text.resize(end);
    return plat::fromUtf8(text);
}

} // namespace

bool CDomNodeList::Reset()
{
    if (!present_)
        return false;
    next_ = 0;
    return true;
}

CDomNode CDomNodeList::NextNode()
{
    if (next_ >= nodes_.size())
        return {};
    return CDomNode(doc_, nodes_[next_++]);
}

CDomNode CDomNodeList::GetItem(std::size_t index) const
{
    return index < nodes_.size() ? CDomNode(doc_, nodes_[index]) : CDomNode();
}

bool CDomParser::Create()
{
    if (!doc_)
        doc_ = emptyDocument();
    return doc_ != nullptr;
}

bool CDomParser::Load(const std::wstring& path)
{
    if (!doc_)
        return false;
    path_ = path.substr(0, kMaxPath);
    plat::xml::ParseResult parsed = plat::xml::parseDocumentFile(std::filesystem::path(plat::toUtf8(path)));
    if (!parsed) {
        doc_ = emptyDocument();
        return false;
    }
    doc_ = share(std::move(parsed.doc));
    return true;
}

std::vector<xmlNode*> CDomParser::select(const char* format, va_list args)
{
    char xpath[kMaxXPath + 2];
    const int n = std::vsnprintf(xpath, sizeof xpath, format, args);
    if (n < 0 || static_cast<std::size_t>(n) > kMaxXPath || !Create())
        return {};
    return plat::xml::selectAll(doc_.get(), std::string_view(xpath, static_cast<std::size_t>(n)));
}

CDomNodeList CDomParser::SelectNodes(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vector<xmlNode*> nodes = select(format, args);
    va_end(args);
    return CDomNodeList(doc_, std::move(nodes));
}

CDomNode CDomParser::SelectSingleNode(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vector<xmlNode*> nodes = select(format, args);
    va_end(args);
    return nodes.empty() ? CDomNode() : CDomNode(doc_, nodes.front());
}

std::wstring CDomParser::GetNodeText(const CDomNode& node)
{
    if (!node || !node.document())
        return {};
    xmlNode* text = plat::xml::selectSingle(node.document().get(), "./text()", node.get());
    if (!text || (text->type != XML_TEXT_NODE && text->type != XML_CDATA_SECTION_NODE))
        return {};
    return firstLine(text->content);
}

std::wstring CDomParser::GetNodeValueText(const CDomNode& node)
{
    xmlNode* n = node.get();
    if (!n)
        return {};
    switch (n->type) {
    case XML_ATTRIBUTE_NODE: {
        xmlChar* value = xmlNodeGetContent(n);
        std::wstring text = firstLine(value);
        xmlFree(value);
        return text;
    }
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
        return firstLine(n->content);
    default:
        return {}; // an element has no value of its own
    }
}

CDomNode CDomParser::GetFirstChild(const CDomNode& node)
{
    return node ? CDomNode(node.document(), node.get()->children) : CDomNode();
}

CDomAttributes CDomParser::GetAttributes(const CDomNode& node)
{
    return plat::xml::isElement(node.get()) ? CDomAttributes(node.document(), node.get()) : CDomAttributes();
}

CDomNode CDomParser::GetNamedItem(const CDomAttributes& attributes, const std::string& name)
{
    if (!attributes)
        return {};
    for (xmlAttr* a = attributes.element()->properties; a; a = a->next) {
        const bool prefixed = a->ns && a->ns->prefix;
        const std::string full = prefixed ? plat::xml::str(a->ns->prefix) + ":" + plat::xml::str(a->name)
                                          : plat::xml::str(a->name);
        if (full == name)
            return CDomNode(attributes.document(), reinterpret_cast<xmlNode*>(a));
    }
    return {};
}

} // namespace faxxml
