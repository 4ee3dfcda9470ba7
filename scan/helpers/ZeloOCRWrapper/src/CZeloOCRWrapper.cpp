// The Zelo OCR wrapper's methods, its single-page and layout scripts and the multi-page run.
#include "CZeloOCRWrapper.h"

#include "OcrScripts.h"
#include "ZoneFile.h"
#include "plat/clock.h"
#include "plat/path.h"
#include "plat/trace.h"

#include <fstream>
#include <sstream>
#include <system_error>

using namespace zeloocr;

namespace {

// The name as kept: at most kMaxName characters; a null name is the empty one.
std::wstring keptName(const BSTR& name)
{
    return name.str().substr(0, CZeloOCRWrapper::kMaxName);
}

} // namespace

CZeloOCRWrapper::CZeloOCRWrapper() : m_moduleLock(zeloOCRWrapperModule()) {}

CZeloOCRWrapper::~CZeloOCRWrapper()
{
    m_bCancel = true;
    if (m_thread.joinable())
        m_thread.join();
}

// A finished worker is joined, so a new one can start.
bool CZeloOCRWrapper::reapWorker()
{
    if (m_running)
        return false;
    if (m_thread.joinable())
        m_thread.join();
    return true;
}

HRESULT CZeloOCRWrapper::SetImageFile(const BSTR& FileName)
{
    if (!m_Opened) {
        plat::trace("CZeloOCRWrapper::SetImageFile: m_Opened is false");
        return E_FAIL;
    }
    plat::tracefW(L"CZeloOCRWrapper::SetImageFile: strFileName=%ls", FileName.c_str());
    m_ImageFile = keptName(FileName);
    return S_OK;
}

HRESULT CZeloOCRWrapper::SetDocumentFile(const BSTR& FileName)
{
    if (!m_Opened) {
        plat::trace("CZeloOCRWrapper::SetDocumentFile: m_Opened is false");
        return E_FAIL;
    }
    plat::tracefW(L"CZeloOCRWrapper::SetDocumentFile: strFileName=%ls", FileName.c_str());
    m_DocumentFile = keptName(FileName);
    return S_OK;
}

HRESULT CZeloOCRWrapper::SetParameters(tagRCGN_PARAMS* pParams)
{
    if (!m_Opened)
        return E_FAIL;
    if (!pParams)
        return E_POINTER;
    m_Params = *pParams;
    return S_OK;
}

// The single-page script on the object's own connection.
HRESULT CZeloOCRWrapper::SinglePageOCR()
{
    if (!m_Opened)
        return E_FAIL;
    HRESULT hr = S_OK;
    bool ok = true;
    auto send = [&](const std::wstring& command, bool takesResult) {
        ok = m_ocr.Command(command) && ok;
        if (takesResult && !ok && SUCCEEDED(hr))
            hr = m_ocr.failure();
    };
    send(commandWith(L"[language_ocr]", m_Params.Language), false);
    send(m_pWindows.empty() ? L"[pageanalysis](on)" : L"[pageanalysis](off)", false);
    send(L"[interlearn](off)", false);
    send(L"[new_document]", false);
    send(formatCommand(m_Params.OutputFormat), false);
    send(commandWith(L"[input]", m_ImageFile), true);
    send(L"[scan_multipage]", true);
    if (SUCCEEDED(hr) && !m_pWindows.empty())
        hr = SendLayout(m_ocr, static_cast<LONG>(m_pWindows.size()), m_pWindows.data());
    send(commandWith(L"[output]", m_DocumentFile, L",NEW"), true);
    send(L"[ocr]", true);
    if (m_Params.SaveAsJPEG)
        send(commandWith(L"[saveimg_current]", singlePageJpeg(m_DocumentFile), L",10"), true);
    return hr;
}

// Copies the pages and their layouts and starts the worker.
HRESULT CZeloOCRWrapper::MultiPageStartOCR(LONG Count, BSTR* ImageFiles, tagRCGN_WINDOW** pLayouts,
                                           LONG* pSizes)
{
    if (!m_Opened)
        return E_FAIL;
    // The worker reads the lists: a second run waits for the first to end.
    if (!reapWorker())
        return E_FAIL;
    if (Count > 0 && (!ImageFiles || (pLayouts && !pSizes)))
        return E_POINTER;
    m_ImageFiles.clear();
    m_Layouts.clear();
    m_Sizes.clear();
    for (LONG i = 0; i < Count; ++i) {
        m_ImageFiles.push_back(ImageFiles[i].str());
        if (pLayouts) {
            const LONG n = std::max<LONG>(pSizes[i], 0);
            m_Sizes.push_back(n);
            m_Layouts.emplace_back(pLayouts[i], pLayouts[i] + (pLayouts[i] ? n : 0));
        }
    }
    m_hrProgress = S_OK;
    m_Progress = 0;
    m_bCancel = false;
    m_running = true;
    m_thread = std::thread([this] {
        const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        m_hrProgress = init;
        if (SUCCEEDED(init)) {
            try {
                ExecuteMultiPages();
            } catch (...) {
                m_hrProgress = E_UNEXPECTED;
            }
            CoUninitialize();
        }
        m_running = false;
    });
    return S_OK;
}

