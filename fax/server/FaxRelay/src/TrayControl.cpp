// The emulation icon: its tip and its one item, announced in the trace.
#include "TrayControl.h"

#include <plat/trace.h>

namespace faxrelay {
namespace {

class TraceTray final : public ITrayControl {
public:
    bool Create(std::function<void()> onExit) override
    {
        onExit_ = std::move(onExit);
        plat::tracef("tray: %s [%s]", kTrayTip, kTrayExit);
        return true;
    }
    void Destroy() override { plat::trace("tray: removed"); }

private:
    std::function<void()> onExit_;
};

} // namespace

std::unique_ptr<ITrayControl> MakeTrayControl()
{
    return std::make_unique<TraceTray>();
}

} // namespace faxrelay
