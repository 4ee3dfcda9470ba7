// Starting the fax monitor for a job.
#include "faxdriverui/LaunchFaxWatch.h"

#include <plat/process.h>
#include <plat/text.h>
#include <plat/trace.h>

#include <cstdio>
#include <vector>

namespace faxdrv {

int LaunchFaxWatch(const std::filesystem::path& program, std::uint32_t jobId, const std::wstring& printer)
{
    char id[16];
    std::snprintf(id, sizeof id, "%08X", jobId);
    const std::vector<std::string> args{id, plat::toUtf8(printer.empty() ? kDefaultFaxPrinter : printer)};
    plat::Process process;
    if (!process.start(program, args)) {
        plat::tracef(
            "ERROR:\nCALDER PC Fax printer driver UI DLL couldn't execute the following process \n\"%s\"\n"
            "Win32 error code is %i(%.8Xh)\n\n",
            plat::joinCommandLine(std::vector<std::string>{program.string(), args[0], args[1]}).c_str(),
            process.error(), static_cast<unsigned>(process.error()));
        plat::trace("UI: Error launching FaxWatch.exe\n");
        return -1;
    }
    return static_cast<int>(process.pid());
}

} // namespace faxdrv
