// The fax user's events as sinks of both event interfaces hear them, in the order they came.
#pragma once

#include "CFaxAgent.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace faxagenttest {

// One event a sink heard: the interface, the DISPID and the arguments in declaration order.
struct Heard {
    bool second; // _IFaxAgent2Events
    DISPID id;
    std::vector<LONG> args;
    bool operator==(const Heard&) const = default;
};

class Sink final : public plat::com::ComObject<IDispatch> {
public:
    Sink(std::vector<Heard>& heard, std::mutex& lock, std::condition_variable& changed, bool second, IID iid,
         std::function<void(const Heard&)> also)
        : heard_(heard), lock_(lock), changed_(changed), second_(second), iid_(iid), also_(std::move(also))
    {
    }
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (riid == iid_) {
            *object = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        return ComObject::QueryInterface(riid, object);
    }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, const wchar_t**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, plat::com::Variant*, EXCEPINFO*,
                   UINT*) override
    {
        Heard h{second_, id, {}};
        for (UINT i = params ? params->cArgs : 0; i > 0; --i)
            h.args.push_back(params->rgvarg[i - 1].lVal);
        if (also_)
            also_(h);
        std::lock_guard<std::mutex> l(lock_);
        heard_.push_back(std::move(h));
        changed_.notify_all();
        return S_OK;
    }

private:
    std::vector<Heard>& heard_;
    std::mutex& lock_;
    std::condition_variable& changed_;
    bool second_;
    IID iid_;
    std::function<void(const Heard&)> also_;
};

// The events of both interfaces of an object, in the order they came; `also` is called with each as
// it comes, on the thread that fires it.
class Events {
public:
    explicit Events(faxagent::CFaxAgent* agent, std::function<void(const Heard&)> also = {})
    {
        for (bool second : {false, true}) {
            const IID iid = second ? DIID__IFaxAgent2Events : DIID__IFaxAgentEvents;
            plat::com::ComPtr<IConnectionPoint> point;
            EXPECT_EQ(agent->FindConnectionPoint(iid, point.put()), S_OK);
            plat::com::ComPtr<Sink> sink = plat::com::makeObject<Sink>(heard_, lock_, changed_, second, iid, also);
            DWORD cookie = 0;
            EXPECT_EQ(point->Advise(static_cast<IDispatch*>(sink.get()), &cookie), S_OK);
        }
    }
    std::vector<Heard> heard()
    {
        std::lock_guard<std::mutex> l(lock_);
        return heard_;
    }
    // Waits (real time, at most 60 s) for an event of that DISPID on the second interface.
    bool waitFor(DISPID id)
    {
        std::unique_lock<std::mutex> l(lock_);
        return changed_.wait_for(l, std::chrono::seconds(60), [&] {
            for (const Heard& h : heard_)
                if (h.second && h.id == id)
                    return true;
            return false;
        });
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Heard> heard_;
};

// The arguments of the last event of that DISPID on the second interface; nullopt when none came.
inline std::optional<std::vector<LONG>> LastOf(const std::vector<Heard>& heard, DISPID id)
{
    for (auto it = heard.rbegin(); it != heard.rend(); ++it)
        if (it->second && it->id == id)
            return it->args;
    return std::nullopt;
}

} // namespace faxagenttest
