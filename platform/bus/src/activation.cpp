#include "platbus/activation.h"

#include <QRegularExpression>

#include <system_error>

#include "plat/folders.h"
#include "plat/replacefile.h"
#include "platbus/bus.h"

namespace plat::bus {
namespace {

// A well-formed bus name: two or more dotted elements of letters, digits, '_' and '-', none
// starting with a digit, at most 255 characters.
bool validName(const QString& name)
{
    static const QRegularExpression re(
        QStringLiteral("^[A-Za-z_-][A-Za-z0-9_-]*(\\.[A-Za-z_-][A-Za-z0-9_-]*)+$"));
    return name.size() <= 255 && re.match(name).hasMatch();
}

// One argument in single quotes, as the bus's command-line reader splits it.
std::string quoted(const std::string& arg)
{
    std::string out = "'";
    for (char c : arg)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The activation file of a name.
std::filesystem::path fileOf(const std::filesystem::path& dir, const QString& name)
{
    return dir / (name.toStdString() + ".service");
}

} // namespace

// The user's or the machine's folder.
std::filesystem::path sessionServiceDir(bool perUser)
{
    return (perUser ? plat::userDataDir() : plat::machineDataDir()) / "dbus-1" / "services";
}

// "[D-BUS Service]", Name= and Exec=.
bool writeActivationFile(const std::filesystem::path& dir, const QString& name,
                         const std::vector<std::string>& exec, std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!validName(name))
        return fail("not a bus name: " + name.toStdString());
    if (exec.empty() || !std::filesystem::path(exec.front()).is_absolute())
        return fail("the program must be an absolute path");
    std::string line;
    for (const std::string& arg : exec) {
        if (arg.find_first_of("\r\n") != std::string::npos || arg.find('\0') != std::string::npos)
            return fail("an argument holds a line break");
        line += (line.empty() ? "" : " ") + quoted(arg);
    }
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    int e = 0;
    if (!plat::replaceFile(fileOf(dir, name),
                           "[D-BUS Service]\nName=" + name.toStdString() + "\nExec=" + line + "\n", 0644, &e))
        return fail("cannot write " + fileOf(dir, name).string() + ": errno " + std::to_string(e));
    return true;
}

// Deletes the file.
bool removeActivationFile(const std::filesystem::path& dir, const QString& name)
{
    if (!validName(name))
        return false;
    std::error_code ec;
    std::filesystem::remove(fileOf(dir, name), ec);
    return !std::filesystem::exists(fileOf(dir, name), ec);
}

// The keys, then the file.
HRESULT registerLocalServer(const plat::com::KeyTable& keys, REFCLSID clsid,
                            const std::vector<std::string>& exec, bool perUser)
{
    const HRESULT hr = plat::com::applyKeyTable(keys, perUser);
    if (FAILED(hr))
        return hr;
    return writeActivationFile(sessionServiceDir(perUser), serviceName(clsid), exec) ? S_OK : E_FAIL;
}

// Both, whatever the keys' removal gave.
HRESULT unregisterLocalServer(const plat::com::KeyTable& keys, REFCLSID clsid, bool perUser)
{
    const HRESULT hr = plat::com::removeKeyTable(keys, perUser);
    const bool removed = removeActivationFile(sessionServiceDir(perUser), serviceName(clsid));
    if (FAILED(hr))
        return hr;
    return removed ? S_OK : E_FAIL;
}

} // namespace plat::bus
