#include "HelpPageLauncher.h"

#include "HelpIndex.h"

#include "Guidepost/IGuidepost2_CALDER.h"
#include "OEMFramework/COEMManager.h"
#include "common/FileUtil.h"
#include "launch/ProgramLaunch.h"
#include "plat/hex.h"
#include "plat/replacefile.h"
#include "plat/text.h"
#include "plat/trace.h"

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The user guide kind that means a PDF document.
constexpr const wchar_t* kPdf = L"PDF";

// The suite's data folder; empty when it cannot be had.
fs::path dataFolder()
{
    const std::wstring folder = FileUtil::GetAllUsersFolder();
    return folder.empty() ? fs::path() : fs::path(plat::toUtf8(folder));
}

// A page path with every "\" a "/".
std::wstring slashes(std::wstring path)
{
    std::replace(path.begin(), path.end(), L'\\', L'/');
    return path;
}

// The UTF-8 bytes of a text percent-encoded but for letters, digits, "-", ".", "_", "~" and "/".
std::string percentEncoded(const std::wstring& text)
{
    return plat::percentEncode(plat::toUtf8(text), "-._~/");
}

// Both OEM kinds of the user guide: for plain help and for troubleshooting.
void guideKinds(std::wstring& help, std::wstring& troubleshooting)
{
    COEMManager oem;
    oem.Initialize();
    oem.getPropertyValue(enAgentCategoryOEM, L"oem.properties.help_file_type", help);
    oem.getPropertyValue(enAgentCategoryOEM, L"oem.properties.TS_file_type", troubleshooting);
    oem.UnInitialize();
}

} // namespace

// "UIScripts/Help/Help.xml".
fs::path HelpPageLauncher::HelpIndexFile()
{
    const fs::path data = dataFolder();
    return data.empty() ? data : data / "UIScripts" / "Help" / "Help.xml";
}

// "Help/redirect.html".
fs::path HelpPageLauncher::RedirectFile()
{
    const fs::path data = dataFolder();
    return data.empty() ? data : data / "Help" / "redirect.html";
}

// The target as "file:///" and its path without the leading "/"; the bookmark after the last "#".
std::string HelpPageLauncher::RedirectText(const std::wstring& target)
{
    std::wstring path = slashes(target);
    std::wstring bookmark;
    if (const std::size_t mark = path.rfind(L'#'); mark != std::wstring::npos) {
        bookmark = path.substr(mark + 1);
        path.erase(mark);
    }
    if (path.starts_with(L"/"))
        path.erase(0, 1);
    std::string address = "file:///" + percentEncoded(path);
    if (!bookmark.empty())
        address += "#" + percentEncoded(bookmark);
    return "<!-- saved from url=(0014)about:internet -->\r\n<script>this.location=\"" + address +
           "\";</script>";
}

// GIO's default application for the content type.
bool HelpPageLauncher::PdfReaderPresent()
{
    return !ProgramLaunch::DefaultApplication("application/pdf").empty();
}

// The document handed to the desktop's PDF reader.
HRESULT HelpPageLauncher::OpenPdf(const std::wstring& folder, const std::wstring& file)
{
    if (!PdfReaderPresent())
        return GUIDEPOST_E_NOPDFREADER;
    return ProgramLaunch::OpenWithDesktop(plat::toUtf8(folder + file)) ? S_OK : E_FAIL;
}

// The redirect page rewritten, then handed to the desktop's browser.
HRESULT HelpPageLauncher::OpenPage(const std::wstring& folder, const std::wstring& page)
{
    if (page.empty())
        return E_FAIL;
    const fs::path redirect = RedirectFile();
    std::error_code ec;
    if (redirect.empty() || (fs::create_directories(redirect.parent_path(), ec), ec) ||
        !plat::replaceFile(redirect, RedirectText(folder + slashes(page)))) {
        plat::trace("HelpPageLauncher: the redirect page cannot be written");
        return E_FAIL;
    }
    return ProgramLaunch::OpenWithDesktop(redirect.string()) ? S_OK : E_FAIL;
}

// The pages in order, each tried when its file exists.
bool HelpPageLauncher::OpenFirstExisting(const std::wstring& folder, const std::vector<std::wstring>& pages)
{
    for (const std::wstring& page : pages)
        if (CHelpFileFinder::IsFileExists(folder + slashes(page)) && SUCCEEDED(OpenPage(folder, page)))
            return true;
    return false;
}

// The topic's pages, the PDF guide, the error type's default pages, then the entry page.
HRESULT HelpPageLauncher::CurrentFlow(const std::wstring& model, const std::wstring& topic, int errorType)
{
    std::wstring folder, file;
    if (FAILED(finder_.FindHelpFilePath(model, folder, file)))
        return E_FAIL;
    std::wstring help, troubleshooting;
    guideKinds(help, troubleshooting);
    if ((errorType == 0 && help == kPdf) || (errorType != 0 && troubleshooting == kPdf))
        return OpenPdf(folder, file);
    const HelpIndex index(HelpIndexFile());
    if (OpenFirstExisting(folder, HelpIndex::Pages(index.Topic(topic))))
        return S_OK;
    if (troubleshooting == kPdf || help == kPdf)
        return OpenPdf(folder, file);
    const char* kind = errorType == 1 ? "Warning" : errorType == 2 ? "Error" : "Info";
    if (OpenFirstExisting(folder, HelpIndex::Pages(index.Default(kind))))
        return S_OK;
    return OpenPage(folder, file);
}

// The status panel's page of the topic, unchecked, else the entry page.
HRESULT HelpPageLauncher::LegacyFlow(const std::wstring& model, const std::wstring& topic)
{
    std::wstring folder, file;
    if (FAILED(finder_.FindHelpFilePath(model, folder, file)))
        return E_FAIL;
    std::wstring panelIndex;
    if (SUCCEEDED(finder_.FindVistrelHelpFilePath(model, panelIndex))) {
        const HelpIndex index(plat::toUtf8(panelIndex));
        const std::wstring page = HelpIndex::Text(index.Topic(topic));
        if (!page.empty() && SUCCEEDED(OpenPage(folder, page)))
            return S_OK;
    }
    return OpenPage(folder, file);
}

// The first page listed for the topic.
HRESULT HelpPageLauncher::PageOfTopic(const std::wstring& topic, const std::wstring& defaultPage,
                                      std::wstring& page)
{
    const HelpIndex index(HelpIndexFile());
    const std::vector<std::wstring> pages = HelpIndex::Pages(index.Topic(topic));
    if (pages.empty() || pages.front().empty()) {
        page = defaultPage;
        return E_FAIL;
    }
    page = pages.front();
    return S_OK;
}
