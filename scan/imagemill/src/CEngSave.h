// The save engine: writes its input pages with "Save.lua" in the chosen format and gives each
// result its final name in the destination folder. A multi-page format waits for all its input:
// it starts only as the last batch.
#pragma once

#include "CEngAbs.h"

namespace imagemill {

class CEngSave : public CEngAbs {
public:
    // S_FALSE without starting while more input may come for a multi-page format.
    HRESULT Start(bool bLastBatch) override;
    HRESULT RunSync(BSTR& output, BSTR& error) override;
    // The pages, the destination folder, the file name, the format (1 to 9, else E_INVALIDARG with
    // a diagnostic) and the document texts of the bag.
    HRESULT SetParams(const SAFEARRAY* images, const BSTR& destFolder, const BSTR& fileName, LONG fileFormat,
                      IPropertyBag* bag);
    // Sets "${name}" from the bag's value of that name as text, or the default.
    void SetPlaceholderFromBag(IPropertyBag* bag, const std::wstring& name, const std::wstring& defaultText,
                               bool asString);

    // The final name of the result after n earlier ones: "<folder>/<name><ext>", then
    // "<folder>/<name>(n+1)<ext>"; ext is the path's own or the format's.
    static std::wstring TargetName(const std::wstring& destFolder, const std::wstring& fileName,
                                   std::size_t n, const std::wstring& path, LONG format);
    // Whether two paths name the same file, letter case and "/" or "\" aside.
    static bool SameFile(const std::wstring& a, const std::wstring& b);

    LONG FileFormat() const { return m_lFileFormat; }
    bool IsMultiPage() const { return m_bMultiPage; }
    HRESULT SaveError() const { return m_hrSaveError; }

protected:
    void OnCompleted(HRESULT hr) override;
    // "SavePage": the saved file moves to its final name.
    void OnMessage(const BSTR& bstrPrefix, const BSTR& bstrMessage) override;

private:
    LONG m_lFileFormat = 2;
    bool m_bMultiPage = false;
    HRESULT m_hrSaveError = S_OK;
};

// The format's name in "${FileFormat}" ("FF_PDF") and the extension of a result without one.
const wchar_t* FileFormatName(LONG format);
const wchar_t* FileFormatExtension(LONG format);

} // namespace imagemill
