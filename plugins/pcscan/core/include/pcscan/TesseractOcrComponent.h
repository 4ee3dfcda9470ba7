// The outside OCR component the settings probe first, ours over Tesseract: its initialisation
// starts Tesseract with an installed language, its closing method ends it.
#pragma once

#include "plat/com.h"

inline constexpr CLSID CLSID_OutsideOcrComponent = plat::com::guid("{8ABFA6B9-2652-486D-8E47-4AC4E72D5F5E}");
inline constexpr CLSID CLSID_ZeloOCR = plat::com::guid("{612FDF97-02DB-4A85-B8B8-2EDC65E42084}");
inline constexpr IID IID_ZeloOCR = plat::com::guid("{5A79579F-82B3-4CB7-9E43-4A382967E2B0}");

// Slots 3 to 9 come before the two the probe calls.
struct IOutsideOcrComponent : IUnknown {
    static constexpr IID iid = plat::com::guid("{92DB53AB-3884-4B03-A94E-C1EDEC7E513B}");
    virtual HRESULT Reserved3() = 0;
    virtual HRESULT Reserved4() = 0;
    virtual HRESULT Reserved5() = 0;
    virtual HRESULT Reserved6() = 0;
    virtual HRESULT Reserved7() = 0;
    virtual HRESULT Reserved8() = 0;
    virtual HRESULT Reserved9() = 0;
    virtual HRESULT Initialize() = 0;
    virtual HRESULT Close() = 0;

protected:
    ~IOutsideOcrComponent() = default;
};

// Registers our component under its class once per process.
void RegisterTesseractOcrComponent();
