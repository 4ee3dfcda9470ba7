// Fixture documents of the scan protocol tests.
#pragma once

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

namespace s2pctest {

// The text of a fixture file.
inline std::string Fixture(const std::string& name)
{
    std::ifstream in(std::string(QVR_S2PC_FIXTURES) + "/" + name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A scan settings document with the given profile elements.
inline std::string ProfilesDoc(const std::string& profiles)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><pcscansettings><profiles>" + profiles +
           "</profiles></pcscansettings>";
}

// A profile element named `name` with the given `basic` content.
inline std::string Profile(const std::string& name, const std::string& basic = "")
{
    return "<profile name=\"" + name + "\"><basic>" + basic + "</basic></profile>";
}

// Runs the process in UTC so local dates and times read as the fake clock's wall time.
inline void UseUtc()
{
    setenv("TZ", "UTC", 1);
    tzset();
}

} // namespace s2pctest
