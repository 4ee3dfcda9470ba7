// The script session's saving: the saving engine object, the page table and the writers of BMP,
// JPEG, PNG and TIFF files, multi-page TIFF and PDF documents and single-page PDFs.
#include "Pixop.h"

#include "PixopScripts.h"

#include "FileMove.h"

#include "plat/text.h"
#include "plat/trace.h"

#include <atomic>
#include <cmath>
#include <filesystem>
#include <mutex>

#include <unistd.h>

namespace {

constexpr const wchar_t* kDropImages = L"img=nil img1=nil arresult=nil collectgarbage('collect')\n";
constexpr const wchar_t* kEmptyTable = L"SourceImages = {}\nprint('SET:OK')\n";

// One log line.
void Log(const std::wstring& line)
{
    plat::trace(L"[Pixop] " + line);
}

std::mutex& hookLock()
{
    static std::mutex m;
    return m;
}

std::function<void(const std::vector<std::wstring>&)>& afterNaming()
{
    static std::function<void(const std::vector<std::wstring>&)> hook;
    return hook;
}

// Points of an inch value, to the nearest whole point.
int points(float inches)
{
    return static_cast<int>(inches * 72.0 + 0.5);
}

} // namespace

// Frees the job slot, then converts the pages by the profile's format, or hands the processed
// pages over for text recognition.
bool CPixop::SaveScannedImages()
{
    if (!m_hEvent[SCAN2PC_DATA_RECEIVED].isOpen())
        Log(L"SaveScannedImages: the job slot is not open");
    else if (!m_hEvent[SCAN2PC_DATA_RECEIVED].set())
        Log(L"SaveScannedImages: the job slot could not be set");
    if (m_Profile.getOCR(m_nSelectedIndex) != 0) {
        if (m_pSavedfiles)
            *m_pSavedfiles = m_EnhancedFiles;
    } else if (HRESULT hr =
                   CoCreateInstance(CLSID_CZeloImageProcessor_CALDER, nullptr, CLSCTX_ALL, m_pSaveEngine);
               hr != S_OK || !m_pSaveEngine) {
        Log(L"SaveScannedImages: no saving engine, " + std::to_wstring(hr));
    } else if (m_bPageMissing = false; SetSourceFileToSave()) {
        const std::string format = m_Profile.getFileType(m_nSelectedIndex);
        int written = FALSE;
        if (format == "FORMAT_BMP")
            written = SaveScannedImagesToBMP();
        else if (format == "FORMAT_M_TIFF" || format == "FORMAT_TIFF")
            written = SaveScannedImagesToMultiTiff();
        else if (format == "FORMAT_PDF" || format == "FORMAT_M_PDF")
            written = SaveScannedImagesToPDF();
        else if (format == "FORMAT_S_PDF")
            written = SaveScannedImagesToSinglePDF();
        else if (format == "FORMAT_S_TIFF")
            written = SaveScannedImagesToSingleTiff();
        else if (format == "FORMAT_PNG")
            written = SaveScannedImagesToPNG();
        else
            written = SaveScannedImagesToJpeg();
        if (!written && !m_bPageMissing) {
            m_bSaveFailed = true;
            ShowSaveFailure();
        }
        if (written)
            m_EnhancedFiles.clear();
    }
    Log(L"SaveScannedImages: " + std::to_wstring(m_EnhancedFiles.size()) + L" pages, " +
        std::to_wstring(m_pSavedfiles ? m_pSavedfiles->size() : 0) + L" results");
    ReleasePictor(m_pSaveEngine, nullptr, DIID__IZeloImageProcessorEvents_CALDER, 0);
    return true;
}

// SourceFile = the processed pages' full paths.
int CPixop::SetSourceFileToSave()
{
    if (!ElementaryPictorExec(m_pSaveEngine, L"SourceFile = {}\nprint('SET:OK')\n", L"SET"))
        return FALSE;
    for (std::size_t i = 0; i < m_EnhancedFiles.size(); ++i) {
        std::wstring path = ToSlashDir(m_szProcPath) + m_EnhancedFiles[i];
        IsReadableFile(path);
        if (!ElementaryPictorExec(m_pSaveEngine,
                                  pixop::Format(L"SourceFile[%d]='%ls'\nprint('SET:OK')\n",
                                                static_cast<int>(i + 1),
                                                pixop::QuoteScriptText(path).c_str()),
                                  L"SET"))
            return FALSE;
    }
    return TRUE;
}

