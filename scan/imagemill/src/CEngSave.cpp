// The save engine.
#include "CEngSave.h"
#include "FilePath.h"

#include "CEngStitch.h"
#include "DebugTrace.h"
#include "ParamValues.h"
#include "plat/nocase.h"

#include <algorithm>
#include <cwctype>
#include <filesystem>

namespace imagemill {
namespace {

struct Format {
    const wchar_t* name;
    const wchar_t* extension;
};

// Formats 1 to 9.
const Format kFormats[] = {{L"FF_BMP", L".bmp"}, {L"FF_JPEG", L".jpg"},  {L"FF_J2K", L".j2k"},
                           {L"FF_PNG", L".png"}, {L"FF_TIFF", L".tif"},  {L"FF_XPS", L".xps"},
                           {L"FF_PDF", L".pdf"}, {L"FF_EPUB", L".epub"}, {L"FF_TIFF1P", L".tif"}};

bool validFormat(LONG format)
{
    return format >= 1 && format <= 9;
}

// A path compared without regard to letter case, "/" and "\" alike.
std::wstring comparable(const std::wstring& path)
{
    std::wstring out = path;
    for (wchar_t& c : out)
        c = c == L'\\' ? L'/' : plat::lowerChar(c);
    return out;
}

} // namespace

const wchar_t* FileFormatName(LONG format)
{
    return validFormat(format) ? kFormats[format - 1].name : L"";
}

const wchar_t* FileFormatExtension(LONG format)
{
    return validFormat(format) ? kFormats[format - 1].extension : L"";
}

// A multi-page format waits for its last batch; each started run begins without a save error.
HRESULT CEngSave::Start(bool bLastBatch)
{
    if (!bLastBatch && m_bMultiPage)
        return S_FALSE;
    m_hrSaveError = S_OK;
    return StartWithInputs();
}

HRESULT CEngSave::RunSync(BSTR& output, BSTR& error)
{
    return RunWithInputs(output, error);
}

// Lists emptied; the format checked first; then the template, names and document texts.
HRESULT CEngSave::SetParams(const SAFEARRAY* images, const BSTR& destFolder, const BSTR& fileName,
                            LONG fileFormat, IPropertyBag* bag)
{
    InputFiles().clear();
    NewOutputFiles().clear();
    AllOutputFiles().clear();
    if (!validFormat(fileFormat)) {
        wchar_t text[256];
        std::swprintf(text, 256,
                      L"Invalid lFileFormat=%i parameter value in function %hs().\nMust be %i - %i",
                      static_cast<int>(fileFormat), "CEngSave::SetParams", 1, 9);
        WriteDebugLines(text);
        return E_INVALIDARG;
    }
    m_lFileFormat = fileFormat;
    m_bMultiPage = fileFormat == 5 || fileFormat == 7 || fileFormat == 8;
    SetOutput(L"Save.lua", destFolder, fileName);
    Script().SetString(L"${FileFormat}", FileFormatName(fileFormat));
    if (HRESULT hr = TakeImages(*this, images); FAILED(hr))
        return hr;
    SetPlaceholderFromBag(bag, L"JpegCompression", L"nil", false);
    for (const wchar_t* name : {L"Author", L"Title", L"Subject", L"Keywords", L"Publisher", L"Language"})
        SetPlaceholderFromBag(bag, name, L"", true);
    return S_OK;
}

// A value placed unquoted must be a plain number; anything else takes the default.
void CEngSave::SetPlaceholderFromBag(IPropertyBag* bag, const std::wstring& name,
                                     const std::wstring& defaultText, bool asString)
{
    VARIANT value;
    if (!bag || FAILED(bag->Read(name.c_str(), &value, nullptr)))
        value.clear();
    if (asString)
        Script().SetString(MakePlaceholder(name), ParamToTextOr(value, defaultText));
    else
        Script().SetValue(MakePlaceholder(name), ParamToNumberTextOr(value, defaultText));
}

// A save error overrides what the script reported.
void CEngSave::OnCompleted(HRESULT hr)
{
    if (m_hrSaveError < 0)
        SetResult(m_hrSaveError);
    CEngAbs::OnCompleted(hr);
}

std::wstring CEngSave::TargetName(const std::wstring& destFolder, const std::wstring& fileName, std::size_t n,
                                  const std::wstring& path, LONG format)
{
    std::wstring ext = PathExtension(path);
    if (ext.empty())
        ext = FileFormatExtension(format);
    return destFolder + L"/" + fileName + (n == 0 ? std::wstring() : L"(" + std::to_wstring(n + 1) + L")") +
           ext;
}

bool CEngSave::SameFile(const std::wstring& a, const std::wstring& b)
{
    return comparable(a) == comparable(b);
}

// Moves the saved file to "<folder>/<name><ext>", then "<name>(2)<ext>" and so on, and reports it.
void CEngSave::OnMessage(const BSTR& bstrPrefix, const BSTR& bstrMessage)
{
    namespace fs = std::filesystem;
    if (bstrPrefix.isNull() || bstrMessage.isNull() || bstrPrefix.str() != L"SavePage" ||
        bstrMessage.str().empty())
        return;
    const std::wstring path = PageFilePath(bstrMessage.str());
    std::error_code ec;
    if (!fs::exists(FilePath(path), ec))
        return;
    // A file of an earlier job at the target stays: the result takes the next free number.
    std::size_t n = AllOutputFiles().size();
    std::wstring target = TargetName(m_strDestFolder, m_strFileName, n, path, m_lFileFormat);
    for (std::size_t tries = 0; !SameFile(path, target) && fs::exists(FilePath(target), ec) && tries < 100000;
         ++tries)
        target = TargetName(m_strDestFolder, m_strFileName, ++n, path, m_lFileFormat);
    HRESULT status = S_OK;
    if (!SameFile(path, target)) {
        fs::rename(FilePath(path), FilePath(target), ec);
        if (ec) {
            fs::copy_file(FilePath(path), FilePath(target), fs::copy_options::none, ec);
            if (!ec)
                fs::remove(FilePath(path), ec);
        }
        if (ec)
            status = HRESULT_FROM_WIN32(static_cast<DWORD>(ec.value()));
    }
    if (status >= 0) {
        NewOutputFiles().push_back(target);
        AllOutputFiles().push_back(target);
        if (m_pOwner)
            m_pOwner->OnPageCompleted(Id());
    } else if (m_hrSaveError >= 0) {
        m_hrSaveError = status;
    }
}

} // namespace imagemill
