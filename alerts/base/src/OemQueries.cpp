#include "alertbase/OemQueries.h"

namespace Alert {

// OEM level (category 2).
long OemQueries::GetOemProperty(const std::wstring& key, std::wstring& value)
{
    return oem_.getPropertyValue(enAgentCategoryOEM, key, value);
}

// The selected manufacturer (category 3).
long OemQueries::GetManufacturerProperty(const std::wstring& key, std::wstring& value)
{
    return oem_.getPropertyValue(enAgentCategoryManufacturer, key, value);
}

// The model code of a model name.
long OemQueries::GetModelCode(const std::wstring& modelName, std::wstring& code)
{
    return oem_.GetModelCode(modelName, code);
}

} // namespace Alert
