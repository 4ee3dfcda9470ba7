#include "controls/CQVRLabel.h"

namespace QVR::UI::Library {

// Every command stops here.
bool CQVRLabel::OnCmdMsg(int, int)
{
    return true;
}

} // namespace QVR::UI::Library
