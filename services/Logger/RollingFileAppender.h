// Writes a log file that is moved aside under a numbered name at a size limit, or a dated file.
#pragma once

#include <filesystem>

#include "FileAppenderSettings.h"
#include "IAppender.h"
#include "LayoutEngine.h"
#include "LogFile.h"

class RollingFileAppender : public IAppender {
public:
    RollingFileAppender();
    bool Append(const std::wstring& component, int level, const std::wstring& message) override;
    bool Configure(const std::wstring& xml) override;

    LayoutEngine& Engine() { return engine_; }
    // The file written now (after the first Append).
    std::filesystem::path CurrentFile() const;

private:
    enum class Naming { Size, Date };
    bool EnsureOpen();
    void RollIfFull();

    LayoutEngine engine_;
    FileAppenderSettings settings_;
    LogFile file_;
    std::wstring dateText_;
    std::wstring line_; // the line being written, kept for its capacity
    Naming naming_;
    std::int32_t bytesWritten_;
};
