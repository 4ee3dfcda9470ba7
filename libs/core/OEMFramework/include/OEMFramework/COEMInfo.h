// The whole OEM description: properties, aliases, texts, paths, manufacturers and the macro resolver.
#pragma once

#include "OEMFramework/CMacroResolver.h"
#include "OEMFramework/CManufacturers.h"
#include "OEMFramework/COEMAlias.h"
#include "OEMFramework/COEMPaths.h"
#include "OEMFramework/COEMProperty.h"
#include "OEMFramework/COEMString.h"
#include "OEMFramework/IXMLData.h"
#include "OEMFramework/enAgentCategory.h"

#include <string>

class COEMInfo : public IXMLData {
public:
    COEMInfo();
    COEMInfo(const COEMInfo& other);
    COEMInfo& operator=(const COEMInfo& other);

    long Attach(COEMManager* owner) override;
    long Detach() override;
    long LoadFromXml(const std::wstring& xml) override;
    // Looks a key up by category; with `resolve` the value's macros are resolved and the result is 0.
    virtual long GetValue(enAgentCategory category, std::wstring key, std::wstring& value, bool resolve);

    // The model name without its manufacturer name and model postfix.
    long ModelCode(const std::wstring& modelName, std::wstring& code);

    COEMManager* m_pOwner = nullptr;
    COEMProperty m_oProperty{L"oem"};
    COEMAlias m_oAlias{L"oem"};
    COEMString m_oString{L"oem"};
    COEMPaths m_oPaths{L"oem"};
    CManufacturers m_oManufacturers;
    CMacroResolver m_oResolver;
};
