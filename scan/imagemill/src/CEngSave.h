// The save engine: writes its input pages in the chosen format. A multi-page format waits for all
// its input: it starts only as the last batch.
#pragma once

#include "CEngAbs.h"

namespace imagemill {

class CEngSave : public CEngAbs {
public:
    // S_FALSE without starting while more input may come for a multi-page format.
    HRESULT Start(bool bLastBatch) override;
    HRESULT RunSync(BSTR& output, BSTR& error) override;
    // Whether the chosen format puts every page into one file.
    void SetMultiPage(bool multiPage) { m_bMultiPage = multiPage; }
    bool IsMultiPage() const { return m_bMultiPage; }

protected:
    void OnMessage(const BSTR& bstrPrefix, const BSTR& bstrMessage) override;

private:
    bool m_bMultiPage = false;
};

} // namespace imagemill
