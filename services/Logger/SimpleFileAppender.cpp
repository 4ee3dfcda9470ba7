#include "SimpleFileAppender.h"

#include "LoggerSystem.h"
#include "LoggerXml.h"

namespace {
const wchar_t* const kDefaultLayout = L"^[DDMMYYYY]^ :: ^[TIME12]^ ::: ^[MSG]^ ";
constexpr std::size_t kMaxPathChars = 259;

} // namespace

// Sets the defaults: CommonLog in %appdata%\Veltor, no size limit.
SimpleFileAppender::SimpleFileAppender()
    : baseName_(L"CommonLog"), folder_(L"%appdata%\\Veltor"), maxSizeKb_(0), layout_(kDefaultLayout),
      dateSeparator_(L"-"), timeSeparator_(L":"), bytesWritten_(0)
{
    basePath_ = loggersys::joinBase(loggersys::expandEnvironment(folder_, kMaxPathChars), baseName_);
}

// Reads the settings of the element's text and computes the base path.
bool SimpleFileAppender::Configure(const std::wstring& xml)
{
    MsXmlWrapper doc(xml, false);
    if (!doc.IsLoaded())
        return false;
    const char* kind = "SimpleFileAppender";
    std::wstring v;
    loggerxml::readSetting(doc, kind, "filename", baseName_);
    if (loggerxml::readSetting(doc, kind, "path", v))
        folder_ = v;
    loggerxml::readSetting(doc, kind, "format", layout_);
    if (loggerxml::readSetting(doc, kind, "dateseparator", dateSeparator_))
        engine_.SetDateSeparator(dateSeparator_);
    if (loggerxml::readSetting(doc, kind, "timeseparator", timeSeparator_))
        engine_.SetTimeSeparator(timeSeparator_);
    if (loggerxml::readSetting(doc, kind, "maxsize", v))
        maxSizeKb_ = loggerxml::leadingNumber(v);
    basePath_ = loggersys::joinBase(loggersys::expandEnvironment(folder_, kMaxPathChars), baseName_);
    return true;
}

// The file this appender writes.
std::filesystem::path SimpleFileAppender::CurrentFile() const
{
    return loggersys::toPath(basePath_ + L".log");
}

// Formats the line and appends it, emptying the file first when it has reached the limit.
bool SimpleFileAppender::Append(const std::wstring& component, int level, std::wstring message)
{
    if (!file_.IsOpen() && !file_.Open(CurrentFile()))
        return false;
    if (maxSizeKb_ > 0) {
        if (bytesWritten_ <= 0)
            bytesWritten_ = static_cast<std::int32_t>(file_.Size());
        if (static_cast<std::int64_t>(bytesWritten_) >= static_cast<std::int64_t>(maxSizeKb_) * 1024) {
            bytesWritten_ = 0;
            if (!file_.Recreate(CurrentFile()))
                return false;
        }
    }
    engine_.SetComponent(component);
    engine_.SetLevelText(LayoutEngine::LevelText(level));
    std::int64_t n = file_.Write(engine_.Format(layout_, message) + L"\r\n");
    if (maxSizeKb_ > 0)
        bytesWritten_ += static_cast<std::int32_t>(n);
    return true;
}
