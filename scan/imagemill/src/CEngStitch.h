// The stitch engine: joins its input pages; a run over the input files, asynchronous or
// synchronous; its messages are page files or information for the client.
#pragma once

#include "CEngAbs.h"

namespace imagemill {

class CEngStitch : public CEngAbs {
public:
    HRESULT Start(bool bLastBatch) override;
    HRESULT RunSync(BSTR& output, BSTR& error) override;

protected:
    void OnMessage(const BSTR& bstrPrefix, const BSTR& bstrMessage) override;
};

// The message rule the stitch and processing engines share: "Info" texts go to the owner, any
// other message names a page file.
void InfoOrPageFile(CEngAbs& engine, IEngineOwner* owner, const BSTR& prefix, const BSTR& message);

} // namespace imagemill
