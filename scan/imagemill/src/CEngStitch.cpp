// The stitch engine.
#include "CEngStitch.h"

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

void CEngStitch::OnMessage(const BSTR& bstrPrefix, const BSTR& bstrMessage)
{
    InfoOrPageFile(*this, m_pOwner, bstrPrefix, bstrMessage);
}

// "Info" to the owner, anything else a page file.
void InfoOrPageFile(CEngAbs& engine, IEngineOwner* owner, const BSTR& prefix, const BSTR& message)
{
    if (prefix.str() == L"Info") {
        if (owner)
            owner->OnInfo(engine.Id(), message.str());
        return;
    }
    engine.AddPageFile(message.str());
}

} // namespace imagemill
