// The image processor's event sink.
#include "CZeloEventHandler.h"

// Stores the three message numbers.
void CZeloEventHandler::SetMessages(UINT completion, UINT progress, UINT progressName)
{
    m_nCompletion = completion;
    m_nProgress = progress;
    m_nProgressName = progressName;
}

// Answers the event dispinterface as IDispatch.
HRESULT CZeloEventHandler::QueryInterface(REFIID riid, void** object)
{
    return ComObject::QueryInterface(riid == DIID__IZeloImageProcessorEvents_CALDER ? IDispatch::iid : riid,
                                     object);
}

// No type information.
HRESULT CZeloEventHandler::GetTypeInfoCount(UINT* count)
{
    if (!count)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

// Posts the event's messages when the window exists and the numbers are set.
HRESULT CZeloEventHandler::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                  UINT*)
{
    const s2pcseam::HWND window = m_hCaller;
    if (!s2pcseam::IsWindow(window))
        return S_OK;
    if (id == DISPID_ZELO_EVCOMPLETED && m_nCompletion != 0) {
        LONG status = params && params->cArgs >= 1 ? params->rgvarg[0].lVal : 0;
        s2pcseam::PostMessage(window, m_nCompletion,
                              static_cast<s2pcseam::WPARAM>(static_cast<ULONG>(status)), 0);
    } else if (id == DISPID_ZELO_EVPROGRESSCHANGED && m_nProgress != 0 && m_nProgressName != 0) {
        // rgvarg holds the last argument first: result id, percent, total percent.
        LONG total = params && params->cArgs >= 3 ? params->rgvarg[2].lVal : 0;
        LONG resId = params && params->cArgs >= 1 ? params->rgvarg[0].lVal : 0;
        s2pcseam::PostMessage(window, m_nProgress, static_cast<s2pcseam::WPARAM>(total), 0);
        s2pcseam::PostMessage(window, m_nProgressName, static_cast<s2pcseam::WPARAM>(resId), 0);
    }
    return S_OK;
}
