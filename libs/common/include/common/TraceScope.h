// The trace of one call: an ENTER text when it begins, a LEAVE text with the call's HRESULT when it
// ends, and the lines printed in between; nothing at all while disabled. Every text goes to the debug
// output (plat::trace) line by line behind one process-wide prefix.
#pragma once

#include "plat/types.h"

#include <string>
#include <string_view>

class TraceScope {
public:
    // Writes the ENTER text when enabled and a name is given (the narrow one first). hr, when
    // given, is read at the end; object, when given, is named in both texts.
    TraceScope(const char* narrowName, const wchar_t* wideName, bool enabled, const HRESULT* hr = nullptr,
               const void* object = nullptr);
    // Writes the LEAVE text when enabled and a name is given.
    ~TraceScope();
    TraceScope(const TraceScope&) = delete;
    TraceScope& operator=(const TraceScope&) = delete;

    bool enabled() const { return m_bEnabled; }
    // Formats (this platform's wprintf rules: %ls for a wide string, %hs for a narrow one) into at
    // most 32767 characters and writes the text line by line; nothing when disabled or format is null.
    void Print(const wchar_t* format, ...);

private:
    // " this=<pointer>h" for the object, else empty.
    void objectText(wchar_t* out, unsigned size) const;

    const char* m_szName;
    const wchar_t* m_wszName;
    const HRESULT* m_phr;
    bool m_bEnabled;
    const void* m_pObject;
};

// The fax programs' name of the same scope.
using FaxTraceScope = TraceScope;

// Sets the text every debug line begins with (at most 63 characters; more are cut).
void SetTracePrefix(std::wstring_view prefix);
// The text every debug line begins with; empty until a prefix is set.
std::wstring TracePrefix();

// Sends a text line by line: each line keeps its line feed, each goes out as the prefix followed
// by the line, cut to 511 characters; an empty text sends the prefix alone; a null text nothing.
void WriteDebugLines(const wchar_t* text);
void WriteDebugLines(std::wstring_view text);
