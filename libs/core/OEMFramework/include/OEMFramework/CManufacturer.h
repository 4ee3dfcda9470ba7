// One manufacturer: its properties, texts and paths, keyed below its lower-cased name.
#pragma once

#include "OEMFramework/COEMPaths.h"
#include "OEMFramework/COEMProperty.h"
#include "OEMFramework/COEMString.h"

#include <string>

class CManufacturer : public IProperty {
public:
    // Builds the manufacturer from its name and its manufacturer element as XML text.
    CManufacturer(std::wstring name, const std::wstring& xml);

    long GetValue(std::wstring key, std::wstring& value) override;
    virtual long Reserved1() { return 0; }
    virtual long Reserved2() { return 0; }

    COEMProperty m_oProperty;
    COEMString m_oString;
    COEMPaths m_oPaths;
    std::wstring m_strName;
};
