// The trace of one method call: an ENTER text when it begins, a LEAVE text with the method's
// HRESULT when it ends, and the lines printed in between; nothing at all while disabled.
#pragma once

#include "plat/types.h"

namespace imagemill {

class CTraceScope {
public:
    // Writes the ENTER text when enabled and a name is given (the narrow one first). hr, when
    // given, is read at the end; object, when given, is named in both texts.
    CTraceScope(const char* narrowName, const wchar_t* wideName, bool enabled, const HRESULT* hr = nullptr,
                const void* object = nullptr);
    // Writes the LEAVE text when enabled and a name is given.
    ~CTraceScope();
    CTraceScope(const CTraceScope&) = delete;
    CTraceScope& operator=(const CTraceScope&) = delete;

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

} // namespace imagemill
