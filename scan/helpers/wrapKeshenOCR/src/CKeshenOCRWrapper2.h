// KeshenOCRWrapper2: the first wrapper's calls, and the JPEG quality of the output's images.
#pragma once

#include "KeshenWrapperObject.h"
#include "wrapKeshenOCR/wrapKeshenOCRLib.h"

class CKeshenOCRWrapper2 : public KeshenWrapperObject<IKeshenOCRWrapper2> {
public:
    HRESULT SetJPEGCompression(LONG compression) override;

private:
    const plat::com::InterfaceInfo& DispatchInfo() const override;
};
