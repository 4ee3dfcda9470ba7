// The manufacturer list: each manufacturer under "oem.manufacturers.<name>", and the names in file order.
#pragma once

#include "OEMFramework/CManufacturer.h"
#include "OEMFramework/IProperty.h"
#include "OEMFramework/IXMLData.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CManufacturers : public IProperty, public IXMLData {
public:
    CManufacturers() = default;
    CManufacturers(const CManufacturers& other);
    CManufacturers& operator=(const CManufacturers& other);

    long GetValue(std::wstring key, std::wstring& value) override;
    long Attach(COEMManager* owner) override;
    long Detach() override;
    long LoadFromXml(const std::wstring& xml) override;

    std::map<std::wstring, std::unique_ptr<CManufacturer>> m_mapManufacturers;
    COEMManager* m_pOwner = nullptr;
    std::vector<std::wstring> m_vecNames;
};
