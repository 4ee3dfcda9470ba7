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

// "ProcPage" names a page file, "Info" is for the client; other messages are ignored.
void CEngProc::OnMessage(const BSTR& bstrPrefix, const BSTR& bstrMessage)
{
    if (bstrPrefix.isNull() || bstrMessage.isNull() || bstrMessage.str().empty())
        return;
    if (bstrPrefix.str() == L"ProcPage")
        AddPageFile(bstrMessage.str());
    else if (bstrPrefix.str() == L"Info" && m_pOwner)
        m_pOwner->OnInfo(Id(), bstrMessage.str());
}

} // namespace imagemill
