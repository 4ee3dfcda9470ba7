// One output of the logger.
#pragma once

#include <string>

class IAppender {
public:
    virtual ~IAppender() = default;
    // Formats and writes one line; true when it was handed to the output.
    virtual bool Append(const std::wstring& component, int level, const std::wstring& message) = 0;
    // Takes over the settings in the XML text of the appender's element; false when it does not parse.
    virtual bool Configure(const std::wstring& xml) = 0;
};
