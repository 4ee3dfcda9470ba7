// KeshenOCRWrapper's member table.
#include "CKeshenOCRWrapper.h"

// The first interface's six members.
const plat::com::InterfaceInfo& CKeshenOCRWrapper::DispatchInfo() const
{
    return kIKeshenOCRWrapperInfo;
}
