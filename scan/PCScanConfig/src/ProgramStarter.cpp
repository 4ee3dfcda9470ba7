#include "ProgramStarter.h"

#include "LogSys.h"

#include "OEMFramework/COEMManager.h"

#include <plat/folders.h>
#include <plat/process.h>
#include <plat/text.h>

namespace PCScanConfig {

// The folder of the code this function is in.
std::filesystem::path ModuleFolder()
{
    return plat::moduleDir(reinterpret_cast<const void*>(&ModuleFolder));
}

// Read from the OEM framework; path separators make it unusable.
std::wstring OemProgramName(const std::wstring& key)
{
    COEMManager oem;
    std::wstring value;
    oem.Initialize();
    oem.getPropertyValue(enAgentCategoryOEM, key, value);
    oem.UnInitialize();
    if (value.find(L'/') != std::wstring::npos || value.find(L'\\') != std::wstring::npos || value == L"." ||
        value == L"..")
        return {};
    return value;
}

// Digits only.
bool IsDigits(const std::wstring& text)
{
    if (text.empty())
        return false;
    for (wchar_t c : text)
        if (c < L'0' || c > L'9')
            return false;
    return true;
}

// Digits, at most 32 bits.
bool ParseTaskNumber(const std::wstring& text, unsigned long& number)
{
    if (!IsDigits(text) || text.size() > 10)
        return false;
    const unsigned long long value = std::stoull(text);
    if (value > 0xFFFFFFFFull)
        return false;
    number = static_cast<unsigned long>(value);
    return true;
}

// One start, the argument passed as one argument.
bool StartProgram(const std::wstring& fileName, const std::wstring& argument)
{
    if (fileName.empty() || fileName.find(L'/') != std::wstring::npos || fileName == L"." ||
        fileName == L"..")
        return false;
    const std::filesystem::path folder = ModuleFolder();
    plat::ProcessOptions options;
    options.workingDir = folder;
    plat::Process process;
    if (!process.start(folder / plat::toUtf8(fileName), {plat::toUtf8(argument)}, options)) {
        LogSys(L"Cannot start " + fileName);
        return false;
    }
    return true;
}

// The companion's delete command for the task.
bool StartTandry(const std::wstring& taskNumber, int kind)
{
    if (!IsDigits(taskNumber)) {
        LogSys(L"Task number is not a number: nothing started");
        return false;
    }
    const std::wstring argument = kind == 0   ? L"/SCAN2PC_DELETETASK=" + taskNumber
                                  : kind == 1 ? L"/FAX2PC_DELETETASK=" + taskNumber
                                              : taskNumber;
    return StartProgram(L"Tandry.exe", argument);
}

} // namespace PCScanConfig
