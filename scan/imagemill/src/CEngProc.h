// The processing engine: applies the client's enhancements (one settings bag each) to its input
// pages with "Proc.lua"; a run over the input files, asynchronous or synchronous. Its "ProcPage"
// messages are page files, its "Info" messages go to the client.
#pragma once

#include "CEngAbs.h"

namespace imagemill {

class CEngProc : public CEngAbs {
public:
    HRESULT Start(bool bLastBatch) override;
    HRESULT RunSync(BSTR& output, BSTR& error) override;
    // The destination and prefix of the bag, the enhancement bags and the pages; E_INVALIDARG for
    // a null bag or arrays of the wrong type, E_FAIL when DestFolder or FileNamePrefix is missing.
    HRESULT SetParams(const SAFEARRAY* images, IPropertyBag* bag, const SAFEARRAY* algorithms);
    // Adds one enhancement bag; one that is no bag or has no text Name is skipped.
    void AddAlgorithm(IUnknown* unknown);
    // Fills "${Algorithms}" and every "${Pred...}" placeholder from the enhancement bags.
    void BuildAlgorithms();

protected:
    void OnMessage(const BSTR& bstrPrefix, const BSTR& bstrMessage) override;

private:
    std::vector<ComPtr<IPropertyBag>> m_Algorithms;
};

// A new bag with the name and the default settings of an enhancement; E_POINTER for a null out,
// E_INVALIDARG for a name outside the catalogue.
HRESULT MakeDefaultEnhancementBag(const std::wstring& name, IPropertyBag** bag);

} // namespace imagemill
