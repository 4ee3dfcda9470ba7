#include "kit/FeatureToolBar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleFactory>

namespace kit {

// Cuts the strip into pictures as wide as the image size.
bool ToolBarImages::Load(const QString& resource)
{
    QPixmap strip(resource);
    if (strip.isNull())
        return false;
    const int width = m_sizeImage.width() > 0 ? m_sizeImage.width() : strip.height();
    for (int x = 0; x + width <= strip.width(); x += width)
        m_images.push_back(strip.copy(x, 0, width, strip.height()));
    return true;
}

// Keeps the size the next drawing uses.
bool ToolBarImages::PrepareDrawImage(QSize size)
{
    m_sizeDest = size;
    m_prepared = true;
    return true;
}

// Drawing is over.
void ToolBarImages::EndDrawImage()
{
    m_prepared = false;
}

// The process-wide registry.
std::map<unsigned, int>& CommandImages::table()
{
    static std::map<unsigned, int> images;
    return images;
}

// Registers the picture of the command; user pictures are not kept.
void CommandImages::SetCmdImage(unsigned id, int image, bool userImage)
{
    if (!userImage)
        table()[id] = image;
}

// The registered picture.
int CommandImages::GetCmdImage(unsigned id, bool userImage)
{
    if (userImage)
        return -1;
    auto it = table().find(id);
    return it != table().end() ? it->second : -1;
}

// A button with its command, picture and caption.
ToolBarButton::ToolBarButton(unsigned id, int image, const std::wstring& text)
    : m_strText(text), m_nID(id), m_iImage(image)
{
}

// The state the managers paint by.
static ButtonState stateOf(const ToolBarButton& button, bool highlight)
{
    if (highlight)
        return ButtonState::ButtonsIsHighlighted;
    if ((button.m_nStyle & (TBBS_PRESSED | TBBS_CHECKED)) != 0)
        return ButtonState::ButtonsIsPressed;
    return ButtonState::ButtonsIsRegular;
}

// Interior, picture, caption to its right, border.
void ToolBarButton::OnDraw(QPainter& painter, const QRect& rect, ToolBarImages* images, bool horz,
                           bool customize, bool highlight, bool drawBorder, bool)
{
    m_bHorz = horz;
    VisualManager* manager = VisualManager::GetInstance();
    manager->OnFillButtonInterior(painter, this, rect, stateOf(*this, highlight));
    int x = rect.left() + 3;
    if (images != nullptr && m_iImage >= 0 && m_iImage < images->GetCount()) {
        const QPixmap& picture = images->Image(m_iImage);
        painter.drawPixmap(QRect(QPoint(x, rect.top() + (rect.height() - images->GetDestSize().height()) / 2),
                                 images->GetDestSize()),
                           picture);
        x += images->GetDestSize().width() + 3;
    }
    if (m_bText && !m_strText.empty()) {
        painter.setPen(manager->GetToolbarButtonTextColor(this, stateOf(*this, highlight)));
        painter.drawText(QRect(x, rect.top(), rect.right() - x, rect.height()),
                         Qt::AlignVCenter | Qt::TextShowMnemonic, QString::fromStdWString(m_strText));
    }
    if (!customize && drawBorder)
        manager->OnDrawButtonBorder(painter, this, rect, stateOf(*this, highlight));
}

// The default size, wider by the caption when one is drawn.
QSize ToolBarButton::OnCalculateSize(QPainter& painter, const QSize& sizeDefault, bool horz)
{
    if (!m_bVisible)
        return {0, 0};
    if ((m_nStyle & TBBS_SEPARATOR) != 0)
        return horz ? QSize(8, sizeDefault.height()) : QSize(sizeDefault.width(), 8);
    QSize size = sizeDefault;
    m_sizeText = {0, 0};
    if (m_bText && !m_strText.empty()) {
        const QRect text = painter.fontMetrics().boundingRect(QRect(), Qt::TextShowMnemonic,
                                                              QString::fromStdWString(m_strText));
        m_sizeText = text.size();
        if (horz)
            size.setWidth(size.width() + m_sizeText.width() + 6);
    }
    return size;
}

// A plain manager.
VisualManager::VisualManager() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
    VisualManager::OnUpdateSystemColors();
}

// Nothing of its own.
VisualManager::~VisualManager() = default;

// The owned active manager.
std::unique_ptr<VisualManager>& VisualManager::active()
{
    static std::unique_ptr<VisualManager> manager;
    return manager;
}

