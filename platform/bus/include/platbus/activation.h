// Activation files of the session and system buses: "<name>.service" naming the program (and its
// arguments) that the bus starts when a call is sent to a name nothing owns.
#pragma once

#include <QString>

#include "plat/com.h"
#include "plat/com_registration.h"

#include <filesystem>
#include <string>
#include <vector>

namespace plat::bus {

// The session bus's folder of activation files for this user ($XDG_DATA_HOME/dbus-1/services),
// or for every user of the machine (dbus-1/services in the machine data folder).
std::filesystem::path sessionServiceDir(bool perUser);
// Writes the file naming `exec` (the program first) for `name`, replacing an older one; false, with
// the reason in `error`, when the name or an argument cannot be written or the file not saved.
bool writeActivationFile(const std::filesystem::path& dir, const QString& name,
                         const std::vector<std::string>& exec, std::string* error = nullptr);
// Removes the name's file; true when none is left.
bool removeActivationFile(const std::filesystem::path& dir, const QString& name);

// A local server's registration: its classes' keys under the classes root (the user's or the
// machine's), then the activation file of `clsid` naming `exec`; the first failure.
HRESULT registerLocalServer(const plat::com::KeyTable& keys, REFCLSID clsid,
                            const std::vector<std::string>& exec, bool perUser);
// Removes the keys and the file; the first failure.
HRESULT unregisterLocalServer(const plat::com::KeyTable& keys, REFCLSID clsid, bool perUser);

} // namespace plat::bus
