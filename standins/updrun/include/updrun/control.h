// Tests' side of the update-executer library: the status Execute answers and the calls it got.
#pragma once

#include "qvrtest/home.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace updruntest {

// Points the library at a state file in the test's temporary home while it lives.
class UpdrunState {
public:
    UpdrunState() : path_(qvrtest::currentHome().tmp() / "updrun.state")
    {
        std::filesystem::remove(path_);
        std::filesystem::remove(callsPath());
        ::setenv("QVR_UPDRUN_STATE", path_.c_str(), 1);
    }
    ~UpdrunState() { ::unsetenv("QVR_UPDRUN_STATE"); }
    UpdrunState(const UpdrunState&) = delete;
    UpdrunState& operator=(const UpdrunState&) = delete;

    // The status Execute answers from now on.
    void setStatus(int status) { std::ofstream(path_, std::ios::trunc) << status << '\n'; }
    // The calls logged so far, one line each; empty when none.
    std::string callLog() const
    {
        std::ifstream in(callsPath());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    std::filesystem::path callsPath() const { return path_.string() + ".calls"; }
    std::filesystem::path path_;
};

} // namespace updruntest
