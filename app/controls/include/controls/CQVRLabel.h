// A gradient strip that takes every command routed to it and does nothing with it.
#pragma once

#include "controls/CJStatic.h"

namespace QVR::UI::Library {

class CQVRLabel : public CJStatic {
public:
    using CJStatic::CJStatic;

    // Reports the command handled.
    bool OnCmdMsg(int id, int code);
};

} // namespace QVR::UI::Library
