// The scan engine: runs the scan (or preview) template asynchronously; the page files its
// "ScanPage" messages name become its output files, its previews go to the owner.
#pragma once

#include "CEngAbs.h"

namespace imagemill {

class CEngScan : public CEngAbs {
public:
    HRESULT Start(bool bLastBatch) override;
    // Nothing is run: S_OK.
    HRESULT RunSync(BSTR& output, BSTR& error) override;
    // Checks and takes the client's scan (or preview) parameters, loads "Scan.lua" or
    // "Preview.lua" and fills it; E_INVALIDARG for a null bag or a value outside its choices, E_FAIL
    // for a missing required text.
    HRESULT SetParams(IPropertyBag* bag);
    const std::wstring& PreviewFolder() const { return m_strPreviewFolder; }

protected:
    void OnMessage(const BSTR& bstrPrefix, const BSTR& bstrMessage) override;
    void OnPreview(LONG lPercents, const BSTR& bstrFile) override;

private:
    std::wstring m_strPreviewFolder;
};

} // namespace imagemill
