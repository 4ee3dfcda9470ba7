// The stitch engine: joins its input pages with "Stitch.lua"; a run over the input files,
// asynchronous or synchronous. Its "StitchImage" messages are page files, its "Info" messages
// go to the client.
#pragma once

#include "CEngAbs.h"

namespace imagemill {

class CEngStitch : public CEngAbs {
public:
    HRESULT Start(bool bLastBatch) override;
    HRESULT RunSync(BSTR& output, BSTR& error) override;
    // The pages, the destination folder and the file name; E_INVALIDARG for an array that is
    // not of BSTR. The bag is not used.
    HRESULT SetParams(const SAFEARRAY* images, const BSTR& destFolder, const BSTR& fileName,
                      IPropertyBag* bag);

protected:
    void OnMessage(const BSTR& bstrPrefix, const BSTR& bstrMessage) override;
};

// The input files of an array of BSTR paths: the inputs emptied, then the paths in order;
// E_INVALIDARG for an array of another type. A null array leaves the inputs empty.
HRESULT TakeImages(CEngAbs& engine, const SAFEARRAY* images);

} // namespace imagemill
