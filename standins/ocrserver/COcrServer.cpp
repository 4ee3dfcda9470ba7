// The OCR server's commands.
#include "COcrServer.h"

#include "plat/text.h"
#include "plat/trace.h"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/publictypes.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>

namespace fs = std::filesystem;

namespace {

constexpr LONG kDone = 0x8000;

// The server's language codes.
std::string languageName(LONG code)
{
    switch (code) {
    case 0:
    case 5:
        return "eng";
    case 1:
        return "deu";
    case 2:
        return "fra";
    case 3:
        return "ita";
    case 4:
        return "spa";
    default:
        return {};
    }
}

// The document kind of an output file's extension; none for a kind the server cannot write.
std::optional<ocrcore::DocumentKind> kindOf(const fs::path& output)
{
    const std::string ext = plat::toLowerAscii(output.extension().string());
    if (ext == ".txt")
        return ocrcore::DocumentKind::Text;
    if (ext == ".rtf")
        return ocrcore::DocumentKind::Rtf;
    if (ext == ".htm" || ext == ".html")
        return ocrcore::DocumentKind::Hocr;
    if (ext == ".csv")
        return ocrcore::DocumentKind::Csv;
    if (ext == ".pdf")
        return ocrcore::DocumentKind::Pdf;
    return std::nullopt; // ".doc", ".xls" and the rest
}

// "path,tail": the path before the last comma.
std::wstring beforeLastComma(const std::wstring& argument)
{
    const std::size_t comma = argument.rfind(L',');
    return comma == std::wstring::npos ? argument : argument.substr(0, comma);
}

fs::path pathOf(const std::wstring& text)
{
    return fs::path(plat::toUtf8(text));
}

} // namespace

COcrServer::COcrServer() : m_moduleLock(ocrServerModule()) {}
COcrServer::~COcrServer() = default;

// "[name](argument)" or "[name]".
HRESULT COcrServer::string_command(const BSTR& command, LONG* result)
{
    if (!result)
        return E_POINTER;
    const std::wstring& text = command.str();
    std::wstring name, argument;
    const std::size_t close = text.find(L']');
    if (text.empty() || text[0] != L'[' || close == std::wstring::npos) {
        *result = 0;
        return S_OK;
    }
    name = text.substr(1, close - 1);
    const std::wstring rest = text.substr(close + 1);
    if (!rest.empty()) {
        if (rest.front() != L'(' || rest.back() != L')') {
            *result = 0;
            return S_OK;
        }
        argument = rest.substr(1, rest.size() - 2);
    }
    *result = run(name, argument) ? kDone : 0;
    return S_OK;
}

bool COcrServer::run(const std::wstring& name, const std::wstring& argument)
{
    if (name == L"hide" || name == L"interlearn" || name == L"page_deskew" || name == L"display_progress" ||
        name == L"disablewngwrongresol" || name == L"pageanalysis")
        return true;
    if (name == L"language_ocr") {
        const std::string language = languageName(std::wcstol(argument.c_str(), nullptr, 10));
        if (language.empty() || !fs::exists(ocrcore::systemTessdata() / (language + ".traineddata")))
            return false;
        m_language = language;
        return true;
    }
    if (name == L"new_document") {
        m_pages.clear();
        m_layout.clear();
        return true;
    }
    if (name == L"fmttext")
        return !argument.empty();
    if (name == L"input") {
        Pix* pix = pixRead(pathOf(argument).c_str());
        if (!pix)
            return false;
        pixDestroy(&pix);
        m_input = pathOf(argument);
        m_zones.clear();
        return true;
    }
    if (name == L"scan_multipage") {
        if (m_input.empty())
            return false;
        m_pages.push_back({m_input, {}});
        return true;
    }
    if (name == L"do_zones")
        return findZones();
    if (name == L"savewdw")
        return saveZones(pathOf(argument));
    if (name == L"layout")
        return readLayout(pathOf(argument));
    if (name == L"output") {
        const fs::path output = pathOf(beforeLastComma(argument));
        const auto kind = kindOf(output);
        if (!kind)
            return false;
        m_output = output;
        m_kind = *kind;
        return true;
    }
    if (name == L"ocr")
        return recognise();
    if (name == L"saveimg_current") {
        Pix* pix = m_input.empty() ? nullptr : pixRead(m_input.c_str());
        if (!pix)
            return false;
        const bool saved = pixWrite(pathOf(beforeLastComma(argument)).c_str(), pix, IFF_JFIF_JPEG) == 0;
        pixDestroy(&pix);
        return saved;
    }
    return false;
}

