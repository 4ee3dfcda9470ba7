#include "CQVRPopupDlg.h"

#include <algorithm>
#include <vector>

#include "UIManager.h"
#include "localization/Localize.h"

CQVRPopupDlg::CQVRPopupDlg(UIManager& manager, Args args) : manager_(manager), args_(std::move(args))
{
    // The logic class reads the dialog XML from the buffer and writes the page over it; the buffer
    // holds the whole XML, however long.
    std::vector<wchar_t> buffer(std::max(kPageChars, args_.dialogXml.size() + 1), 0);
    std::copy(args_.dialogXml.begin(), args_.dialogXml.end(), buffer.begin());
    if (manager_.initializeScreen(args_.screenId.c_str(), buffer.data()) != 1)
        return;
    buffer.back() = 0;
    page_ = buffer.data();
    created_ = true;
    manager_.RegisterPopup(args_.screenId, this);
}

// Leaves the popup registry; another popup of the same id stays in it.
CQVRPopupDlg::~CQVRPopupDlg()
{
    if (created_)
        manager_.UnregisterPopup(args_.screenId, this);
}

// The OEM property for a placeholder title, translated when asked.
std::wstring CQVRPopupDlg::CaptionFor(const std::wstring& pageTitle) const
{
    std::wstring title = pageTitle.substr(0, kTitleChars);
    if (title.find(L"^[oem") != std::wstring::npos && title.size() >= 4) {
        std::size_t p = title.find_first_of(L"^[");
        std::wstring key = title.substr(p + 2, title.size() - 4);
        if (key.size() >= 2 && key.compare(key.size() - 2, 2, L"]^") == 0)
            key.resize(key.size() - 2);
        std::wstring value;
        manager_.GetOemProperty(key, value);
        title = value;
    }
    if (!args_.localizeTitle)
        return title;
    std::wstring translated;
    Localize::Instance()->GetLocalizedString(title, translated);
    return translated.empty() ? title : translated;
}

// Each edge moves by half the difference, rounded toward zero.
CQVRPopupDlg::Rect CQVRPopupDlg::SizeAround(const Rect& window, int wantedWidth, int wantedHeight)
{
    const int dx = (wantedWidth - (window.right - window.left)) / 2;
    const int dy = (wantedHeight - (window.bottom - window.top)) / 2;
    return {window.left - dx, window.top - dy, window.right + dx, window.bottom + dy};
}
