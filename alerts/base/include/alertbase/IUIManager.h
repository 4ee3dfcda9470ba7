// The UI manager of the alert and supplies programs as their logic classes and windows see it.
#pragma once

#include <cstdint>

#include "plat/variant.h"

namespace Alert {

class ILogicClass;
class Localize;
class ILogger;

class IUIManager {
public:
    virtual int Initialize() = 0;
    virtual int UnInitialize() = 0;
    virtual int RegisterLogicClass(const wchar_t* screen, ILogicClass* logic) = 0;
    virtual int UnRegisterLogicClass(const wchar_t* screen) = 0;
    virtual int showModalDlg(const wchar_t* ignored, const wchar_t* dialogData, wchar_t* result) = 0;
    virtual int callJavaScript(const wchar_t* function, DISPPARAMS* params, VARIANT* result,
                               const wchar_t* screen) = 0;
    virtual int onExternalEvent(const wchar_t* control, const wchar_t* event, const wchar_t* data,
                                wchar_t* result) = 0;
    virtual int initializeScreen(const wchar_t* screen, wchar_t* page) = 0;
    virtual int NaviageToUrl(const wchar_t* url) = 0;
    virtual Localize* GetLocalizeManager() = 0;
    virtual ILogger* GetLogger() = 0;
    virtual long SendMessageToScreen(const wchar_t* screen, unsigned message, std::uintptr_t wParam,
                                     std::intptr_t lParam) = 0;

protected:
    // Callers never delete the manager through this interface.
    ~IUIManager() = default;
};

} // namespace Alert
