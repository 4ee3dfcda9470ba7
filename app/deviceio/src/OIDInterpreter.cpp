#include "deviceio/OIDInterpreter.h"

#include "deviceio/OidTable.h"

using VeltorFramework::SNMPSDK::SSNMPOidDesc;

namespace QVR::DeviceIO {

OIDInterpreter::OIDInterpreter() = default;
OIDInterpreter::~OIDInterpreter() = default;

// Reads the key's object or subtree as OID.xml describes it.
int OIDInterpreter::ReadByKey(const std::wstring& key, OidValueMap& values, int* deviceAnswers)
{
    const OidTable::Attributes attributes = OidTable::Instance().Lookup(key);
    auto value = [&attributes](const wchar_t* name) {
        auto it = attributes.find(name);
        return it == attributes.end() ? std::wstring() : it->second;
    };
    const std::wstring type = value(L"type");
    const std::wstring oid = value(L"oid");
    if (type == L"SINGLE") {
        const std::wstring input = value(L"input");
        const int kind =
            input == L"BYTE_BUF" || input == L"WSTRING" ? SSNMPOidDesc::kBytes : SSNMPOidDesc::kText;
        return m_wrapper.GetOIDs({SSNMPOidDesc(oid, kind)}, values);
    }
    if (type == L"GROUP")
        return m_wrapper.WalkAndCollect(oid, values, deviceAnswers, std::wstring());
    return 0;
}

// Hands the address to the wrapper.
int OIDInterpreter::SetDevice(std::wstring address)
{
    return m_wrapper.SetDevice(address);
}

// Walks the subtree below the root.
int OIDInterpreter::WalkOid(std::wstring root, OidValueMap& values, int* deviceAnswers)
{
    return m_wrapper.WalkAndCollect(root, values, deviceAnswers, std::wstring());
}

// Asks the device for its status object.
int OIDInterpreter::DeviceAnswers()
{
    return m_wrapper.GetStatusFromDevice();
}

} // namespace QVR::DeviceIO
