// The job's text recognition: the OCR component the profile and the system offer, the pages
// prepared for it in the destination folder and the recognised document there. The Keshen wrapper
// and the Zelo OCR component recognise on one worker thread, joined before DoOCR returns; the Zelo
// OCR wrapper is polled here. The program's thread keeps serving its windows all the while.
#include "S2PCScanProcessor.h"

#include "FileMove.h"
#include "Format_converter.h"
#include "LangTexts.h"
#include "LocalizedTexts.h"
#include "PageConversion.h"
#include "TavS2PCLog.h"
#include "plat/path.h"

#include <ZeloOCRWrapper/ZeloOCRWrapperLib.h>
#include <plat/clock.h>
#include <plat/folders.h>
#include <plat/msgloop.h>
#include <plat/text.h>
#include <plat/variant.h>
#include <wrapKeshenOCR/wrapKeshenOCRLib.h>
#include <zeloocr/ZeloOCRLib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// How long a worker waits for its recognition before it is given up.
constexpr std::uint64_t kRecognitionLimitMs = 120000;
// Longer output paths are written in a temporary folder and moved afterwards.
constexpr std::size_t kMaxOutputPath = 127;
constexpr DWORD kWrapperContext = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;

enum class Component { Keshen, Zelo, Wrapper };

// What a worker gets: the engine's format and language, the pages and the document's path.
struct OCRJob {
    LONG SizeOf = 16;
    LONG OutputFormat = 0;
    LONG Language = 0;
    LONG SaveAsJPEG = 0;
    std::vector<std::wstring> sources;
    std::wstring output;
};

std::string u8(const std::wstring& text)
{
    return plat::toUtf8(text);
}

fs::path PathOf(const std::wstring& text)
{
    return plat::toPath(text);
}

// The prepared page's name: the name alone for number 0, else name_NNN.
std::wstring TargetName(const std::wstring& name, int number, const wchar_t* ext)
{
    if (number == 0)
        return name + L"." + ext;
    wchar_t suffix[16];
    std::swprintf(suffix, 16, L"_%03d.", number);
    return name + suffix + ext;
}

// A folder of this job's own in the temporary folder; empty when none could be made.
fs::path MakeTempFolder()
{
    std::string pattern = (plat::tempDir() / "s2pcocrXXXXXX").string();
    return ::mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
}

void RemoveTempFolder(const fs::path& folder)
{
    std::error_code ec;
    if (!folder.empty())
        fs::remove_all(folder, ec);
}

// Moves a file, across file systems too; false when it is not at the target afterwards.
bool MoveFile(const fs::path& from, const fs::path& to)
{
    std::string why;
    if (s2pc::MoveReplacing(from, to, why))
        return true;
    S2PC_TRACE("[ScanToPC] the document was not moved to %s: %s", to.c_str(), why.c_str());
    return false;
}

std::mutex& PlacingHookLock()
{
    static std::mutex m;
    return m;
}
std::function<void(const fs::path&)>& PlacingHook()
{
    static std::function<void(const fs::path&)> hook;
    return hook;
}

enum class PageForm { Copy, Jpeg, Bmp };

// A name of this job's own in the folder, for a file not yet whole: ".s2pc-ocr-<pid>-<n>.<ext>".
fs::path PrivateName(const fs::path& folder, const std::wstring& ext)
{
    static std::atomic<unsigned> counter{0};
    return folder / (".s2pc-ocr-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "." +
                     plat::toUtf8(ext));
}

// Moves the whole file to the first free name of the target's in the folder (name.ext, name(2).ext,
// ...), never replacing a file. The name used, or empty (and the file gone) when none can be taken.
std::wstring PlaceNoReplace(const fs::path& written, const fs::path& folder, const std::wstring& target)
{
    {
        std::lock_guard<std::mutex> l(PlacingHookLock());
        if (PlacingHook())
            PlacingHook()(folder / PathOf(target));
    }
    const std::size_t dot = target.rfind(L'.');
    const auto nameOf = [&](int n) {
        return n <= 1 ? folder / PathOf(target)
                      : folder / PathOf(target.substr(0, dot) + L"(" + std::to_wstring(n) + L")" +
                                        target.substr(dot));
    };
    fs::path placed;
    std::string why;
    if (!s2pc::MoveNoReplace(written, nameOf, placed, why)) {
        S2PC_ERROR("CS2PCScanProcessor::DoOCR: %s could not be named in %s: %s", written.c_str(),
                   folder.c_str(), why.c_str());
        std::error_code ec;
        fs::remove(written, ec);
        return {};
    }
    return plat::toWide(placed.filename());
}