// A plain one until another is set.
VisualManager* VisualManager::GetInstance()
{
    if (active() == nullptr)
        active() = std::make_unique<VisualManager>();
    return active().get();
}

// The manager paints from now on.
void VisualManager::SetActive(std::unique_ptr<VisualManager> manager)
{
    active() = std::move(manager);
}

// The brushes follow the colours.
void VisualManager::OnUpdateSystemColors()
{
    m_brPopupMenuBackground = QBrush(m_clrPopupMenuBackground);
    m_brHighlight = QBrush(m_clrHighlight);
}

// A highlighted button's interior goes through the highlighted-area fill.
void VisualManager::OnFillButtonInterior(QPainter& painter, ToolBarButton* button, const QRect& rect,
                                         ButtonState state)
{
    if (state == ButtonState::ButtonsIsHighlighted)
        OnFillHighlightedArea(painter, rect, m_brHighlight, button);
    else if (state == ButtonState::ButtonsIsPressed)
        painter.fillRect(rect, m_clrHighlightChecked);
}

// The brush over the rectangle.
void VisualManager::OnFillHighlightedArea(QPainter& painter, const QRect& rect, const QBrush& brush,
                                          ToolBarButton*)
{
    painter.fillRect(rect, brush);
}

// The bar in the window colour.
void VisualManager::OnFillBarBackground(QPainter& painter, FeatureToolBar* bar, QRect client, QRect clip)
{
    if (clip.isEmpty())
        clip = client;
    painter.fillRect(clip, bar != nullptr ? bar->palette().color(QPalette::Window) : QColor(Qt::lightGray));
}

// A grey line across the middle.
void VisualManager::OnDrawSeparator(QPainter& painter, FeatureToolBar*, const QRect& rect, bool horz)
{
    painter.setPen(m_clrGrayedText);
    if (horz)
        painter.drawLine(rect.center().x(), rect.top() + 2, rect.center().x(), rect.bottom() - 2);
    else
        painter.drawLine(rect.left() + 2, rect.center().y(), rect.right() - 2, rect.center().y());
}

// A one-colour frame round pressed and highlighted buttons.
void VisualManager::OnDrawButtonBorder(QPainter& painter, ToolBarButton*, QRect rect, ButtonState state)
{
    if (state == ButtonState::ButtonsIsRegular)
        return;
    painter.setPen(m_clrMenuItemBorder);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
}

// Black, grey when disabled.
QColor VisualManager::GetToolbarButtonTextColor(ToolBarButton* button, ButtonState)
{
    return button != nullptr && (button->m_nStyle & TBBS_DISABLED) != 0 ? m_clrGrayedText : QColor(Qt::black);
}

// The style's title-bar button.
void VisualManager::OnDrawCaptionButton(QPainter& painter, const QRect& rect, CaptionButton button,
                                        ButtonState)
{
    QStyle::StandardPixmap which = QStyle::SP_TitleBarCloseButton;
    switch (button) {
    case CaptionButton::Minimize:
        which = QStyle::SP_TitleBarMinButton;
        break;
    case CaptionButton::Maximize:
        which = QStyle::SP_TitleBarMaxButton;
        break;
    case CaptionButton::Restore:
        which = QStyle::SP_TitleBarNormalButton;
        break;
    case CaptionButton::Close:
        break;
    }
    standardIcon(which).paint(&painter, rect);
}

// An empty bar with a gripper and borders until its creation says otherwise.
FeatureToolBar::FeatureToolBar(QWidget* parent) : QToolBar(parent)
{
    setMouseTracking(true);
    setMovable(false);
}

// The copies go with the bar.
FeatureToolBar::~FeatureToolBar() = default;

// The class's creation step.
bool FeatureToolBar::Create()
{
    return OnCreate() != -1;
}

// Nothing to do for a plain bar.
int FeatureToolBar::OnCreate()
{
    return 0;
}

// The copy joins the bar.
int FeatureToolBar::InsertButton(const ToolBarButton& button, int index)
{
    std::unique_ptr<ToolBarButton> copy = button.Clone();
    copy->m_pWndParent = this;
    if (index < 0 || index > GetCount())
        index = GetCount();
    m_buttons.insert(m_buttons.begin() + index, std::move(copy));
    RecalcLayout();
    return index;
}

// A separator button.
int FeatureToolBar::InsertSeparator(int index)
{
    ToolBarButton separator;
    separator.m_nStyle = TBBS_SEPARATOR;
    return InsertButton(separator, index);
}

