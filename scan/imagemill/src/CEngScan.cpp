// The scan engine.
#include "CEngScan.h"

namespace imagemill {

// Asynchronous, whatever the batch.
HRESULT CEngScan::Start(bool)
{
    return RunAsync();
}

HRESULT CEngScan::RunSync(BSTR&, BSTR&)
{
    return S_OK;
}

// A page file the script wrote.
void CEngScan::OnMessage(const BSTR&, const BSTR& bstrMessage)
{
    AddPageFile(bstrMessage.str());
}

// The preview's path in the preview folder.
void CEngScan::OnPreview(LONG lPercents, const BSTR& bstrFile)
{
    if (m_pOwner)
        m_pOwner->OnPreview(Id(), lPercents,
                            m_strPreviewFolder.empty() ? bstrFile.str()
                                                       : m_strPreviewFolder + L"/" + bstrFile.str());
}

} // namespace imagemill