// Whether page i is left out: blank, or its processing left no file (the rest of the job is
// still written).
bool CPixop::IsLeftOut(std::size_t i) const
{
    if (IsBlankPage(m_EnhancedFiles[i]))
        return true;
    std::error_code ec;
    if (!std::filesystem::exists(plat::toUtf8(m_szProcPath + m_EnhancedFiles[i]), ec)) {
        Log(L"Saving: no processed file for " + m_EnhancedFiles[i]);
        m_bPageMissing = true;
        return true;
    }
    return false;
}

// The destination folder in "/" form ending with "/", quoted for the scripts.
std::wstring CPixop::DestinationText() const
{
    std::wstring folder = ToSlashDir(m_szDestinationPath);
    if (folder.empty() || folder.back() != L'/')
        folder += L'/';
    return pixop::QuoteScriptText(folder);
}

// One file per kept page with the writer's save script.
int CPixop::SaveSinglePages(const wchar_t* extension, const std::wstring& saveScript,
                            const std::wstring& completion)
{
    const std::wstring base = m_Profile.GetOutputFileName(m_nSelectedIndex);
    // The kept pages' names, then one free number for them all.
    std::vector<std::wstring> names;
    std::vector<std::size_t> kept;
    int leftOut = 0;
    for (std::size_t i = 0; i < m_EnhancedFiles.size(); ++i) {
        if (IsLeftOut(i)) {
            ++leftOut;
            continue;
        }
        kept.push_back(i);
        names.push_back(i == 0 ? pixop::Format(L"%ls.%ls", base.c_str(), extension)
                               : pixop::Format(L"%ls_%03d.%ls", base.c_str(), static_cast<int>(i) - leftOut,
                                               extension));
    }
    const int suffix = FreeSuffix(names);
    for (std::size_t k = 0; k < kept.size(); ++k) {
        const std::size_t i = kept[k];
        if (!ElementaryPictorExec(m_pSaveEngine,
                                  pixop::Format(L"img = FromTIFF(SourceFile[%d])\n", static_cast<int>(i + 1)),
                                  L"FromTIFF"))
            return FALSE;
        const std::wstring written = WritingName(extension);
        std::wstring script = saveScript;
        script.replace(script.find(L"%NAME%"), 6, DestinationText() + pixop::QuoteScriptText(written));
        if (!ElementaryPictorExec(m_pSaveEngine, script, completion))
            return FALSE;
        const std::wstring name = PlaceWritten(written, names[k], suffix);
        if (name.empty())
            return FALSE;
        if (m_pSavedfiles)
            m_pSavedfiles->push_back(name);
    }
    return m_bPageMissing ? FALSE : TRUE;
}

int CPixop::SaveScannedImagesToBMP()
{
    return SaveSinglePages(L"bmp", std::wstring(L"ToBMP(img, '%NAME%')\n") + kDropImages, L"ToBMP");
}

int CPixop::SaveScannedImagesToJpeg()
{
    const std::wstring quality = pixop::QuoteScriptText(m_Profile.getJPEGquality(m_nSelectedIndex));
    const wchar_t* convert = m_nColorScanMode == 3 ? L"ToGray" : L"ToRGB";
    return SaveSinglePages(L"jpg",
                           pixop::Format(L"ToJPEG(%ls(img), '%%NAME%%', '%ls')\n", convert, quality.c_str()) +
                               kDropImages,
                           L"ToJPEG");
}

int CPixop::SaveScannedImagesToPNG()
{
    return SaveSinglePages(L"png", std::wstring(L"ToPNG(img, '%NAME%')\n") + kDropImages, L"ToPNG");
}

int CPixop::SaveScannedImagesToSingleTiff()
{
    return SaveSinglePages(L"tiff", std::wstring(L"ToTIFF(img, '%NAME%', 100)\n") + kDropImages, L"ToTIFF");
}

// The name of document d, with the save's free number.
std::wstring CPixop::DocumentName(int d, const wchar_t* extension) const
{
    const std::wstring base = m_Profile.GetOutputFileName(m_nSelectedIndex);
    return pixop::WithSuffix(d == 0 ? pixop::Format(L"%ls.%ls", base.c_str(), extension)
                                    : pixop::Format(L"%ls_%03d.%ls", base.c_str(), d, extension),
                             m_nNameSuffix);
}

