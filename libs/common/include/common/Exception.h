// An exception carrying a message, a numeric code and the place that raised it.
#pragma once

#include <cstdint>
#include <string>

class Exception {
public:
    Exception(std::wstring message, std::int32_t code, std::wstring file, int line);
    Exception(const Exception&) = default;
    Exception& operator=(const Exception&) = default;
    virtual ~Exception() = default;

    virtual std::wstring GetCodeText() const;
    virtual std::int32_t GetCode() const;
    virtual std::wstring GetMessageText() const;

    const std::wstring& GetFile() const { return file_; }
    const std::wstring& GetLine() const { return line_; }

    // The source file name of a raise as wide text (__FILE__ is plain ASCII here).
    static std::wstring SourceFile(const char* file);

protected:
    std::wstring message_;
    std::int32_t code_;
    std::wstring file_;
    std::wstring line_;
};

// Raises an exception of type T with the place of the raise filled in.
#define QVR_RAISE(T, message, code) throw T((message), (code), Exception::SourceFile(__FILE__), __LINE__)