tesseract::TessBaseAPI* COcrServer::recogniser()
{
    if (m_api && m_apiLanguage == m_language)
        return m_api.get();
    ocrcore::useOneRecognitionThread();
    auto api = std::make_unique<tesseract::TessBaseAPI>();
    if (api->Init(ocrcore::systemTessdata().c_str(), m_language.c_str()) != 0)
        return nullptr;
    m_api = std::move(api);
    m_apiLanguage = m_language;
    return m_api.get();
}

// The blocks of the current page as text, graphic and table zones.
bool COcrServer::findZones()
{
    tesseract::TessBaseAPI* api = recogniser();
    Pix* pix = m_input.empty() ? nullptr : pixRead(m_input.c_str());
    if (!api || !pix) {
        pixDestroy(&pix);
        return false;
    }
    ocrcore::useOneRecognitionThread();
    api->SetImage(pix);
    m_zones.clear();
    m_zoneKinds.clear();
    std::unique_ptr<tesseract::PageIterator> it(api->AnalyseLayout());
    if (it) {
        do {
            const tesseract::PolyBlockType type = it->BlockType();
            const int kind = tesseract::PTIsTextType(type)    ? 1
                             : tesseract::PTIsImageType(type) ? 2
                             : type == tesseract::PT_TABLE    ? 3
                                                              : 0;
            int left = 0, top = 0, right = 0, bottom = 0;
            if (kind && it->BoundingBox(tesseract::RIL_BLOCK, &left, &top, &right, &bottom)) {
                m_zones.push_back({left, top, right - left, bottom - top});
                m_zoneKinds.push_back(kind);
            }
        } while (it->Next(tesseract::RIL_BLOCK));
    }
    api->Clear();
    pixDestroy(&pix);
    return true;
}

// The found zones as a zone file.
bool COcrServer::saveZones(const fs::path& file) const
{
    static const char* const kinds[] = {"", "TEXT", "GRAPHIC", "TABLE"};
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out << "WDW ASCII " << m_zones.size() << "\r\n";
    for (std::size_t i = 0; i < m_zones.size(); ++i) {
        const ocrcore::Zone& z = m_zones[i];
        out << ' ' << kinds[m_zoneKinds[i]] << " 2 " << i + 1 << "\r\n  " << z.left << ' ' << z.top
            << "\r\n  " << z.width << ' ' << z.height << "\r\n";
    }
    return static_cast<bool>(out.flush());
}

// A zone file limits the last page taken to its zones.
bool COcrServer::readLayout(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line) || line.rfind("WDW ASCII", 0) != 0 || m_pages.empty())
        return false;
    std::vector<ocrcore::Zone> zones;
    while (std::getline(in, line)) {
        if (line.rfind(" TEXT", 0) != 0 && line.rfind(" GRAPHIC", 0) != 0 && line.rfind(" TABLE", 0) != 0)
            break;
        ocrcore::Zone z;
        std::string first, second;
        std::getline(in, first);
        std::getline(in, second);
        if (std::sscanf(first.c_str(), "%d %d", &z.left, &z.top) != 2 ||
            std::sscanf(second.c_str(), "%d %d", &z.width, &z.height) != 2)
            return false;
        zones.push_back(z);
    }
    m_pages.back().zones = std::move(zones);
    return true;
}

// Every page of the document into the output.
bool COcrServer::recognise()
{
    tesseract::TessBaseAPI* api = recogniser();
    if (!api || m_output.empty())
        return false;
    ocrcore::OcrDocument document(*api, m_kind, m_output, ocrcore::systemTessdata());
    for (std::size_t i = 0; i < m_pages.size(); ++i)
        if (document.addPage(m_pages[i].image, m_pages[i].zones, i, m_pages.size(), nullptr, nullptr) !=
            ocrcore::OcrDocument::Status::Ok)
            return false;
    return document.finish();
}

HRESULT COcrServer::InvokeMember(const plat::com::MemberInfo&, const plat::com::DispatchArgs& args,
                                 VARIANT* result)
{
    LONG done = 0;
    const HRESULT hr = string_command(args.text(0), &done);
    if (result)
        *result = VARIANT(done);
    return hr;
}
