// The capability query engine: runs "GetCaps.lua" asynchronously and hands out what the script
// reported as two bags, the first scanner's capabilities and the default scan parameters. It
// also runs the paper check for the Kiln object.
#pragma once

#include "CEngAbs.h"

namespace imagemill {

class CEngGetCaps : public CEngAbs {
public:
    HRESULT Start(bool bLastBatch) override;
    // Nothing is run: S_OK.
    HRESULT RunSync(BSTR& output, BSTR& error) override;
    // Loads "GetCaps.lua": S_OK, or E_FAIL when it cannot be loaded.
    HRESULT Prepare();
    // The bags of the last query; both left as they are when the query failed.
    void GetResult(ComPtr<IPropertyBag>& caps, ComPtr<IPropertyBag>& pars) const;
};

} // namespace imagemill
