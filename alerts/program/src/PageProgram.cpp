#include "alertcore/PageProgram.h"

#include "common/FileUtil.h"
#include "launch/ProgramLaunch.h"
#include "plat/path.h"
#include "plat/text.h"
#include "plat/trace.h"

namespace fs = std::filesystem;

namespace Alert {

// A bare name in the program folder, and only when it is there.
fs::path PageProgramPath(const std::wstring& name)
{
    if (name.empty() || name == L"." || name == L".." || name.find_first_of(L"/\\") != std::wstring::npos)
        return {};
    const fs::path program = plat::toPath(FileUtil::GetModuleFolder()) / plat::toPath(name);
    std::error_code ec;
    return fs::is_regular_file(program, ec) ? program : fs::path();
}

// Started with an argument vector, never through a shell.
bool StartPageProgram(const std::wstring& name, const std::vector<std::wstring>& arguments)
{
    const fs::path program = PageProgramPath(name);
    if (program.empty()) {
        plat::trace(L"StartPageProgram: refused: " + name);
        return false;
    }
    return ProgramLaunch::Start(program, arguments, program.parent_path());
}

} // namespace Alert
