// The device task's fax-to-PC events: a fax waiting (a fax job for a processor), the PC's fax
// registration timed out (register again) and, for USB devices, whether fax forwarding can be
// switched on (recorded in the configuration server; a conflict is shown to the user). Both kinds
// read the user's fax settings from the configuration server first.
#pragma once

#include <plat/types.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace fax2pc {

// The tray window that shows the forwarding conflict: made once and kept for the run.
class ConflictTray {
public:
    virtual ~ConflictTray() = default;
    // Shows the text as the icon's balloon, keeps it up for its time, then closes the window.
    virtual void Show(const std::wstring& text) = 0;
};

// Makes the conflict tray window ("Fax To PC"); an empty factory gives the program's own.
using ConflictTrayFactory = std::function<std::unique_ptr<ConflictTray>()>;
void SetConflictTrayFactory(ConflictTrayFactory factory);

// The handlers of one event: the monitor record, its size and the 8 event bytes.
HRESULT OnNetworkFaxEvent(const BYTE* record, std::size_t size, const BYTE* data);
HRESULT OnUsbFaxEvent(const BYTE* record, std::size_t size, const BYTE* data);

// Sets both handlers on the task callback; Uninstall clears them and lets go of the processors
// handed jobs and of the tray window.
void InstallFaxEvents();
void UninstallFaxEvents();

// The default texts of the conflict message (section "FaxToPC", key "FXOFFMSG").
inline constexpr const wchar_t* kConflictText =
    L"It is not possible to enable the fax receiving feature on local device due to following conflict:\n"
    L"Please check if [Fax Forward PC] option is turned on or not on the device.";

} // namespace fax2pc
