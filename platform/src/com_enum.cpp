// A string enumerator over a list of texts.
#include "plat/com_enum.h"

#include <algorithm>
#include <cwchar>
#include <memory>
#include <mutex>
#include <new>

namespace plat::com {
namespace {

// The shared list and this enumerator's place in it.
class StringEnumerator : public ComObject<IEnumString> {
public:
    StringEnumerator(std::shared_ptr<const std::vector<std::wstring>> texts, std::size_t next)
        : texts_(std::move(texts)), next_(next)
    {
    }

    // Copies out the next strings; on a failed allocation frees what this call handed out.
    HRESULT Next(ULONG count, wchar_t** strings, ULONG* fetched) override
    {
        if (fetched)
            *fetched = 0;
        if (!strings || (count != 1 && !fetched))
            return E_POINTER;
        std::lock_guard g(lock_);
        ULONG n = 0;
        for (; n < count && next_ + n < texts_->size(); ++n) {
            const std::wstring& text = (*texts_)[next_ + n];
            auto* copy = static_cast<wchar_t*>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
            if (!copy) {
                for (ULONG i = 0; i < n; ++i) {
                    CoTaskMemFree(strings[i]);
                    strings[i] = nullptr;
                }
                return E_OUTOFMEMORY;
            }
            std::wmemcpy(copy, text.c_str(), text.size() + 1);
            strings[n] = copy;
        }
        next_ += n;
        if (fetched)
            *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }

    HRESULT Skip(ULONG count) override
    {
        std::lock_guard g(lock_);
        const std::size_t left = texts_->size() - next_;
        next_ += std::min<std::size_t>(count, left);
        return count <= left ? S_OK : S_FALSE;
    }

    HRESULT Reset() override
    {
        std::lock_guard g(lock_);
        next_ = 0;
        return S_OK;
    }

    HRESULT Clone(IEnumString** copy) override
    {
        if (!copy)
            return E_POINTER;
        std::lock_guard g(lock_);
        try {
            *copy = makeObject<StringEnumerator>(texts_, next_).detach();
        } catch (const std::bad_alloc&) {
            *copy = nullptr;
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }

private:
    std::mutex lock_;
    std::shared_ptr<const std::vector<std::wstring>> texts_;
    std::size_t next_;
};

} // namespace

// The enumerator over its own copy of the list.
HRESULT createStringEnumerator(std::vector<std::wstring> texts, IEnumString** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    try {
        auto list = std::make_shared<const std::vector<std::wstring>>(std::move(texts));
        *out = makeObject<StringEnumerator>(std::move(list), 0).detach();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

} // namespace plat::com