int CPixop::FreeSuffix(const std::vector<std::wstring>& names) const
{
    const std::string folder = plat::toUtf8(ToSlashDir(m_szDestinationPath));
    for (int n = 1;; ++n) {
        bool free = true;
        for (const std::wstring& name : names) {
            std::error_code ec;
            // A dangling link counts as taken.
            if (std::filesystem::exists(
                    std::filesystem::symlink_status(std::filesystem::path(folder) / plat::toUtf8(pixop::WithSuffix(name, n)), ec))) {
                free = false;
                break;
            }
        }
        if (free || n >= 100000) {
            std::lock_guard g(hookLock());
            if (afterNaming()) {
                std::vector<std::wstring> chosen;
                for (const std::wstring& name : names)
                    chosen.push_back(pixop::WithSuffix(name, n));
                afterNaming()(chosen);
            }
            return n;
        }
    }
}

void CPixop::SetAfterNamingForTest(std::function<void(const std::vector<std::wstring>&)> hook)
{
    std::lock_guard g(hookLock());
    afterNaming() = std::move(hook);
}

std::wstring CPixop::WritingName(const wchar_t* extension) const
{
    static std::atomic<unsigned> counter{0};
    return pixop::Format(L".s2pc-%d-%u.%ls", static_cast<int>(::getpid()), counter++, extension);
}

std::wstring CPixop::PlaceWritten(const std::wstring& written, const std::wstring& name, int suffix)
{
    const std::filesystem::path folder(plat::toUtf8(ToSlashDir(m_szDestinationPath)));
    const std::filesystem::path from = folder / plat::toUtf8(written);
    std::filesystem::path placed;
    std::string why;
    const auto nameOf = [&](int n) { return folder / plat::toUtf8(pixop::WithSuffix(name, suffix + n - 1)); };
    if (!s2pc::MoveNoReplace(from, nameOf, placed, why)) {
        Log(L"Saving: " + name + L" could not be placed: " + plat::fromUtf8(why));
        std::error_code ec;
        std::filesystem::remove(from, ec);
        return {};
    }
    return plat::fromUtf8(placed.filename().string());
}

// Writes the collected document: ToTIFF of the images, or SetPDFDocumentSize and ToPDF of the files.
bool CPixop::WriteDocument(bool pdf, int& documents)
{
    const int suffix = m_nNameSuffix;
    m_nNameSuffix = 1;
    const std::wstring name = DocumentName(documents++, pdf ? L"pdf" : L"tiff");
    m_nNameSuffix = suffix;
    const std::wstring written = WritingName(pdf ? L"pdf" : L"tiff");
    const std::wstring target = DestinationText() + pixop::QuoteScriptText(written);
    if (pdf) {
        if (!ElementaryPictorExec(
                m_pSaveEngine,
                pixop::Format(L"SetPDFDocumentSize(%i,%i)\n", points(m_fPDFDocSizeW), points(m_fPDFDocSizeH)),
                L"SetPDFDocumentSize") ||
            !ElementaryPictorExec(
                m_pSaveEngine,
                pixop::Format(L"ToPDF('%ls', SourceImages, {'pdfa',''},{'secure','','','','','','',''},"
                              L"'','','')\n",
                              target.c_str()),
                L"ToPDF"))
            return false;
    } else if (!ElementaryPictorExec(
                   m_pSaveEngine,
                   pixop::Format(L"ToTIFF(SourceImages, '%ls', 'PACKBITS')\n", target.c_str()) + kDropImages,
                   L"ToTIFF")) {
        return false;
    }
    const std::wstring placed = PlaceWritten(written, name, suffix);
    if (placed.empty())
        return false;
    if (m_pSavedfiles)
        m_pSavedfiles->push_back(placed);
    return true;
}

// The page script that puts page i into entry n of SourceImages.
std::wstring CPixop::DocumentEntry(bool pdf, int n, std::size_t i) const
{
    const int page = static_cast<int>(i + 1);
    if (!pdf)
        return pixop::Format(L"SourceImages[%d] = FromTIFF(SourceFile[%d])\nprint('SET:OK')\n", n, page);
    if (m_nColorScanMode == 3)
        return pixop::Format(L"SourceImages[%d]=SourceFile[%d]\nprint('SET:OK')\n", n, page);
    const std::wstring quality = pixop::QuoteScriptText(m_Profile.getPDFquality(m_nSelectedIndex));
    return pixop::Format(
        L"SourceImages[%d]=string.gsub(SourceFile[%d], \".tiff\", \".jpeg\")\nToJPEG(%ls(FromTIFF("
        L"SourceFile[%d])), SourceImages[%d], '%ls')\nprint('SET:OK')\n",
        n, page, m_nColorScanMode == 1 ? L"ToGray" : L"ToRGB", page, n, quality.c_str());
}

