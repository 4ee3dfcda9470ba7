// An event sink for the front ends' tests: answers one dispinterface, records every call with its
// arguments (as rgvarg holds them) and lets a test wait for a count of calls.
#pragma once

#include "plat/com.h"
#include "plat/variant.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace scanframe::test {

class EventSink : public plat::com::ComObject<IDispatch> {
public:
    struct Call {
        DISPID id;
        std::vector<VARIANT> args; // rgvarg order: the last declared argument first
    };

    explicit EventSink(REFIID events) : events_(events) {}

    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        return ComObject::QueryInterface(riid == events_ ? IDispatch::iid : riid, object);
    }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, const wchar_t**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override
    {
        std::lock_guard g(lock_);
        calls_.push_back({id, std::vector<VARIANT>(params->rgvarg, params->rgvarg + params->cArgs)});
        changed_.notify_all();
        return S_OK;
    }

    // The calls so far with that DISPID.
    std::vector<Call> calls(DISPID id) const
    {
        std::lock_guard g(lock_);
        std::vector<Call> out;
        for (const Call& c : calls_)
            if (c.id == id)
                out.push_back(c);
        return out;
    }
    // Waits at most ms for `count` calls with that DISPID.
    bool waitFor(DISPID id, std::size_t count, int ms = 5000)
    {
        std::unique_lock g(lock_);
        return changed_.wait_for(g, std::chrono::milliseconds(ms), [&] {
            std::size_t n = 0;
            for (const Call& c : calls_)
                n += c.id == id;
            return n >= count;
        });
    }

private:
    IID events_;
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Call> calls_;
};

} // namespace scanframe::test
