// The scan engine: runs the scan (or preview) template asynchronously; the page files the script
// names become its output files, its previews go to the owner.
#pragma once

#include "CEngAbs.h"

namespace imagemill {

class CEngScan : public CEngAbs {
public:
    HRESULT Start(bool bLastBatch) override;
    // Nothing is run: S_OK.
    HRESULT RunSync(BSTR& output, BSTR& error) override;
    // The folder the previews lie in, without a separator at its end.
    void SetPreviewFolder(const std::wstring& folder) { m_strPreviewFolder = folder; }

protected:
    void OnMessage(const BSTR& bstrPrefix, const BSTR& bstrMessage) override;
    void OnPreview(LONG lPercents, const BSTR& bstrFile) override;

private:
    std::wstring m_strPreviewFolder;
};

} // namespace imagemill
