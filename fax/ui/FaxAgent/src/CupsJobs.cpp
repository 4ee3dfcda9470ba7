#include "CupsJobs.h"

#include "PicturePages.h"
#include "plat/path.h"

#include <plat/text.h>

#include <QDir>
#include <QTemporaryFile>

#include <cups/cups.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <vector>

namespace faxagent {

namespace {

// A job of one document: created, its data written, the document finished; the id or 0.
DWORD SubmitJob(const std::string& printer, const std::string& title, const char* format, const char* data,
                std::size_t length)
{
    const int id = cupsCreateJob(CUPS_HTTP_DEFAULT, printer.c_str(), title.c_str(), 0, nullptr);
    if (id <= 0)
        return 0;
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, printer.c_str(), id, title.c_str(), format, 1) !=
        HTTP_STATUS_CONTINUE) {
        cupsCancelJob2(CUPS_HTTP_DEFAULT, printer.c_str(), id, 0);
        return 0;
    }
    if (length > 0 && cupsWriteRequestData(CUPS_HTTP_DEFAULT, data, length) != HTTP_STATUS_CONTINUE) {
        cupsFinishDocument(CUPS_HTTP_DEFAULT, printer.c_str());
        cupsCancelJob2(CUPS_HTTP_DEFAULT, printer.c_str(), id, 0);
        return 0;
    }
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, printer.c_str()) > IPP_STATUS_OK_EVENTS_COMPLETE) {
        cupsCancelJob2(CUPS_HTTP_DEFAULT, printer.c_str(), id, 0);
        return 0;
    }
    return static_cast<DWORD>(id);
}

// Pages, web archives, mail and office documents: files only their own programs lay out.
bool OnlyItsProgramPrints(const std::filesystem::path& path)
{
    static const char* const kTypes[] = {".htm", ".html", ".xhtml", ".mht",  ".mhtml", ".eml",  ".msg",
                                         ".doc", ".docx", ".xls",   ".xlsx", ".ppt",   ".pptx", ".odt",
                                         ".ods", ".odp",  ".rtf",   ".vsd",  ".pub"};
    const std::string ext = plat::toLowerAscii(path.extension().string());
    for (const char* type : kTypes)
        if (ext == type)
            return true;
    return false;
}

} // namespace

DWORD SpoolMarkerJob(const std::wstring& printer, const std::string& name)
{
    std::string data = name;
    data.push_back('\0');
    return SubmitJob(plat::toUtf8(printer), name, CUPS_FORMAT_RAW, data.data(), data.size());
}

bool SignalPostCompound(const std::wstring& printer, DWORD endMarkerJob)
{
    // A raster stream's sync word and no page.
    static const char kEmptyRaster[] = {'R', 'a', 'S', '2'};
    const std::string name = std::string(kPostCompoundMarker) + "_" + std::to_string(endMarkerJob);
    return SubmitJob(plat::toUtf8(printer), name, "application/vnd.cups-raster", kEmptyRaster,
                     sizeof kEmptyRaster) != 0;
}

DWORD SubmitDocument(const std::wstring& printer, const std::wstring& file)
{
    const std::filesystem::path path = plat::toPath(file);
    if (OnlyItsProgramPrints(path))
        return 0;
    if (IsPicture(path)) {
        // A page for each frame in a PDF of the queue's default media.
        double width = 0, height = 0;
        DefaultMediaPoints(printer, width, height);
        QTemporaryFile pdf(QDir::tempPath() + QStringLiteral("/qvr-faxpicture-XXXXXX.pdf"));
        if (!pdf.open())
            return 0;
        pdf.close();
        if (!WritePicturePdf(path, pdf.fileName().toStdString(), width, height))
            return 0;
        std::ifstream in(pdf.fileName().toStdString(), std::ios::binary);
        const std::vector<char> data((std::istreambuf_iterator<char>(in)), {});
        return SubmitJob(plat::toUtf8(printer), path.filename().string(), "application/pdf", data.data(),
                         data.size());
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return 0;
    const std::vector<char> data((std::istreambuf_iterator<char>(in)), {});
    if (data.empty())
        return 0;
    return SubmitJob(plat::toUtf8(printer), path.filename().string(), CUPS_FORMAT_AUTO, data.data(),
                     data.size());
}

void CancelJob(const std::wstring& printer, DWORD jobId)
{
    cupsCancelJob2(CUPS_HTTP_DEFAULT, plat::toUtf8(printer).c_str(), static_cast<int>(jobId), 0);
}

} // namespace faxagent
