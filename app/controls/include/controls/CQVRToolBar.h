// The main window's tab bar: six category buttons, "Home" to "Advanced Settings", in Arial 12.
#pragma once

#include "controls/CMSMToolBar.h"

namespace QVR::UI {

class CQVRToolBar : public Library::CMSMToolBar {
public:
    // A class's run-time record.
    struct RuntimeClass {
        const char* className;
    };
    static constexpr unsigned kFirstCommand = 0x800F;

    explicit CQVRToolBar(QWidget* parent = nullptr);

    static const RuntimeClass* GetThisClass();

protected:
    int OnCreate() override;
};

} // namespace QVR::UI
