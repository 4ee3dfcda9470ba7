#include "RollingFileAppender.h"

#include "LoggerSystem.h"
#include "LoggerXml.h"
#include "plat/text.h"

#include <system_error>

// Sets the defaults: CommonLog in %appdata%\Veltor, 1024 KB, size rolling.
RollingFileAppender::RollingFileAppender() : settings_(1024), naming_(Naming::Size), bytesWritten_(0) {}

// Reads the settings of the element's text and computes the base path.
bool RollingFileAppender::Configure(const std::wstring& xml)
{
    MsXmlWrapper doc(xml, false);
    if (!doc.IsLoaded())
        return false;
    const char* kind = "RollingFileAppender";
    std::wstring v;
    if (loggerxml::readSetting(doc, kind, "type", v))
        naming_ = plat::toLowerAscii(v) == L"date" ? Naming::Date : Naming::Size;
    settings_.Read(doc, kind, engine_);
    return true;
}

// The file this appender writes: the base path with ".log", or with the date in date mode.
std::filesystem::path RollingFileAppender::CurrentFile() const
{
    if (naming_ == Naming::Date)
        return loggersys::toPath(settings_.basePath + L"_" + dateText_ + L".log");
    return loggersys::toPath(settings_.basePath + L".log");
}

// Opens the file when it is not open; the date of a dated file is fixed at the first open.
bool RollingFileAppender::EnsureOpen()
{
    if (file_.IsOpen())
        return true;
    if (naming_ == Naming::Date && dateText_.empty()) {
        loggersys::LocalTime t = engine_.Now();
        dateText_ = std::to_wstring(t.day) + L"." + std::to_wstring(t.month) + L"." + std::to_wstring(t.year);
    }
    return file_.Open(CurrentFile());
}

// Moves a full file aside to the first free _1.._10 name (or over _10) and starts an empty one.
void RollingFileAppender::RollIfFull()
{
    if (naming_ != Naming::Size)
        return;
    if (bytesWritten_ <= 0)
        bytesWritten_ = static_cast<std::int32_t>(file_.Size());
    if (static_cast<std::int64_t>(bytesWritten_) < static_cast<std::int64_t>(settings_.maxSizeKb) * 1024)
        return;
    file_.Close();
    bytesWritten_ = 0;
    std::filesystem::path target;
    for (int n = 1; n <= 10; ++n) {
        target = loggersys::toPath(settings_.basePath + L"_" + std::to_wstring(n) + L".log");
        std::error_code ec;
        if (!std::filesystem::exists(target, ec))
            break;
    }
    std::filesystem::path current = CurrentFile();
    std::error_code ec;
    std::filesystem::rename(current, target, ec);
    if (ec) {
        // Keep the content: go on appending and try the roll again at the next write.
        file_.Open(current);
        return;
    }
    file_.Recreate(current);
}

// Formats the line and appends it to the file, rolling first when the file is full.
bool RollingFileAppender::Append(const std::wstring& component, int level, const std::wstring& message)
{
    if (!EnsureOpen())
        return false;
    RollIfFull();
    if (!file_.IsOpen())
        return false;
    engine_.SetComponent(component);
    engine_.SetLevelText(LayoutEngine::LevelText(level));
    line_.clear();
    engine_.AppendLine(line_, settings_.layout, message);
    line_ += L"\r\n";
    bytesWritten_ += static_cast<std::int32_t>(file_.Write(line_));
    return true;
}
