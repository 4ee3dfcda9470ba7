// The update-executer library: starts the colour-manager program for a printer or an address.
//
// Execute answers the number in the text file named by QVR_UPDRUN_STATE (read on every call; 1, started,
// when the file is missing or holds no number). Each call is appended to "<state file>.calls" as:
// entry TAB first TAB second TAB text TAB answer.
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>

#include "plat/text.h"

namespace {

std::mutex g_lock;

// The state file's path, empty when none is set.
std::string statePath()
{
    const char* p = std::getenv("QVR_UPDRUN_STATE");
    return p ? std::string(p) : std::string();
}

// The status the state file names; 1 without one.
int configuredStatus(const std::string& path)
{
    std::ifstream in(path);
    int status = 1;
    if (!(in >> status))
        status = 1;
    return status;
}

} // namespace

extern "C" {

// Starts the colour manager for the printer or address; the state file's status.
int Execute(int kind, int mode, const wchar_t* target)
{
    std::lock_guard<std::mutex> l(g_lock);
    const std::string path = statePath();
    const int answer = path.empty() ? 1 : configuredStatus(path);
    if (!path.empty()) {
        std::ofstream out(path + ".calls", std::ios::app);
        out << "Execute\t" << kind << '\t' << mode << '\t' << (target ? plat::toUtf8(target) : "") << '\t'
            << answer << '\n';
    }
    return answer;
}

// Whether the colour manager serves the model; never asked.
int IsSupport(const wchar_t* model)
{
    (void)model;
    return 0;
}

// The download address of the latest colour manager; never asked.
int GetLastestURL(wchar_t* url, int size)
{
    if (url != nullptr && size > 0)
        url[0] = L'\0';
    return 0;
}

} // extern "C"
