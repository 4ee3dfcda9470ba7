#include "bridge/PageObject.h"

#include <algorithm>
#include <cwchar>
#include <vector>

#include "plat/text.h"

// IUnknown and IDispatch give the object itself.
HRESULT PageObject::QueryInterface(REFIID riid, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDispatch) {
        *object = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

// Counts a reference.
ULONG PageObject::AddRef()
{
    return ++refs_;
}

// Drops a reference; the owner keeps the object, so it is never destroyed here.
ULONG PageObject::Release()
{
    return --refs_;
}

// No type information.
HRESULT PageObject::GetTypeInfoCount(UINT* count)
{
    if (count != nullptr)
        *count = 0;
    return S_OK;
}

// No type information.
HRESULT PageObject::GetTypeInfo(UINT index, LCID locale, ITypeInfo** info)
{
    (void)index;
    (void)locale;
    if (info != nullptr)
        *info = nullptr;
    return E_NOTIMPL;
}

// Full-width forms U+FF01..U+FF5E become ASCII, then A-Z become a-z.
std::wstring PageObject::FoldName(const wchar_t* name)
{
    std::wstring out;
    for (const wchar_t* p = name; p != nullptr && *p != 0; ++p) {
        wchar_t c = *p;
        if (c >= 0xFF01 && c <= 0xFF5E)
            c = static_cast<wchar_t>(c - 0xFF01 + 0x21);
        out.push_back(c);
    }
    return plat::toLowerAscii(out);
}

// Resolves every name; an unknown one gets -1 and the call DISP_E_UNKNOWNNAME.
HRESULT PageObject::FindNames(const Method* methods, std::size_t count, const wchar_t** names, UINT nameCount,
                              DISPID* ids)
{
    if (nameCount > 0 && (names == nullptr || ids == nullptr))
        return E_POINTER;
    HRESULT hr = S_OK;
    for (UINT i = 0; i < nameCount; ++i) {
        std::wstring folded = FoldName(names[i]);
        ids[i] = DISPID_UNKNOWN;
        for (std::size_t m = 0; m < count; ++m) {
            if (folded == methods[m].name) {
                ids[i] = methods[m].id;
                break;
            }
        }
        if (ids[i] == DISPID_UNKNOWN)
            hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

namespace {

// A result buffer of at least the size asked for, taken from the thread's spare ones and given back
// after the call; a call made while another runs on the thread takes a buffer of its own.
class ResultBuffer {
public:
    explicit ResultBuffer(std::size_t chars)
    {
        if (!spare().empty()) {
            buffer_ = std::move(spare().back());
            spare().pop_back();
        }
        if (buffer_.size() < chars)
            buffer_.resize(chars);
    }
    ~ResultBuffer() { spare().push_back(std::move(buffer_)); }
    ResultBuffer(const ResultBuffer&) = delete;
    ResultBuffer& operator=(const ResultBuffer&) = delete;

    wchar_t* data() { return buffer_.data(); }

private:
    static std::vector<std::vector<wchar_t>>& spare()
    {
        thread_local std::vector<std::vector<wchar_t>> buffers;
        return buffers;
    }
    std::vector<wchar_t> buffer_;
};

} // namespace

// The argument count checked, the arguments turned to script order, the method run.
HRESULT PageObject::InvokeMethod(DISPID member, DISPPARAMS* params, VARIANT* result, const UINT* argCounts,
                                 DISPID methods, std::size_t resultChars, const Runner& run)
{
    // Methods write a terminated text; only its start is set beforehand, so a method that writes
    // nothing answers an empty text, and the text is read no further than the buffer.
    const std::size_t chars = std::max<std::size_t>(resultChars, 1);
    ResultBuffer buffer(chars);
    buffer.data()[0] = 0;
    HRESULT hr = S_OK;
    if (member < 0 || member >= methods) {
        hr = DISP_E_MEMBERNOTFOUND;
    } else {
        UINT given = params != nullptr ? params->cArgs : 0;
        if (given != argCounts[member] || (given > 0 && params->rgvarg == nullptr)) {
            hr = DISP_E_BADPARAMCOUNT;
        } else {
            // Automation passes the arguments last first.
            std::vector<const VARIANT*> args(given);
            for (UINT i = 0; i < given; ++i)
                args[i] = &params->rgvarg[given - 1 - i];
            run(member, args.data(), buffer.data());
        }
    }
    if (result != nullptr) {
        const wchar_t* text = buffer.data();
        *result = VARIANT(std::wstring(text, std::find(text, text + chars, L'\0')));
    }
    return hr;
}

// Cut to the buffer, terminated.
void PageObject::PutResult(wchar_t* result, std::size_t size, const std::wstring& text)
{
    if (result == nullptr || size == 0)
        return;
    std::size_t n = std::min(text.size(), size - 1);
    std::wmemcpy(result, text.data(), n);
    result[n] = 0;
}
