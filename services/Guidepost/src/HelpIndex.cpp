#include "HelpIndex.h"

#include "plat/text.h"

namespace {

// An element's text without blanks or line ends at either end.
std::wstring trimmedText(const xmlNode* element)
{
    return std::wstring(plat::trim(std::wstring_view(plat::fromUtf8(plat::xml::textOf(element)))));
}

// The first child element with exactly that name.
const xmlNode* childNamed(const xmlNode* parent, std::string_view name)
{
    if (parent == nullptr)
        return nullptr;
    for (const xmlNode* child : plat::xml::childElements(parent))
        if (plat::xml::isElementNamed(child, name))
            return child;
    return nullptr;
}

} // namespace

// The document's "HTML" element below its "StatusMonitorInfo" root.
HelpIndex::HelpIndex(plat::xml::ParseResult parsed) : doc_(std::move(parsed.doc))
{
    xmlNode* root = doc_ ? plat::xml::rootElement(doc_.get()) : nullptr;
    if (plat::xml::isElementNamed(root, "StatusMonitorInfo"))
        html_ = const_cast<xmlNode*>(childNamed(root, "HTML"));
}

// Parsed as the suite reads its own documents.
HelpIndex::HelpIndex(const std::filesystem::path& file) : HelpIndex(plat::xml::parseDocumentFile(file)) {}

// Parsed from memory with the same options.
HelpIndex HelpIndex::FromBytes(std::string_view bytes)
{
    return HelpIndex(plat::xml::parseMemory(bytes, {.dropBlanks = true}));
}

// Compared with the element names exactly.
const xmlNode* HelpIndex::Topic(const std::wstring& topic) const
{
    return topic.empty() ? nullptr : childNamed(html_, plat::toUtf8(topic));
}

// "Default", then the kind below it.
const xmlNode* HelpIndex::Default(const char* kind) const
{
    return childNamed(childNamed(html_, "Default"), kind);
}

// One page per child element.
std::vector<std::wstring> HelpIndex::Pages(const xmlNode* topic)
{
    std::vector<std::wstring> pages;
    if (topic != nullptr)
        for (const xmlNode* page : plat::xml::childElements(topic))
            pages.push_back(trimmedText(page));
    return pages;
}

// The element's whole text.
std::wstring HelpIndex::Text(const xmlNode* topic)
{
    return topic != nullptr ? trimmedText(topic) : std::wstring();
}
