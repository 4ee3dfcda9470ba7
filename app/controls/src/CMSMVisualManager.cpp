#include "controls/CMSMVisualManager.h"

#include "controls/CMSMCategoryBarButton.h"
#include "controls/CMSMToolBar.h"
#include "controls/CQVRToolBar.h"
#include "controls/ControlsResources.h"

#include <QLinearGradient>
#include <QPainter>

namespace {

// Lightens the pixels of the rectangle towards white.
void lighten(QPainter& painter, const QRect& rect, int percent)
{
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.fillRect(rect, QColor(255, 255, 255, 255 * percent / 100));
    painter.restore();
}

// A line drawn as two gradients meeting in its middle.
void twoGradients(QPainter& painter, const QRect& line, bool horizontalLine, QColor ends1, QColor middle,
                  QColor ends2)
{
    QLinearGradient g(line.topLeft(), horizontalLine ? line.topRight() : line.bottomLeft());
    g.setColorAt(0, ends1);
    g.setColorAt(0.5, middle);
    g.setColorAt(1, ends2);
    painter.fillRect(line, g);
}

bool isCategory(kit::ToolBarButton* button)
{
    return dynamic_cast<QVR::UI::CMSMCategoryBarButton*>(button) != nullptr;
}

kit::ToolBarMenuButton* asMenu(kit::ToolBarButton* button)
{
    return dynamic_cast<kit::ToolBarMenuButton*>(button);
}

bool onCategoryToolBar(kit::ToolBarButton* button)
{
    return button != nullptr && dynamic_cast<QVR::UI::Library::CMSMToolBar*>(button->m_pWndParent) != nullptr;
}

} // namespace

// The colours of the category bar; no menu shadow.
CMSMVisualManager::CMSMVisualManager()
{
    InitControlsResources();
    m_nMenuShadowDepth = 0;
    CMSMVisualManager::OnUpdateSystemColors();
}

// The base colours the menus and highlights use here.
void CMSMVisualManager::OnUpdateSystemColors()
{
    VisualManager::OnUpdateSystemColors();
    m_clrPopupMenuBackground = QColor(210, 232, 253);
    m_brPopupMenuBackground = QBrush(m_clrPopupMenuBackground);
    m_clrHighlight = kPopupFrame;
    m_brHighlight = QBrush(m_clrHighlight);
    m_clrHighlightChecked = kPopupFrame;
    m_clrHighlightDnChecked = kPopupFrame;
    m_clrMenuItemBorder = kPopupFrame;
    m_clrGrayedText = QColor(128, 128, 128);
}

// Twelve equal pictures from the strip.
bool CMSMVisualManager::LoadCaptionButtonImages(unsigned resourceId)
{
    QPixmap strip(QStringLiteral(":/BITMAP/%1").arg(resourceId));
    if (strip.isNull())
        return false;
    m_captionImages.clear();
    const int width = strip.width() / 12;
    for (int i = 0; width > 0 && i < 12; ++i) {
        QPixmap picture = strip.copy(i * width, 0, width, strip.height());
        picture.setMask(picture.createMaskFromColor(QColor(255, 0, 255), Qt::MaskInColor));
        m_captionImages.push_back(picture);
    }
    return true;
}

// The tab bar gets its picture stretched over it; other bars the base background.
void CMSMVisualManager::OnFillBarBackground(QPainter& painter, kit::FeatureToolBar* bar, QRect client,
                                            QRect clip)
{
    if (clip.isEmpty())
        clip = client;
    if (bar != nullptr && dynamic_cast<QVR::UI::CQVRToolBar*>(bar) != nullptr && !bar->IsCustomizeMode()) {
        painter.drawPixmap(client, QPixmap(QStringLiteral(":/BITMAP/320")));
        return;
    }
    VisualManager::OnFillBarBackground(painter, bar, client, clip);
}

// A one-pixel line, light at its ends and white in the middle.
void CMSMVisualManager::OnDrawSeparator(QPainter& painter, kit::FeatureToolBar*, const QRect& rect, bool horz)
{
    if (horz) {
        const int x = (rect.left() + rect.right() + 1) / 2;
        twoGradients(painter, QRect(x, rect.top(), 1, rect.height() - 1), false, kSeparatorStart, kWhite,
                     kSeparatorEnd);
    } else {
        const int y = (rect.top() + rect.bottom() + 1) / 2;
        twoGradients(painter, QRect(rect.left(), y, rect.width(), 1), true, kSeparatorStart, kWhite,
                     kSeparatorEnd);
    }
}

