#include "devicelist/ScreenPage.h"

#include <cwchar>

#include "common/FileUtil.h"
#include "common/MsXmlWrapper.h"
#include "common/XmlText.h"

namespace ScreenPage {

// The all-users data folder, "UIScripts" and the name.
std::wstring PathOf(const wchar_t* fileName)
{
    return FileUtil::GetAllUsersFolder() + L"/UIScripts/" + fileName;
}

// Parses, makes the folder and saves.
bool Save(const std::wstring& document, const std::wstring& path)
{
    MsXmlWrapper doc(document, false);
    if (!doc.IsLoaded() || !FileUtil::CreateParentFolder(path))
        return false;
    return doc.Save(path);
}

// The whole text or nothing.
void Answer(wchar_t* buffer, const std::wstring& text)
{
    if (buffer == nullptr)
        return;
    if (text.size() >= kPageChars) {
        buffer[0] = L'\0';
        return;
    }
    std::wmemcpy(buffer, text.c_str(), text.size() + 1);
}

// "<name>escaped text</name>", or nothing.
std::wstring Element(const wchar_t* name, const std::wstring& text)
{
    if (text.empty())
        return {};
    return L"<" + std::wstring(name) + L">" + XmlText::Escape(text) + L"</" + name + L">";
}

} // namespace ScreenPage
