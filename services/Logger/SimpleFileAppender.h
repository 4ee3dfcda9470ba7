// Writes one log file, emptied when it reaches its size limit.
#pragma once

#include <filesystem>

#include "IAppender.h"
#include "LayoutEngine.h"
#include "LogFile.h"

class SimpleFileAppender : public IAppender {
public:
    SimpleFileAppender();
    bool Append(const std::wstring& component, int level, std::wstring message) override;
    bool Configure(const std::wstring& xml) override;

    LayoutEngine& Engine() { return engine_; }
    std::filesystem::path CurrentFile() const;

private:
    std::wstring baseName_;
    std::wstring folder_;
    int maxSizeKb_;
    std::wstring layout_;
    std::wstring dateSeparator_;
    std::wstring timeSeparator_;
    std::wstring basePath_;
    LayoutEngine engine_;
    LogFile file_;
    std::int32_t bytesWritten_;
};
