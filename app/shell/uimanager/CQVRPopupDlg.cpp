#include "CQVRPopupDlg.h"

#include <algorithm>
#include <vector>

#include "UIManager.h"

CQVRPopupDlg::CQVRPopupDlg(UIManager& manager, Args args) : manager_(manager), args_(std::move(args))
{
    // The logic class reads the dialog XML from the buffer and writes the page over it.
    std::vector<wchar_t> buffer(kPageChars, 0);
    std::size_t n = std::min(args_.dialogXml.size(), kPageChars - 1);
    std::copy_n(args_.dialogXml.begin(), n, buffer.begin());
    if (manager_.initializeScreen(args_.screenId.c_str(), buffer.data()) != 1)
        return;
    buffer.back() = 0;
    page_ = buffer.data();
    created_ = true;
    manager_.RegisterPopup(args_.screenId, this);
}

// Leaves the popup registry.
CQVRPopupDlg::~CQVRPopupDlg()
{
    if (created_)
        manager_.UnregisterPopup(args_.screenId);
}
