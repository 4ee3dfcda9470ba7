// Reads the logger configuration document, filters messages by component level and feeds the appenders.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "IAppender.h"
#include "ILogMgr.h"
#include "common/CriticalSection.h"
#include "common/MsXmlWrapper.h"

class BasicLogger : public ILogMgr {
public:
    // `configFile` may hold environment references; `timeout` is the refresh interval in ms.
    BasicLogger(const std::wstring& configFile, std::int32_t timeout);
    ~BasicLogger() override;

    bool Log(const std::wstring& component, int level, const std::wstring& message) override;

    const std::wstring& ConfigPath() const { return configPath_; }
    // The appenders built at the first read (tests).
    const std::vector<std::unique_ptr<IAppender>>& Appenders() const { return appenders_; }

private:
    void Refresh();
    void BuildAppenders(const MsXmlWrapper& doc);

    std::wstring configPath_;
    std::int32_t refreshInterval_;
    std::vector<std::unique_ptr<IAppender>> appenders_;
    std::map<std::wstring, std::int32_t> componentLevels_;
    std::int32_t defaultLevel_;
    bool loggingOn_;
    std::int64_t lastRead_;
    CriticalSection lock_;
};
