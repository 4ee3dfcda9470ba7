// The page script object: every call of page script reaches the UI manager through it. Method
// names are matched without regard to case or width; arguments are texts and 32-bit integers.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "plat/com.h"
#include "plat/variant.h"

class UIManager;

class Dispatch : public IDispatch {
public:
    explicit Dispatch(UIManager& manager);
    virtual ~Dispatch() = default;
    Dispatch(const Dispatch&) = delete;
    Dispatch& operator=(const Dispatch&) = delete;

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
    HRESULT GetIDsOfNames(REFIID riid, const wchar_t** names, UINT count, LCID locale, DISPID* ids) override;
    HRESULT Invoke(DISPID member, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argError) override;

    // A method name with full-width forms made ASCII and A-Z made a-z.
    static std::wstring FoldName(const wchar_t* name);

    static constexpr std::size_t kResultChars = 10240;

protected:
    // Runs a method of a table with argCounts[0..methods) on the arguments in script order, with a
    // result buffer of resultChars; the buffer's text becomes the result, also on failure.
    using Runner = std::function<void(DISPID member, const VARIANT* const* args, wchar_t* result)>;
    static HRESULT InvokeMethod(DISPID member, DISPPARAMS* params, VARIANT* result, const UINT* argCounts,
                                DISPID methods, std::size_t resultChars, const Runner& run);

private:
    // Runs the method on the arguments (in script order); a wrong argument type does nothing.
    void Call(DISPID member, const VARIANT* const* args, wchar_t* result);

    UIManager& manager_;
    std::atomic<ULONG> refs_{0};
};
