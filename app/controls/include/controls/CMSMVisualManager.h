// The category bar's visual manager: a picture behind the tab bar, blue frames and fills for the
// category buttons, white captions, gradient separators, and pictures for a frame's caption
// buttons once a strip of twelve is loaded.
#pragma once

#include "kit/FeatureToolBar.h"

#include <QColor>
#include <QPixmap>

#include <vector>

class CMSMVisualManager : public kit::VisualManager {
public:
    static constexpr QColor kMenuBar{57, 134, 206};
    static constexpr QColor kWhite{255, 255, 255};
    static constexpr QColor kGold{255, 223, 127};
    static constexpr QColor kSeparatorStart{119, 162, 211};
    static constexpr QColor kSeparatorEnd{85, 136, 198};
    static constexpr QColor kFrameDark{53, 94, 159};
    static constexpr QColor kFrameLight{191, 209, 231};
    static constexpr QColor kFrameInnerTop{123, 165, 210};
    static constexpr QColor kFrameBottom{40, 74, 144};
    static constexpr QColor kCategoryFill{31, 23, 80};
    static constexpr QColor kPopupFrame{152, 192, 235};

    CMSMVisualManager();

    // Loads the caption-button strip (twelve pictures, magenta transparent); false keeps the old.
    bool LoadCaptionButtonImages(unsigned resourceId);
    int CaptionButtonImageCount() const { return static_cast<int>(m_captionImages.size()); }

    void OnUpdateSystemColors() override;
    void OnFillBarBackground(QPainter& painter, kit::FeatureToolBar* bar, QRect client, QRect clip) override;
    void OnDrawSeparator(QPainter& painter, kit::FeatureToolBar* bar, const QRect& rect, bool horz) override;
    void OnDrawButtonBorder(QPainter& painter, kit::ToolBarButton* button, QRect rect,
                            kit::ButtonState state) override;
    QColor GetToolbarButtonTextColor(kit::ToolBarButton* button, kit::ButtonState state) override;
    void OnFillHighlightedArea(QPainter& painter, const QRect& rect, const QBrush& brush,
                               kit::ToolBarButton* button) override;
    void OnDrawCaptionButton(QPainter& painter, const QRect& rect, kit::CaptionButton button,
                             kit::ButtonState state) override;

    QBrush m_brMenuBar{kMenuBar};

private:
    std::vector<QPixmap> m_captionImages;
};
