// The event sink of an image processor: each completion and progress event becomes a message
// posted to the session window.
#pragma once

#include "MessageWindow.h"

#include "ZeloPicEngine/ZeloPicEngineLib.h"

#include <atomic>

class CZeloEventHandler : public plat::com::ComObject<IDispatch> {
public:
    // Stores the window the messages go to.
    void SetCaller(s2pcseam::HWND hWnd) { m_hCaller = hWnd; }
    // Stores the completion, progress and progress-name message numbers.
    void SetMessages(UINT completion, UINT progress, UINT progressName);
    // Keeps a reference to the engine object.
    void SetEngine(const ComPtr<IZeloImageProcessor_CALDER>& engine) { m_pEngine = engine; }
    // The interface to connect.
    IUnknown* GetUnknown() { return static_cast<IDispatch*>(this); }

    HRESULT QueryInterface(REFIID riid, void** object) override;
    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, const wchar_t**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    // EvCompleted posts the completion message with the status; EvProgressChanged both progress ones.
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override;

private:
    std::atomic<s2pcseam::HWND> m_hCaller{0};
    std::atomic<UINT> m_nCompletion{0}, m_nProgress{0}, m_nProgressName{0};
    ComPtr<IZeloImageProcessor_CALDER> m_pEngine;
};
