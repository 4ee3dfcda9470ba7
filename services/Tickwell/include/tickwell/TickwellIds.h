// The timer monitor's identity, for the records that name it.
#pragma once

#include "plat/guid.h"

inline constexpr CLSID CLSID_TimerMonitor = plat::com::guid("{F5F4DC78-7A2C-4CC2-B5B8-4DE406C96FDB}");
// Written at registration; no type library is registered.
inline constexpr GUID LIBID_TickwellLib = plat::com::guid("{D1C1E143-53A4-495D-B2FD-38BD75363012}");
