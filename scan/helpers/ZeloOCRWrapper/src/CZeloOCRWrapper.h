// ZeloOCRWrapper_CALDER: scanned page images into an OCR document through the OCR server, one page
// at once inside the call or a list of pages on a worker thread that the caller polls and may cancel.
#pragma once

#include "OcrServerConnection.h"
#include "ZeloOCRWrapper/ZeloOCRWrapperLib.h"
#include "frame/HelperModule.h"
#include "plat/com_dispatch.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

// The module object of ZeloOCRWrapper.
scanframe::HelperModule& zeloOCRWrapperModule();

class CZeloOCRWrapper : public plat::com::ComObject<plat::com::DispatchImpl<IZeloOCRWrapper_CALDER>> {
public:
    // Longest name kept.
    static constexpr std::size_t kMaxName = 4095;

    CZeloOCRWrapper();
    // Stops a running run and waits for it.
    ~CZeloOCRWrapper() override;

    HRESULT SetImageFile(const BSTR& FileName) override;
    HRESULT SetDocumentFile(const BSTR& FileName) override;
    HRESULT SetParameters(tagRCGN_PARAMS* pParams) override;
    HRESULT SinglePageOCR() override;
    HRESULT MultiPageStartOCR(LONG Count, BSTR* ImageFiles, tagRCGN_WINDOW** pLayouts, LONG* pSizes) override;
    HRESULT MultiPageQueryOCR(LONG* pProgress) override;
    HRESULT MultiPageCancelOCR() override;
    HRESULT Open() override;
    HRESULT Close() override;
    HRESULT CalculateLayout(LONG Size, tagRCGN_WINDOW* pLayout, LONG* pCount) override;
    HRESULT ApplyLayout(LONG Size, tagRCGN_WINDOW* pLayout) override;
    HRESULT Open2(const BSTR& bstrProgID) override;
    HRESULT SendCommand(const BSTR& bstrCommand) override;

private:
    const plat::com::InterfaceInfo& DispatchInfo() const override { return kIZeloOCRWrapper_CALDERInfo; }
    HRESULT InvokeMember(const plat::com::MemberInfo& member, const plat::com::DispatchArgs& args,
                         VARIANT* result) override;

    // The multi-page run on the worker thread, with a connection of its own: 0 or 0xFFFFFFFF.
    DWORD ExecuteMultiPages();
    // Joins a worker that has finished; false when one still runs.
    bool reapWorker();

    scanframe::HelperModule::ObjectLock m_moduleLock;
    bool m_Opened = false;
    ocrserver_proxy::OcrServerConnection m_ocr;
    std::wstring m_DocumentFile;
    tagRCGN_PARAMS m_Params{};
    std::vector<tagRCGN_WINDOW> m_pWindows;
    std::wstring m_ImageFile;
    std::vector<std::wstring> m_ImageFiles;
    std::vector<std::vector<tagRCGN_WINDOW>> m_Layouts;
    std::vector<LONG> m_Sizes;
    std::atomic<LONG> m_Progress{0};
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_bCancel{false};
    std::atomic<HRESULT> m_hrProgress{S_OK};
};
