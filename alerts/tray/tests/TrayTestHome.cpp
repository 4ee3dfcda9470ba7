#include "TrayTestHome.h"

#include <fstream>
#include <sstream>

#include "common/FileUtil.h"
#include "plat/library.h"
#include "plat/registry.h"
#include "plat/text.h"
#include "tavbus/TavProxies.h"
#include "tray/Pennant_Helper.h"

#include <gtest/gtest.h>

namespace traytest {

// FileUtil's all-users folder.
std::filesystem::path dataFolder()
{
    return plat::toUtf8(FileUtil::GetAllUsersFolder());
}

// The bytes as given.
void writeFile(const std::filesystem::path& file, const std::string& bytes)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// The bytes of the file.
std::string readFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// DllRegisterServer of the module into this test's registry store.
void RegisterAlertConfig()
{
    static plat::SharedLibrary module(ALERTCONFIG_LIBRARY);
    ASSERT_TRUE(module.loaded()) << module.error();
    RegisterTavProxies();
    ASSERT_EQ(module.function<HRESULT (*)()>("DllRegisterServer")(), S_OK);
}

// The product key of the OEM file.
std::optional<DWORD> MailMark(const wchar_t* name)
{
    plat::RegKey key;
    if (key.open(HKEY_CURRENT_USER,
                 Pennant_Helper::OemProperty(L"oem.paths.registry.properties.userkeyproduct"),
                 KEY_READ) != ERROR_SUCCESS)
        return std::nullopt;
    return key.getDword(name);
}

// "emailsentat" back to never.
void NextMailTick()
{
    plat::RegKey key;
    if (key.create(HKEY_CURRENT_USER,
                   Pennant_Helper::OemProperty(L"oem.paths.registry.properties.userkeyproduct"),
                   KEY_WRITE) == ERROR_SUCCESS)
        key.setDword(L"emailsentat", 0);
}

} // namespace traytest
