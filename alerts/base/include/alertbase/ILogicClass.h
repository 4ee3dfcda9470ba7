// The page logic of one screen of the alert or supplies program, as the UI manager calls it.
#pragma once

namespace Alert {

class IUIManager;

class ILogicClass {
public:
    // The screen's page location goes into `page` (260 characters).
    virtual int initializeScreen(const wchar_t* screen, wchar_t* page) = 0;
    virtual int Initialize(IUIManager* manager) = 0;
    virtual int UnInitialize() = 0;
    virtual int OnShown(const wchar_t* text, wchar_t* result) = 0;
    virtual int OnHidden(const wchar_t* text, wchar_t* data) = 0;
    // `result` holds 1024 characters.
    virtual int OnEvent(const wchar_t* control, const wchar_t* event, const wchar_t* data,
                        wchar_t* result) = 0;

protected:
    // Callers never delete a logic class through this interface.
    ~ILogicClass() = default;
};

} // namespace Alert
