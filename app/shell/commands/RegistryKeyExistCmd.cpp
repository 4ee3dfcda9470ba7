#include "commands/RegistryKeyExistCmd.h"

#include <cwchar>

#include "commands/ReqCmdMgr.h"
#include "common/MsXmlWrapper.h"
#include "common/Registry.h"
#include "plat/xml.h"

// Registers the check as "RegistryKeyExist".
RegistryKeyExistCmd::RegistryKeyExistCmd()
{
    ReqCmdMgr::Instance()->RegisterReqCmd(L"RegistryKeyExist", this);
}

// Unregisters the check.
RegistryKeyExistCmd::~RegistryKeyExistCmd()
{
    ReqCmdMgr::Instance()->UnRegisterReqCmd(L"RegistryKeyExist");
}

// Reads the value named by the "key" attribute of the parameter's element, in the 32-bit view when
// "is32bit" is not 0.
bool RegistryKeyExistCmd::Check(std::wstring param)
{
    std::wstring key;
    std::wstring is32bit;
    try {
        MsXmlWrapper doc(param, false);
        if (!doc.IsLoaded())
            return false;
        xmlNode* root = plat::xml::rootElement(doc.GetDocument().get());
        MsXmlWrapper::GetAttribute(root, L"key", key);
        MsXmlWrapper::GetAttribute(root, L"is32bit", is32bit);
    } catch (const _com_error&) {
        return false;
    }
    HKEY hive;
    std::wstring subkey;
    std::wstring valueName;
    if (!Registry::SplitPath(key, hive, subkey, valueName))
        return false;
    BYTE data[kValueBytes];
    bool view32 = std::wcstol(is32bit.c_str(), nullptr, 10) != 0;
    return Registry::ReadRaw(hive, subkey, valueName, data, sizeof data, view32);
}
