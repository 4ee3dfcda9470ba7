// The device-task server's window messages ("TavSwitchToUACMode" after tray changes, "EndTavAdmin"
// to end an administrator's instance) as signals on the session bus: path /TavServer, interface
// org.qvr.TavServer, no arguments. Every program sends them through here.
#pragma once

namespace tavbus {

inline constexpr const char* kSignalInterface = "org.qvr.TavServer";
inline constexpr const char* kSwitchToUACMode = "TavSwitchToUACMode";
inline constexpr const char* kEndTavAdmin = "EndTavAdmin";

// Sends the signal and waits until the bus has it; false when no session bus is reachable.
bool PostTavSwitchToUACMode();
bool PostEndTavAdmin();

} // namespace tavbus
