// The capability query engine.
#include "CEngGetCaps.h"

#include "ResultTree.h"

namespace imagemill {

// Asynchronous, whatever the batch.
HRESULT CEngGetCaps::Start(bool)
{
    return RunAsync();
}

HRESULT CEngGetCaps::RunSync(BSTR&, BSTR&)
{
    return S_OK;
}

HRESULT CEngGetCaps::Prepare()
{
    return LoadScript(L"GetCaps.lua") ? S_OK : E_FAIL;
}

// The first scanner's subtree and the default parameters of the result lines.
void CEngGetCaps::GetResult(ComPtr<IPropertyBag>& caps, ComPtr<IPropertyBag>& pars) const
{
    if (Result() < 0)
        return;
    boost::property_tree::wptree tree = BuildResultTree(Output().ResultValues());
    caps = GetTreeBagAt(tree, L"Scanners.~1");
    pars = GetFlatBagAt(tree, L"Pars");
}

} // namespace imagemill
