// Writes one log file, emptied when it reaches its size limit.
#pragma once

#include <filesystem>

#include "FileAppenderSettings.h"
#include "IAppender.h"
#include "LayoutEngine.h"
#include "LogFile.h"

class SimpleFileAppender : public IAppender {
public:
    SimpleFileAppender();
    bool Append(const std::wstring& component, int level, const std::wstring& message) override;
    bool Configure(const std::wstring& xml) override;

    LayoutEngine& Engine() { return engine_; }
    std::filesystem::path CurrentFile() const;

private:
    LayoutEngine engine_;
    FileAppenderSettings settings_;
    LogFile file_;
    std::wstring line_; // the line being written, kept for its capacity
    std::int32_t bytesWritten_;
};
