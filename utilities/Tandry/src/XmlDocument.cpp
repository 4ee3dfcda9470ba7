#include "XmlDocument.h"

// The wrapper over the source.
XmlDocument::XmlDocument(const std::wstring& source, bool fromFile)
    : wrapper_(std::make_unique<MsXmlWrapper>(source, fromFile)), fromFile_(fromFile), source_(source)
{
}

// The first selected node's text.
long XmlDocument::GetNodeText(const std::wstring& xpath, std::wstring& text) const
{
    if (!IsLoaded())
        return kNotFound;
    try {
        return wrapper_->SelectText(xpath, text) == 0 ? 0 : kNotFound;
    } catch (const _com_error&) {
        return kNotFound;
    }
}

// The first selected node's attribute.
long XmlDocument::GetAttribute(const std::wstring& xpath, const std::wstring& name, std::wstring& value) const
{
    if (!IsLoaded())
        return kNotFound;
    try {
        return GetNodeAttribute(wrapper_->SelectFirst(xpath), name, value);
    } catch (const _com_error&) {
        return kNotFound;
    }
}

// The node's attribute of that exact name.
long XmlDocument::GetNodeAttribute(xmlNode* node, const std::wstring& name, std::wstring& value)
{
    if (node == nullptr)
        return kNotFound;
    XmlAttributeMap attributes;
    MsXmlWrapper::GetAttributes(node, attributes);
    const auto it = attributes.find(name);
    if (it == attributes.end())
        return kNotFound;
    value = it->second;
    return 0;
}

// To the path, or back to the source file.
bool XmlDocument::Save(const std::wstring& path)
{
    if (path.empty() && !fromFile_)
        return false;
    return wrapper_->Save(path.empty() ? source_ : path);
}
