// The toolbar kit's feature-pack side: buttons as objects the toolbar copies on insertion, picture
// sets, a command-to-picture registry, and visual managers (Qt proxy styles, one of them active)
// that paint every such toolbar's background, button interiors, borders and caption colours.
#pragma once

#include <QBrush>
#include <QColor>
#include <QPixmap>
#include <QProxyStyle>
#include <QToolBar>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kit {

// Button style bits.
constexpr unsigned TBBS_SEPARATOR = 0x0001;
constexpr unsigned TBBS_CHECKED = 0x0100;
constexpr unsigned TBBS_PRESSED = 0x0200;
constexpr unsigned TBBS_DISABLED = 0x0400;
constexpr unsigned TBBS_INDETERMINATE = 0x0800;
// Pane style bits.
constexpr unsigned CBRS_BORDER_LEFT = 0x0100;
constexpr unsigned CBRS_BORDER_TOP = 0x0200;
constexpr unsigned CBRS_BORDER_RIGHT = 0x0400;
constexpr unsigned CBRS_BORDER_BOTTOM = 0x0800;
constexpr unsigned CBRS_BORDER_ANY = 0x0F00;
constexpr unsigned CBRS_GRIPPER = 0x00400000;
constexpr unsigned CBRS_SIZE_DYNAMIC = 0x00010000;

enum class ButtonState { ButtonsIsRegular, ButtonsIsPressed, ButtonsIsHighlighted };

// A strip of equal pictures.
class ToolBarImages {
public:
    // Splits the picture resource into pictures of the image size; false when it does not load.
    bool Load(const QString& resource);
    void Clear() { m_images.clear(); }
    int GetCount() const { return static_cast<int>(m_images.size()); }
    const QPixmap& Image(int index) const { return m_images.at(static_cast<std::size_t>(index)); }
    void SetImageSize(QSize size) { m_sizeImage = size; }
    QSize GetImageSize() const { return m_sizeImage; }
    // The size the pictures are drawn at.
    QSize GetDestSize() const { return m_sizeDest.isValid() ? m_sizeDest : m_sizeImage; }
    void SetTransparentColor(QColor colour) { m_transparent = colour; }
    QColor TransparentColor() const { return m_transparent; }
    // Prepares drawing at the size; EndDrawImage releases it.
    bool PrepareDrawImage(QSize size);
    void EndDrawImage();
    bool IsPrepared() const { return m_prepared; }
    void OnSysColorChange() {}

private:
    std::vector<QPixmap> m_images;
    QSize m_sizeImage{16, 15};
    QSize m_sizeDest;
    QColor m_transparent;
    bool m_prepared = false;
};

// The picture registered for each command.
class CommandImages {
public:
    static void SetCmdImage(unsigned id, int image, bool userImage);
    // -1 when none is registered.
    static int GetCmdImage(unsigned id, bool userImage);

private:
    static std::map<unsigned, int>& table();
};

class FeatureToolBar;

// One button; the toolbar keeps copies of the buttons inserted.
class ToolBarButton {
public:
    ToolBarButton() = default;
    ToolBarButton(unsigned id, int image, const std::wstring& text);
    virtual ~ToolBarButton() = default;
    ToolBarButton(const ToolBarButton&) = default;
    ToolBarButton& operator=(const ToolBarButton&) = default;

    // A copy of the same class.
    virtual std::unique_ptr<ToolBarButton> Clone() const { return std::make_unique<ToolBarButton>(*this); }
    // Draws the button: interior, picture, caption and border by the active manager.
    virtual void OnDraw(QPainter& painter, const QRect& rect, ToolBarImages* images, bool horz,
                        bool customize, bool highlight, bool drawBorder, bool grayDisabledButtons);
    // The button's size for the default size.
    virtual QSize OnCalculateSize(QPainter& painter, const QSize& sizeDefault, bool horz);
    // Whether the pointer over it gets a border.
    virtual bool HaveHotBorder() const { return true; }

    std::wstring m_strText;
    unsigned m_nID = 0;
    int m_iImage = -1;
    unsigned m_nStyle = 0;
    bool m_bText = false;
    bool m_bTextBelow = false;
    bool m_bImage = true;
    bool m_bHorz = true;
    bool m_bVisible = true;
    bool m_bExtraSize = false;
    QRect m_rect;
    QSize m_sizeText;
    FeatureToolBar* m_pWndParent = nullptr;
};

// A button that opens a menu; on a popup menu when `m_inPopup`.
class ToolBarMenuButton : public ToolBarButton {
public:
    using ToolBarButton::ToolBarButton;
    std::unique_ptr<ToolBarButton> Clone() const override
    {
        return std::make_unique<ToolBarMenuButton>(*this);
    }
    bool m_inPopup = false;
};

