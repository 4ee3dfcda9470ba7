#include "DebugViewAppender.h"

#include "LoggerXml.h"
#include "plat/trace.h"

namespace {
const wchar_t* const kDefaultLayout = L"^[DDMMYYYY]^ :: ^[TIME12]^ ::: ^[MSG]^ ";
}

// Sets the default layout, separators and application name.
DebugViewAppender::DebugViewAppender()
    : layout_(kDefaultLayout), dateSeparator_(L"-"), timeSeparator_(L":"), appName_(L"QVR")
{
}

// Reads format, separators and application name from the element's text.
bool DebugViewAppender::Configure(const std::wstring& xml)
{
    MsXmlWrapper doc(xml, false);
    if (!doc.IsLoaded())
        return false;
    const char* kind = "DebugViewAppender";
    loggerxml::readLayout(doc, kind, layout_, dateSeparator_, timeSeparator_, engine_);
    if (loggerxml::readSetting(doc, kind, "appname", appName_))
        engine_.SetAppName(appName_);
    return true;
}

// Formats the line and sends it to the debugger output.
bool DebugViewAppender::Append(const std::wstring& component, int level, const std::wstring& message)
{
    engine_.SetComponent(component);
    engine_.SetLevelText(LayoutEngine::LevelText(level));
    plat::trace(engine_.Format(layout_, message) + L"\r\n");
    return true;
}
