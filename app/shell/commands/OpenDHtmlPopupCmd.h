// The "OpenDHtmlPopup" action: shows the screen `screenid` in a modal HTML popup dialog.
#pragma once

#include "commands/RegisteredAction.h"

class OpenDHtmlPopupCmd : public RegisteredAction {
public:
    // Registers the action as "OpenDHtmlPopup".
    OpenDHtmlPopupCmd();

    bool execute(std::wstring actionId, std::map<std::wstring, std::wstring>* params) override;

    static const std::wstring kName;
};
