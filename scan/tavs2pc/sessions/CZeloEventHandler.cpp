// The image processor's event sink.
#include "CZeloEventHandler.h"

#include "ModuleLock.h"

#include <plat/com_dispatch.h>
#include <plat/com_typeinfo.h>

// Holds the module while the sink lives.
CZeloEventHandler::CZeloEventHandler()
{
    s2pc::LockModule();
}

CZeloEventHandler::~CZeloEventHandler()
{
    s2pc::UnlockModule();
}

// Stores the three message numbers.
void CZeloEventHandler::SetNotifyMessages(UINT completion, UINT progress, UINT progressName)
{
    m_nCompletion = completion;
    m_nProgress = progress;
    m_nProgressName = progressName;
}

// The completion message with the status in wParam.
HRESULT CZeloEventHandler::EvCompleted(LONG dwStatus)
{
    const plat::HWND target = m_hTarget;
    const UINT message = m_nCompletion;
    if (plat::isWindow(target) && message != 0)
        plat::postMessage(target, message, static_cast<plat::WPARAM>(static_cast<ULONG>(dwStatus)), 0);
    return S_OK;
}

// Total percentage (b) and step percentage (a), then the step's id (c).
HRESULT CZeloEventHandler::EvProgressChanged(LONG a, LONG b, LONG c)
{
    const plat::HWND target = m_hTarget;
    const UINT progress = m_nProgress, name = m_nProgressName;
    if (plat::isWindow(target) && progress != 0 && name != 0) {
        plat::postMessage(target, progress, static_cast<plat::WPARAM>(b), static_cast<plat::LPARAM>(a));
        plat::postMessage(target, name, static_cast<plat::WPARAM>(c), 0);
    }
    return S_OK;
}

// Answers the event interface as IDispatch.
HRESULT CZeloEventHandler::QueryInterface(REFIID riid, void** object)
{
    return ComObject::QueryInterface(riid == DIID__IZeloImageProcessorEvents_CALDER ? IDispatch::iid : riid,
                                     object);
}

// One type information: the event interface's.
HRESULT CZeloEventHandler::GetTypeInfoCount(UINT* count)
{
    if (!count)
        return E_POINTER;
    *count = 1;
    return S_OK;
}

// The event interface's description from the image processor's type library.
HRESULT CZeloEventHandler::GetTypeInfo(UINT index, LCID locale, ITypeInfo** info)
{
    if (!info)
        return E_POINTER;
    *info = nullptr;
    if (index != 0)
        return DISP_E_BADINDEX;
    return plat::com::createTypeInfo(kIZeloImageProcessorEvents_CALDERInfo, locale, info);
}

// Names of the event interface's members.
HRESULT CZeloEventHandler::GetIDsOfNames(REFIID, const wchar_t** names, UINT count, LCID, DISPID* ids)
{
    return plat::com::dispatchIdsOfNames(kIZeloImageProcessorEvents_CALDERInfo, names, count, ids);
}

// DISPIDs 1 and 2 by their positional arguments; any other as the interface's table answers it.
HRESULT CZeloEventHandler::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                  UINT* argError)
{
    auto arg = [params](UINT i) -> LONG {
        return params && params->rgvarg && params->cArgs > i ? params->rgvarg[i].lVal : 0;
    };
    if (id == DISPID_ZELO_EVCOMPLETED)
        return EvCompleted(arg(0));
    if (id == DISPID_ZELO_EVPROGRESSCHANGED)
        return EvProgressChanged(arg(0), arg(1), arg(2));
    const plat::com::MemberInfo* member = nullptr;
    const HRESULT hr = plat::com::dispatchCheck(kIZeloImageProcessorEvents_CALDERInfo, id, params, argError, &member);
    return FAILED(hr) ? hr : S_OK;
}
