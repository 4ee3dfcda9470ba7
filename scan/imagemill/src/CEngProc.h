// The processing engine: applies its algorithms to the input pages; a run over the input files,
// asynchronous or synchronous. Its "ProcPage" messages are page files, its "Info" messages go to
// the client.
#pragma once

#include "CEngAbs.h"

namespace imagemill {

class CEngProc : public CEngAbs {
public:
    HRESULT Start(bool bLastBatch) override;
    HRESULT RunSync(BSTR& output, BSTR& error) override;

protected:
    void OnMessage(const BSTR& bstrPrefix, const BSTR& bstrMessage) override;
};

} // namespace imagemill
