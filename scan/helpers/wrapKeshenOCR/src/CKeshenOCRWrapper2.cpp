// KeshenOCRWrapper2's own call and member table.
#include "CKeshenOCRWrapper2.h"

// The quality of the JPEG images the next documents carry.
HRESULT CKeshenOCRWrapper2::SetJPEGCompression(LONG compression)
{
    return m_engine.SetJPEGCompression(compression);
}

// The seven members.
const plat::com::InterfaceInfo& CKeshenOCRWrapper2::DispatchInfo() const
{
    return kIKeshenOCRWrapper2Info;
}
