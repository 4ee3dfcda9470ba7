#include "SimpleFileAppender.h"

#include "LoggerSystem.h"

// Sets the defaults: CommonLog in %appdata%\Veltor, no size limit.
SimpleFileAppender::SimpleFileAppender() : settings_(0), bytesWritten_(0) {}

// Reads the settings of the element's text and computes the base path.
bool SimpleFileAppender::Configure(const std::wstring& xml)
{
    MsXmlWrapper doc(xml, false);
    if (!doc.IsLoaded())
        return false;
    settings_.Read(doc, "SimpleFileAppender", engine_);
    return true;
}

// The file this appender writes.
std::filesystem::path SimpleFileAppender::CurrentFile() const
{
    return loggersys::toPath(settings_.basePath + L".log");
}

// Formats the line and appends it, emptying the file first when it has reached the limit.
bool SimpleFileAppender::Append(const std::wstring& component, int level, const std::wstring& message)
{
    if (!file_.IsOpen() && !file_.Open(CurrentFile()))
        return false;
    if (settings_.maxSizeKb > 0) {
        if (bytesWritten_ <= 0)
            bytesWritten_ = static_cast<std::int32_t>(file_.Size());
        if (static_cast<std::int64_t>(bytesWritten_) >=
            static_cast<std::int64_t>(settings_.maxSizeKb) * 1024) {
            bytesWritten_ = 0;
            if (!file_.Recreate(CurrentFile()))
                return false;
        }
    }
    engine_.SetComponent(component);
    engine_.SetLevelText(LayoutEngine::LevelText(level));
    line_.clear();
    engine_.AppendLine(line_, settings_.layout, message);
    line_ += L"\r\n";
    std::int64_t n = file_.Write(line_);
    if (settings_.maxSizeKb > 0)
        bytesWritten_ += static_cast<std::int32_t>(n);
    return true;
}
