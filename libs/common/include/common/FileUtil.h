// The suite's data folders, file creation, copying and deletion, path checks and the picture check.
#pragma once

#include <string>

#include <plat/types.h>

namespace FileUtil {

std::wstring GetModuleFolder();
// The user's application-data folder relative to the home folder (the full path when it lies elsewhere).
std::wstring GetAppDataFolder();
// The suite's data folder under the user's (common: all users') application-data folder, computed on
// every call from the environment; created when missing, empty when it cannot be.
std::wstring GetAllUsersFolder();
std::wstring GetCommonAllUsersFolder();
// The suite's data folder of the user whose home this is, by the rule of GetAllUsersFolder: the
// application-data folder where this user's lies below the home (the desktop's default when this
// user's lies elsewhere), then the OEM's data folder. Neither read nor created.
std::wstring GetUserDataFolderOf(const std::wstring& home);

bool FileExists(const std::wstring& path);
// The name (without folder) of the first entry matching a "*"/"?" pattern in its last part.
std::wstring GetFirstFileName(const std::wstring& pattern);
// Creates the missing folders of a file's path, then the file itself, empty.
bool CreateParentFolder(const std::wstring& path);
// Creates the missing folders of a file's path, then replaces the file's content with the bytes in
// one rename; false leaves an old file whole.
bool ReplaceFile(const std::wstring& path, const std::string& bytes);
// Moves a readable file that holds bytes but did not load to "<name>.damaged" (or "-N"), so what is
// written in its place loses nothing; a missing, empty or unreadable file stays. The new path, empty
// when nothing moved.
std::wstring KeepDamagedAside(const std::wstring& path);
bool CopyFiles(const std::wstring& from, const std::wstring& to);
// Deletes files or folders (wildcards allowed); not permanent moves them to the user's trash.
bool DeleteFiles(const std::wstring& path, bool permanent);
bool ValidatePath(const std::wstring& path, std::wstring& message);
// Whether a file can be created at the path: a missing folder is made for the probe and removed
// again (its parents stay), an entry already there is left untouched (ERROR_ALREADY_EXISTS), a
// probe file is created exclusively and deleted. lastError is 0 or the failure as a system error
// number, message its text.
bool CanCreateFile(const std::wstring& path, DWORD& lastError, std::wstring& message);
// 0 when the file decodes whole as a PNG, JPEG, GIF or BMP picture, 1 when it cannot be read or does
// not (a cut-off picture does not).
int LoadPicture(const std::wstring& path);

} // namespace FileUtil
