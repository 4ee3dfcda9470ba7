// KeshenOCRWrapper: the automation face of one Keshen engine.
#pragma once

#include "KeshenWrapperObject.h"
#include "wrapKeshenOCR/wrapKeshenOCRLib.h"

class CKeshenOCRWrapper : public KeshenWrapperObject<IKeshenOCRWrapper> {
private:
    const plat::com::InterfaceInfo& DispatchInfo() const override;
};