// Multi-page documents, split at blank pages when the blank-page type is 1; a document without
// pages is never written.
int CPixop::SaveDocuments(bool pdf)
{
    if (!ElementaryPictorExec(m_pSaveEngine, kEmptyTable, L"SET"))
        return FALSE;
    const bool split = m_Profile.getBPD_Type(m_nSelectedIndex) == 1;
    // The documents this save writes, for one free number for all their names.
    int count = 0, pages = 0;
    for (std::size_t i = 0; i < m_EnhancedFiles.size(); ++i) {
        if (!IsLeftOut(i)) {
            ++pages;
        } else if (split && pages > 0 && IsBlankPage(m_EnhancedFiles[i])) {
            pages = 0;
            ++count;
        }
    }
    count += pages > 0 ? 1 : 0;
    std::vector<std::wstring> names;
    m_nNameSuffix = 1;
    for (int d = 0; d < count; ++d)
        names.push_back(DocumentName(d, pdf ? L"pdf" : L"tiff"));
    m_nNameSuffix = FreeSuffix(names);
    int n = 0, documents = 0;
    for (std::size_t i = 0; i < m_EnhancedFiles.size(); ++i) {
        if (IsLeftOut(i)) {
            if (split && n > 0 && IsBlankPage(m_EnhancedFiles[i])) {
                n = 0;
                if (!WriteDocument(pdf, documents))
                    return FALSE;
                const wchar_t* clear =
                    pdf ? kEmptyTable
                        : L"for i=1,1000,1 do if SourceImages[i] == nil then print('nil') break "
                          L"else SourceImages[i]=nil end end\nSourceImages={}\n\nprint('SET:OK')\n";
                if (!ElementaryPictorExec(m_pSaveEngine, clear, L"SET"))
                    return FALSE;
            }
            continue;
        }
        ++n;
        if (!ElementaryPictorExec(m_pSaveEngine, DocumentEntry(pdf, n, i), L"SET"))
            return FALSE;
    }
    if (n > 0 && !WriteDocument(pdf, documents))
        return FALSE;
    return m_bPageMissing ? FALSE : TRUE;
}

int CPixop::SaveScannedImagesToMultiTiff()
{
    return SaveDocuments(false);
}

int CPixop::SaveScannedImagesToPDF()
{
    return SaveDocuments(true);
}

// One PDF per kept page, named by its place in the scan.
int CPixop::SaveScannedImagesToSinglePDF()
{
    if (!ElementaryPictorExec(m_pSaveEngine, kEmptyTable, L"SET") ||
        !ElementaryPictorExec(
            m_pSaveEngine,
            pixop::Format(L"SetPDFDocumentSize(%i,%i)\n", points(m_fPDFDocSizeW), points(m_fPDFDocSizeH)),
            L"SetPDFDocumentSize"))
        return FALSE;
    const std::wstring base = m_Profile.GetOutputFileName(m_nSelectedIndex);
    auto pageName = [&](std::size_t i) {
        const int k = static_cast<int>(i + 1);
        return k == 1 ? pixop::Format(L"%ls.pdf", base.c_str()) : pixop::Format(L"%ls_%d.pdf", base.c_str(), k);
    };
    std::vector<std::wstring> names;
    for (std::size_t i = 0; i < m_EnhancedFiles.size(); ++i)
        if (!IsLeftOut(i))
            names.push_back(pageName(i));
    const int suffix = FreeSuffix(names);
    for (std::size_t i = 0; i < m_EnhancedFiles.size(); ++i) {
        if (IsLeftOut(i))
            continue;
        std::wstring entry = DocumentEntry(true, 1, i);
        std::wstring completion = L"SET";
        if (m_nColorScanMode != 3) {
            // The JPEG copy's own completion ends the step.
            entry = entry.substr(0, entry.rfind(L"print('SET:OK')\n"));
            completion = L"ToJPEG";
        }
        if (!ElementaryPictorExec(m_pSaveEngine, entry, completion))
            return FALSE;
        const std::wstring written = WritingName(L"pdf");
        const std::wstring target = DestinationText() + pixop::QuoteScriptText(written);
        if (!ElementaryPictorExec(
                m_pSaveEngine,
                pixop::Format(L"ToPDF('%ls', SourceImages, {'pdfa',''},{'secure','','','','','','',''},"
                              L"'','','')\n",
                              target.c_str()),
                L"ToPDF"))
            return FALSE;
        const std::wstring name = PlaceWritten(written, pageName(i), suffix);
        if (name.empty())
            return FALSE;
        if (m_pSavedfiles)
            m_pSavedfiles->push_back(name);
    }
    return m_bPageMissing ? FALSE : TRUE;
}