// The bar's copy; null out of range.
ToolBarButton* FeatureToolBar::GetButton(int index) const
{
    return index >= 0 && index < GetCount() ? m_buttons[static_cast<std::size_t>(index)].get() : nullptr;
}

// The toolbar's pictures from ":/TOOLBAR/<id>", else the picture ":/BITMAP/<id>".
bool FeatureToolBar::LoadToolBar(unsigned resId, unsigned, unsigned, bool, unsigned, unsigned, unsigned)
{
    ToolBarImages images;
    images.SetImageSize(m_images.GetImageSize());
    if (!images.Load(QStringLiteral(":/TOOLBAR/%1").arg(resId)) &&
        !images.Load(QStringLiteral(":/BITMAP/%1").arg(resId)))
        return false;
    m_images = images;
    update();
    return true;
}

// The button draws itself.
bool FeatureToolBar::DrawButton(QPainter& painter, ToolBarButton* button, ToolBarImages* images,
                                bool highlighted, bool drawDisabledImages)
{
    if ((button->m_nStyle & TBBS_SEPARATOR) != 0) {
        VisualManager::GetInstance()->OnDrawSeparator(painter, this, button->m_rect, true);
        return true;
    }
    button->OnDraw(painter, button->m_rect, images, true, IsCustomizeMode(), highlighted, true,
                   drawDisabledImages);
    return true;
}

// The pictures follow the colours.
void FeatureToolBar::OnSysColorChange()
{
    m_images.OnSysColorChange();
    VisualManager::GetInstance()->OnUpdateSystemColors();
    update();
}

// The button size and picture size.
void FeatureToolBar::SetSizes(QSize button, QSize image)
{
    m_sizeButton = button;
    m_images.SetImageSize(image);
    RecalcLayout();
}

// Left to right, each button as wide as it measures.
void FeatureToolBar::RecalcLayout()
{
    QImage scratch(1, 1, QImage::Format_RGB32);
    QPainter painter(&scratch);
    painter.setFont(font());
    int x = 0;
    for (const auto& button : m_buttons) {
        const QSize size = button->OnCalculateSize(painter, m_sizeButton, true);
        button->m_rect = QRect(x, 0, size.width(), std::max(size.height(), height()));
        x += size.width();
    }
    updateGeometry();
    update();
}

// The buttons' extent.
QSize FeatureToolBar::sizeHint() const
{
    int width = 0;
    for (const auto& button : m_buttons)
        width += button->m_rect.width();
    return {width, m_sizeButton.height()};
}

// Background, then each button.
void FeatureToolBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    VisualManager::GetInstance()->OnFillBarBackground(painter, this, rect(), QRect());
    for (int i = 0; i < GetCount(); ++i) {
        ToolBarButton* button = GetButton(i);
        button->m_rect.setHeight(height());
        DrawButton(painter, button, &m_images, i == m_highlighted, true);
    }
}

// The button under the pointer; -1 when none.
int FeatureToolBar::hitTest(QPoint at) const
{
    for (int i = 0; i < GetCount(); ++i)
        if ((GetButton(i)->m_nStyle & TBBS_SEPARATOR) == 0 && GetButton(i)->m_rect.contains(at))
            return i;
    return -1;
}

// Highlights the button under the pointer.
void FeatureToolBar::mouseMoveEvent(QMouseEvent* event)
{
    const int hit = hitTest(event->position().toPoint());
    if (hit != m_highlighted) {
        m_highlighted = hit;
        update();
    }
}

// Presses the button under the pointer.
void FeatureToolBar::mousePressEvent(QMouseEvent* event)
{
    m_pressed = hitTest(event->position().toPoint());
    if (ToolBarButton* button = GetButton(m_pressed))
        button->m_nStyle |= TBBS_PRESSED;
    update();
}

// Releases it; the command runs when the pointer is still over it.
void FeatureToolBar::mouseReleaseEvent(QMouseEvent* event)
{
    ToolBarButton* button = GetButton(m_pressed);
    const bool over = hitTest(event->position().toPoint()) == m_pressed;
    m_pressed = -1;
    if (button == nullptr)
        return;
    button->m_nStyle &= ~TBBS_PRESSED;
    update();
    if (over && (button->m_nStyle & TBBS_DISABLED) == 0 && m_onCommand)
        m_onCommand(button->m_nID);
}

// Nothing highlighted.
void FeatureToolBar::leaveEvent(QEvent* event)
{
    m_highlighted = -1;
    update();
    QToolBar::leaveEvent(event);
}

} // namespace kit
