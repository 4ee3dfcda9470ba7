#include "controls/CQVRToolBar.h"

#include "controls/CMSMCategoryBarButton.h"
#include "controls/CMSMVisualManager.h"

namespace QVR::UI {

// An empty bar until it is created.
CQVRToolBar::CQVRToolBar(QWidget* parent) : Library::CMSMToolBar(parent)
{
    setObjectName(QStringLiteral("CQVRToolBar"));
}

// The record of the class.
const CQVRToolBar::RuntimeClass* CQVRToolBar::GetThisClass()
{
    static const RuntimeClass record{"CQVRToolBar"};
    return &record;
}

// The six category buttons, the font, and the caption pictures under the category manager.
int CQVRToolBar::OnCreate()
{
    if (Library::CMSMToolBar::OnCreate() == -1)
        return -1;
    const wchar_t* captions[] = {
        L"Home",           L"Device Settings",  L"PC Fax Settings", L"PC Scan Settings",
        L"Alert Settings", L"Advanced Settings"};
    for (int i = 0; i < 6; ++i)
        InsertButton(CMSMCategoryBarButton(captions[i], kFirstCommand + static_cast<unsigned>(i), i));
    QFont arial(QStringLiteral("Arial"));
    arial.setPixelSize(12);
    arial.setWeight(QFont::Normal);
    setFont(arial);
    RecalcLayout();
    if (auto* manager = dynamic_cast<CMSMVisualManager*>(kit::VisualManager::GetInstance()))
        manager->LoadCaptionButtonImages(311);
    return 0;
}

} // namespace QVR::UI