// The page written in the folder under the first free name of the target's, never replacing a
// file: written whole under a name of its own first, then moved to that name. The name used, or
// empty (nothing left) when it cannot be written.
std::wstring SaveNoReplace(const fs::path& page, PageForm form, const fs::path& folder,
                           const std::wstring& target)
{
    fs::path written;
    std::string why;
    if (form == PageForm::Copy) {
        written = s2pc::CopyBeside(page, folder, "s2pc-ocr", why);
    } else {
        written = PrivateName(folder, form == PageForm::Jpeg ? L"jpg" : L"bmp");
        if (!(form == PageForm::Jpeg ? pageconv::SaveAsJpeg(page, written)
                                     : pageconv::SaveAsBmp(page, written))) {
            written.clear();
            why = "the page could not be converted";
        }
    }
    if (written.empty()) {
        S2PC_TRACE("CS2PCScanProcessor::DoOCR: %s not prepared: %s", page.c_str(), why.c_str());
        return {};
    }
    return PlaceNoReplace(written, folder, target);
}

// Runs the work on one worker thread while this thread serves its windows; joined before return.
bool RunOnWorker(const std::function<bool()>& work)
{
    std::atomic<bool> done{false};
    bool result = false;
    std::thread worker([&] {
        result = work();
        done = true;
    });
    while (!done)
        plat::pumpMessagesAndEvents(50);
    worker.join();
    return result;
}

SAFEARRAY SourceArray(const std::vector<std::wstring>& sources)
{
    SAFEARRAY files(VT_BSTR);
    for (const std::wstring& s : sources)
        files.append(VARIANT(BSTR(s)));
    return files;
}

// The Keshen worker: initialise, start, poll to 100 percent or the time limit (then the
// recognition is cancelled); true only for a recognition that ran to its end.
bool threadKeshenOCRExecute(IKeshenOCRWrapper* ocr, const OCRJob& job)
{
    S2PC_TRACE("[ScanToPc] threadKeshenOCRExecute Start\n");
    SAFEARRAY files = SourceArray(job.sources);
    S2PC_TRACE("[ScanToPc] threadKeshenOCRExecute image count = %d\n", static_cast<int>(job.sources.size()));
    S2PC_TRACE("[ScanToPC] threadKeshenOCRExecute format = %d, lang = %d", static_cast<int>(job.OutputFormat),
               static_cast<int>(job.Language));
    for (const std::wstring& s : job.sources)
        S2PC_TRACE("[ScanToPC] threadKeshenOCRExecute source file = %s", u8(s).c_str());
    HRESULT hr = ocr->InitOCR(job.OutputFormat, job.Language);
    if (FAILED(hr)) {
        S2PC_TRACE("[ScanToPC] threadKeshenOCRExecute InitIRIS is failed : %x", static_cast<unsigned>(hr));
        return false;
    }
    S2PC_TRACE("[ScanToPC] threadKeshenOCRExecute Output = %s", u8(job.output).c_str());
    SAFEARRAY* array = &files;
    hr = ocr->StartOCR(static_cast<LONG>(job.sources.size()), &array);
    if (FAILED(hr)) {
        S2PC_TRACE("[ScanToPC] threadKeshenOCRExecute StartOCR is failed : %x", static_cast<unsigned>(hr));
        return false;
    }
    // The wrapper's wait ends a pause as soon as the job has: its result is not held to the next poll.
    ComPtr<IKeshenOCRWait> wait;
    if (FAILED(ocr->QueryInterface(IKeshenOCRWait::iid, wait.putVoid())))
        wait.reset();
    LONG progress = 0;
    const std::uint64_t began = plat::tickMs();
    while (progress < 100) {
        if (plat::tickMs() - began >= kRecognitionLimitMs) {
            S2PC_TRACE("[ScanToPC] threadKeshenOCRExecute Timeout occur. hRes=%x", static_cast<unsigned>(hr));
            ocr->CancelOCR();
            return false;
        }
        hr = ocr->GetProgressPercent(&progress);
        if (FAILED(hr))
            break;
        S2PC_TRACE("[ScanToPC] threadKeshenOCRExecute progress=%d", static_cast<int>(progress));
        if (progress < 100) {
            if (wait)
                wait->WaitOCR(500);
            else
                plat::sleepMs(500);
        }
    }
    S2PC_TRACE("[ScanToPC] threadKeshenOCRExecute final progress=%d, hRes=%x", static_cast<int>(progress),
               static_cast<unsigned>(hr));
    return SUCCEEDED(hr) && progress >= 100;
}

