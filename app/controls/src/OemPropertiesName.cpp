#include "controls/OemPropertiesName.h"

#include "OEMFramework/COEMManager.h"

// Reads the brand name through a manager of its own.
long GetOemPropertiesName(std::wstring& name)
{
    COEMManager manager;
    manager.Initialize();
    std::wstring value;
    manager.getPropertyValue(enAgentCategoryOEM, L"oem.properties.name", value);
    name = value;
    manager.UnInitialize();
    return 0;
}
