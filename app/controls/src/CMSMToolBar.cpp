#include "controls/CMSMToolBar.h"

#include "controls/ControlsResources.h"

namespace QVR::UI::Library {

// Lives for the process, empty until a pressed resource is loaded.
kit::ToolBarImages& CMSMToolBar::PressedImages()
{
    static kit::ToolBarImages images;
    return images;
}

// No gripper, no borders, sized to its buttons.
int CMSMToolBar::OnCreate()
{
    if (kit::FeatureToolBar::OnCreate() == -1)
        return -1;
    SetPaneStyle((GetPaneStyle() & ~(kit::CBRS_GRIPPER | kit::CBRS_BORDER_ANY)) | kit::CBRS_SIZE_DYNAMIC);
    m_bLargeIcons = false;
    return 0;
}

// The kit's handling, then the pressed pictures'.
void CMSMToolBar::OnSysColorChange()
{
    kit::FeatureToolBar::OnSysColorChange();
    PressedImages().OnSysColorChange();
}

// A pressed button from the pressed pictures when there are any.
bool CMSMToolBar::DrawButton(QPainter& painter, kit::ToolBarButton* button, kit::ToolBarImages* images,
                             bool highlighted, bool drawDisabledImages)
{
    kit::ToolBarImages& pressed = PressedImages();
    if (!IsMenuMode() && (button->m_nStyle & kit::TBBS_PRESSED) != 0 && pressed.GetCount() > 0) {
        pressed.SetTransparentColor(palette().color(QPalette::Button));
        pressed.PrepareDrawImage(GetImageSize());
        m_lastImages = &pressed;
        const bool drawn =
            kit::FeatureToolBar::DrawButton(painter, button, &pressed, highlighted, drawDisabledImages);
        pressed.EndDrawImage();
        return drawn;
    }
    if ((button->m_nStyle & kit::TBBS_PRESSED) != 0)
        m_lastImages = images;
    return kit::FeatureToolBar::DrawButton(painter, button, images, highlighted, drawDisabledImages);
}

// The kit's load, then the pressed strip at the toolbar's picture size.
bool CMSMToolBar::LoadToolBar(unsigned resId, unsigned coldId, unsigned menuId, bool locked,
                              unsigned disabledId, unsigned menuDisabledId, unsigned hotId,
                              unsigned pressedId)
{
    InitControlsResources();
    if (!kit::FeatureToolBar::LoadToolBar(resId, coldId, menuId, locked, disabledId, menuDisabledId, hotId))
        return false;
    if (pressedId != 0) {
        PressedImages().SetImageSize(GetImageSize());
        if (!PressedImages().Load(QStringLiteral(":/BITMAP/%1").arg(pressedId)))
            return false;
    }
    return true;
}

} // namespace QVR::UI::Library
