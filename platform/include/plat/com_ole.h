// Embedding interfaces: a window that an object answers, an object's site, services offered by a
// site, commands routed by group, and an object that loads itself from a property bag.
#pragma once

#include "plat/com.h"
#include "plat/msgwindow.h"
#include "plat/variant.h"

#include <algorithm>
#include <string_view>

using HWND = plat::HWND;

constexpr DWORD OLECMDF_SUPPORTED = 0x1;
constexpr DWORD OLECMDF_ENABLED = 0x2;
constexpr DWORD OLECMDF_LATCHED = 0x4;
constexpr DWORD OLECMDF_NINCHED = 0x8;
constexpr DWORD OLECMDF_INVISIBLE = 0x10;
constexpr DWORD OLECMDTEXTF_NONE = 0;
constexpr DWORD OLECMDTEXTF_NAME = 1;
constexpr DWORD OLECMDTEXTF_STATUS = 2;
constexpr DWORD OLECMDEXECOPT_DODEFAULT = 0;

constexpr HRESULT OLECMDERR_E_NOTSUPPORTED = static_cast<HRESULT>(0x80040100u);
constexpr HRESULT OLECMDERR_E_DISABLED = static_cast<HRESULT>(0x80040101u);
constexpr HRESULT OLECMDERR_E_UNKNOWNGROUP = static_cast<HRESULT>(0x80040104u);

struct OLECMD {
    ULONG cmdID = 0;
    DWORD cmdf = 0;
};

// A command's name or status: at most cwBuf characters (the last one a terminating zero) in rgwz,
// cwActual the characters written without it.
struct OLECMDTEXT {
    DWORD cmdtextf = OLECMDTEXTF_NONE;
    ULONG cwActual = 0;
    ULONG cwBuf = 0;
    wchar_t* rgwz = nullptr;
};

struct IOleWindow : IUnknown {
    static constexpr IID iid = plat::com::guid("{00000114-0000-0000-C000-000000000046}");
    virtual HRESULT GetWindow(HWND* window) = 0;
    virtual HRESULT ContextSensitiveHelp(BOOL enter) = 0;

protected:
    ~IOleWindow() = default;
};

struct IObjectWithSite : IUnknown {
    static constexpr IID iid = plat::com::guid("{FC4801A3-2BA9-11CF-A229-00AA003D7352}");
    virtual HRESULT SetSite(IUnknown* site) = 0;
    virtual HRESULT GetSite(REFIID riid, void** site) = 0;

protected:
    ~IObjectWithSite() = default;
};

struct IServiceProvider : IUnknown {
    static constexpr IID iid = plat::com::guid("{6D5140C1-7436-11CE-8034-00AA006009FA}");
    virtual HRESULT QueryService(REFGUID service, REFIID riid, void** object) = 0;

protected:
    ~IServiceProvider() = default;
};

struct IOleCommandTarget : IUnknown {
    static constexpr IID iid = plat::com::guid("{B722BCCB-4E68-101B-A2BC-00AA00404770}");
    virtual HRESULT QueryStatus(const GUID* group, ULONG count, OLECMD* commands, OLECMDTEXT* text) = 0;
    virtual HRESULT Exec(const GUID* group, DWORD id, DWORD option, VARIANT* input, VARIANT* output) = 0;

protected:
    ~IOleCommandTarget() = default;
};

struct IPersist : IUnknown {
    static constexpr IID iid = plat::com::guid("{0000010C-0000-0000-C000-000000000046}");
    virtual HRESULT GetClassID(CLSID* clsid) = 0;

protected:
    ~IPersist() = default;
};

struct IPersistPropertyBag : IPersist {
    static constexpr IID iid = plat::com::guid("{37D84F60-42CB-11CE-8135-00AA004BB851}");
    virtual HRESULT InitNew() = 0;
    virtual HRESULT Load(IPropertyBag* bag, IErrorLog* errorLog) = 0;
    virtual HRESULT Save(IPropertyBag* bag, BOOL clearDirty, BOOL saveAll) = 0;

protected:
    ~IPersistPropertyBag() = default;
};

// Values one after another.
struct IEnumVARIANT : IUnknown {
    static constexpr IID iid = plat::com::guid("{00020404-0000-0000-C000-000000000046}");
    virtual HRESULT Next(ULONG count, VARIANT* values, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumVARIANT** copy) = 0;

protected:
    ~IEnumVARIANT() = default;
};

template <> struct plat::com::InterfaceBase<IPersistPropertyBag> {
    using type = IPersist;
};

namespace plat::com {

// The widget behind a window handle that an object answers, and the handle of a widget.
template <class W> W* widgetOf(HWND window)
{
    return reinterpret_cast<W*>(window);
}
template <class W> HWND handleOf(W* widget)
{
    return reinterpret_cast<HWND>(widget);
}

// Writes text into a command text's buffer, cut to fit with its terminating zero.
inline void setCommandText(OLECMDTEXT* text, std::wstring_view value)
{
    if (!text || !text->rgwz || text->cwBuf == 0)
        return;
    const std::size_t n = std::min<std::size_t>(value.size(), text->cwBuf - 1);
    value.copy(text->rgwz, n);
    text->rgwz[n] = L'\0';
    text->cwActual = static_cast<ULONG>(n);
}

} // namespace plat::com
