// The script session's pages: acquisition requests, page-file names and paths, the processing of
// each raw page and the saving at the end.
#include "Pixop.h"

#include "PixopMessages.h"
#include "PixopScripts.h"

#include "plat/clock.h"
#include "plat/text.h"
#include "plat/trace.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

// One log line.
void Log(const std::wstring& line)
{
    plat::trace(L"[Pixop] " + line);
}

} // namespace

// Starts one page on the acquisition engine; its end comes as the completion message.
void CPixop::DoScan(int nMultiMode)
{
    const std::wstring raw = ToSlashDir(m_szRawFilePath);
    int page = 0;
    if (nMultiMode == zeloNextScanPage || nMultiMode == zeloLastScanPage) {
        page = m_nRawPageIndex;
        if (nMultiMode == zeloNextScanPage)
            ++m_nRawPageIndex;
    } else if (nMultiMode != zeloSinglePage) {
        m_nRawPageIndex = 1;
    }
    pixop::Script s = pixop::DoScanScript(nMultiMode, raw, page);
    HRESULT hr = m_pPictor1st ? m_pPictor1st->SetUpProcessing(s.text, s.completions[0], s.resId) : E_FAIL;
    for (std::size_t i = 1; i < s.completions.size() && hr == S_OK; ++i)
        hr = m_pPictor1st->AddCompletionString(s.completions[i], s.resId);
    if (hr == S_OK)
        hr = m_pPictor1st->StartProcessing();
    m_nScanStep = esDoScan;
    if (hr != S_OK) {
        // No run started, so no completion would come: the page ends as failed.
        Log(L"DoScan: the page did not start, " + std::to_wstring(hr));
        plat::postMessage(handle(), PixopMessages::get().engineComplete, static_cast<ULONG>(E_FAIL), 0);
    }
}

// "S2PCEnh(page_%04d).tiff".
std::wstring CPixop::GetEhnFileName(int nIdx)
{
    return pixop::Format(L"S2PCEnh(page_%04d).tiff", nIdx);
}

// "S2PCRaw(page_%04d).tiff".
std::wstring CPixop::GetRawFileName(int nIdx)
{
    return pixop::Format(L"S2PCRaw(page_%04d).tiff", nIdx);
}

// The forward-slash form.
std::wstring CPixop::ToSlashDir(const std::wstring& strPath)
{
    return pixop::ToSlashDir(strPath);
}

// Waits (40 tries of 100 ms) until the file opens for reading; the engine renames finished files
// into place, so a file that opens is whole.
void CPixop::IsReadableFile(const std::wstring& strSrcFileFullPathName)
{
    const std::string path = plat::toUtf8(strSrcFileFullPathName);
    for (int i = 0; i < 40; ++i) {
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        plat::sleepMs(100);
        if (fd >= 0) {
            ::close(fd);
            return;
        }
    }
    Log(L"IsReadableFile: cannot read " + strSrcFileFullPathName);
}

// The page just processed is blank.
void CPixop::SetBlankPage()
{
    if (!m_EnhancedFiles.empty())
        m_BlankPages.push_back(m_EnhancedFiles.back());
}

// Whether the name holds a blank page's name.
bool CPixop::IsBlankPage(const std::wstring& name) const
{
    for (const std::wstring& blank : m_BlankPages)
        if (name.find(blank) != std::wstring::npos)
            return true;
    return false;
}