// The Zelo OCR worker: the same steps; a long output path goes through a temporary folder. The
// component has no cancel: a recognition given up at the time limit stops when the component is
// released after the worker.
bool threadOCRExecute(IZeloOCR* ocr, const OCRJob& job)
{
    S2PC_TRACE("[ScanToPc] threadOCRExecute Start\n");
    SAFEARRAY files = SourceArray(job.sources);
    S2PC_TRACE("[ScanToPc] threadOCRExecute image count = %d\n", static_cast<int>(job.sources.size()));
    S2PC_TRACE("[ScanToPC] threadOCRExecute format = %d, lang = %d", static_cast<int>(job.OutputFormat),
               static_cast<int>(job.Language));
    HRESULT hr = ocr->InitIRIS(job.OutputFormat, job.Language);
    if (FAILED(hr)) {
        S2PC_TRACE("[ScanToPC] threadOCRExecute InitIRIS is failed : %x", static_cast<unsigned>(hr));
        return false;
    }
    S2PC_TRACE("[ScanToPC] threadOCRExecute Output = %s", u8(job.output).c_str());
    fs::path temp;
    fs::path written = PathOf(job.output);
    if (job.output.size() > kMaxOutputPath) {
        temp = MakeTempFolder();
        if (temp.empty()) {
            S2PC_ERROR("[ScanToPC] threadOCRExecute no temporary folder");
            return false;
        }
        written = temp / PathOf(job.output).filename();
        S2PC_TRACE("[ScanToPC] OuputFilePath is more than 128, save to temp file %s", written.c_str());
    }
    hr = ocr->SetOutputFilename(BSTR(plat::fromUtf8(written.string())));
    SAFEARRAY* array = &files;
    if (SUCCEEDED(hr))
        hr = ocr->StartOCR(static_cast<LONG>(job.sources.size()), &array);
    if (FAILED(hr)) {
        S2PC_TRACE("[ScanToPC] threadOCRExecute StartOCR is failed : %x", static_cast<unsigned>(hr));
        RemoveTempFolder(temp);
        return false;
    }
    LONG progress = 0;
    bool timedOut = false;
    const std::uint64_t began = plat::tickMs();
    while (progress < 100) {
        if (plat::tickMs() - began >= kRecognitionLimitMs) {
            S2PC_TRACE("[ScanToPC] threadOCRExecute Timeout occur. hRes=%x", static_cast<unsigned>(hr));
            timedOut = true;
            break;
        }
        hr = ocr->GetProgress(&progress);
        if (SUCCEEDED(hr))
            S2PC_TRACE("[ScanToPC] threadOCRExecute progress=%d", static_cast<int>(progress));
        if (progress < 100)
            plat::sleepMs(500);
    }
    bool finished = !timedOut && SUCCEEDED(hr) && progress >= 100;
    // A document that cannot be moved whole is no recognition: the scan stays.
    if (finished && !temp.empty() && !MoveFile(written, PathOf(job.output))) {
        S2PC_ERROR("[ScanToPC] threadOCRExecute could not move %s", written.c_str());
        finished = false;
    }
    RemoveTempFolder(temp);
    S2PC_TRACE("[ScanToPC] threadOCRExecute final progress=%d, hRes=%x", static_cast<int>(progress),
               static_cast<unsigned>(hr));
    return finished;
}

