#include "SpoolerPrinterRecord.h"

#include "XmlDocument.h"
#include "common/StringUtil.h"
#include "common/XmlText.h"

// An address that identifies the device, else the port.
std::wstring SpoolerPrinterRecord::Key() const
{
    return isnet && !ipaddress.empty() ? ipaddress : port;
}

// Name, kind, address or port, driver.
bool SpoolerPrinterRecord::Equals(const SpoolerPrinterRecord& other) const
{
    if (name != other.name || isnet != other.isnet || driver != other.driver)
        return false;
    if (isnet && (!ipaddress.empty() || !other.ipaddress.empty()))
        return ipaddress == other.ipaddress;
    return StringUtil::CompareNoCase(port, other.port) == 0;
}

// The attributes of "/printer".
bool SpoolerPrinterRecord::FromXml(const std::wstring& xml)
{
    const XmlDocument doc(xml, false);
    if (!doc.IsLoaded())
        return false;
    struct {
        const wchar_t* attribute;
        std::wstring* field;
    } fields[] = {{L"name", &name},     {L"port", &port}, {L"ipaddress", &ipaddress},
                  {L"driver", &driver}, {L"mfg", &mfg},   {L"model", &model}};
    for (const auto& f : fields) {
        f.field->clear();
        doc.GetAttribute(L"/printer", f.attribute, *f.field);
    }
    std::wstring net;
    doc.GetAttribute(L"/printer", L"isnet", net);
    isnet = net == L"1";
    return true;
}

// <printer name="..." port="..." ipaddress="..." driver="..." mfg="..." model="..." isnet="1" />.
std::wstring SpoolerPrinterRecord::ToXml() const
{
    std::wstring out = L"<printer";
    const std::pair<const wchar_t*, const std::wstring*> fields[] = {
        {L"name", &name}, {L"port", &port}, {L"ipaddress", &ipaddress}, {L"driver", &driver},
        {L"mfg", &mfg},   {L"model", &model}};
    for (const auto& [attribute, value] : fields) {
        out += L' ';
        out += attribute;
        out += L"=\"";
        XmlText::AppendEscapedAttribute(out, *value);
        out += L'"';
    }
    out += isnet ? L" isnet=\"1\" />" : L" isnet=\"0\" />";
    return out;
}
