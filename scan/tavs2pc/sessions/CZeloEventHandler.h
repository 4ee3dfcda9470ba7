// The event sink of an image processor: each completion and progress event becomes a message posted
// to one window, so the session that owns the window reacts on its own thread, in event order.
#pragma once

#include "ZeloPicEngine/ZeloPicEngineLib.h"

#include <plat/msgwindow.h>

#include <atomic>

class CZeloEventHandler : public plat::com::ComObject<IDispatch> {
public:
    CZeloEventHandler();
    ~CZeloEventHandler() override;

    // Set-up by the owning session before the sink is connected.
    void SetTargetWindow(plat::HWND hWnd) { m_hTarget = hWnd; }
    void SetNotifyMessages(UINT completion, UINT progress, UINT progressName);
    void SetEventSource(const ComPtr<IZeloImageProcessor_CALDER>& source) { m_pSource = source; }
    // The interface to connect.
    IUnknown* GetUnknown() { return static_cast<IDispatch*>(this); }

    // The events: DISPID 1 posts the completion message with the status; DISPID 2 the progress
    // message (total, step) and the progress-name message (id, 0). Both answer S_OK.
    HRESULT EvCompleted(LONG dwStatus);
    HRESULT EvProgressChanged(LONG a, LONG b, LONG c);

    HRESULT QueryInterface(REFIID riid, void** object) override;
    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
    HRESULT GetIDsOfNames(REFIID, const wchar_t** names, UINT count, LCID, DISPID* ids) override;
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override;

private:
    std::atomic<plat::HWND> m_hTarget{0};
    std::atomic<UINT> m_nCompletion{0}, m_nProgress{0}, m_nProgressName{0};
    ComPtr<IZeloImageProcessor_CALDER> m_pSource;
};
