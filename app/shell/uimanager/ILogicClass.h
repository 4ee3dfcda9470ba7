// The contract of a screen's logic: the page asks it for its start page, tells it when the page is
// shown and hidden, and sends it named events. Crosses the plug-in boundary: keep the slot order.
#pragma once

class IUIManager;

class ILogicClass {
public:
    virtual ~ILogicClass() = default;

    // Writes the page to load for the screen into `page` (at least 260 characters); 1 when written.
    virtual int initialize(const wchar_t* szScreenId, wchar_t* page)
    {
        (void)szScreenId;
        (void)page;
        return 0;
    }
    // Keeps the UI manager and registers every screen name the class serves.
    virtual int initLogicClass(IUIManager* manager) = 0;
    // Unregisters the names registered by initLogicClass and forgets the UI manager.
    virtual int unInitLogicClass() = 0;
    // The screen's page has been shown.
    virtual int OnShow(const wchar_t* data, wchar_t* result) = 0;
    // The screen's page is being hidden.
    virtual int OnHide(const wchar_t* data, wchar_t* result) = 0;
    // A page event for the full dotted control id; 1 means success.
    virtual int OnEvent(const wchar_t* szControlId, const wchar_t* szEvent, const wchar_t* szData,
                        wchar_t* result) = 0;
    // A set-up request of the command line (flag 0: product removed, 1: list rebuilt).
    virtual int HandleSetupRequest(int flag, const wchar_t* text)
    {
        (void)flag;
        (void)text;
        return 1;
    }
    // A user-profile request of the command line.
    virtual int HandleProfileRequest(int flag, const wchar_t* text)
    {
        (void)flag;
        (void)text;
        return 1;
    }
};

// What a plug-in library exports by name, with C linkage.
using InitLibFunction = int (*)(IUIManager* manager);
using UnInitLibFunction = int (*)();