// Below 100 while the worker runs; the run's result so far.
HRESULT CZeloOCRWrapper::MultiPageQueryOCR(LONG* pProgress)
{
    if (!m_Opened)
        return E_FAIL;
    if (!pProgress)
        return E_POINTER;
    *pProgress = m_running ? std::min<LONG>(m_Progress, 99) : 100;
    return m_hrProgress;
}

// The worker stops at its next check; it is waited for.
HRESULT CZeloOCRWrapper::MultiPageCancelOCR()
{
    if (!m_Opened)
        return E_FAIL;
    m_bCancel = true;
    if (m_thread.joinable()) {
        plat::trace("CZeloOCRWrapper::MultiPageCancelOCR: waiting for the worker");
        m_thread.join();
        plat::trace("CZeloOCRWrapper::MultiPageCancelOCR: the worker has stopped");
    }
    return S_OK;
}

// Connects and sends the settings.
HRESULT CZeloOCRWrapper::Open()
{
    const HRESULT hr = CreateOCRObject(m_ocr);
    if (FAILED(hr))
        return hr;
    m_Opened = true;
    Open2(BSTR(kOcrServerProgId));
    return hr;
}

HRESULT CZeloOCRWrapper::Close()
{
    if (!m_Opened)
        plat::trace("CZeloOCRWrapper::Close: m_Opened is false");
    m_ocr.Release();
    m_Opened = false;
    return S_OK;
}

// The server finds the zones of the single page and writes them to a zone file read here.
HRESULT CZeloOCRWrapper::CalculateLayout(LONG Size, tagRCGN_WINDOW* pLayout, LONG* pCount)
{
    if (!m_Opened)
        return E_FAIL;
    if (!pCount || (Size > 0 && !pLayout))
        return E_POINTER;
    const std::filesystem::path file = makeZoneFile();
    if (file.empty())
        return E_FAIL;
    m_ocr.Command(commandWith(L"[input]", m_ImageFile));
    m_ocr.Command(L"[pageanalysis](off)");
    m_ocr.Command(L"[scan_multipage]");
    m_ocr.Command(L"[do_zones]");
    m_ocr.Command(commandWith(L"[savewdw]", plat::toWide(file)));
    HRESULT hr = E_FAIL;
    std::ifstream in(file, std::ios::binary);
    if (in) {
        std::stringstream text;
        text << in.rdbuf();
        hr = parseZoneText(text.str(), Size, pLayout, pCount) ? S_OK : E_FAIL;
    }
    in.close();
    std::error_code ec;
    std::filesystem::remove(file, ec);
    return hr;
}

HRESULT CZeloOCRWrapper::ApplyLayout(LONG Size, tagRCGN_WINDOW* pLayout)
{
    if (!m_Opened)
        return E_FAIL;
    m_pWindows.clear();
    if (Size > 0 && pLayout)
        m_pWindows.assign(pLayout, pLayout + Size);
    return S_OK;
}

// The settings script, whatever its results.
HRESULT CZeloOCRWrapper::Open2(const BSTR&)
{
    if (!m_Opened) {
        plat::trace("CZeloOCRWrapper::Open2: m_Opened is false");
        return E_FAIL;
    }
    SendSettings(m_ocr);
    return S_OK;
}

HRESULT CZeloOCRWrapper::SendCommand(const BSTR& bstrCommand)
{
    plat::tracefW(L"CZeloOCRWrapper::SendCommand: Start: %ls", bstrCommand.c_str());
    if (!m_Opened) {
        plat::trace("CZeloOCRWrapper::SendCommand: m_Opened is false");
        return E_FAIL;
    }
    HRESULT hr = S_OK;
    if (!m_ocr.Command(bstrCommand.str())) {
        hr = m_ocr.failure();
        plat::tracef("CZeloOCRWrapper::SendCommand: m_ocr.GetHRESULT() = hr=%ld[%08X]", static_cast<long>(hr),
                     static_cast<unsigned>(hr));
    }
    plat::tracefW(L"CZeloOCRWrapper::SendCommand: Finish: %ls", bstrCommand.c_str());
    return hr;
}

