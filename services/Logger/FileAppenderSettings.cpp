#include "FileAppenderSettings.h"

#include "LoggerSystem.h"
#include "LoggerXml.h"

namespace {
const wchar_t* const kDefaultLayout = L"^[DDMMYYYY]^ :: ^[TIME12]^ ::: ^[MSG]^ ";
constexpr std::size_t kMaxPathChars = 259;
} // namespace

// Sets the defaults: CommonLog in %appdata%\Veltor with the given size limit.
FileAppenderSettings::FileAppenderSettings(int maxSizeKb)
    : baseName(L"CommonLog"), folder(L"%appdata%\\Veltor"), maxSizeKb(maxSizeKb), layout(kDefaultLayout),
      dateSeparator(L"-"), timeSeparator(L":")
{
    ComputeBasePath();
}

// Reads filename, path, format, the separators and maxsize; what is absent or empty stays.
void FileAppenderSettings::Read(const MsXmlWrapper& doc, const char* kind, LayoutEngine& engine)
{
    std::wstring v;
    loggerxml::readSetting(doc, kind, "filename", baseName);
    if (loggerxml::readSetting(doc, kind, "path", v))
        folder = v;
    loggerxml::readLayout(doc, kind, layout, dateSeparator, timeSeparator, engine);
    if (loggerxml::readSetting(doc, kind, "maxsize", v))
        maxSizeKb = loggerxml::leadingNumber(v);
    ComputeBasePath();
}

// The expanded folder joined with the base name.
void FileAppenderSettings::ComputeBasePath()
{
    basePath = loggersys::joinBase(loggersys::expandEnvironment(folder, kMaxPathChars), baseName);
}
