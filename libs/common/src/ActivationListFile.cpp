#include "common/ActivationListFile.h"

#include "common/FileUtil.h"
#include "common/MsXmlWrapper.h"
#include "common/XmlText.h"

#include <plat/text.h>
#include <plat/xml.h>

namespace ActivationListFile {

// The name, the escaped value in double quotes.
std::wstring Attribute(const wchar_t* name, const std::wstring& value)
{
    return std::wstring(L" ") + name + L"=\"" + XmlText::EscapeMarkup(value) + L"\"";
}

// The element with its port as text.
std::wstring Device(const std::wstring& attributes, const std::wstring& port)
{
    return L"<device" + attributes + L">" + XmlText::EscapeMarkup(port) + L"</device>";
}

// The frame with its two line ends.
std::wstring Text(const std::wstring& devices, const wchar_t* isUpdate)
{
    std::wstring start = L"<activationlist";
    if (isUpdate != nullptr)
        start += Attribute(L"isupdate", isUpdate);
    return start + L">\r\n" + devices + L"\r\n</activationlist>";
}

// Parsed first, then written as it stands in one replacement.
bool Save(const std::wstring& path, const std::wstring& text)
{
    return MsXmlWrapper(text, false).IsLoaded() && FileUtil::ReplaceFile(path, plat::toUtf8(text));
}

// The list's element and its children.
bool Read(const std::wstring& path, const std::function<void(xmlNode*)>& each, std::wstring* isUpdate)
{
    MsXmlWrapper doc(path, true);
    xmlNode* root = doc.IsLoaded() ? doc.SelectFirst(L"//activationlist") : nullptr;
    if (root == nullptr)
        return false;
    if (isUpdate != nullptr) {
        isUpdate->clear();
        MsXmlWrapper::GetAttribute(root, L"isupdate", *isUpdate);
    }
    for (xmlNode* n : plat::xml::childElements(root))
        each(n);
    return true;
}

// Only a device element's attribute.
std::wstring AttributeOf(const xmlNode* device, const wchar_t* name)
{
    std::wstring v;
    if (plat::xml::nameOf(device) == "device")
        MsXmlWrapper::GetAttribute(const_cast<xmlNode*>(device), name, v);
    return v;
}

// Only a device element's text.
std::wstring PortOf(const xmlNode* device)
{
    return plat::xml::nameOf(device) == "device" ? plat::fromUtf8(plat::xml::textOf(device)) : std::wstring();
}

} // namespace ActivationListFile