// Category frames by state; one-colour frames for menu buttons; nothing for other buttons.
void CMSMVisualManager::OnDrawButtonBorder(QPainter& painter, kit::ToolBarButton* button, QRect rect,
                                           kit::ButtonState state)
{
    if (state == kit::ButtonState::ButtonsIsRegular)
        return;
    const int l = rect.left(), t = rect.top(), r = rect.right() + 1, b = rect.bottom() + 1;
    if (isCategory(button)) {
        if (state == kit::ButtonState::ButtonsIsHighlighted) {
            painter.fillRect(QRect(l, t, r - l, 1), kFrameDark);
            painter.fillRect(QRect(l, t, 1, b - t), kFrameDark);
            painter.fillRect(QRect(l, b - 1, r - l, 1), kFrameLight);
            painter.fillRect(QRect(r - 1, t, 1, b - t), kFrameLight);
            return;
        }
        twoGradients(painter, QRect(l, t, r - l, 1), true, kFrameDark, kFrameLight, kFrameDark);
        for (int x : {l, r - 1}) {
            QLinearGradient g(QPoint(x, t), QPoint(x, b));
            g.setColorAt(0, kFrameDark);
            g.setColorAt(1, kFrameBottom);
            painter.fillRect(QRect(x, t, 1, b - t), g);
        }
        painter.fillRect(QRect(l + 1, t + 1, r - l - 3, 1), kFrameInnerTop);
        painter.fillRect(QRect(l + 1, b - 1, r - l - 3, 1), kFrameBottom);
        return;
    }
    kit::ToolBarMenuButton* menu = asMenu(button);
    if (menu == nullptr)
        return;
    QRect frame = rect;
    if (!(menu->m_inPopup && state == kit::ButtonState::ButtonsIsHighlighted))
        frame.adjust(0, 0, -1, -1);
    if (menu->m_inPopup && (menu->m_nStyle & kit::TBBS_CHECKED) != 0)
        frame.adjust(0, 0, 0, 1);
    painter.setPen(menu->m_inPopup ? kPopupFrame : kMenuBar);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
    if (onCategoryToolBar(button)) {
        lighten(painter, QRect(frame.left(), frame.top(), frame.width(), 1), 15);
        lighten(painter, QRect(frame.left(), frame.bottom(), frame.width(), 1), 15);
        lighten(painter, QRect(frame.left(), frame.top(), 1, frame.height()), 15);
        lighten(painter, QRect(frame.right(), frame.top(), 1, frame.height()), 15);
    }
}

// White captions; gold when pressed or highlighted, black for a pressed category.
QColor CMSMVisualManager::GetToolbarButtonTextColor(kit::ToolBarButton* button, kit::ButtonState state)
{
    if (kit::ToolBarMenuButton* menu = asMenu(button); menu != nullptr && !menu->m_inPopup)
        return kWhite;
    if (state == kit::ButtonState::ButtonsIsRegular)
        return kWhite;
    if (isCategory(button))
        return state == kit::ButtonState::ButtonsIsPressed ? QColor(0, 0, 0) : kGold;
    return kGold;
}

// Category fills inside the button; menu fills; nothing for other buttons.
void CMSMVisualManager::OnFillHighlightedArea(QPainter& painter, const QRect& rect, const QBrush& brush,
                                              kit::ToolBarButton* button)
{
    if (button == nullptr) {
        VisualManager::OnFillHighlightedArea(painter, rect, brush, button);
        return;
    }
    if (isCategory(button)) {
        if ((button->m_nStyle & kit::TBBS_CHECKED) == 0)
            painter.fillRect(rect.adjusted(3, 7, -3, -7), kCategoryFill);
        else
            painter.fillRect(rect.adjusted(0, 7, 0, -7), kWhite);
        return;
    }
    kit::ToolBarMenuButton* menu = asMenu(button);
    if (menu == nullptr)
        return;
    if (onCategoryToolBar(button)) {
        lighten(painter, rect.adjusted(0, 0, 1, 1), 10);
        return;
    }
    VisualManager::OnFillHighlightedArea(painter, rect, menu->m_inPopup ? brush : m_brMenuBar, button);
}

// A picture of the strip when twelve are loaded, else the style's own.
void CMSMVisualManager::OnDrawCaptionButton(QPainter& painter, const QRect& rect, kit::CaptionButton button,
                                            kit::ButtonState state)
{
    if (m_captionImages.size() > 11) {
        const int base[] = {0, 3, 6, 9};
        const int offset = state == kit::ButtonState::ButtonsIsPressed       ? 2
                           : state == kit::ButtonState::ButtonsIsHighlighted ? 1
                                                                             : 0;
        painter.drawPixmap(
            rect.topLeft(),
            m_captionImages[static_cast<std::size_t>(base[static_cast<int>(button)] + offset)]);
        return;
    }
    VisualManager::OnDrawCaptionButton(painter, rect, button, state);
}
