#include "controls/CMSMCategoryBarButton.h"

#include "controls/CMSMVisualManager.h"

#include <QPainter>

namespace QVR::UI {

namespace {

// The manager's state for a button by the highlighted flag and its style.
kit::ButtonState stateFor(unsigned style, bool highlight)
{
    if (highlight)
        return kit::ButtonState::ButtonsIsHighlighted;
    if ((style & (kit::TBBS_PRESSED | kit::TBBS_CHECKED)) != 0)
        return kit::ButtonState::ButtonsIsPressed;
    return kit::ButtonState::ButtonsIsRegular;
}

} // namespace

// Registers the picture for the command, or takes the one registered.
CMSMCategoryBarButton::CMSMCategoryBarButton(const std::wstring& caption, unsigned id, int image)
{
    m_strText = caption;
    m_nID = id;
    m_iImage = image;
    if (image != -1)
        kit::CommandImages::SetCmdImage(id, image, false);
    else
        m_iImage = kit::CommandImages::GetCmdImage(id, false);
    m_bText = true;
    m_bTextBelow = false;
}

// The kit's empty button with its caption drawn.
CMSMCategoryBarButton::CMSMCategoryBarButton()
{
    m_bText = true;
    m_bTextBelow = false;
}

// Doubled marks become one, single ones go.
std::wstring CMSMCategoryBarButton::DisplayCaption(const std::wstring& caption)
{
    std::wstring out;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] != L'&') {
            out += caption[i];
        } else if (i + 1 < caption.size() && caption[i + 1] == L'&') {
            out += L'&';
            ++i;
        }
    }
    return out;
}

// Interior by the manager, the caption offset into the button, the caption, the border.
void CMSMCategoryBarButton::OnDraw(QPainter& painter, const QRect& rect, kit::ToolBarImages* images,
                                   bool horz, bool customize, bool highlight, bool drawBorder, bool)
{
    m_bHorz = horz;
    m_customize = customize;
    m_highlight = highlight;
    m_drawBorder = drawBorder;
    m_displayCaption = DisplayCaption(m_strText);
    m_imageSize = images != nullptr ? images->GetDestSize() : QSize(0, 0);
    kit::VisualManager* manager = kit::VisualManager::GetInstance();
    manager->OnFillButtonInterior(painter, this, rect, stateFor(m_nStyle, highlight));

    int x = 3, y = 3;
    QRect inner = rect;
    if (m_bExtraSize) {
        const QSize extra = manager->GetButtonExtraBorder();
        inner.adjust(extra.width() / 2, extra.height() / 2, -extra.width() / 2, -extra.height() / 2);
    }
    if (m_bText && !(m_bTextBelow && horz)) {
        const int h = painter.fontMetrics().height();
        if (horz)
            y = (inner.height() - h - 1) / 2;
        else
            x = (inner.width() - h + 1) / 2;
    }
    const bool pressed = (m_nStyle & (kit::TBBS_PRESSED | kit::TBBS_CHECKED)) != 0;
    if (pressed && !customize && !manager->IsShadowHighlightedImage() && manager->IsOffsetPressedButton()) {
        y += 1;
        x += horz ? 1 : -1;
    }
    m_offset = QPoint(x, y);

    m_captionRect = QRect();
    if ((m_bText && !m_strText.empty()) || (m_bTextBelow && horz)) {
        m_textState = stateFor(m_nStyle, highlight);
        painter.setPen(manager->GetToolbarButtonTextColor(this, m_textState));
        m_captionRect = QRect(QPoint(rect.left() + x + 3, rect.top() + y + 3 + m_imageSize.height() / 3),
                              rect.bottomRight());
        painter.drawText(m_captionRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         QString::fromStdWString(m_displayCaption));
    }

    m_borderDrawn = !customize && drawBorder;
    if (!m_borderDrawn)
        return;
    if (pressed)
        m_borderState = kit::ButtonState::ButtonsIsPressed;
    else if (highlight &&
             (m_nStyle & (kit::TBBS_DISABLED | kit::TBBS_CHECKED | kit::TBBS_INDETERMINATE)) == 0)
        m_borderState = kit::ButtonState::ButtonsIsHighlighted;
    else
        m_borderState = kit::ButtonState::ButtonsIsRegular;
    manager->OnDrawButtonBorder(painter, this, rect, m_borderState);
}

// Under the category manager: the caption's measured width + 24; otherwise the kit's size.
QSize CMSMCategoryBarButton::OnCalculateSize(QPainter& painter, const QSize& sizeDefault, bool horz)
{
    kit::VisualManager* manager = kit::VisualManager::GetInstance();
    if (dynamic_cast<CMSMVisualManager*>(manager) == nullptr)
        return ToolBarButton::OnCalculateSize(painter, sizeDefault, horz);
    if (!m_bVisible)
        return {0, 0};
    if ((m_nStyle & kit::TBBS_SEPARATOR) != 0)
        return sizeDefault;
    QSize size = sizeDefault;
    if (m_iImage < 0 || !m_bImage) {
        if (horz)
            size.setWidth(manager->GetButtonExtraBorder().width());
        else
            size.setHeight(manager->GetButtonExtraBorder().height());
    }
    m_sizeText = {0, 0};
    if (!m_strText.empty() && m_bText) {
        const QString caption = QString::fromStdWString(m_strText);
        const QFontMetrics metrics = painter.fontMetrics();
        const QRect extent(0, 0, metrics.horizontalAdvance(caption), metrics.height());
        const QRect measured = metrics.boundingRect(extent, Qt::AlignCenter | Qt::TextShowMnemonic, caption);
        m_sizeText = QSize(measured.width() + 6, measured.height());
        size.setWidth(m_sizeText.width() + 18);
    }
    return size;
}

} // namespace QVR::UI
