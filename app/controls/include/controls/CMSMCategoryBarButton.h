// A tab-bar button that shows only its caption: the active visual manager fills it, colours its
// caption and frames it; under the category manager it measures its caption + 24 pixels wide.
#pragma once

#include "kit/FeatureToolBar.h"

#include <string>

namespace QVR::UI {

class CMSMCategoryBarButton : public kit::ToolBarButton {
public:
    // The caption, command and picture; -1 takes the picture registered for the command.
    CMSMCategoryBarButton(const std::wstring& caption, unsigned id, int image);
    CMSMCategoryBarButton();

    std::unique_ptr<kit::ToolBarButton> Clone() const override
    {
        return std::make_unique<CMSMCategoryBarButton>(*this);
    }
    void OnDraw(QPainter& painter, const QRect& rect, kit::ToolBarImages* images, bool horz, bool customize,
                bool highlight, bool drawBorder, bool grayDisabledButtons) override;
    QSize OnCalculateSize(QPainter& painter, const QSize& sizeDefault, bool horz) override;

    // The caption as shown: "&&" as "&", other "&" left out.
    static std::wstring DisplayCaption(const std::wstring& caption);

    // What the last draw used.
    const std::wstring& DisplayText() const { return m_displayCaption; }
    QSize DrawnImageSize() const { return m_imageSize; }
    kit::ButtonState TextState() const { return m_textState; }
    // The border's state; regular also when no border was drawn (see BorderDrawn).
    kit::ButtonState BorderState() const { return m_borderState; }
    bool BorderDrawn() const { return m_borderDrawn; }
    QPoint CaptionOffset() const { return m_offset; }
    QRect CaptionRect() const { return m_captionRect; }

private:
    std::wstring m_displayCaption;
    QSize m_imageSize;
    bool m_customize = false;
    bool m_highlight = false;
    bool m_drawBorder = false;
    kit::ButtonState m_textState = kit::ButtonState::ButtonsIsRegular;
    kit::ButtonState m_borderState = kit::ButtonState::ButtonsIsRegular;
    bool m_borderDrawn = false;
    QPoint m_offset;
    QRect m_captionRect;
};

} // namespace QVR::UI
