#include "pcscan/TesseractOcrComponent.h"

#include <tesseract/capi.h>

namespace {

// Tesseract started with English, the language its data package installs.
class TesseractOcrComponent : public plat::com::ComObject<IOutsideOcrComponent> {
public:
    // Ends a Tesseract still running.
    ~TesseractOcrComponent() { Close(); }
    // Unused slots.
    HRESULT Reserved3() override { return E_NOTIMPL; }
    // Unused slots.
    HRESULT Reserved4() override { return E_NOTIMPL; }
    // Unused slots.
    HRESULT Reserved5() override { return E_NOTIMPL; }
    // Unused slots.
    HRESULT Reserved6() override { return E_NOTIMPL; }
    // Unused slots.
    HRESULT Reserved7() override { return E_NOTIMPL; }
    // Unused slots.
    HRESULT Reserved8() override { return E_NOTIMPL; }
    // Unused slots.
    HRESULT Reserved9() override { return E_NOTIMPL; }

    // Starts Tesseract; fails when its language data cannot be loaded.
    HRESULT Initialize() override
    {
        if (api_ != nullptr)
            return S_OK;
        api_ = TessBaseAPICreate();
        if (api_ == nullptr)
            return E_FAIL;
        if (TessBaseAPIInit3(api_, nullptr, "eng") != 0) {
            TessBaseAPIDelete(api_);
            api_ = nullptr;
            return E_FAIL;
        }
        return S_OK;
    }

    // Ends Tesseract.
    HRESULT Close() override
    {
        if (api_ == nullptr)
            return S_FALSE;
        TessBaseAPIEnd(api_);
        TessBaseAPIDelete(api_);
        api_ = nullptr;
        return S_OK;
    }

private:
    TessBaseAPI* api_ = nullptr;
};

} // namespace

// Registers the class at the first call, until this library is unloaded (the table must not keep a
// function of an unloaded plug-in).
void RegisterTesseractOcrComponent()
{
    static const plat::com::ClassRegistrar<TesseractOcrComponent> registrar(CLSID_OutsideOcrComponent);
}
