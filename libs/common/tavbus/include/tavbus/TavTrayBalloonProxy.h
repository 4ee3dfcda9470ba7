// The device-task server's balloons reached over the system bus.
#pragma once

#include <QDBusConnection>

#include "common/TavTrayBalloon.h"

class TavTrayBalloonProxy : public plat::com::ComObject<ITavTrayBalloon> {
public:
    explicit TavTrayBalloonProxy(const QDBusConnection& c) : c_(c) {}
    HRESULT PrepareBalloon(LONG iconId) override;
    HRESULT Reserved4() override { return E_NOTIMPL; }
    HRESULT ShowBalloon(LONG iconId, ULONG timeoutMs, ULONG iconKind, ULONG reserved, const CLSID* clickClass,
                        const CLSID* closeClass, const wchar_t* text, const wchar_t* title) override;
    HRESULT Reserved6() override { return E_NOTIMPL; }
    HRESULT HideBalloon(LONG iconId) override;

private:
    HRESULT call(const char* method, const QVariantList& args);

    QDBusConnection c_;
};