enum class CaptionButton { Minimize, Maximize, Restore, Close };

// Paints the toolbars of the process; one manager is active.
class VisualManager : public QProxyStyle {
public:
    VisualManager();
    ~VisualManager() override;

    // The active manager, a plain one until another is made active.
    static VisualManager* GetInstance();
    // Makes the manager the active one (and owns it).
    static void SetActive(std::unique_ptr<VisualManager> manager);

    virtual void OnUpdateSystemColors();
    // Fills a button's interior; a highlighted one through the highlighted-area fill.
    virtual void OnFillButtonInterior(QPainter& painter, ToolBarButton* button, const QRect& rect,
                                      ButtonState state);
    virtual void OnFillHighlightedArea(QPainter& painter, const QRect& rect, const QBrush& brush,
                                       ToolBarButton* button);
    virtual void OnFillBarBackground(QPainter& painter, FeatureToolBar* bar, QRect client, QRect clip);
    virtual void OnDrawSeparator(QPainter& painter, FeatureToolBar* bar, const QRect& rect, bool horz);
    virtual void OnDrawButtonBorder(QPainter& painter, ToolBarButton* button, QRect rect, ButtonState state);
    virtual QColor GetToolbarButtonTextColor(ToolBarButton* button, ButtonState state);
    virtual void OnDrawCaptionButton(QPainter& painter, const QRect& rect, CaptionButton button,
                                     ButtonState state);
    virtual QSize GetButtonExtraBorder() const { return {0, 0}; }
    virtual bool IsShadowHighlightedImage() const { return false; }
    virtual bool IsOffsetPressedButton() const { return true; }

    QColor m_clrHighlight{182, 189, 210};
    QColor m_clrPopupMenuBackground{252, 252, 249};
    QColor m_clrMenuItemBorder{10, 36, 106};
    QColor m_clrHighlightChecked{212, 213, 216};
    QColor m_clrHighlightDnChecked{133, 146, 181};
    QColor m_clrGrayedText{128, 128, 128};
    QBrush m_brPopupMenuBackground;
    QBrush m_brHighlight;
    int m_nMenuShadowDepth = 6;

private:
    static std::unique_ptr<VisualManager>& active();
};

// A toolbar of button objects drawn by the active manager.
class FeatureToolBar : public QToolBar {
public:
    explicit FeatureToolBar(QWidget* parent = nullptr);
    ~FeatureToolBar() override;

    // Runs the creation handler; false when it fails.
    bool Create();
    // Inserts a copy of the button at the index (the end for -1); the copy's index.
    int InsertButton(const ToolBarButton& button, int index = -1);
    int InsertSeparator(int index = -1);
    int GetCount() const { return static_cast<int>(m_buttons.size()); }
    ToolBarButton* GetButton(int index) const;
    // Loads the pictures of the toolbar resource (a strip); false when it does not load.
    virtual bool LoadToolBar(unsigned resId, unsigned coldId = 0, unsigned menuId = 0, bool locked = false,
                             unsigned disabledId = 0, unsigned menuDisabledId = 0, unsigned hotId = 0);
    // Draws one button from the picture set.
    virtual bool DrawButton(QPainter& painter, ToolBarButton* button, ToolBarImages* images, bool highlighted,
                            bool drawDisabledImages);
    virtual void OnSysColorChange();

    ToolBarImages& Images() { return m_images; }
    QSize GetImageSize() const { return m_images.GetImageSize(); }
    void SetSizes(QSize button, QSize image);
    bool IsMenuMode() const { return false; }
    bool IsCustomizeMode() const { return m_customize; }
    void SetCustomizeMode(bool on) { m_customize = on; }
    unsigned GetPaneStyle() const { return m_paneStyle; }
    void SetPaneStyle(unsigned style) { m_paneStyle = style; }
    bool m_bLargeIcons = false;
    // Called with a button's command when it is clicked.
    void SetCommandHandler(std::function<void(unsigned)> handler) { m_onCommand = std::move(handler); }
    // Places the buttons by their calculated sizes.
    void RecalcLayout();
    QSize sizeHint() const override;

protected:
    // The creation step of the class: 0, or -1 when it fails.
    virtual int OnCreate();
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int hitTest(QPoint at) const;

    std::vector<std::unique_ptr<ToolBarButton>> m_buttons;
    ToolBarImages m_images;
    QSize m_sizeButton{23, 22};
    unsigned m_paneStyle = CBRS_GRIPPER | CBRS_BORDER_ANY;
    bool m_customize = false;
    int m_highlighted = -1;
    int m_pressed = -1;
    std::function<void(unsigned)> m_onCommand;
};

} // namespace kit
