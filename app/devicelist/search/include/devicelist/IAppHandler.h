// What the device search dialog library calls back while its dialog is open: which discovered
// devices to show, its windows as they are made, and its button events. Crosses the library
// boundary as a table of virtual functions: keep the slot order.
#pragma once

class IAppHandler {
public:
    virtual ~IAppHandler() = default;
    // 1 to show the device the document describes, 0 to hide it; the second value is not used.
    virtual int DeviceFilter(const wchar_t* deviceXml, void* unused) = 0;
    // The dialog's window was made.
    virtual int OnDialogInit(void* window)
    {
        (void)window;
        return 0;
    }
    // A button event with its data; `handled` tells whether the application answered it.
    virtual int OnDialogEvent(const wchar_t* event, const wchar_t* data, void* unused, int* handled)
    {
        (void)event;
        (void)data;
        (void)unused;
        if (handled != nullptr)
            *handled = 0;
        return 1;
    }
    // A child window of the dialog was made; 1 when it was skinned.
    virtual int OnChildWindow(void* window)
    {
        (void)window;
        return 0;
    }
};

// The library's entry points.
extern "C" {
using GetDeviceListLCodeFn = void (*)(void* mainWindow, const char* languageCode, const wchar_t* request,
                                      int* result, wchar_t** reply, IAppHandler* handler);
using FreeDeviceListFn = void (*)(wchar_t** reply);
}
