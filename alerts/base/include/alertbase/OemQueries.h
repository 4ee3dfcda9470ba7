// The OEM description's answers a UI manager gives its pages and windows: OEM values (category 2),
// the selected manufacturer's (category 3) and the model code of a model name.
#pragma once

#include <string>

#include <OEMFramework/COEMManager.h>

namespace Alert {

class OemQueries {
public:
    long GetOemProperty(const std::wstring& key, std::wstring& value);
    long GetManufacturerProperty(const std::wstring& key, std::wstring& value);
    long GetModelCode(const std::wstring& modelName, std::wstring& code);

protected:
    COEMManager oem_;
};

} // namespace Alert
