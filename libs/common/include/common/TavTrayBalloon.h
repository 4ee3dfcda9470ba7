// The device-task server's balloons at the tray icon of a tray task.
#pragma once

#include "plat/com.h"

struct ITavTrayBalloon : IUnknown {
    static constexpr IID iid = plat::com::guid("{970CD0C3-A101-4B02-AEC6-4685C567B68E}");
    // Asked before a balloon is shown at the icon.
    virtual HRESULT PrepareBalloon(LONG iconId) = 0;
    virtual HRESULT Reserved4() = 0;
    // Shows a balloon for `timeoutMs` with an icon kind (0 none, 1 information, 2 warning, 3 error);
    // a click goes to `clickClass`, its end to `closeClass`.
    virtual HRESULT ShowBalloon(LONG iconId, ULONG timeoutMs, ULONG iconKind, ULONG reserved,
                                const CLSID* clickClass, const CLSID* closeClass, const wchar_t* text,
                                const wchar_t* title) = 0;
    virtual HRESULT Reserved6() = 0;
    // Hides the icon's balloon.
    virtual HRESULT HideBalloon(LONG iconId) = 0;

protected:
    ~ITavTrayBalloon() = default;
};
