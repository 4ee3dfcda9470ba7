// The stitch engine.
#include "CEngStitch.h"

#include <algorithm>

namespace imagemill {

// A run over the input files, whatever the batch.
HRESULT CEngStitch::Start(bool)
{
    return StartWithInputs();
}

HRESULT CEngStitch::RunSync(BSTR& output, BSTR& error)
{
    return RunWithInputs(output, error);
}

// Lists emptied, template loaded, destination and name set, the pages taken as input.
HRESULT CEngStitch::SetParams(const SAFEARRAY* images, const BSTR& destFolder, const BSTR& fileName,
                              IPropertyBag*)
{
    SetOutput(L"Stitch.lua", destFolder, fileName);
    return TakeImages(*this, images);
}

// "StitchImage" names a page file, "Info" is for the client; other messages are ignored.
void CEngStitch::OnMessage(const BSTR& bstrPrefix, const BSTR& bstrMessage)
{
    if (bstrPrefix.isNull() || bstrMessage.isNull() || bstrMessage.str().empty())
        return;
    if (bstrPrefix.str() == L"StitchImage")
        AddPageFile(bstrMessage.str());
    else if (bstrPrefix.str() == L"Info" && m_pOwner)
        m_pOwner->OnInfo(Id(), bstrMessage.str());
}

HRESULT TakeImages(CEngAbs& engine, const SAFEARRAY* images)
{
    engine.InputFiles().clear();
    if (!images)
        return S_OK;
    if (images->vartype() != VT_BSTR)
        return E_INVALIDARG;
    for (LONG i = images->lowerBound(); i <= images->upperBound(); ++i) {
        VARIANT path;
        images->getElement(i, path);
        engine.InputFiles().push_back(path.bstrVal.str());
    }
    return S_OK;
}

} // namespace imagemill
