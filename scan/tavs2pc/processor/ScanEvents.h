// The network and USB devices' scan-to-PC events: the application list for the panel, the user's scan
// start with the merged profile, and a new registration; and the hand-over of a job to a processor.
#pragma once

#include "S2PCConnectionInfo.h"

#include <plat/types.h>

#include <cstddef>
#include <string>

namespace s2pcscan {

// Plugs the handling into the task callback; the second takes it out and lets the processors go.
void InstallScanEvents();
void UninstallScanEvents();

// One network or USB scan event: the monitor record and the eight event bytes.
HRESULT OnNetworkScanEvent(const BYTE* record, std::size_t size, const BYTE* data);
HRESULT OnUsbScanEvent(const BYTE* record, std::size_t size, const BYTE* data);
// Hands a scan job to a new processor and starts it; E_FAIL when the processor refuses the
// profile (its window goes and the run's one-job flag is free again).
HRESULT HandScanJob(std::string& profile, int index, const tagS2PC_ConnectionInfo& record, bool usb);

} // namespace s2pcscan
