#include "tavbus/TavTrayBalloonProxy.h"

#include "TavBusCall.h"
#include "plat/text.h"
#include "platbus/bus.h"
#include "tavbus/TavBusNames.h"

// One balloon call to the server.
HRESULT TavTrayBalloonProxy::call(const char* method, const QVariantList& args)
{
    return tavbus::Call(c_, tavbus::ServerName(), QString::fromLatin1(tavbus::kServerPath),
                        tavbus::kBalloonInterface, method, args, "");
}

// Before a balloon.
HRESULT TavTrayBalloonProxy::PrepareBalloon(LONG iconId)
{
    return call("PrepareBalloon", {static_cast<int>(iconId)});
}

// The balloon with both classes as text.
HRESULT TavTrayBalloonProxy::ShowBalloon(LONG iconId, ULONG timeoutMs, ULONG iconKind, ULONG reserved,
                                         const CLSID* clickClass, const CLSID* closeClass,
                                         const wchar_t* text, const wchar_t* title)
{
    if (clickClass == nullptr || closeClass == nullptr)
        return E_POINTER;
    auto qtext = [](const wchar_t* t) { return QString::fromStdString(plat::toUtf8(t ? t : L"")); };
    return call("ShowBalloon",
                {static_cast<int>(iconId), timeoutMs, iconKind, reserved, plat::bus::guidText(*clickClass),
                 plat::bus::guidText(*closeClass), qtext(text), qtext(title)});
}

// Hides the icon's balloon.
HRESULT TavTrayBalloonProxy::HideBalloon(LONG iconId)
{
    return call("HideBalloon", {static_cast<int>(iconId)});
}