// The Zelo OCR wrapper's run, polled on this thread; a long output path goes through a temporary
// folder with copies of the pages.
bool RunWrapper(IZeloOCRWrapper_CALDER* ocr, std::vector<std::wstring> sources, const std::wstring& out)
{
    fs::path temp;
    const fs::path document = PathOf(out);
    if (out.size() > kMaxOutputPath) {
        temp = MakeTempFolder();
        if (temp.empty()) {
            S2PC_ERROR("CS2PCScanProcessor::DoOCR: no temporary folder");
            return false;
        }
        const HRESULT hr = ocr->SetDocumentFile(BSTR(plat::fromUtf8((temp / document.filename()).string())));
        S2PC_TRACE("CS2PCScanProcessor::DoOCR: Old Destination Path: %s, New Detination Path: %s",
                   u8(out).c_str(), (temp / document.filename()).c_str());
        S2PC_TRACE("CS2PCScanProcessor::DoOCR: SetDocumentFile : %x", static_cast<unsigned>(hr));
        for (std::wstring& source : sources) {
            const fs::path copy = temp / PathOf(source).filename();
            std::error_code ec;
            if (!fs::copy_file(PathOf(source), copy, ec)) {
                S2PC_ERROR("CS2PCScanProcessor::DoOCR: %s not copied: %s", copy.c_str(),
                           ec.message().c_str());
                RemoveTempFolder(temp);
                return false;
            }
            S2PC_TRACE("Copying File to %s", copy.c_str());
            source = plat::fromUtf8(copy.string());
        }
    }
    std::vector<BSTR> names;
    for (const std::wstring& source : sources)
        names.emplace_back(source);
    HRESULT hr = ocr->MultiPageStartOCR(static_cast<LONG>(names.size()), names.data(), nullptr, nullptr);
    if (FAILED(hr)) {
        S2PC_TRACE("OCR Fail\n");
        RemoveTempFolder(temp);
        return false;
    }
    S2PC_TRACE("OCR Start\n");
    LONG progress = 0;
    while (true) {
        hr = ocr->MultiPageQueryOCR(&progress);
        if (FAILED(hr) || progress >= 100)
            break;
        plat::pumpMessagesAndEvents(50);
    }
    S2PC_TRACE("OCR End\n");
    bool finished = SUCCEEDED(hr) && progress >= 100;
    if (!temp.empty()) {
        if (finished && !MoveFile(temp / document.filename(), document)) {
            S2PC_ERROR("CS2PCScanProcessor::DoOCR: could not move the document");
            finished = false;
        }
        S2PC_TRACE("Copying File from %s to %s", (temp / document.filename()).c_str(), document.c_str());
        RemoveTempFolder(temp);
    }
    return finished;
}

} // namespace

void CS2PCScanProcessor::SetPlacingForTest(std::function<void(const fs::path&)> hook)
{
    std::lock_guard<std::mutex> l(PlacingHookLock());
    PlacingHook() = std::move(hook);
}

// The user's note of a recognition that did not run, by its key: the pages are the scan's images.
void CS2PCScanProcessor::NoteUnread(const std::wstring& key)
{
    const std::wstring why = key == L"S2PCOCRNONE"    ? L"no text recognition is installed"
                             : key == L"S2PCOCRSTART" ? L"the text recognition did not start"
                                                      : L"the text recognition failed";
    m_jobNote =
        s2pc::GetIniString(s2pctexts::LanguageFile(), L"ScanToPC", key,
                           L"The text could not be read (" + why + L"): the pages were saved as images.");
    S2PC_ERROR("CS2PCScanProcessor::DoOCR: %s", u8(m_jobNote).c_str());
}

