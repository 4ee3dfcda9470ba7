// The processing engine.
#include "CEngProc.h"

#include "CEngStitch.h"

namespace imagemill {

HRESULT CEngProc::Start(bool)
{
    return StartWithInputs();
}

HRESULT CEngProc::RunSync(BSTR& output, BSTR& error)
{
    return RunWithInputs(output, error);
}

void CEngProc::OnMessage(const BSTR& bstrPrefix, const BSTR& bstrMessage)
{
    InfoOrPageFile(*this, m_pOwner, bstrPrefix, bstrMessage);
}

} // namespace imagemill
