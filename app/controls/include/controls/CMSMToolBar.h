// A toolbar without gripper or borders whose pressed buttons can be drawn from a separate picture
// set, shared by every bar of the class and its derived classes.
#pragma once

#include "kit/FeatureToolBar.h"

namespace QVR::UI::Library {

class CMSMToolBar : public kit::FeatureToolBar {
public:
    using kit::FeatureToolBar::FeatureToolBar;

    // The kit's load, then the pressed pictures of `pressedId` (none for 0); false when either fails.
    virtual bool LoadToolBar(unsigned resId, unsigned coldId, unsigned menuId, bool locked,
                             unsigned disabledId, unsigned menuDisabledId, unsigned hotId,
                             unsigned pressedId);
    using kit::FeatureToolBar::LoadToolBar;
    bool DrawButton(QPainter& painter, kit::ToolBarButton* button, kit::ToolBarImages* images,
                    bool highlighted, bool drawDisabledImages) override;
    void OnSysColorChange() override;

    // The class-wide pressed pictures.
    static kit::ToolBarImages& PressedImages();
    // The picture set the last pressed button was drawn from.
    const kit::ToolBarImages* LastImages() const { return m_lastImages; }

protected:
    int OnCreate() override;

private:
    const kit::ToolBarImages* m_lastImages = nullptr;
};

} // namespace QVR::UI::Library
