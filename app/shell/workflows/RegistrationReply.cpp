#include "RegistrationReply.h"

#include "common/MsXmlWrapper.h"
#include "plat/text.h"
#include "plat/xml.h"

// Parses the reply and keeps the attributes of its first element `name`.
bool RegistrationReply::Read(const std::wstring& reply, const std::wstring& name)
{
    attributes_.clear();
    if (reply.empty())
        return false;
    MsXmlWrapper doc(reply, false);
    if (!doc.IsLoaded())
        return false;
    XmlDocumentPtr d = doc.GetDocument();
    std::string path = "//" + plat::toUtf8(name);
    xmlNode* node = nullptr;
    for (xmlNode* n : plat::xml::selectAll(d.get(), path.c_str())) {
        node = n;
        break;
    }
    if (node == nullptr)
        return false;
    MsXmlWrapper::GetAttributes(node, attributes_);
    return true;
}

// Reads the reply and hands out the element's Result.
bool RegistrationReply::ReadResult(const std::wstring& reply, const std::wstring& name, std::wstring* result)
{
    if (!Read(reply, name))
        return false;
    if (result != nullptr)
        *result = Attribute(L"Result");
    return true;
}

// The attribute's value, empty when absent.
std::wstring RegistrationReply::Attribute(const std::wstring& name) const
{
    auto it = attributes_.find(name);
    return it == attributes_.end() ? std::wstring() : it->second;
}

// Whether the element has the attribute.
bool RegistrationReply::Has(const std::wstring& name) const
{
    return attributes_.count(name) != 0;
}

// Bytes 4 to 7 of the header as a big-endian number.
std::uint32_t RegistrationReply::OptionReplyLength(const std::uint8_t head[8])
{
    return (std::uint32_t(head[4]) << 24) | (std::uint32_t(head[5]) << 16) | (std::uint32_t(head[6]) << 8) |
           head[7];
}

// 1 when the document's F2PC_Opt says "SUCCESS".
int RegistrationReply::OptionReplyResult(const std::string& utf8, bool& answered)
{
    RegistrationReply r;
    answered = r.Read(plat::fromUtf8(utf8), L"F2PC_Opt");
    return answered && r.Attribute(L"Result") == L"SUCCESS" ? 1 : 0;
}
