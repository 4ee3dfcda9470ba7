#include "FileBrowserDialogLogic.h"

#include <filesystem>
#include <vector>

#include "common/FileUtil.h"
#include "common/MsXmlWrapper.h"
#include "common/XmlText.h"
#include "plat/filename.h"
#include "plat/replacefile.h"
#include "plat/text.h"
#include "plat/trace.h"

namespace fs = std::filesystem;

namespace {

// The chosen path as the UI manager writes it; the callers of the popup take paths of the page-path size.
constexpr std::size_t kDialogResultChars = 1024;

// A request field, its default and the page element it fills (none: it names the file).
struct Field {
    const wchar_t* path;
    const wchar_t* fallback;
    const wchar_t* element;
};
constexpr Field kFields[] = {
    {L"/dlgdata/title", L"Open File", L"title"},      {L"/dlgdata/ctrl1text", L"(*.*)", L"ctrl1txt"},
    {L"/dlgdata/mainbtntxt", L"Open", L"mainbtntxt"}, {L"/dlgdata/filter", L"All Files(*.*)|*.*", L"filter"},
    {L"/dlgdata/issaveas", L"0", L"issaveas"},
};
// The fields that appear only when given.
constexpr Field kOptional[] = {
    {L"/dlgdata/filename", L"", L"filename"},
    {L"/dlgdata/defaultext", L"", L"defaultext"},
};
constexpr const wchar_t* kDefaultName = L"CommonOpen";

// The request field's text when it is there and not empty.
std::wstring given(const MsXmlWrapper* request, const wchar_t* path)
{
    std::wstring text;
    if (request != nullptr && request->SelectText(path, text) == 0)
        return text;
    return {};
}

// Whether a dialog name is one file name of its own: no folder part, no dots alone, no control characters.
bool plainName(const std::wstring& name)
{
    return !name.empty() && plat::safeFileName(name) == name;
}

} // namespace

// The one event.
FileBrowserDialogLogic::FileBrowserDialogLogic() : PluginLogicClass(L"FileBrowserDialogLogic") {}

// The page document written under UIScripts, its path answered.
int FileBrowserDialogLogic::initialize(const wchar_t* szScreenId, wchar_t* page)
{
    (void)szScreenId;
    if (page == nullptr)
        return 0;
    const Page built = BuildPage(page);
    const std::wstring folder = FileUtil::GetAllUsersFolder() + L"/UIScripts";
    const std::wstring path = folder + L"/" + built.dialogName + L".xml";
    MsXmlWrapper check(built.text, false);
    std::error_code ec;
    fs::create_directories(plat::toUtf8(folder), ec);
    if (!check.IsLoaded() || !plat::replaceFile(plat::toUtf8(path), plat::toUtf8(built.text)))
        plat::trace(L"FileBrowserDialogLogic: the page document was not written: " + path);
    return PluginFrame::CopyPagePath(page, path) ? 1 : 0;
}

// The browse event and the screen name.
int FileBrowserDialogLogic::initLogicClass(IUIManager* manager)
{
    if (!AttachManager(manager))
        return 1;
    AddEvent(L"qvrfilebrowser.browse.onclick", &FileBrowserDialogLogic::OnBrowse);
    RegisterScreens({L"qvrfilebrowser"});
    return 1;
}

// Empties the table and unregisters the screen.
int FileBrowserDialogLogic::unInitLogicClass()
{
    UnregisterScreens();
    return 1;
}

// The declaration, the style sheet and "filebrowser" with its elements in their order.
FileBrowserDialogLogic::Page FileBrowserDialogLogic::BuildPage(const std::wstring& request)
{
    MsXmlWrapper parsed(request, false);
    const MsXmlWrapper* doc = parsed.IsLoaded() ? &parsed : nullptr;
    Page page;
    page.dialogName = given(doc, L"/dlgdata/dlgname");
    if (page.dialogName.empty()) {
        page.dialogName = kDefaultName;
    } else if (!plainName(page.dialogName)) {
        plat::trace(L"FileBrowserDialogLogic: a dialog name that is not a plain file name is refused");
        page.dialogName = kDefaultName;
    }
    std::wstring body;
    for (const Field& f : kFields) {
        std::wstring value = given(doc, f.path);
        body += XmlText::MakeTag(f.element, value.empty() ? f.fallback : value);
    }
    for (const Field& f : kOptional)
        if (std::wstring value = given(doc, f.path); !value.empty())
            body += XmlText::MakeTag(f.element, value);
    page.text = L"<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                L"<?xml-stylesheet href=\"commonfilebrowser.xslt\" type=\"text/xsl\"?>"
                L"<filebrowser>" +
                body + L"</filebrowser>";
    return page;
}

// The popup's fields as the dialog's data; a path longer than the popup's callers take is not answered.
void FileBrowserDialogLogic::OnBrowse(std::wstring data, std::wstring& answer)
{
    answer.clear();
    if (m_uiManager == nullptr)
        return;
    const std::wstring request = L"<dlgdata>" + data + L"</dlgdata>";
    std::vector<wchar_t> chosen(kDialogResultChars, 0);
    m_uiManager->showModalDlg(L"FILE_OPEN", request.c_str(), chosen.data());
    chosen.back() = 0;
    std::wstring path = chosen.data();
    if (path.size() >= PluginFrame::kPagePathChars) {
        plat::trace(L"FileBrowserDialogLogic: a chosen path of " + std::to_wstring(path.size()) +
                    L" characters is longer than the popup can return");
        return;
    }
    answer = path;
}