// Picks the component, prepares the pages and recognises them into one document; without one, or
// when it fails, the pages are the scan's images and the user is told.
void CS2PCScanProcessor::DoOCR(std::vector<std::wstring>& outputFiles)
{
    S2PC_METHOD_TRACE();
    if (!m_pXMLProtocol || !m_ResultFiles)
        return;
    const bool light = m_nScanEngineType == 1;
    std::wstring name = m_pXMLProtocol->GetOutputFileName(m_nProfileIdx);
    if (light && !m_ResultFiles->empty())
        name = m_ResultFiles->front().substr(0, m_ResultFiles->front().find(L'.'));
    S2PC_TRACE("CS2PCScanProcessor::DoOCR: strOutputFileName XX : %s", u8(name).c_str());

    S2PC_LOG(s2pclog::kInfo, "OCR - Phase 1");
    ComPtr<IZeloOCR> zelo;
    ComPtr<IZeloOCRWrapper_CALDER> wrapper;
    ComPtr<IKeshenOCRWrapper> keshen;
    const HRESULT hrZelo = CoCreateInstance(CLSID_ZeloOCR, nullptr, CLSCTX_ALL, zelo);
    const HRESULT hrWrapper =
        CoCreateInstance(CLSID_ZeloOCRWrapper_CALDER, nullptr, kWrapperContext, wrapper);
    S2PC_TRACE("CS2PCScanProcessor::DoOCR: CoCreateInstance(CLSID_ZeloOCR) = %ld[0x%x] "
               "CoCreateInstance(CLSID_ZeloOCRWrapper) =%ld[0x%x]",
               static_cast<long>(hrZelo), static_cast<unsigned>(hrZelo), static_cast<long>(hrWrapper),
               static_cast<unsigned>(hrWrapper));
    if (FAILED(hrZelo))
        zelo.reset();
    if (FAILED(hrWrapper))
        wrapper.reset();
    // Without a component that starts, the pages are saved as images and the user hears why.
    std::wstring unread;
    if (m_bKeshenOcrSupport) {
        const HRESULT hr = CoCreateInstance(CLSID_KeshenOCRWrapper, nullptr, kWrapperContext, keshen);
        wrapper.reset();
        zelo.reset();
        if (FAILED(hr) || !keshen) {
            S2PC_TRACE(
                "CS2PCScanProcessor::DoOCR: CoCreateInstance(CLSID_KeshenOCRWrapper) failed!, hr=%ld[0x%x]",
                static_cast<long>(hr), static_cast<unsigned>(hr));
            S2PC_LOG(s2pclog::kInfo, "Keshen OCR: CoCreateInstance Failed!");
            keshen.reset();
            unread = L"S2PCOCRNONE";
        } else {
            S2PC_LOG(s2pclog::kInfo, "Keshen OCR Installed.");
        }
    } else if (!zelo) {
        if (wrapper) {
            const HRESULT hr = wrapper->Open();
            S2PC_TRACE("CS2PCScanProcessor::DoOCR: Open() = %ld[0x%x]", static_cast<long>(hr),
                       static_cast<unsigned>(hr));
            if (SUCCEEDED(hr)) {
                S2PC_LOG(s2pclog::kInfo, "Start To Read iDRS OCR");
            } else {
                wrapper.reset();
                unread = L"S2PCOCRSTART";
            }
        } else {
            unread = L"S2PCOCRNONE";
        }
    } else {
        wrapper.reset();
    }
    const bool none = !zelo && !wrapper && !keshen;
    if (none) {
        S2PC_LOG(s2pclog::kInfo, "Start to OCR : Open fail");
        S2PC_TRACE("CS2PCScanProcessor::DoOCR: Start OCR Failed!");
    }
    const Component component = keshen ? Component::Keshen : zelo ? Component::Zelo : Component::Wrapper;
    // The wrapper is closed whichever way this ends.
    struct Closer {
        ComPtr<IZeloOCRWrapper_CALDER>& wrapper;
        ~Closer()
        {
            if (wrapper)
                wrapper->Close();
        }
    } closer{wrapper};

    const std::wstring proc = m_szProcFilesPath;
    const fs::path folder = PathOf(m_tcDestinationPath);
    for (const std::wstring& entry : *m_ResultFiles)
        if (!IsReadableFile(light ? FullPath(entry) : proc + entry))
            S2PC_ERROR("File open failed!");

    S2PC_TRACE("CS2PCScanProcessor::DoOCR: Start Phase 2!");
    const int format = m_pXMLProtocol->getOCRFormat(m_nProfileIdx);
    const int language = m_pXMLProtocol->getOCRLang(m_nProfileIdx);
    if (!none && component == Component::Wrapper) {
        S2PC_TRACE("CS2PCScanProcessor::DoOCR: Start to ReadIDRS OCR : Open OCR");
        S2PC_TRACE("CS2PCScanProcessor::DoOCR: format(%d), lang(%d)", format, language);
        tagRCGN_PARAMS params{16, format, language, 0};
        if (language == 55 || language == 37 || language == 56 || language == 57) {
            if (format == 47)
                params.OutputFormat = 89;
            else if (format == 14)
                params.OutputFormat = 27;
        }
        const HRESULT hr = wrapper->SetParameters(&params);
        S2PC_TRACE("CS2PCScanProcessor::DoOCR: SetParameters(%d, %d) : %x",
                   static_cast<int>(params.OutputFormat), language, static_cast<unsigned>(hr));
    }
    const bool mono = !none && component == Component::Zelo && GetColorMode() == 3;
    int counter = 0;
    for (const std::wstring& entry : *m_ResultFiles) {
        const int number = counter++;
        if (light) {
            outputFiles.push_back(entry);
            continue;
        }
        const fs::path source = PathOf(proc + entry);
        if (mono) {
            // Mono pages go to the component as they are, under the job's name.
            const std::wstring target = SaveNoReplace(
                source, PageForm::Copy, folder, TargetName(name, number == 0 ? 0 : number + 1, L"tiff"));
            S2PC_TRACE("[TavS2PC] : CS2PCScanProcessor:DoOCR: Keshen OCR : Copy file from %s to %s\n",
                       source.c_str(), u8(target).c_str());
            if (!target.empty())
                outputFiles.push_back(target);
            continue;
        }
        // The Keshen wrapper reads every page; the others leave 1-bit pages out.
        if (!none && component != Component::Keshen && pageconv::IsOneBitPage(source)) {
            S2PC_TRACE("CS2PCScanProcessor::DoOCR: 1-bit page %s left out", source.c_str());
            continue;
        }
        const bool bmp = !none && component == Component::Wrapper;
        std::wstring target = SaveNoReplace(source, bmp ? PageForm::Bmp : PageForm::Jpeg, folder,
                                            TargetName(name, number, bmp ? L"bmp" : L"jpg"));
        const bool saved = !target.empty();
        if (!saved) {
            // A page that cannot be converted goes on as it is, so the scan is never lost.
            const std::wstring ext = plat::toWide(source.extension());
            target = SaveNoReplace(source, PageForm::Copy, folder,
                                   TargetName(name, number, ext.empty() ? L"raw" : ext.c_str() + 1));
        }
        S2PC_TRACE(component == Component::Keshen ? "Keshen OCR : filename %s -> %s (%d)\n"
                   : bmp ? "CS2PCScanProcessor::DoOCR: iDRS OCR : filename %s -> %s (%d)\n"
                         : "iDRS OCR : filename %s -> %s (%d)\n",
                   source.c_str(), u8(target).c_str(), saved ? 1 : 0);
        if (!target.empty())
            outputFiles.push_back(target);
    }

    if (none) {
        NoteUnread(unread);
        return;
    }
    S2PC_LOG(s2pclog::kInfo, "OCR - Phase 3");
    // The component writes the document under a name of its own; it takes its name once whole.
    const std::wstring ext = GetOCRFileExtension(format);
    const fs::path written = PrivateName(folder, ext);
    const std::wstring out = plat::fromUtf8(written.string());
    HRESULT hr = S_OK;
    if (component == Component::Keshen) {
        hr = keshen->SetOutputFilename(BSTR(out));
        S2PC_TRACE("CS2PCScanProcessor::DoOCR: m_keshenOcr->SetOutputFilename(%s) : %x\n", u8(out).c_str(),
                   static_cast<unsigned>(hr));
    } else if (component == Component::Zelo) {
        hr = zelo->SetOutputFilename(BSTR(out));
        S2PC_TRACE("CS2PCScanProcessor::DoOCR: m_pZeloOCR->SetOutputFilename(%s) : %x\n", u8(out).c_str(),
                   static_cast<unsigned>(hr));
    } else {
        hr = wrapper->SetDocumentFile(BSTR(out));
        S2PC_TRACE("CS2PCScanProcessor::DoOCR: SetDocumentFile(%s) : %x\n", u8(out).c_str(),
                   static_cast<unsigned>(hr));
    }
    std::vector<std::wstring> sources;
    for (const std::wstring& entry : outputFiles) {
        sources.push_back(FullPath(entry));
        if (!IsReadableFile(sources.back()))
            S2PC_ERROR("CS2PCScanProcessor::DoOCR: File Read Fail!!!(%s)\n", u8(sources.back()).c_str());
        S2PC_TRACE("CS2PCScanProcessor::DoOCR: szSourceFiles.push_back(%s)\n", u8(sources.back()).c_str());
    }
    if (sources.empty()) {
        // Every page was left out of the recognition: they are saved as images all the same.
        outputFiles.clear();
        for (const std::wstring& entry : *m_ResultFiles) {
            if (light) {
                outputFiles.push_back(entry);
                continue;
            }
            const std::wstring target =
                SaveNoReplace(PathOf(proc + entry), PageForm::Jpeg, folder,
                              TargetName(name, static_cast<int>(outputFiles.size()), L"jpg"));
            if (!target.empty())
                outputFiles.push_back(target);
        }
        NoteUnread(L"S2PCOCRFAIL");
        return;
    }

    OCRJob job;
    job.sources = sources;
    job.output = out;
    bool ran = false;
    if (component == Component::Keshen) {
        job.OutputFormat = Format_converter::KeshenFormat(format);
        job.Language = Format_converter::KeshenLanguage(language);
        S2PC_TRACE("CS2PCScanProcessor::DoOCR: Keshen IRIS OCR : format(%d), lang(%d)\n",
                   static_cast<int>(job.OutputFormat), static_cast<int>(job.Language));
        S2PC_TRACE("CS2PCScanProcessor::DoOCR: szSourceFiles.size(%d)\n", static_cast<int>(sources.size()));
        ran = RunOnWorker([&] { return threadKeshenOCRExecute(keshen.get(), job); });
        keshen.reset();
    } else if (component == Component::Zelo) {
        job.OutputFormat = Format_converter::ZeloOCRFormat(format);
        job.Language = Format_converter::ZeloOCRLanguage(language);
        S2PC_TRACE("CS2PCScanProcessor::DoOCR: iDRS OCR : m_nProfileIdx(%d), lang(%d)\n", m_nProfileIdx,
                   language);
        S2PC_TRACE("CS2PCScanProcessor::DoOCR: iDRS OCR : format(%d), lang(%d)\n",
                   static_cast<int>(job.OutputFormat), static_cast<int>(job.Language));
        S2PC_TRACE("CS2PCScanProcessor::DoOCR: szSourceFiles.size(%d)\n", static_cast<int>(sources.size()));
        ran = RunOnWorker([&] { return threadOCRExecute(zelo.get(), job); });
        // Releasing the component stops a recognition the worker gave up on.
        zelo.reset();
    } else {
        ran = RunWrapper(wrapper.get(), sources, out);
    }
    std::error_code ec;
    const bool whole = ran && fs::exists(written, ec);
    const std::wstring document = whole ? PlaceNoReplace(written, folder, name + L"." + ext) : L"";
    if (document.empty()) {
        // A failed recognition keeps the scan: the pages go on as they are, none is deleted.
        S2PC_ERROR("CS2PCScanProcessor::DoOCR: the recognition failed; the pages are handed on");
        fs::remove(written, ec);
        NoteUnread(L"S2PCOCRFAIL");
        return;
    }
    if (m_pXMLProtocol->getOCRDeleteSrc(m_nProfileIdx)) {
        for (const std::wstring& entry : outputFiles) {
            S2PC_TRACE(component == Component::Keshen ? "CS2PCScanProcessor::DoOCR: Delete OCR Src(%s)\n"
                                                      : "OCR : Delete OCR Src(%s)\n",
                       u8(entry).c_str());
            fs::remove(PathOf(FullPath(entry)), ec);
        }
    }
    outputFiles = {document};
    S2PC_TRACE("return : outputFiles.size(%d)  \n", 1);
    S2PC_TRACE("outputFiles[%d] = %s\n", 0, u8(document).c_str());
}