// The run: settings and document commands, each page with its layout and JPEG, then the document.
DWORD CZeloOCRWrapper::ExecuteMultiPages()
{
    const std::uint32_t start = plat::tickCount();
    ocrserver_proxy::OcrServerConnection ocr;
    m_hrProgress = CreateOCRObject(ocr);
    plat::tracef("CZeloOCRWrapper::ExecuteMultiPages: m_hrProgress:%ld\n",
                 static_cast<long>(m_hrProgress.load()));
    bool ok = SendSettings(ocr);
    auto send = [&](const std::wstring& command) { return ok = ocr.Command(command) && ok; };
    // The first failure stays the run's result; a command the server did not do is a failure.
    auto fail = [&] {
        if (SUCCEEDED(m_hrProgress.load()))
            m_hrProgress = ocr.failure();
    };
    send(commandWith(L"[language_ocr]", m_Params.Language));
    send(m_Layouts.empty() ? L"[pageanalysis](on)" : L"[pageanalysis](off)");
    send(L"[interlearn](off)");
    send(L"[new_document]");
    send(formatCommand(m_Params.OutputFormat));
    const int n = static_cast<int>(m_ImageFiles.size());
    for (int i = 0; i < n; ++i) {
        if (m_bCancel)
            break;
        plat::tracef("CZeloOCRWrapper::ExecuteMultiPages: Starting page %i ticks : %u\n", i,
                     plat::tickCount() - start);
        if (!send(commandWith(L"[input]", m_ImageFiles[i])))
            fail();
        if (m_bCancel)
            break;
        if (!send(L"[scan_multipage]")) {
            fail();
            plat::tracef("CZeloOCRWrapper::ExecuteMultiPages: m_hrProgress(1):%ld[0x%x]\n",
                         static_cast<long>(m_hrProgress.load()), static_cast<unsigned>(m_hrProgress.load()));
        }
        if (m_bCancel)
            break;
        if (!m_Layouts.empty() && SUCCEEDED(m_hrProgress.load())) {
            m_hrProgress = SendLayout(ocr, m_Sizes[i], m_Layouts[i].data());
            plat::tracef("CZeloOCRWrapper::ExecuteMultiPages: m_hrProgress(2):%ld\n",
                         static_cast<long>(m_hrProgress.load()));
        }
        m_Progress = static_cast<LONG>((i + 0.5) * 100 / n);
        if (m_Params.SaveAsJPEG) {
            if (!send(commandWith(L"[saveimg_current]", multiPageJpeg(m_DocumentFile, i), L",10"))) {
                fail();
                plat::tracef("CZeloOCRWrapper::ExecuteMultiPages: m_hrProgress(3):%ld\n",
                             static_cast<long>(m_hrProgress.load()));
            }
            if (m_bCancel)
                break;
        }
        if (i + 1 < n)
            m_Progress = static_cast<LONG>((i + 1) * 100 / n);
    }
    if (!m_bCancel && ok) {
        if (!send(commandWith(L"[output]", m_DocumentFile, L",new"))) {
            fail();
            plat::tracef("CZeloOCRWrapper::ExecuteMultiPages: m_hrProgress(4):%ld\n",
                         static_cast<long>(m_hrProgress.load()));
        }
        if (!m_bCancel && ok && !send(L"[ocr]")) {
            fail();
            plat::tracef("CZeloOCRWrapper::ExecuteMultiPages: m_hrProgress(5):%ld\n",
                         static_cast<long>(m_hrProgress.load()));
        }
    }
    // A document that was never asked for is no success.
    if (!ok)
        fail();
    m_Progress = 100;
    ocr.Release();
    plat::tracef("CZeloOCRWrapper::ExecuteMultiPages: Closed OCR... Execute() ticks : %u\n",
                 plat::tickCount() - start);
    if (m_bCancel) {
        std::error_code ec;
        std::filesystem::remove(plat::toPath(m_DocumentFile), ec);
    }
    return SUCCEEDED(m_hrProgress.load()) ? 0 : 0xFFFFFFFFu;
}

// The members that take only texts or give numbers; the others need early binding.
HRESULT CZeloOCRWrapper::InvokeMember(const plat::com::MemberInfo& member,
                                      const plat::com::DispatchArgs& args, VARIANT* result)
{
    switch (member.id) {
    case 0x60020000:
        return SetImageFile(args.text(0));
    case 0x60020001:
        return SetDocumentFile(args.text(0));
    case 0x60020003:
        return SinglePageOCR();
    case 0x60020005: {
        LONG progress = 0;
        const HRESULT hr = MultiPageQueryOCR(&progress);
        if (result)
            *result = VARIANT(progress);
        return hr;
    }
    case 0x60020006:
        return MultiPageCancelOCR();
    case 0x60020007:
        return Open();
    case 0x60020008:
        return Close();
    case 0x6002000B:
        return Open2(args.text(0));
    case 0x6002000C:
        return SendCommand(args.text(0));
    default:
        return DISP_E_TYPEMISMATCH;
    }
}
