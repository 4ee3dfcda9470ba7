// The processing engine and the default settings of the enhancements.
#include "CEngProc.h"

#include "CEngStitch.h"
#include "CPropertyBag.h"
#include "Kiln.h"
#include "ParamValues.h"
#include "plat/cnumbers.h"

#include <algorithm>
#include <cwchar>

namespace imagemill {
namespace {

// The settings that reach the script, by enhancement; each is "${Pred<enhancement>_<setting>}".
const std::vector<std::pair<const wchar_t*, std::vector<const wchar_t*>>>& predSettings()
{
    static const std::vector<std::pair<const wchar_t*, std::vector<const wchar_t*>>> settings = {
        {L"BackgroundRemoval", {L"Level"}},
        {L"BookScan", {L"PC", L"PS", L"SC", L"Upright"}},
        {L"Crop", {L"L", L"T", L"R", L"B"}},
        {L"MultiCrop", {L"Rects"}},
        {L"IsBlankPage", {L"Remove"}},
        {L"Watermark",
         {L"Text", L"FontName", L"FontSize", L"FontStyle", L"Color", L"Alpha", L"Angle", L"Image"}}};
    return settings;
}

std::wstring pred(const std::wstring& enhancement, const std::wstring& setting)
{
    return MakePlaceholder(L"Pred" + enhancement + L"_" + setting);
}

// The bag's value of a name (VT_EMPTY when it has none).
VARIANT valueOf(IPropertyBag* bag, const wchar_t* name)
{
    VARIANT v;
    if (FAILED(bag->Read(name, &v, nullptr)))
        v.clear();
    return v;
}

// The value as the engine's script reads it: numbers in C conventions, whatever the user's locale.
std::wstring formatted(const wchar_t* format, auto value)
{
    plat::CNumbers c;
    wchar_t text[64];
    int n = std::swprintf(text, 64, format, value);
    return n > 0 ? std::wstring(text, static_cast<std::size_t>(n)) : std::wstring(L"0");
}

// "{{l,t,r,b}, ...}" of an array of arrays of four or more VT_I4.
std::wstring rectsTable(const VARIANT& v)
{
    if (v.vt != (VT_ARRAY | VT_VARIANT) || !v.parray)
        return L"{}";
    std::wstring text;
    for (LONG i = v.parray->lowerBound(); i <= v.parray->upperBound(); ++i) {
        VARIANT element;
        v.parray->getElement(i, element);
        if (element.vt != (VT_ARRAY | VT_I4) || !element.parray || element.parray->size() < 4)
            continue;
        LONG r[4];
        for (int k = 0; k < 4; ++k) {
            VARIANT n;
            element.parray->getElement(element.parray->lowerBound() + k, n);
            r[k] = n.lVal;
        }
        wchar_t rect[60];
        std::swprintf(rect, 60, L"{%i,%i,%i,%i}, ", static_cast<int>(r[0]), static_cast<int>(r[1]),
                      static_cast<int>(r[2]), static_cast<int>(r[3]));
        text += rect;
    }
    return L"{" + text + L"}";
}

} // namespace

// A run over the input files, whatever the batch.
HRESULT CEngProc::Start(bool)
{
    return StartWithInputs();
}

HRESULT CEngProc::RunSync(BSTR& output, BSTR& error)
{
    return RunWithInputs(output, error);
}

HRESULT CEngProc::SetParams(const SAFEARRAY* images, IPropertyBag* bag, const SAFEARRAY* algorithms)
{
    if (!bag)
        return E_INVALIDARG;
    std::wstring destFolder, prefix;
    if (HRESULT hr = BagReadText(bag, L"DestFolder", destFolder); FAILED(hr))
        return hr;
    if (HRESULT hr = BagReadText(bag, L"FileNamePrefix", prefix); FAILED(hr))
        return hr;
    InputFiles().clear();
    NewOutputFiles().clear();
    AllOutputFiles().clear();
    m_Algorithms.clear();
    if (!algorithms || algorithms->vartype() != VT_UNKNOWN)
        return E_INVALIDARG;
    for (LONG i = algorithms->lowerBound(); i <= algorithms->upperBound(); ++i) {
        VARIANT element;
        algorithms->getElement(i, element);
        AddAlgorithm(element.punkVal.get());
    }
    SetOutput(L"Proc.lua", BSTR(destFolder), BSTR(prefix));
    BuildAlgorithms();
    return TakeImages(*this, images);
}

void CEngProc::AddAlgorithm(IUnknown* unknown)
{
    if (!unknown)
        return;
    ComPtr<IPropertyBag> bag;
    if (FAILED(unknown->QueryInterface(IPropertyBag::iid, bag.putVoid())) || !bag)
        return;
    std::wstring name;
    if (FAILED(BagReadText(bag.get(), L"Name", name)))
        return;
    m_Algorithms.push_back(std::move(bag));
}

// Defaults first; each bag in order names its enhancement and sets its settings.
void CEngProc::BuildAlgorithms()
{
    CScriptTemplate& script = Script();
    for (const auto& [enhancement, settings] : predSettings())
        for (const wchar_t* setting : settings)
            script.SetValue(pred(enhancement, setting),
                            std::wstring(enhancement) == L"MultiCrop" ? L"{}" : L"nil");
    std::wstring list;
    for (const ComPtr<IPropertyBag>& bag : m_Algorithms) {
        std::wstring name = ParamToTextOr(valueOf(bag.get(), L"Name"), L"");
        if (name.empty())
            continue;
        list += L"'" + name + L"',";
        if (name == L"BackgroundRemoval") {
            script.SetValue(pred(name, L"Level"), ParamToNumberTextOr(valueOf(bag.get(), L"Level"), L"nil"));
        } else if (name == L"BookScan") {
            for (const wchar_t* s : {L"PC", L"PS", L"SC", L"Upright"}) {
                bool on = false;
                script.SetValue(pred(name, s), ParamToBool(on, valueOf(bag.get(), s)) && on ? L"1" : L"0");
            }
        } else if (name == L"Crop") {
            for (const wchar_t* s : {L"L", L"T", L"R", L"B"})
                script.SetValue(pred(name, s), ParamToNumberTextOr(valueOf(bag.get(), s), L"nil"));
        } else if (name == L"MultiCrop") {
            script.SetValue(pred(name, L"Rects"), rectsTable(valueOf(bag.get(), L"Rects")));
        } else if (name == L"IsBlankPage") {
            script.SetValue(pred(name, L"Remove"),
                            ParamToBoolOr(valueOf(bag.get(), L"Remove"), false) ? L"true" : L"false");
        } else if (name == L"Watermark") {
            std::wstring text = ParamToTextOr(valueOf(bag.get(), L"Text"), L"");
            if (text.empty())
                script.SetValue(pred(name, L"Text"), L"nil");
            else
                script.SetString(pred(name, L"Text"), text);
            script.SetString(pred(name, L"FontName"), ParamToTextOr(valueOf(bag.get(), L"FontName"), L"nil"));
            script.SetValue(pred(name, L"FontSize"),
                            formatted(L"%i", ParamToIntOr(valueOf(bag.get(), L"FontSize"), 0)));
            int style = ParamToIntOr(valueOf(bag.get(), L"FontStyle"), 0);
            script.SetValue(pred(name, L"FontStyle"), formatted(L"%i", style < 0 || style > 3 ? 0 : style));
            int color = ParamToIntOr(valueOf(bag.get(), L"Color"), 0);
            script.SetValue(pred(name, L"Color"),
                            formatted(L"%i", color < 0 || color > 0xFFFFFF ? 0 : color));
            double alpha = ParamToDoubleOr(valueOf(bag.get(), L"Alpha"), 0.5);
            script.SetValue(pred(name, L"Alpha"),
                            formatted(L"%lf", alpha < 0.0 || alpha > 1.0 ? 1.0 : alpha));
            int angle = ParamToIntOr(valueOf(bag.get(), L"Angle"), 0);
            script.SetValue(pred(name, L"Angle"), formatted(L"%i", angle < 0 || angle > 359 ? 0 : angle));
            std::wstring image = ParamToTextOr(valueOf(bag.get(), L"Image"), L"nil");
            std::replace(image.begin(), image.end(), L'\\', L'/');
            script.SetString(pred(name, L"Image"), image);
        }
    }
    script.SetValue(L"${Algorithms}", L"{" + list + L"}");
}

// "ProcPage" names a page file, "Info" is for the client; other messages are ignored.
void CEngProc::OnMessage(const BSTR& bstrPrefix, const BSTR& bstrMessage)
{
    if (bstrPrefix.isNull() || bstrMessage.isNull() || bstrMessage.str().empty())
        return;
    if (bstrPrefix.str() == L"ProcPage")
        AddPageFile(bstrMessage.str());
    else if (bstrPrefix.str() == L"Info" && m_pOwner)
        m_pOwner->OnInfo(Id(), bstrMessage.str());
}

// The name and the defaults of the enhancement's settings.
HRESULT MakeDefaultEnhancementBag(const std::wstring& name, IPropertyBag** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    const auto& names = EnhancementNames();
    if (std::find_if(names.begin(), names.end(), [&](const wchar_t* n) { return name == n; }) == names.end())
        return E_INVALIDARG;
    ComPtr<CPropertyBag> bag = plat::com::makeObject<CPropertyBag>();
    if (!bag)
        return E_UNEXPECTED;
    auto put = [&](const wchar_t* key, VARIANT v) { bag->Write(key, &v); };
    put(L"Name", VARIANT(name));
    if (name == L"BackgroundRemoval") {
        put(L"Level", VARIANT(L"0"));
    } else if (name == L"BookScan") {
        for (const wchar_t* s : {L"PC", L"PS", L"SC", L"Upright"})
            put(s, VARIANT(L"false"));
    } else if (name == L"Crop") {
        put(L"L", VARIANT(L"0"));
        put(L"T", VARIANT(L"0"));
        put(L"R", VARIANT(L"1"));
        put(L"B", VARIANT(L"1"));
    } else if (name == L"MultiCrop") {
        SAFEARRAY rect(VT_I4);
        for (LONG n : {0, 0, 1, 1})
            rect.append(VARIANT(n));
        SAFEARRAY rects(VT_VARIANT);
        rects.append(VARIANT(std::move(rect)));
        put(L"Rects", VARIANT(std::move(rects)));
    } else if (name == L"IsBlankPage") {
        put(L"Remove", VARIANT(L"false"));
    } else if (name == L"Watermark") {
        put(L"Text", VARIANT(L"<The sample text>"));
        put(L"FontName", VARIANT(L"Arial"));
        put(L"FontSize", VARIANT(LONG(48)));
        put(L"FontStyle", VARIANT(LONG(0)));
        put(L"Angle", VARIANT(LONG(0)));
        put(L"Color", VARIANT(LONG(255)));
        put(L"Alpha", VARIANT(0.8));
        put(L"Image", VARIANT());
    }
    *out = ComPtr<IPropertyBag>(bag.get()).detach();
    return S_OK;
}

} // namespace imagemill
