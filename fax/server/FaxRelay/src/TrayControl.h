// The notification-area icon of emulation mode: created when the run starts, its one menu item
// "Exit" ends the run.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace faxrelay {

inline constexpr char kTrayTip[] = "Calder Network Fax Server Emulator";
inline constexpr char kTrayExit[] = "Exit";

class ITrayControl {
public:
    virtual ~ITrayControl() = default;
    // Shows the icon with its tip and the "Exit" item, which calls onExit.
    virtual bool Create(std::function<void()> onExit) = 0;
    virtual void Destroy() = 0;
};

// The icon of this program: an icon on the desktop's notification area.
std::unique_ptr<ITrayControl> MakeTrayControl();

} // namespace faxrelay
