// The OEM manager: loads oem_config.xml from beside this library and answers OEM lookups, model
// names and the suite's COM identities.
#pragma once

#include "OEMFramework/COEMInfo.h"
#include "OEMFramework/IOEMMgr.h"
#include "OEMFramework/IProperty.h"
#include "OEMFramework/IXMLData.h"
#include "OEMFramework/OEMGuids.h"

#include <string>
#include <vector>

class COEMManager : public IOEMMgr {
public:
    COEMManager();
    COEMManager(const COEMManager& other);
    COEMManager& operator=(const COEMManager& other);
    ~COEMManager() override;

    long Initialize() override;
    long UnInitialize() override;
    long ResolveMacro(std::wstring text, std::wstring& out) override;
    long getPropertyValue(enAgentCategory category, std::wstring key, std::wstring& value) override;
    long GetModelCode(std::wstring modelName, std::wstring& code) override;
    void setManufacturer(std::wstring name) override;
    std::wstring getManufacturer() override;

    long GetManufacturerList(std::vector<std::wstring>& names);
    long GetFullModelName(std::wstring modelName, std::wstring& fullName);
    long IsSupportedManufacturer(std::wstring text, std::wstring& name);

    long GetOEMGUID(enGUIDTYPE type, std::wstring key, _GUID_IN_VARIOUS_FORMATS& out);
    long GetOEMPROGID(std::wstring key, _GUID_IN_VARIOUS_FORMATS& out);
    long GetOEMAPPID(std::wstring key, _GUID_IN_VARIOUS_FORMATS& out);
    long GetOEMLIBID(std::wstring key, _GUID_IN_VARIOUS_FORMATS& out);
    long GetOEMCLSID(std::wstring key, _GUID_IN_VARIOUS_FORMATS& out);
    long GetOEMIID(std::wstring key, _GUID_IN_VARIOUS_FORMATS& out);
    long GetOEMOTHERGUID(std::wstring key, _GUID_IN_VARIOUS_FORMATS& out);

    long RegisterAgents(std::wstring& name, IXMLData* data, IProperty* property);
    long LoadAgentCollection();
    long LoadManufacturerCollection();

protected:
    // Initialize with the configuration file at the given path.
    long InitializeFrom(const std::wstring& configPath);

private:
    long LoadFromXml();
    long UnLoadFromXml();

    COEMInfo m_oInfo;
    std::wstring m_strConfigPath;
    bool m_bLoaded;
    std::wstring m_strManufacturer;
};
