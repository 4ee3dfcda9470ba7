// The processing engine.
#include "CEngProc.h"

namespace imagemill {

// A run over the input files, whatever the batch.
HRESULT CEngProc::Start(bool)
{
    return StartWithInputs();
}

HRESULT CEngProc::RunSync(BSTR& output, BSTR& error)
{
    return RunWithInputs(output, error);
}

// "Info" texts go to the client; any other message names a page file.
void CEngProc::OnMessage(const BSTR& bstrPrefix, const BSTR& bstrMessage)
{
    if (bstrPrefix.str() == L"Info") {
        if (m_pOwner)
            m_pOwner->OnInfo(Id(), bstrMessage.str());
        return;
    }
    AddPageFile(bstrMessage.str());
}

} // namespace imagemill
