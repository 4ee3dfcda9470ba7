// What a command-line tool (tiffinfo, pdfinfo) prints for its arguments, for the sessions' tests.
#pragma once

#include "plat/process.h"

#include <string>
#include <vector>

namespace pixoptest {

// The tool's standard output; empty when it cannot be started.
inline std::string toolOutput(const std::string& program, const std::vector<std::string>& args)
{
    plat::ProcessOptions options;
    options.pipeStdout = true;
    plat::Process p;
    if (!p.start(program, args, options))
        return {};
    std::string out;
    char buf[4096];
    for (;;) {
        ssize_t n = p.stdoutPipe().read(buf, sizeof buf);
        if (n <= 0)
            break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    p.wait(10000);
    return out;
}

} // namespace pixoptest
