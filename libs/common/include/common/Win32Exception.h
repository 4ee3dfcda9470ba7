// An exception for operating-system errors; its code text carries the system's message.
#pragma once

#include "common/Exception.h"

class Win32Exception : public Exception {
public:
    using Exception::Exception;

    std::wstring GetCodeText() const override;

    // The operating system's English message text for an error number.
    static std::wstring SystemMessage(std::int32_t code);
};
