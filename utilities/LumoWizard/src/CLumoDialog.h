// The home page: six picture buttons, one per function, available as the engines and the machine
// allow. It follows the page protocol as the outside pages do; its window lives while it has a site.
#pragma once

#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QWidget>

#include <vector>

#include "CAxDialogTool.h"
#include "lumora/interfaces.h"

namespace lumo {

class CLumoDialog : public plat::com::ComObject<IObjectWithSite, IPersistPropertyBag, IOleWindow, IOleCommandTarget,
                                                ILumoNotify> {
public:
    ~CLumoDialog() override;

    HRESULT SetSite(IUnknown* site) override;
    HRESULT GetSite(REFIID riid, void** site) override;
    HRESULT GetClassID(CLSID* clsid) override;
    HRESULT InitNew() override { return E_NOTIMPL; }
    HRESULT Load(IPropertyBag* bag, IErrorLog* log) override;
    HRESULT Save(IPropertyBag*, BOOL, BOOL) override { return E_NOTIMPL; }
    HRESULT GetWindow(HWND* window) override;
    HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT QueryStatus(const GUID* group, ULONG count, OLECMD* commands, OLECMDTEXT* text) override;
    HRESULT Exec(const GUID* group, DWORD id, DWORD option, VARIANT* input, VARIANT* output) override;
    HRESULT Notify(GUID component, BSTR key, VARIANT* value) override;
    HRESULT Update(DWORD window, DWORD flags, DWORD value) override;

    QWidget* Window() const { return m_window; }
    // The hover balloons of the buttons (null without a window).
    CAxDialogTool* Tool() const { return m_tool; }
    // The hover text of a control (empty: none).
    std::wstring TipText(int id) const;
    // The link of control 2053's text: starts the sender's installer beside the program.
    bool FollowTipLink(int id) const;
    // Whether the sender is there and whether the browser is recent enough (written to the scan engine).
    bool SenderPresent() const;
    bool BrowserRecent() const;

private:
    friend class HomeWindow;
    void RefreshButtons();
    bool Flag(const ComPtr<IPropertyBag>& engine, const wchar_t* key) const;
    bool SnsAvailable() const;
    void Place();
    void Clicked(int id);

    ComPtr<IUnknown> m_site;
    ComPtr<IPropertyBag> m_scan;
    ComPtr<IPropertyBag> m_send;
    QPointer<QWidget> m_window;
    QPointer<CAxDialogTool> m_tool;
    QRect m_area;
    std::vector<std::pair<QWidget*, QRect>> m_layout;
};

} // namespace lumo
