#include "TandryFiles.h"

#include "common/FileUtil.h"
#include "common/Registry.h"

// The common library's data folder of this user.
std::wstring GetUserDataFolder()
{
    return FileUtil::GetAllUsersFolder();
}

// The common library's creation of a file with its folders.
bool CreateFileWithFolders(const std::wstring& path)
{
    return FileUtil::CreateParentFolder(path);
}

// The common library's single value reader.
bool ReadRegistryString(const std::wstring& path, std::wstring& text)
{
    return Registry::ReadValue(path, text);
}
