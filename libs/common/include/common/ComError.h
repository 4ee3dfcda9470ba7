// The error exception of the COM support: raised when a DOM call itself fails.
#pragma once

#include <string>

#include <plat/types.h>

class _com_error {
public:
    explicit _com_error(HRESULT hr, std::wstring description = {})
        : hr_(hr), description_(std::move(description))
    {
    }

    HRESULT Error() const { return hr_; }
    const std::wstring& Description() const { return description_; }

private:
    HRESULT hr_;
    std::wstring description_;
};
