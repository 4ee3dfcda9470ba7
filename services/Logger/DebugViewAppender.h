// Sends each line to the debugger output.
#pragma once

#include "IAppender.h"
#include "LayoutEngine.h"

class DebugViewAppender : public IAppender {
public:
    DebugViewAppender();
    bool Append(const std::wstring& component, int level, const std::wstring& message) override;
    bool Configure(const std::wstring& xml) override;

    LayoutEngine& Engine() { return engine_; }

private:
    std::wstring layout_;
    std::wstring dateSeparator_;
    std::wstring timeSeparator_;
    std::wstring appName_;
    LayoutEngine engine_;
};
