// The save engine.
#include "CEngSave.h"

namespace imagemill {

HRESULT CEngSave::Start(bool bLastBatch)
{
    if (!bLastBatch && m_bMultiPage)
        return S_FALSE;
    return StartWithInputs();
}

HRESULT CEngSave::RunSync(BSTR& output, BSTR& error)
{
    return RunWithInputs(output, error);
}

// A saved file.
void CEngSave::OnMessage(const BSTR&, const BSTR& bstrMessage)
{
    AddPageFile(bstrMessage.str());
}

} // namespace imagemill
