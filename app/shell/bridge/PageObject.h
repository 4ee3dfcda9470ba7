// The base of a page's script object: one object the owner keeps (references only counted), methods
// found by name without regard to case or width, arguments in script order and the result buffer's
// text handed back as the call's result.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>

#include "plat/com.h"
#include "plat/variant.h"

class PageObject : public IDispatch {
public:
    // A method a page may call by name.
    struct Method {
        const wchar_t* name;
        DISPID id;
    };

    PageObject() = default;
    virtual ~PageObject() = default;
    PageObject(const PageObject&) = delete;
    PageObject& operator=(const PageObject&) = delete;

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;

    // A method name with full-width forms made ASCII and A-Z made a-z.
    static std::wstring FoldName(const wchar_t* name);

protected:
    // Whether an argument is a text.
    static bool IsText(const VARIANT* v) { return v->vt == VT_BSTR; }
    // Whether an argument is a 32-bit integer.
    static bool IsInt(const VARIANT* v) { return v->vt == VT_I4; }
    // The text of a text argument (a null BSTR reads as empty).
    static std::wstring TextOf(const VARIANT* v) { return v->bstrVal.str(); }
    // Copies a text into a result buffer of `size` characters, cut to fit.
    static void PutResult(wchar_t* result, std::size_t size, const std::wstring& text);
    // Resolves every name in the table (names folded); an unknown one gets -1 and the call
    // DISP_E_UNKNOWNNAME.
    static HRESULT FindNames(const Method* methods, std::size_t count, const wchar_t** names, UINT nameCount,
                             DISPID* ids);
    // Runs a method of a table with argCounts[0..methods) on the arguments in script order, with a
    // result buffer of resultChars; the buffer's text becomes the result, also on failure.
    using Runner = std::function<void(DISPID member, const VARIANT* const* args, wchar_t* result)>;
    static HRESULT InvokeMethod(DISPID member, DISPPARAMS* params, VARIANT* result, const UINT* argCounts,
                                DISPID methods, std::size_t resultChars, const Runner& run);

private:
    std::atomic<ULONG> refs_{0};
};
