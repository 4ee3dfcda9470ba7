// The application's side of the device search dialog: shows only supported devices that are not
// yet listed, skins the dialog, and answers its add and address events.
#pragma once

#include <string>

#include "devicelist/IAppHandler.h"

class MyAppHandler : public IAppHandler {
public:
    // Verdicts of OnDialogEvent.
    static constexpr int kGoOn = 6;
    static constexpr int kStop = 7;
    static constexpr int kNotHandled = 2;

    explicit MyAppHandler(int allowedCount);

    int DeviceFilter(const wchar_t* deviceXml, void* unused) override;
    int OnDialogInit(void* window) override;
    int OnDialogEvent(const wchar_t* event, const wchar_t* data, void* unused, int* handled) override;
    int OnChildWindow(void* window) override;

private:
    // Applies the search dialog's skin to the window; false without a schema.
    static bool Skin(void* window);
    // Shows the translated message with the information icon, owned by the last window reported.
    void Inform(const std::wstring& text);

    void* window_ = nullptr;
    int allowedCount_;
};
