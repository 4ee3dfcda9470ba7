#include "pcscan/PCScanOcrSupport.h"

#include "IConfig.h"
#include "common/MsXmlWrapper.h"
#include "pcscan/TesseractOcrComponent.h"
#include "plat/folders.h"
#include "plat/text.h"
#include "plat/xml.h"
#include "wrapKeshenOCR/wrapKeshenOCRLib.h"

#include <filesystem>

namespace {

// A "pcscandata" value, empty when it cannot be read.
std::wstring ReadValue(IConfig* config, const wchar_t* key)
{
    std::wstring value;
    if (config == nullptr || config->GetConfigData(L"pcscandata", key, value) < 0)
        return {};
    return value;
}

// The XML of a node.
std::wstring NodeXml(const xmlNode* node)
{
    return plat::fromUtf8(plat::xml::serializeNode(node));
}

} // namespace

// The one object of the process.
PCScanOcrSupport* PCScanOcrSupport::Instance()
{
    static PCScanOcrSupport instance;
    return &instance;
}

// The engine selection, then the types of that engine: the first "type" and its following siblings.
void PCScanOcrSupport::Load()
{
    formats_.clear();
    typeListText_.clear();
    keshenConfigured_ = false;
    const std::wstring selection = ReadValue(config_, L"keshenocrsupport");
    if (!selection.empty()) {
        MsXmlWrapper doc(selection, false);
        std::wstring text;
        keshenConfigured_ = doc.IsLoaded() && doc.SelectText(L"/*", text) == 0 && text == L"1";
    }
    std::wstring types = ReadValue(config_, keshenConfigured_ ? L"keshenocrformattypes" : L"ocrformattypes");
    if (types.empty())
        return;
    MsXmlWrapper::RemoveComments(types);
    MsXmlWrapper doc(types, false);
    if (!doc.IsLoaded())
        return;
    for (xmlNode* node = doc.SelectFirst(L"//type"); node != nullptr; node = node->next) {
        // Whitespace between the elements is no format.
        if (node->type != XML_ELEMENT_NODE)
            continue;
        typeListText_ += NodeXml(node);
        std::wstring id, name;
        MsXmlWrapper::GetAttribute(node, L"id", id);
        MsXmlWrapper::GetChildrenXml(node, name);
        formats_.emplace_back(id, name);
    }
}

// The Keshen wrapper when it is selected; otherwise the outside components, then the wrapper file.
bool PCScanOcrSupport::IsOcrAvailable()
{
    if (!keshenConfigured_)
        return ProbeOutsideEngines();
    plat::com::ComPtr<IKeshenOCRWrapper> wrapper;
    if (FAILED(CoCreateInstance(CLSID_KeshenOCRWrapper, nullptr, CLSCTX_SERVER, wrapper)) || !wrapper) {
        enginePresent_ = false;
        return false;
    }
    enginePresent_ = true;
    unsigned char word = 0;
    wordOutput_ = wrapper->IsWordOutputSupported(&word) == S_OK && word == 1;
    return true;
}

// Our Tesseract component started, the other engine's class, or its wrapper file installed.
bool PCScanOcrSupport::ProbeOutsideEngines() const
{
    RegisterTesseractOcrComponent();
    plat::com::ComPtr<IOutsideOcrComponent> component;
    if (SUCCEEDED(CoCreateInstance(CLSID_OutsideOcrComponent, nullptr, CLSCTX_SERVER, component)) &&
        component) {
        const bool started = SUCCEEDED(component->Initialize());
        component->Close();
        if (started)
            return true;
    }
    plat::com::ComPtr<IUnknown> zelo;
    if (SUCCEEDED(CoCreateInstance(CLSID_ZeloOCR, nullptr, CLSCTX_ALL, IID_ZeloOCR, zelo.putVoid())) && zelo)
        return true;
    std::error_code ec;
    return std::filesystem::is_regular_file(
        plat::programFilesDir() / "Common Files" / "IDRS" / "IdrsOCRWrapper.dll", ec);
}

// An exact match among the OCR formats.
bool PCScanOcrSupport::ContainsFormat(const std::wstring& id) const
{
    for (const auto& f : formats_)
        if (f.first == id)
            return true;
    return false;
}

// The formats' names by id.
void PCScanOcrSupport::FillFormatMap(std::map<std::wstring, std::wstring>& map) const
{
    map.clear();
    for (const auto& [id, name] : formats_)
        map[id] = name;
}

// The "type" elements without "DOC" in their XML, in document order.
void PCScanOcrSupport::RemoveDocTypes(std::wstring& text)
{
    MsXmlWrapper doc(L"<keshenocrformattypes>" + text + L"</keshenocrformattypes>", false);
    if (!doc.IsLoaded())
        return;
    text.clear();
    for (const xmlNode* node : plat::xml::selectAll(doc.GetDocument().get(), "//type")) {
        const std::wstring xml = NodeXml(node);
        if (xml.find(L"DOC") == std::wstring::npos)
            text += xml;
    }
}
