// The fax server's sink of the fax package's events: one per server, connected to a package only
// while a send waits for its end. The package calls it on its own thread; the waiting worker
// sleeps on a condition until the end of the send, a cancel or the stop wakes it.
#pragma once

#include <faxcore/TelvoLib.h>

#include <plat/com_dispatch.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace faxrelay {

// The package's outgoing events as the sink answers them.
struct _IFaxPackageEvents : IDispatch {
    static constexpr IID iid = DIID__IFaxPackageEvents;

protected:
    ~_IFaxPackageEvents() = default;
};

class CControlEventHandler final
    : public plat::com::ComObject<plat::com::TypedDispatchImpl<_IFaxPackageEvents>> {
public:
    CControlEventHandler() = default;

    // A null argument block is DISP_E_PARAMNOTFOUND; the table checks the rest.
    HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excep, UINT* argError) override;

    // Before a start: the result E_FAIL, no end seen.
    void Reset();
    // Wakes the wait (a cancel, the stop) without an end.
    void Signal();
    // Waits at most waitMs for the end of sending, a Signal or stop() answering true: whether the
    // end has come since the last Reset.
    bool Wait(std::uint64_t waitMs, const std::function<bool()>& stop);
    // The hResult of the last OnSendingFinished (E_FAIL before one came).
    HRESULT FinishedResult();

protected:
    const plat::com::InterfaceInfo& DispatchInfo() const override { return k_IFaxPackageEventsInfo; }
    HRESULT InvokeMember(const plat::com::MemberInfo& member, const plat::com::DispatchArgs& args,
                         VARIANT* result) override;

private:
    ~CControlEventHandler() override = default;

    std::mutex lock_;
    std::condition_variable changed_;
    bool finished_ = false;
    bool woken_ = false;
    HRESULT result_ = E_FAIL;
};

} // namespace faxrelay
