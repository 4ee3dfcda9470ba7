#include "tavserver/TavBalloonCall.h"

#include "plat/text.h"

// The call as one line.
std::string TavBalloonCall::Describe() const
{
    const std::string icon = " icon=" + std::to_string(iconId);
    switch (kind) {
    case Kind::Prepare:
        return "prepare" + icon;
    case Kind::Hide:
        return "hide" + icon;
    case Kind::Show:
        break;
    }
    return "show" + icon + " timeout=" + std::to_string(timeoutMs) + " kind=" + std::to_string(iconKind) +
           " reserved=" + std::to_string(reserved) +
           " click=" + plat::toUtf8(plat::com::formatGuid(clickClass)) +
           " close=" + plat::toUtf8(plat::com::formatGuid(closeClass)) + " title=" + plat::toUtf8(title) +
           " text=" + plat::toUtf8(text);
}
