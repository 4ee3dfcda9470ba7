// The tray menu as the tray object keeps it.
#pragma once

#include <string>

#include "plat/types.h"

class ITrayMenu {
public:
    // No caller; always E_FAIL.
    virtual HRESULT Reserved(const std::wstring& text) = 0;
    // Writes the items of a "Menu" element's text and registers the menu task.
    virtual HRESULT Add(const std::wstring& menuXml, ULONG& taskId, bool alsoLocalMachine) = 0;
    // Reads the menu task or writes the common entry; always 1.
    virtual int Initialize() = 0;
    // Deletes the menu tasks and every common-menu key; always 1.
    virtual int UnInitialize() = 0;

protected:
    ~ITrayMenu() = default;
};
