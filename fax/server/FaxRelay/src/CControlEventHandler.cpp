// The fax package's events: only the end of sending counts.
#include "CControlEventHandler.h"

#include <chrono>

namespace faxrelay {

HRESULT CControlEventHandler::Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO* excep, UINT* argError)
{
    if (!params)
        return DISP_E_PARAMNOTFOUND;
    return TypedDispatchImpl::Invoke(id, riid, lcid, flags, params, result, excep, argError);
}

HRESULT CControlEventHandler::InvokeMember(const plat::com::MemberInfo& member,
                                           const plat::com::DispatchArgs& args, VARIANT*)
{
    if (member.id == 3) { // OnSendingFinished
        {
            std::lock_guard<std::mutex> l(lock_);
            result_ = static_cast<HRESULT>(args.number(0));
            finished_ = true;
        }
        changed_.notify_all();
    }
    return S_OK; // OnProgress and OnPrintingFinished change nothing
}

void CControlEventHandler::Reset()
{
    std::lock_guard<std::mutex> l(lock_);
    result_ = E_FAIL;
    finished_ = false;
    woken_ = false;
}

void CControlEventHandler::Signal()
{
    {
        std::lock_guard<std::mutex> l(lock_);
        woken_ = true;
    }
    changed_.notify_all();
}

bool CControlEventHandler::Wait(std::uint64_t waitMs, const std::function<bool()>& stop)
{
    std::unique_lock<std::mutex> l(lock_);
    changed_.wait_for(l, std::chrono::milliseconds(waitMs),
                      [&] { return finished_ || woken_ || (stop && stop()); });
    woken_ = false;
    return finished_;
}

HRESULT CControlEventHandler::FinishedResult()
{
    std::lock_guard<std::mutex> l(lock_);
    return result_;
}

} // namespace faxrelay
