// A control hosted from its library by path.
#include "faxcommon/CDllComObject.h"

#include "faxcommon/MiboPhonebookControl.h"

#include <plat/trace.h>

#include <mutex>
#include <vector>

namespace {

using GetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void**);
using CanUnloadNowFn = HRESULT (*)();

// Libraries whose objects still live: kept loaded for the rest of the process.
void KeepLoaded(plat::SharedLibrary library)
{
    static std::mutex lock;
    static std::vector<plat::SharedLibrary> kept;
    std::lock_guard<std::mutex> l(lock);
    kept.push_back(std::move(library));
}

} // namespace

HRESULT CDllComObject::Create(const std::filesystem::path& library, REFCLSID clsid, QWidget* container)
{
    Release();
    if (!library_.load(library)) {
        plat::trace("CDllComObject: " + library_.error());
        return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
    }
    auto getClassObject = library_.function<GetClassObjectFn>("DllGetClassObject");
    HRESULT hr = getClassObject ? getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(factory_.put()))
                                : HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
    if (SUCCEEDED(hr) && !factory_)
        hr = E_NOINTERFACE;
    if (SUCCEEDED(hr))
        hr = factory_->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(control_.put()));
    if (SUCCEEDED(hr) && !control_)
        hr = E_NOINTERFACE;
    if (SUCCEEDED(hr))
        hr = control_->QueryInterface(IWidgetControl::iid, reinterpret_cast<void**>(widget_.put()));
    if (SUCCEEDED(hr))
        hr = widget_->Activate(container);
    if (FAILED(hr))
        Release();
    return hr;
}

void CDllComObject::Release()
{
    if (widget_)
        widget_->Deactivate();
    widget_.reset();
    control_.reset();
    factory_.reset();
    if (!library_.loaded())
        return;
    auto canUnloadNow = library_.function<CanUnloadNowFn>("DllCanUnloadNow");
    if (canUnloadNow && canUnloadNow() == S_OK)
        library_.unload();
    else
        KeepLoaded(std::move(library_));
}
