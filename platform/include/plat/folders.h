// The folders the suite keeps its files in. Each call reads the environment afresh and creates
// nothing, except the user's private and runtime folders.
#pragma once

#include <filesystem>
#include <string_view>

namespace plat {

// The user's home folder: $HOME when it is an absolute path, else the password database's, else "/".
std::filesystem::path homeDir();
// The user's data folder: $XDG_DATA_HOME, else ~/.local/share.
std::filesystem::path userDataDir();
// The user's configuration folder: $XDG_CONFIG_HOME, else ~/.config.
std::filesystem::path userConfigDir();
// The data folder shared by all users: $QVR_MACHINE_DATA_DIR, else /var/lib/qvr.
std::filesystem::path machineDataDir();
// The configuration folder shared by all users: $QVR_MACHINE_CONFIG_DIR, else /etc/qvr.
std::filesystem::path machineConfigDir();
// The runtime folder shared by all users (the machine's services' sockets): $QVR_MACHINE_RUNTIME_DIR,
// else /run/qvr.
std::filesystem::path machineRuntimeDir();
// The temporary folder: $TMPDIR, else /tmp.
std::filesystem::path tempDir();
// The user's own private folder, the same in every process of the user whatever its other variables:
// <home>/.local/state/qvr/<computer's name>, made with mode 0700 (and the folders on the way that
// are missing). It holds the user's own named objects, where no other user can make a name first.
// Throws std::runtime_error when it is a link, another user's or cannot be made.
std::filesystem::path userPrivateDir();
// The user's runtime folder (sockets, locks): $XDG_RUNTIME_DIR, else userPrivateDir(); made with
// mode 0700 when missing, and refused when it is a link, another user's or cannot be made.
// Throws std::runtime_error when no safe folder can be had.
std::filesystem::path runtimeDir();
// The folder of the running program (from /proc/self/exe).
std::filesystem::path programDir();
// The folder other programs of the maker are installed under: $QVR_PROGRAM_FILES_DIR when it is an
// absolute path, else the install prefix (the parent of the program's folder).
std::filesystem::path programFilesDir();
// The folder of the program or shared library that holds the given address (a function or
// object of that module); empty if the address lies in no loaded module.
std::filesystem::path moduleDir(const void* anyAddressInModule);
// The folder of the loaded shared library with that file name (the last part of its path); empty
// when no library of that name is loaded in the process.
std::filesystem::path loadedModuleDir(std::string_view fileName);
// The full path of that program or library as it was loaded (made absolute, links not resolved);
// empty if the address lies in no loaded module.
std::filesystem::path modulePath(const void* anyAddressInModule);

} // namespace plat
