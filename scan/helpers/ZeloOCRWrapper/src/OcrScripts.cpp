// Server creation, the settings script, layout application and the names it uses.
#include "OcrScripts.h"

#include "ZoneFile.h"
#include "plat/path.h"
#include "plat/trace.h"

#include <cstdio>
#include <fstream>
#include <system_error>

namespace zeloocr {

namespace {

const wchar_t* const kServerClassId = L"{8F1B9242-F4E4-49c2-9D58-1F20F78777B1}";

// The document without its extension.
std::wstring withoutExtension(const std::wstring& document)
{
    const std::size_t dot = document.rfind(L'.');
    if (dot == std::wstring::npos || document.find(L'/', dot) != std::wstring::npos)
        return document;
    return document.substr(0, dot);
}

} // namespace

HRESULT CreateOCRObject(OcrServerConnection& connection)
{
    HRESULT hr = connection.Create(kOcrServerProgIdVersioned);
    if (FAILED(hr))
        hr = connection.Create(kOcrServerProgId);
    if (FAILED(hr))
        hr = connection.CreateEx(kServerClassId);
    if (FAILED(hr))
        plat::tracef("CZeloOCRWrapper::CreateOCRObject: Failed!, hr=%ld[0x%x]", static_cast<long>(hr),
                     static_cast<unsigned>(hr));
    return hr;
}

bool SendSettings(OcrServerConnection& connection)
{
    bool ok = true;
    for (const wchar_t* command : {L"[hide]", L"[interlearn](off)", L"[page_deskew](on)",
                                   L"[display_progress](off)", L"[disablewngwrongresol](on)"})
        ok = connection.Command(command) && ok;
    return ok;
}

// The zone file lives only while the server reads it.
HRESULT SendLayout(OcrServerConnection& connection, LONG count, const tagRCGN_WINDOW* windows)
{
    if (count == 0)
        return S_OK;
    const std::filesystem::path file = makeZoneFile();
    if (file.empty())
        return E_FAIL;
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        const std::string text = zoneFileText(count, windows);
        if (!out || !out.write(text.data(), static_cast<std::streamsize>(text.size())).flush()) {
            std::error_code ec;
            std::filesystem::remove(file, ec);
            return E_FAIL;
        }
    }
    const bool done = connection.Command(commandWith(L"[layout]", plat::toWide(file)));
    std::error_code ec;
    std::filesystem::remove(file, ec);
    return done ? S_OK : connection.GetHRESULT();
}

std::wstring commandWith(const wchar_t* name, LONG value)
{
    return std::wstring(name) + L"(" + std::to_wstring(value) + L")";
}

std::wstring commandWith(const wchar_t* name, const std::wstring& path, const wchar_t* tail)
{
    return std::wstring(name) + L"(" + path + tail + L")";
}

std::wstring formatCommand(LONG outputFormat)
{
    return L"[fmttext](" + std::to_wstring(outputFormat) + L",1,0)";
}

std::wstring singlePageJpeg(const std::wstring& document)
{
    return withoutExtension(document) + L".jpg";
}

std::wstring multiPageJpeg(const std::wstring& document, int page)
{
    wchar_t suffix[32];
    std::swprintf(suffix, 32, L"_%03d.jpg", page);
    return withoutExtension(document) + suffix;
}

} // namespace zeloocr
