// Hosts a control from a shared library without registration: the library loaded by its full path,
// the control made by its class factory and shown in the host's container widget through
// IWidgetControl.
#pragma once

#include "faxcommon/MiboPhonebookControl.h"

#include <plat/com.h>
#include <plat/library.h>

#include <filesystem>

class QWidget;

class CDllComObject {
public:
    CDllComObject() = default;
    ~CDllComObject() { Release(); }
    CDllComObject(const CDllComObject&) = delete;
    CDllComObject& operator=(const CDllComObject&) = delete;

    // Loads the library, makes the class's control and shows it in the container. Any failure
    // releases what was had: HRESULT_FROM_WIN32 of ERROR_MOD_NOT_FOUND (no library) or
    // ERROR_PROC_NOT_FOUND (no entry point), else the factory's or the control's result.
    HRESULT Create(const std::filesystem::path& library, REFCLSID clsid, QWidget* container);
    // Takes the control out of its container and releases it and the factory; the library is
    // unloaded only when it says it can be.
    void Release();

    // The control's interface, or null.
    template <class I> plat::com::ComPtr<I> Query() const
    {
        plat::com::ComPtr<I> out;
        if (control_)
            control_->QueryInterface(I::iid, reinterpret_cast<void**>(out.put()));
        return out;
    }
    bool IsCreated() const { return static_cast<bool>(control_); }

private:
    plat::SharedLibrary library_;
    plat::com::ComPtr<IClassFactory> factory_;
    plat::com::ComPtr<IUnknown> control_;
    plat::com::ComPtr<IWidgetControl> widget_;
};
