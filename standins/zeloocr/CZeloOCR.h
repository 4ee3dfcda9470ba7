// The Zelo OCR component over Tesseract: the engine's format and language codes, one run of pages
// into one document on a worker thread, polled for its progress; releasing it stops a run.
#pragma once

#include "frame/HelperModule.h"
#include "plat/com_dispatch.h"
#include "zeloocr/ZeloOCRLib.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tesseract {
class TessBaseAPI;
}

namespace ocrcore {
enum class DocumentKind;
}

scanframe::HelperModule& zeloOcrModule();

// The Tesseract language of an engine language code; empty for a code it has none for.
std::string zeloOcrLanguage(LONG code);
// The document kind of an engine format code; none for a format it cannot write.
std::optional<ocrcore::DocumentKind> zeloOcrDocumentKind(LONG format);

class CZeloOCR : public plat::com::ComObject<plat::com::DispatchImpl<IZeloOCR>> {
public:
    CZeloOCR();
    ~CZeloOCR() override;

    HRESULT InitIRIS(LONG format, LONG language) override;
    HRESULT SetOutputFilename(const BSTR& fileName) override;
    HRESULT StartOCR(LONG count, SAFEARRAY** files) override;
    HRESULT GetProgress(LONG* progress) override;

private:
    const plat::com::InterfaceInfo& DispatchInfo() const override { return kIZeloOCRInfo; }
    HRESULT InvokeMember(const plat::com::MemberInfo& member, const plat::com::DispatchArgs& args,
                         VARIANT* result) override;
    // The run on the worker thread.
    void Run(std::vector<std::filesystem::path> pages, std::filesystem::path output);
    // Joins a finished worker; false while one runs.
    bool ReapWorker();

    scanframe::HelperModule::ObjectLock m_moduleLock;
    std::mutex m_lock; // serialises the calls that change the run
    std::unique_ptr<tesseract::TessBaseAPI> m_api;
    std::string m_language;
    int m_kind = -1; // the document kind, -1 before InitIRIS
    std::filesystem::path m_output;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_cancel{false};
    std::atomic<std::int16_t> m_progress{0};
    std::atomic<HRESULT> m_result{S_OK};
};
